/*
 * Builds a tab book of three pages: a territory page, a world page with a minimap above a second
 * territory panel, and a convergence page. onAdd makes the tabs first, since buildPages sizes each
 * panel from its tab's page and then moves it there. Afterwards layout repeats the same sizing,
 * the two mode methods switch tabs, and territory data goes to both territory panels.
 */
#include "stormgild/gui/lobby/guiPatriaInfo.h"

#include "stormgild/gui/lobby/guiConvergenceInfo.h"
#include "stormgild/gui/lobby/guiTerritoryInformation.h"
#include "stormgild/gui/lobby/lobbyMinimap.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPatriaInfo);

namespace
{
const Point2I kPageTabButton(40, 30);
const Point2I kMinimapPicture(210, 210);

std::string tabPicture(const char* tab)
{
   // The tab's name ends both the picture's file name and, in onAdd, the phrase key of its
   // tooltip, so renaming a tab needs a matching picture and phrase.
   return std::string("vexa/client/gui/lobby/images/patriainfo_tab_") + tab;
}
} // namespace

bool GuiPatriaInfo::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiPatriaInfo> self = this;
   // Adding a tab may run code that deletes this control, so self is tested before each use of it.
   for (const char* tab : {TerritoryTab, WorldTab, ConvergenceTab})
      if (self)
      {
         addTab(tab, tabPicture(tab).c_str(), kPageTabButton);
         if (self)
            setTabTooltip(tab, screenPhrase((std::string("lobby_patriainfo_") + tab).c_str()));
      }
   if (self)
      buildPages();
   // Goes straight to the base class; the override would add work only for the convergence tab.
   if (self)
      Parent::selectTab(TerritoryTab);
   return self != nullptr;
}

Point2I GuiPatriaInfo::pageExtent(const char* tab)
{
   // A tab that is missing or has no page yet falls back to the extent of the whole control.
   for (const BitmapTab& each : getTabs())
      if (each.name == tab && each.page)
         return each.page->getExtent();
   return getExtent();
}

void GuiPatriaInfo::buildPages()
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   // The panel is registered without a parent and then put into its tab, so the page becomes its
   // container.
   auto* territory = new GuiTerritoryInformation;
   territory->setExtent(pageExtent(TerritoryTab));
   mTerritoryInfo = buildScreenChild<GuiTerritoryInformation>(nullptr, territory, nullptr);
   if (self && mTerritoryInfo)
      addControlToTab(TerritoryTab, mTerritoryInfo);
   if (!self)
      return;

   const Point2I world = pageExtent(WorldTab);
   auto* minimap = new LobbyMinimap;
   // The minimap takes the top MinimapHeight pixels at full page width, and the territory panel
   // below gets the rest. layout repeats this split, so change both together.
   minimap->setExtent(Point2I(world.x, MinimapHeight));
   minimap->mMapSize = kMinimapPicture;
   mMinimap = buildScreenChild<LobbyMinimap>(nullptr, minimap, "LobbyMinimap");
   if (self && mMinimap)
      addControlToTab(WorldTab, mMinimap);
   auto* worldTerritory = new GuiTerritoryInformation;
   worldTerritory->resize(Point2I(0, MinimapHeight), Point2I(world.x, world.y - MinimapHeight));
   mWorldTerritoryInfo =
       self ? buildScreenChild<GuiTerritoryInformation>(nullptr, worldTerritory, nullptr) : nullptr;
   if (!self)
   {
      delete worldTerritory;
      return;
   }
   if (mWorldTerritoryInfo)
      addControlToTab(WorldTab, mWorldTerritoryInfo);
   if (!self)
      return;

   auto* convergence = new GuiConvergenceInfo;
   convergence->setExtent(pageExtent(ConvergenceTab));
   mConvergenceInfo = buildScreenChild<GuiConvergenceInfo>(nullptr, convergence, "GUI_L_CVInfo");
   if (self && mConvergenceInfo)
      addControlToTab(ConvergenceTab, mConvergenceInfo);
}

void GuiPatriaInfo::onRemove()
{
   // The panels are deleted before the base class takes the tabs apart.
   deleteParts(mTerritoryInfo, mMinimap, mWorldTerritoryInfo, mConvergenceInfo);
   Parent::onRemove();
}

void GuiPatriaInfo::layout()
{
   // The tabs are laid out first because pageExtent reads the sizes of their pages; in the other
   // order the panels would get the old sizes.
   layoutTabs();
   if (GuiTerritoryInformation* territory = mTerritoryInfo)
      territory->setExtent(pageExtent(TerritoryTab));
   const Point2I world = pageExtent(WorldTab);
   if (LobbyMinimap* minimap = mMinimap)
      minimap->setExtent(Point2I(world.x, MinimapHeight));
   if (GuiTerritoryInformation* territory = mWorldTerritoryInfo)
      territory->resize(Point2I(0, MinimapHeight), Point2I(world.x, world.y - MinimapHeight));
   if (GuiConvergenceInfo* convergence = mConvergenceInfo)
      convergence->setExtent(pageExtent(ConvergenceTab));
}

void GuiPatriaInfo::selectTab(const std::string& name)
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   Parent::selectTab(name);
   // The convergence panel is refreshed each time its tab is chosen through this method, also when
   // it was already in front.
   if (self && name == ConvergenceTab)
      if (GuiConvergenceInfo* convergence = mConvergenceInfo)
         convergence->refresh();
}

void GuiPatriaInfo::showPveMode()
{
   // The mode is stored before the tab changes, so code run by the selection already sees the new
   // mode.
   mPvpMode = false;
   selectTab(TerritoryTab);
}

void GuiPatriaInfo::showPvpMode()
{
   mPvpMode = true;
   selectTab(WorldTab);
}

void GuiPatriaInfo::showTerritoryInfo(const GameServer::TerritoryInfoView& view)
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   if (GuiTerritoryInformation* territory = mTerritoryInfo)
      territory->showTerritory(view);
   // Showing the first panel's territory may delete this control, so self is tested before the
   // second member is read.
   if (GuiTerritoryInformation* territory = self ? mWorldTerritoryInfo.getObject() : nullptr)
      territory->showTerritory(view);
}

void GuiPatriaInfo::setClaimCap(U32 claimCap, U32 claimCount)
{
   // Either panel may be gone, so each is tested. setClaims takes the count first and the cap
   // second, the reverse of this method: setClaimCap(8, 3) calls setClaims(3, 8).
   for (GuiTerritoryInformation* territory :
        {mTerritoryInfo.getObject(), mWorldTerritoryInfo.getObject()})
      if (territory)
         territory->setClaims(S32(claimCount), S32(claimCap));
}
} // namespace Thaumarchs
