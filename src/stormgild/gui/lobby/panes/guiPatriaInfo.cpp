/*
 * Builds the window's tabs and pages, hands incoming data to those pages and reacts when a tab is
 * chosen. onAdd makes the tabs first, because the quest list and the pages are attached to them by
 * name. The selectTab override switches through the base class, then hides what does not belong to
 * the new tab and asks for fresh data. mWorldMode picks the map tab, and mInspectingSelf the
 * profile page that later details go to. Script run along the way can delete the window, so many
 * methods watch it through a SimObjectPtr, which turns null on deletion.
 */
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"

#include "console/console.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/playerDataMessages.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPatriaInfo);

namespace
{
const Point2I kTabButton(42, 37);
const Point2I kMinimapPicture(210, 210);
// Gaps kept between the play button and the window's right and bottom edges; onRender applies
// them.
constexpr S32 kPlayRight = 16;
constexpr S32 kPlayBottom = 50;

struct TabSpec
{
   // Phrase key of the tab's name. The resulting phrase is also the tab's identity in the book, so
   // the six phrases must differ from each other.
   const char* key;
   const char* bitmap;
   // Phrase key of the tooltip's text; the same key with "_h" added is that of its heading.
   const char* tooltip;
};
// The order matters: the name functions below pick their entry by index, and onAdd recognises the
// quests tab as entry 5. Moving a row means changing both.
const TabSpec kTabs[] = {
    {"lobby_patriainfo_territoryinfo", "tab_territory", "territory_infotab_tooltip_territory"},
    {"lobby_patriainfo_islands", "tab_grid", "territory_infotab_tooltip_world"},
    {"lobby_patriainfo_inspectplayer", "tab_inspectth", "territory_infotab_tooltip_inspect_player"},
    {"lobby_patriainfo_inspectself", "tab_inspectself", "territory_infotab_tooltip_inspect_self"},
    {"lobby_patriainfo_convergence", "tab_cv", "territory_infotab_tooltip_cv"},
    {"lobby_patriainfo_quests", "tab_quest", "territory_infotab_tooltip_quests"},
};

} // namespace

// Each call looks the phrase up again, so a tab is found only while the phrase reads as it did
// when onAdd added the tab.
std::string GuiPatriaInfo::territoryTab() { return screenPhrase(kTabs[0].key); }
std::string GuiPatriaInfo::islandsTab() { return screenPhrase(kTabs[1].key); }
std::string GuiPatriaInfo::inspectPlayerTab() { return screenPhrase(kTabs[2].key); }
std::string GuiPatriaInfo::inspectSelfTab() { return screenPhrase(kTabs[3].key); }
std::string GuiPatriaInfo::convergenceTab() { return screenPhrase(kTabs[4].key); }
std::string GuiPatriaInfo::questsTab() { return screenPhrase(kTabs[5].key); }

// --- building ------------------------------------------------------------------------------------

bool GuiPatriaInfo::onAdd()
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   setKitTabBookFields(this);
   if (!Parent::onAdd())
      return false;
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   // Without a coupling there is nobody to ask, and the quests tab is kept.
   const bool questsHidden = coupling && coupling->isQuestTabHidden();
   for (const TabSpec& tab : kTabs)
   {
      if (!self)
         return false;
      // This compares pointers, not text, which is enough because both sides come from the same
      // table.
      if (tab.key == kTabs[5].key && questsHidden)
         continue;
      const std::string name = screenPhrase(tab.key);
      addTab(name, (std::string("vexa/client/gui/lobby/images/inspect_th/") + tab.bitmap).c_str(),
             kTabButton);
      // For the convergence tab this gives "territory_infotab_tooltip_cv_h" as heading key and
      // "territory_infotab_tooltip_cv" as text key.
      const std::string heading = std::string(tab.tooltip) + "_h";
      if (self)
         setTabTooltip(name, twoPartTooltip(heading.c_str(), tab.tooltip));
   }
   if (!self)
      return false;
   // The window starts in home-island mode, so its tabs must match mWorldMode being false.
   setTabVisible(islandsTab(), false);
   // Only the base selection is wanted here: the pages that the override deals with are not built
   // yet.
   Parent::selectTab(territoryTab());
   if (!self)
      return false;
   buildQuestList();
   if (!self)
      return false;
   // addListRow writes into mCurrentList and drops rows while it is null, so it has to point at
   // the quest list before any answer arrives.
   mCurrentList = mQuestList;
   buildPages();
   if (!self)
      return false;
   // The lambda captures nothing; the window reaches it as the target argument, and the cast skips
   // the call if that target is null or of another class.
   if (GuiExListCtrl* list = mQuestList)
      list->setSelectCallback(
          [](SimObject* target, GuiExListCtrl*, GuiExListObject*)
          {
             if (auto* window = dynamic_cast<GuiPatriaInfo*>(target))
                window->onQuestSelected();
          },
          this);
   auto* view = new GuiThaumarch3dView;
   view->setVisible(false);
   mThaumarch3dView = buildScreenChild<GuiThaumarch3dView>(nullptr, view, "Thaumarch3dView");
   mWorldMode = false;
   return self != nullptr;
}

