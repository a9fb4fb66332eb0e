// What the connection controller tells the lobby's screens of the player
// data it receives (playerDataMessages.h, singlePlayerMessages.h). Each
// screen is a simulation object registered under its name that implements
// one of these interfaces; the controller looks it up by name at each use
// (findScreen, frontEndScreens.h), and a missing screen, or an object of that
// name that is not such a screen, is told nothing. Main thread only.
//
//   "GUI_L_TopPanel"           TopPanelScreen        the lobby's top panel
//   "GUI_Lobby"                LobbyTabsScreen       the lobby frame
//   "GUI_L_OpenBrowserButton"  BrowserButtonScreen
//   "GuiEventList"             PlayerInfoScreen      the information window
//   "GUI_L_Medals"             MedalsScreen          the medals frame
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class UnitCustomizeData;
}

namespace Thaumarchs::Chat
{
struct User;
}

namespace Thaumarchs::GameServer
{
struct QuestEntry;
struct MissionEntry;
struct UserInfo;
struct UserMedalList;

class TopPanelScreen
{
public:
   virtual ~TopPanelScreen() = default;
   // The bonus display's text.
   virtual void setBonusText(const std::string& text) = 0;
   // The rating text control's text; the panel re-aligns the control.
   virtual void setRatingText(const std::string& text) = 0;
};

class LobbyTabsScreen
{
public:
   virtual ~LobbyTabsScreen() = default;
   // Tab buttons 1 to 3 (counting from 0).
   virtual void setTabActive(S32 tab, bool active) = 0;
   virtual void showTutorial(S32 step) = 0;
};

class BrowserButtonScreen
{
public:
   virtual ~BrowserButtonScreen() = default;
   virtual void setActive(bool active) = 0;
};

class PlayerInfoScreen
{
public:
   virtual ~PlayerInfoScreen() = default;
   // chatUser: the player as the chat knows him (null when it does not);
   // localUser: the record is the player's own.
   virtual void showPlayerInfo(const std::shared_ptr<UserInfo>& player,
                               const std::shared_ptr<Chat::User>& chatUser, bool localUser) = 0;
   virtual void showPlayerHero(const std::shared_ptr<UnitCustomizeData>& hero) = 0;
   virtual void showPlayerList(const UserMedalList& medals) = 0;
   virtual void showMissionInfo(const std::vector<MissionEntry>& missions) = 0;
   virtual void showQuests(const std::vector<QuestEntry>& quests) = 0;
};

class MedalsScreen
{
public:
   virtual ~MedalsScreen() = default;
   virtual void showUserMedals(const UserMedalList& medals, U32 currentEra) = 0;
};
} // namespace Thaumarchs::GameServer
