// The lobby's information panes (stormgild/gui/lobby/panes/): this window
// and its pages (territory with mobs and city, convergence, quests; the
// profile pages are social/'s), and the match start window. The lobby frame
// makes them into its control tree; what they show comes from the world maps
// and the connection controller, which find them by name. paneScroll.h and
// paneText.h hold what the pages share. Main thread only. A newcomer starts
// here.
//
// GuiPatriaInfo: the home island's information window, "GuiEventList", the
// narrow tab book at the lobby's lower left. Its tabs, named by their
// phrases: territory (the territory pane), islands (the minimap over a
// second territory pane), inspect player and inspect self (two profile
// pages), convergence, and quests (the quest list and its play button;
// absent when the server's patria data hides it). In home-island mode the
// islands tab is hidden; in world-map mode the territory and quests tabs
// are, and the islands tab is selected.
//
// The world maps tell it what to show (PatriaInfoScreen): every territory
// display and claim count goes to both territory panes. The connection
// controller hands it player information and the single-player lists
// (PlayerInfoScreen): a player's profile fills the page of the local
// player or of others and selects its tab; the quests replace the list's
// rows. Selecting the quests tab empties the list and asks for the quests
// again; selecting a profile tab asks for that player's information again.
// Main thread only.
#pragma once

#include "stormgild/gameserver/coupling/lobbyScreens.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiExListCtrl.h"
#include "stormgild/gui/lobby/panes/guiConvergenceInfo.h"
#include "stormgild/gui/lobby/panes/guiPatriaQuests.h"
#include "stormgild/gui/lobby/panes/guiTerritoryInformation.h"
#include "stormgild/gui/lobby/social/guiUserInformation.h"
#include "stormgild/gui/lobby/island/lobbyMinimap.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiPatriaInfo : public GuiBitmapTabbook,
                      public GameServer::PatriaInfoScreen,
                      public GameServer::PlayerInfoScreen
{
public:
   typedef GuiBitmapTabbook Parent;
   DECLARE_CONOBJECT(GuiPatriaInfo);

   static constexpr S32 PageWidth = 230;
   // The minimap's part of the islands page and where its territory pane starts.
   static constexpr S32 MinimapHeight = 255;
   static constexpr S32 WorldPaneTop = 260;
   // The quest list's scroll area leaves this much of the page's height.
   static constexpr S32 QuestScrollInset = 87;

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void selectTab(const std::string& name) override;

   // The tab names: the phrases of their keys.
   static std::string territoryTab();
   static std::string islandsTab();
   static std::string inspectPlayerTab();
   static std::string inspectSelfTab();
   static std::string convergenceTab();
   static std::string questsTab();

   void showHomeIslandMode();
   void showWorldMapMode();
   bool isWorldMode() const { return mWorldMode; }
   // The islands tab in world-map mode, else the territory tab.
   void showMapTab();
   bool showsTerritoryTab() const { return true; }
   // Lays the pages out for the window's current size.
   void layout();

   // The island map's tick, passed to the home island's territory pane.
   void setPveButtonsEnabled(bool enabled);
   void setGotoVisible(bool visible);
   // The ignore button's caption on both profile pages.
   void showIgnoredState();
   void showNotIgnoredState();

   // The player-information road.
   void showPlayerInfo(const std::shared_ptr<GameServer::UserInfo>& player,
                       const std::shared_ptr<Chat::User>& chatUser, bool localUser) override;
   void showPlayerDetails(const std::shared_ptr<UnitCustomizeData>& hero);
   void showPlayerMedals(const GameServer::UserMedalList& medals);
   void showInspectTab(bool self);

   // The quest list.
   void addMissionRows(const std::vector<GameServer::MissionEntry>& missions);
   void addQuestRows(const std::vector<GameServer::QuestEntry>& quests);
   void addListRow(const std::string& iconName, const std::vector<std::string>& lines,
                   S32 entryId);
   void onQuestSelected();

   // PatriaInfoScreen.
   void showTerritoryInfo(const GameServer::TerritoryInfoView& view) override;
   void showPatriaTerritoryInfo(const GameServer::TerritoryPanelRecord& record) override;
   void setClaimCap(U32 claimCap, U32 claimCount) override;
   // PlayerInfoScreen.
   void showPlayerHero(const std::shared_ptr<UnitCustomizeData>& hero) override
   {
      showPlayerDetails(hero);
   }
   void showPlayerList(const GameServer::UserMedalList& medals) override
   {
      showPlayerMedals(medals);
   }
   void showMissionInfo(const std::vector<GameServer::MissionEntry>& missions) override
   {
      addMissionRows(missions);
   }
   void showQuests(const std::vector<GameServer::QuestEntry>& quests) override
   {
      addQuestRows(quests);
   }

   GuiTerritoryInformation* getTerritoryInfo() const { return mTerritoryInfo; }
   GuiTerritoryInformation* getWorldTerritoryInfo() const { return mWorldTerritoryInfo; }
   LobbyMinimap* getMinimap() const { return mMinimap; }
   GuiConvergenceInfo* getConvergenceInfo() const { return mConvergenceInfo; }
   GuiUserInformation* getSelfInfo() const { return mSelfInfo; }
   GuiUserInformation* getPlayerInfo() const { return mPlayerInfo; }
   GuiExListCtrl* getQuestList() const { return mQuestList; }
   GuiExScrollCtrl* getQuestScroll() const { return mQuestScroll; }
   GuiPatriaPlayButton* getPlayButton() const { return mPlayButton; }
   GuiThaumarch3dView* getHeroView() const { return mThaumarch3dView; }
   bool isInspectingSelf() const { return mInspectingSelf; }

private:
   void buildQuestList();
   void buildPages();
   template <class Show> void showOnBothPanes(Show show);
   GuiUserInformation* targetPage() const;
   void showLatchedPageOnly();
   void hidePlayButton();
   void hideHeroView();

   SimObjectPtr<GuiExListCtrl> mCurrentList;
   SimObjectPtr<GuiExScrollCtrl> mQuestScroll;
   SimObjectPtr<GuiExListCtrl> mQuestList;
   SimObjectPtr<LobbyMinimap> mMinimap;
   SimObjectPtr<GuiUserInformation> mSelfInfo;
   SimObjectPtr<GuiUserInformation> mPlayerInfo;
   SimObjectPtr<GuiTerritoryInformation> mTerritoryInfo;
   SimObjectPtr<GuiConvergenceInfo> mConvergenceInfo;
   SimObjectPtr<GuiTerritoryInformation> mWorldTerritoryInfo;
   SimObjectPtr<GuiPatriaPlayButton> mPlayButton;
   bool mWorldMode = false;
   bool mInspectingSelf = false;
   SimObjectPtr<GuiThaumarch3dView> mThaumarch3dView;
};
} // namespace Thaumarchs