void GuiPatriaInfo::buildPages()
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   const S32 height = getExtent().y;
   // Sizes a new page, builds it into the window and attaches it to its tab. It yields null when
   // the page could not be built or the window went away meanwhile, so the member then holds no
   // page.
   auto place = [&]<class Page>(Page* page, const std::string& tab, const Point2I& at,
                                const Point2I& extent, const char* name) -> Page*
   {
      if (!self)
      {
         // The caller's new expression ran before this check, and nothing else holds the page yet,
         // so it has to be freed here.
         delete page;
         return nullptr;
      }
      page->resize(at, extent);
      Page* held = buildScreenChild<Page>(nullptr, page, name);
      if (self && held)
         addControlToTab(tab, held);
      return self ? held : nullptr;
   };
   const Point2I page(PageWidth, height);
   mTerritoryInfo = place(new GuiTerritoryInformation, territoryTab(), Point2I(0, 0), page, nullptr);
   mSelfInfo = place(new GuiUserInformation, inspectSelfTab(), Point2I(0, 0), page, nullptr);
   mPlayerInfo = place(new GuiUserInformation, inspectPlayerTab(), Point2I(0, 0), page, nullptr);
   // selectTab looks this page up by the name given here, so the two strings must stay equal.
   mConvergenceInfo =
       place(new GuiConvergenceInfo, convergenceTab(), Point2I(0, 0), page, "GUI_L_CVInfo");
   auto* minimap = new LobbyMinimap;
   minimap->mMapSize = kMinimapPicture;
   mMinimap = place(minimap, islandsTab(), Point2I(0, 0), Point2I(PageWidth, MinimapHeight),
                    "LobbyMinimap");
   // The islands tab carries two controls. The minimap covers y 0 to 255 and this pane starts at
   // 260; in a window 600 high it gets 340.
   mWorldTerritoryInfo = place(new GuiTerritoryInformation, islandsTab(), Point2I(0, WorldPaneTop),
                               Point2I(PageWidth, height - WorldPaneTop), nullptr);
   if (!self)
      return;
   auto* play = new GuiPatriaPlayButton;
   setScreenField(play, "Bitmap", "vexa/client/gui/images/button");
   setScreenField(play, "Pressable", "false");
   play->setText(screenPhrase("lobby_play").c_str());
   mPlayButton = buildScreenChild<GuiPatriaPlayButton>(nullptr, play, nullptr);
   if (GuiPatriaPlayButton* held = self ? mPlayButton.getObject() : nullptr)
   {
      addControlToTab(questsTab(), held);
      // The button stays inactive until addQuestRows brings at least one quest or a row is
      // selected. It is read again because attaching it to the tab may have removed it.
      if (GuiPatriaPlayButton* still = mPlayButton)
         still->setActive(false);
   }
}

void GuiPatriaInfo::onRemove()
{
   // The pages and the button go first, then the tabs they were attached to, and the base class's
   // own removal comes last.
   deleteParts(mPlayButton, mMinimap, mTerritoryInfo, mWorldTerritoryInfo, mSelfInfo, mPlayerInfo,
               mThaumarch3dView, mConvergenceInfo);
   clearTabs();
   Parent::onRemove();
}

// --- layout --------------------------------------------------------------------------------------

