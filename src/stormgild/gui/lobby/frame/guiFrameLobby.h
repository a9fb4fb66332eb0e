// The lobby (stormgild/gui/lobby/): the screen a logged-in player stays on
// between battles. A newcomer starts here, in frame/: this root frame, its
// top panel, tab buttons, help window, script registrations and tutorial
// boxes. Beside it: island/ (the two island maps in 3D), panes/ (the home
// island's information window and the match start window) and social/
// (the chat, the online window's user lists, profiles).
//
// GuiFrameLobby: the lobby's root frame, made by the scripts as "GUI_Lobby"
// (loadStartMatchGui2). Its onAdd builds everything in code: the top bar
// (guiTopPanel.h) with four tab buttons (guiLobbyButtons.h), one
// full-screen pane per tab (0 home island with the single-player island
// map, 1 world map, 2 army headquarters with the management frame of
// gui/armyHq/, 3 medals), the home island's information window at the
// lower left, the lobby chat with its input line at the lower right and the
// online window beside it, the hidden match start window and the hidden
// help window (guiLobbyHelp.h). The panes of later screens are stand-ins
// (lobbyPanes.h).
//
// The frame owns no game state: what it shows comes from the connection
// controller, which finds the frame by its name and class (LobbyTabsScreen
// for the feature locks and the tutorial, MessageBoxFrame for the notices).
// The tab shown lives only in the buttons' pressed states and the panes'
// visibility. The home-island and world tabs lock the mouse to the window
// (Platform::lockMouse), the others free it.
//
// Waking fades from the previous screen, starts the lobby music when the
// preferences want it and shows a tutorial the server asked for while the
// lobby was away. Every child's registration may run scripts that delete
// the frame: building stops as soon as it is gone.
#pragma once

#include "gui/core/guiControl.h"
#include "stormgild/gameserver/coupling/lobbyScreens.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/lobby/frame/guiLobbyButtons.h"
#include "stormgild/gui/lobby/frame/guiLobbyHelp.h"
#include "stormgild/gui/lobby/frame/guiTopPanel.h"
#include "stormgild/gui/lobby/frame/lobbyPanes.h"
#include "stormgild/gui/lobby/frame/messageBoxSequence.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiMessageBox;

// One tab: its button on the top bar and its full-screen pane.
struct LobbyTab
{
   SimObjectPtr<GuiLobbyButton> button;
   SimObjectPtr<GuiControl> pane;
};

class GuiFrameLobby : public GuiControl,
                      public GameServer::LobbyTabsScreen,
                      public GameServer::MessageBoxFrame,
                      public HelpWindowHost
{
public:
   typedef GuiControl Parent;

   enum TabIndex
   {
      PatriaTab,
      WorldTab,
      ArmyTab,
      MedalsTab,
      TabCount,
   };
   // The feature-lock bits of the patria data: the controls they switch off.
   enum FeatureLock : U32
   {
      WorldLock = 1 << 0,
      BrowserLock = 1 << 1,
      ArmyLock = 1 << 2,
      MedalsLock = 1 << 3,
   };

   GuiFrameLobby();
   ~GuiFrameLobby() override;
   DECLARE_CONOBJECT(GuiFrameLobby);

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   // Shows the tab whose button it is and hides the others (a button of no
   // tab hides them all).
   void selectTab(GuiLobbyButton* button);
   // Places and sizes every pane for the current resolution.
   void layoutPanes();
   // Opens or closes the help on the topic of the tab shown.
   void toggleHelp() override;
   // A one-button box in parent (none: registered only).
   GuiMessageBox* addMessageBox(const std::string& text, GuiControl* parent,
                                const std::string& caption, const std::string& picture = "",
                                const std::string& voice = "");
   // The feature locks of the connection controller's patria data.
   void applyFeatureLocks();

   // LobbyTabsScreen and MessageBoxFrame: what the controller calls.
   void setTabActive(S32 tab, bool active) override;
   // Tutorial 1 or 2; any other number shows nothing.
   void showTutorial(S32 number) override;
   void showMessageBox(const std::string& first, const std::string& second,
                       const std::string& third, const std::string& fourth) override
   {
      addMessageBox(second, this, first, third, fourth);
   }

   // The index of the first tab whose pane is shown; -1 for none.
   S32 getShownTab() const;
   const std::vector<LobbyTab>& getTabs() const { return mTabs; }
   GuiTopPanel* getTopPanel() const { return mTopPanel; }
   GuiOnlineWindow* getOnlineWindow() const { return mOnlineWindow; }
   GuiLobbyChat* getLobbyChat() const { return mLobbyChat; }
   GuiLobbyChatEntry* getChatEntry() const { return mChatEntry; }
   GuiPatriaInfo* getPatriaInfo() const { return mPatriaInfo; }
   GuiPvpMatchInit* getMatchStartWindow() const { return mMatchStartWindow; }
   ManagementFrame* getManagementFrame() const { return mManagementFrame; }
   GuiLobbyHelp* getLobbyHelp() const { return mLobbyHelp; }
   MessageBoxSequence* getTutorial() const { return mTutorial.get(); }

   // The chat window's size for a screen.
   static Point2I chatSize(const Point2I& screen);

private:
   // --- building, in onAdd's order (guiFrameLobby.cpp) -------------------------------------
   void requestMaps();
   void buildTabs();
   void buildTopPanel();
   void buildSidePanes();
   void buildManagementFrame();
   void buildWindows();
   void selectFirstTab();
   void centreCursor();
   void addTab(S32 index);

   void setSidePanesVisible(bool visible);
   void refreshHeroPage();
   GuiControl* tabPane(S32 index) const;

   SimObjectPtr<GuiTopPanel> mTopPanel;
   SimObjectPtr<GuiOnlineWindow> mOnlineWindow;
   SimObjectPtr<GuiLobbyChat> mLobbyChat;
   SimObjectPtr<GuiLobbyChatEntry> mChatEntry;
   SimObjectPtr<GuiPatriaInfo> mPatriaInfo;
   SimObjectPtr<GuiPvpMatchInit> mMatchStartWindow;
   SimObjectPtr<ManagementFrame> mManagementFrame;
   SimObjectPtr<GuiLobbyHelp> mLobbyHelp;
   std::shared_ptr<MessageBoxSequence> mTutorial;
   std::vector<LobbyTab> mTabs;
};

// The frame registered as "GUI_Lobby", or null.
GuiFrameLobby* findLobby();
} // namespace Thaumarchs
