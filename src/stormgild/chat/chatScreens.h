// What the chat needs of the screens that show it, and how it finds them.
//
// The chat windows, the lobby's user lists and its unranked-attack button are
// controls of the lobby and the battle display. Each implements one of the
// small interfaces below beside its GUI base class and is registered under
// its name; the chat finds it by that name whenever it needs it (an object of
// that name that lacks the interface counts as absent), so a screen may come
// and go at any time. Message boxes and announcement boxes are shown by the
// root frames.
//
// Names: "GUI_L_LobbyChat" and "GUI_C_CombatChat" (ChatWindow),
// "GUI_L_OnlineList", "GUI_L_FriendsList" and "GUI_L_IgnoreList"
// (UserListControl holding an OnlineUserList, FriendUserList or
// IgnoreUserList, userRowList.h), "GUI_L_UnrankedAttackButton"
// (UserTargetControl). Main thread only.
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs::Chat
{
class UserRowList;
class OnlineUserList;
class FriendUserList;
class IgnoreUserList;

// A chat window: one tab per tab key, the key text being "PM" for key 0 and
// the key in decimal otherwise (GuiGameChat).
class ChatWindow
{
public:
   virtual ~ChatWindow() = default;
   // Shows text, the whole markup text of the tab, in the tab of key. An
   // empty text or a missing tab changes nothing; with flash, the button of
   // a tab that is not selected flashes.
   virtual void setChannelText(const std::string& text, U16 key, bool flash) = 0;
   // Builds the channel tabs from the channel list text and remembers it.
   virtual void createChannelTabs(const std::string& channelListText) = 0;
   // Forgets the remembered channel list text (the chat logged out).
   virtual void clearChannelTabs() = 0;
   // The key text of the selected tab, empty when no tab is selected.
   virtual std::string getSelectedTabKey() const = 0;
};

// A lobby list of user rows; the chat changes the rows, the control shows
// them (GuiUserList and its online, friend and ignore lists).
class UserListControl
{
public:
   virtual ~UserListControl() = default;
   virtual UserRowList& getUserRows() = 0;
};

// A button aimed at one player, made available while that player is online
// (the lobby's unranked-attack button).
class UserTargetControl
{
public:
   virtual ~UserTargetControl() = default;
   // The name of the player the button targets, as the server spells it.
   virtual std::string getTargetUserName() const = 0;
   virtual void setTargetAvailable(bool available) = 0;
};

// Lookups by registered name; null when absent.
ChatWindow* findLobbyChat();
ChatWindow* findCombatChat();
// The window chat text goes to: the lobby chat, else the battle chat.
ChatWindow* findChatWindow();
OnlineUserList* findOnlineList(const char* name = "GUI_L_OnlineList");
FriendUserList* findFriendsList();
IgnoreUserList* findIgnoreList();
UserTargetControl* findUnrankedAttackButton();
// The title screen is the game-server layer's (frontEndScreens.h findMainMenu).

// A root frame that shows the timed announcement box (GuiAnnouncement) in
// itself.
class AnnouncementFrame
{
public:
   virtual ~AnnouncementFrame() = default;
   // A timed box with the title and the text (markup).
   virtual void showAnnouncement(const std::string& title, const std::string& markupText) = 0;
};

// The first of "GUI_Lobby", "GUI_Combat", "GUI_MainMenu", "GUI_CombatRes",
// "ManagementFrame" and "GUI_Precautions" that is such a frame; null when
// none is.
AnnouncementFrame* findAnnouncementFrame();

// A modal box with one button in the current root frame (the game-server
// layer's findRootFrame), or a console warning while there is none.
void showChatMessageBox(const std::string& title, const std::string& text);
} // namespace Thaumarchs::Chat