// The onWake script, and the texts the pages lay out (their onResize), may
// delete the window: it stops as soon as it is gone.
bool GuiPatriaInfo::onWake()
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   if (!Parent::onWake() || !self)
      return false;
   layout();
   return self != nullptr;
}

void GuiPatriaInfo::layout()
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   layoutTabs();
   if (!self)
      return;
   // Only the height follows the window; the pages keep the fixed PageWidth of 230 whatever the
   // window's width.
   const S32 height = getExtent().y;
   for (GuiUserInformation* page : {mSelfInfo.getObject(), mPlayerInfo.getObject()})
   {
      // The first page's layout may have deleted the second, or the window.
      if (!self)
         return;
      // The loop's array holds plain pointers copied before the first layout. A member pointer
      // turns null when its page is deleted, so a page that matches neither member is gone and
      // must not be touched.
      if (page && (page == mSelfInfo || page == mPlayerInfo))
      {
         page->setExtent(Point2I(PageWidth, height));
         page->layout();
      }
   }
   if (GuiTerritoryInformation* territory = self ? mTerritoryInfo.getObject() : nullptr)
   {
      territory->setExtent(Point2I(PageWidth, height));
      territory->fitScroll();
   }
   if (GuiTerritoryInformation* territory = self ? mWorldTerritoryInfo.getObject() : nullptr)
   {
      // This pane needs a full resize, not just a new extent, because it starts below the minimap.
      territory->resize(Point2I(0, WorldPaneTop), Point2I(PageWidth, height - WorldPaneTop));
      territory->fitScroll();
   }
   if (!self)
      return;
   if (LobbyMinimap* minimap = mMinimap)
      minimap->setExtent(Point2I(PageWidth, MinimapHeight));
   if (GuiConvergenceInfo* convergence = self ? mConvergenceInfo.getObject() : nullptr)
      convergence->setExtent(Point2I(PageWidth, height));
   // The width and inset must stay the same as in buildQuestList, or the list would jump at the
   // first layout.
   if (GuiExScrollCtrl* scroll = self ? mQuestScroll.getObject() : nullptr)
      scroll->setExtent(Point2I(223, height - QuestScrollInset));
}

void GuiPatriaInfo::onRender(Point2I offset, const RectI& updateRect)
{
   // The button is placed on each render, before the base class draws the children, so it follows
   // a size change without a call to layout. In a window of 230 by 600, a button of 80 by 24 lands
   // at x 134, y 526.
   if (GuiPatriaPlayButton* play = mPlayButton)
      play->setPosition(Point2I(getExtent().x - play->getExtent().x - kPlayRight,
                                getExtent().y - play->getExtent().y - kPlayBottom));
   Parent::onRender(offset, updateRect);
}

// --- tabs and modes ------------------------------------------------------------------------------

void GuiPatriaInfo::hidePlayButton()
{
   if (GuiPatriaPlayButton* play = mPlayButton)
      play->setVisible(false);
}

void GuiPatriaInfo::hideHeroView()
{
   if (GuiThaumarch3dView* view = mThaumarch3dView)
      view->setVisible(false);
}

