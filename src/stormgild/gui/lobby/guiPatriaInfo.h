// GuiPatriaInfo: the home island's information window, "GuiEventList", at
// the lobby's lower left: a tab book with the territory page (the
// territory pane), the world page (the minimap over a second territory
// pane) and the convergence page. The world map tells it what to show
// (PatriaInfoScreen): every territory display and claim count goes to both
// territory panes. The home-island tab shows the territory page, the world
// tab the world page; selecting the convergence page refreshes it. The
// player and quest pages come with the home island's 3D screens. Main
// thread only.
#pragma once

#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gui/guiBitmapTabbook.h"
#include "stormgild/gui/lobby/guiConvergenceInfo.h"
#include "stormgild/gui/lobby/guiTerritoryInformation.h"
#include "stormgild/gui/lobby/lobbyMinimap.h"

namespace Thaumarchs
{
class GuiPatriaInfo : public GuiBitmapTabbook, public GameServer::PatriaInfoScreen
{
public:
   typedef GuiBitmapTabbook Parent;
   DECLARE_CONOBJECT(GuiPatriaInfo);

   static constexpr const char* TerritoryTab = "territory";
   static constexpr const char* WorldTab = "world";
   static constexpr const char* ConvergenceTab = "convergence";
   // The minimap's part of the world page; the territory pane fills the rest.
   static constexpr S32 MinimapHeight = 262;

   bool onAdd() override;
   void onRemove() override;
   void selectTab(const std::string& name) override;

   void showPveMode();
   void showPvpMode();
   bool isPvpMode() const { return mPvpMode; }
   // Lays the pages out for the window's current size.
   void layout();

   // PatriaInfoScreen.
   void showTerritoryInfo(const GameServer::TerritoryInfoView& view) override;
   void showPatriaTerritoryInfo(const GameServer::TerritoryPanelRecord&) override {}
   void setClaimCap(U32 claimCap, U32 claimCount) override;

   GuiTerritoryInformation* getTerritoryInfo() const { return mTerritoryInfo; }
   GuiTerritoryInformation* getWorldTerritoryInfo() const { return mWorldTerritoryInfo; }
   LobbyMinimap* getMinimap() const { return mMinimap; }
   GuiConvergenceInfo* getConvergenceInfo() const { return mConvergenceInfo; }

private:
   void buildPages();
   Point2I pageExtent(const char* tab);

   bool mPvpMode = false;
   SimObjectPtr<GuiTerritoryInformation> mTerritoryInfo;
   SimObjectPtr<GuiTerritoryInformation> mWorldTerritoryInfo;
   SimObjectPtr<LobbyMinimap> mMinimap;
   SimObjectPtr<GuiConvergenceInfo> mConvergenceInfo;
};
} // namespace Thaumarchs