void GuiPatriaInfo::selectTab(const std::string& name)
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   Parent::selectTab(name);
   const auto& tabs = getTabs();
   // A name without a tab stops here. When the server hides the quests, for instance, selecting
   // questsTab() sends no quest request.
   if (!self || std::none_of(tabs.begin(), tabs.end(),
                             [&](const BitmapTab& tab) { return tab.name == name; }))
      return;
   if (name == territoryTab() || name == islandsTab())
   {
      hidePlayButton();
      hideHeroView();
   }
   else if (name == inspectPlayerTab())
   {
      // If the last profile shown was the local player's, the page for others goes back to its
      // hint. The page is fetched anew after each call because that call may have deleted it.
      if (GuiUserInformation* page = mInspectingSelf ? mPlayerInfo.getObject() : nullptr)
         page->showSelectPlayerHint();
      if (GuiUserInformation* page = self ? mPlayerInfo.getObject() : nullptr)
      {
         page->setVisible(true);
         if (self && mPlayerInfo)
            mPlayerInfo->requestShownPlayerInfo();
      }
      // Unlike the territory, convergence and quests branches, the two profile branches leave the
      // hero view as it is.
      if (self)
         hidePlayButton();
   }
   else if (name == inspectSelfTab())
   {
      GameServer::ChatLink* chat = GameServer::ServerCoupling::getChatLink();
      const std::string own = chat ? chat->getPlayerName() : std::string();
      U32 id = 0;
      U16 status = 0;
      // The request goes out only if the chat link knows the local player by name. The lookup
      // fills id and status, but just its result counts here.
      if (chat && !own.empty() && chat->findUser(own, id, status))
         GameServer::ServerCoupling::getInstance()->requestPlayerInfo(own);
      if (GuiUserInformation* page = self ? mSelfInfo.getObject() : nullptr)
         page->setVisible(true);
      if (self)
         hidePlayButton();
   }
   else if (name == convergenceTab())
   {
      hidePlayButton();
      hideHeroView();
      // Each selection tries again, since the page can fill itself only once the membership
      // notification has come in.
      if (auto* convergence = GameServer::findScreen<GuiConvergenceInfo>("GUI_L_CVInfo"))
         convergence->refresh();
   }
   else if (name == questsTab())
   {
      // The old rows go before the request, so they do not stand in the list while the answer is
      // on its way.
      if (GuiExListCtrl* list = mQuestList)
         list->clear();
      GameServer::ServerCoupling::getInstance()->requestSinglePlayerQuestList();
      if (!self)
         return;
      mCurrentList = mQuestList;
      if (GuiPatriaPlayButton* play = mPlayButton)
         play->setVisible(true);
      hideHeroView();
   }
}

void GuiPatriaInfo::showHomeIslandMode()
{
   mWorldMode = false;
   setTabVisible(islandsTab(), false);
   setTabVisible(questsTab(), true);
   setTabVisible(territoryTab(), true);
   showLatchedPageOnly();
   // The island returns to the territory stored in the preference, or to territory 1 if none is
   // stored.
   if (GuiPveIslandCtrl* island = GuiPveIslandCtrl::getInstance())
      island->mCurrentTerritory = Con::getIntVariable(GuiPveIslandCtrl::TerritoryPref, 1);
}

// Showing a tab shows its page too: the latched tab's page is made the only
// one again; when the latched tab itself went, the territory tab's.
void GuiPatriaInfo::showLatchedPageOnly()
{
   // Coming back from the world map, the islands tab is still latched but its button is hidden, so
   // the territory tab is taken. The base selection is used so that no requests are sent, and the
   // name is copied because the selection works on the very tabs being walked.
   for (const BitmapTab& tab : getTabs())
      if (tab.button && tab.button->isPressed())
         return Parent::selectTab(tab.button->isVisible() ? std::string(tab.name)
                                                          : territoryTab());
   Parent::selectTab(territoryTab());
}

void GuiPatriaInfo::showWorldMapMode()
{
   mWorldMode = true;
   setTabVisible(questsTab(), false);
   setTabVisible(islandsTab(), true);
   setTabVisible(territoryTab(), false);
   // The override is called here, so the play button and the hero view are hidden too. It comes
   // after the visibility changes because showing a tab also shows its page.
   selectTab(islandsTab());
}

void GuiPatriaInfo::showMapTab()
{
   selectTab(mWorldMode ? islandsTab() : territoryTab());
}

// --- territory panes -----------------------------------------------------------------------------

// The territory pane of the home island, then the world page's; a script
// run by the first may delete the window.
template <class Show> void GuiPatriaInfo::showOnBothPanes(Show show)
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   if (GuiTerritoryInformation* territory = mTerritoryInfo)
      show(territory);
   if (GuiTerritoryInformation* territory = self ? mWorldTerritoryInfo.getObject() : nullptr)
      show(territory);
}

void GuiPatriaInfo::showTerritoryInfo(const GameServer::TerritoryInfoView& view)
{
   // Both panes are kept current in either mode, so switching between home island and world map
   // needs no refill.
   showOnBothPanes([&](GuiTerritoryInformation* pane) { pane->showTerritory(view); });
}

void GuiPatriaInfo::showPatriaTerritoryInfo(const GameServer::TerritoryPanelRecord& record)
{
   showOnBothPanes([&](GuiTerritoryInformation* pane) { pane->showPatriaTerritory(record); });
}

void GuiPatriaInfo::setClaimCap(U32 claimCap, U32 claimCount)
{
   // The order turns round here: the cap comes in first, but setClaims takes the count first.
   showOnBothPanes([&](GuiTerritoryInformation* pane)
                   { pane->setClaims(S32(claimCount), S32(claimCap)); });
}

void GuiPatriaInfo::setPveButtonsEnabled(bool enabled)
{
   if (GuiTerritoryInformation* territory = mTerritoryInfo)
      territory->setPveButtonsEnabled(enabled);
}

void GuiPatriaInfo::setGotoVisible(bool visible)
{
   if (GuiTerritoryInformation* territory = mTerritoryInfo)
      territory->setGotoVisible(visible);
}

void GuiPatriaInfo::showIgnoredState()
{
   // Both titles are changed, whichever player they show; a missing page or title is passed over.
   for (GuiUserInformation* page : {mSelfInfo.getObject(), mPlayerInfo.getObject()})
      if (GuiInspectThaumarchTitle* title = page ? page->getTitle() : nullptr)
         title->setIgnored(true);
}

void GuiPatriaInfo::showNotIgnoredState()
{
   for (GuiUserInformation* page : {mSelfInfo.getObject(), mPlayerInfo.getObject()})
      if (GuiInspectThaumarchTitle* title = page ? page->getTitle() : nullptr)
         title->setIgnored(false);
}

// --- the player-information road -----------------------------------------------------------------

GuiUserInformation* GuiPatriaInfo::targetPage() const
{
   // Hero details and medals arrive without saying whose they are, so they go to the page that the
   // last showPlayerInfo filled. The profile must therefore come before them.
   return mInspectingSelf ? mSelfInfo : mPlayerInfo;
}

void GuiPatriaInfo::showPlayerInfo(const std::shared_ptr<GameServer::UserInfo>& player,
                                   const std::shared_ptr<Chat::User>& chatUser, bool localUser)
{
   if (!player)
      return;
   SimObjectPtr<GuiPatriaInfo> self = this;
   // A player without a chat record can still be challenged if flagH is set; a record with
   // StatusUnavailable rules it out, and so does being the local player.
   const bool challenge = player->flagH && !localUser &&
                          (!chatUser || chatUser->status != GameServer::ChatLink::StatusUnavailable);
   PlayerInfoView view;
   view.info = player;
   view.challengeAllowed = challenge;
   if (GuiUserInformation* page = localUser ? mSelfInfo.getObject() : mPlayerInfo.getObject())
      page->showPlayer(localUser, chatUser, view);
   if (!self)
      return;
   showInspectTab(localUser);
   // Written last, once the window is known to have outlived the filling of the page and the tab
   // switch.
   if (self)
      mInspectingSelf = localUser;
}

void GuiPatriaInfo::showPlayerDetails(const std::shared_ptr<UnitCustomizeData>& hero)
{
   if (GuiUserInformation* page = targetPage())
      page->setCustomizeData(hero);
   // The 3D view takes the hero even when there is no target page, so it holds the latest one
   // received, whoever owns it.
   if (GuiThaumarch3dView* view = mThaumarch3dView)
      view->setHero(hero);
}

void GuiPatriaInfo::showPlayerMedals(const GameServer::UserMedalList& medals)
{
   if (GuiUserInformation* page = targetPage())
      page->setMedals(medals.mMedals);
}

void GuiPatriaInfo::showInspectTab(bool self)
{
   const std::string name = self ? inspectSelfTab() : inspectPlayerTab();
   BitmapTab* selected = getSelectedTab();
   // With the right tab already selected there is nothing to switch, and its page is left alone.
   if (selected && selected->name == name)
      return;
   SimObjectPtr<GuiPatriaInfo> alive = this;
   // The override would ask again for information that has just arrived, and could put the hint
   // over a profile just filled in, so the base class does the switch.
   Parent::selectTab(name);
   if (GuiUserInformation* page = alive ? (self ? mSelfInfo : mPlayerInfo).getObject() : nullptr)
      page->setVisible(true);
}
} // namespace Thaumarchs
