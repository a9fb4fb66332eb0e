// The panes the lobby frame builds whose own screens come later: the lobby
// chat with its input line, the online window with its user lists, the two
// island maps, and the combat help button (the home
// island's information window, the match start window and the medals
// window have their own headers, included here for the lobby frame). Each is registered for scripts under its class name, with the
// script parent the game uses, and offers the operations the lobby frame
// and its buttons call, so that every look-up by name and class finds what
// it expects; beyond that each is a plain control of its base class.
//
// The two island maps exist once each, made on first use (getInstance),
// named "IslandMap" and "PveIslandMap"; the lobby frame places them into
// its tab panes and they go with those panes. Both draw their 3D scenes
// (guiPveIslandCtrl.h, guiIslandCtrl.h).
#pragma once

#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/guiBitmapTabbook.h"
#include "stormgild/gui/guiExScrollCtrl.h"
#include "stormgild/gui/frontend/guiMedalsFrame.h"
#include "stormgild/gui/guiExTextEditCtrl.h"
#include "stormgild/gui/lobby/guiIslandCtrl.h"
#include "stormgild/gui/lobby/guiPatriaInfo.h"
#include "stormgild/gui/lobby/guiPveIslandCtrl.h"
#include "stormgild/gui/lobby/guiPvpMatchInit.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
namespace Chat
{
struct User;
}

// A chat window: one tab per channel, built from the chat connection's
// channel-list text (the last one is kept).
class GuiGameChat : public GuiBitmapTabbook
{
public:
   typedef GuiBitmapTabbook Parent;
   DECLARE_CONOBJECT(GuiGameChat);

   void createChannelTabs(const std::string& channelListText) { mChannelList = channelListText; }
   const std::string& getChannelList() const { return mChannelList; }

private:
   std::string mChannelList;
};

// The lobby's chat window, "GUI_L_LobbyChat".
class GuiLobbyChat : public GuiGameChat
{
public:
   typedef GuiGameChat Parent;
   DECLARE_CONOBJECT(GuiLobbyChat);
};

// The lobby's chat input line, "GUI_L_ChatEntry", bound to its chat window.
class GuiLobbyChatEntry : public GuiGameChatEntry
{
public:
   typedef GuiGameChatEntry Parent;
   GuiLobbyChatEntry();
   DECLARE_CONOBJECT(GuiLobbyChatEntry);

   void setChat(GuiLobbyChat* chat) { mChat = chat; }
   GuiLobbyChat* getChat() const { return mChat; }
   // The line becomes "/tell " + name + " ", so that the next line sent
   // goes to that user alone.
   void startPrivateMessage(const std::string& name);

private:
   SimObjectPtr<GuiLobbyChat> mChat;
};

// A list of chat users with one selected user (empty when none).
class GuiUserList : public GuiExScrollCtrl
{
public:
   typedef GuiExScrollCtrl Parent;
   DECLARE_CONOBJECT(GuiUserList);

   std::shared_ptr<Chat::User> getSelectedUser() const { return mSelectedUser; }
   void selectUser(const std::shared_ptr<Chat::User>& user) { mSelectedUser = user; }

private:
   std::shared_ptr<Chat::User> mSelectedUser;
};

// The online window, "GUI_L_OnlineWindow": the user lists' tab book.
class GuiOnlineWindow : public GuiBitmapTabbook
{
public:
   typedef GuiBitmapTabbook Parent;
   DECLARE_CONOBJECT(GuiOnlineWindow);
};

// The battle display's help button, "GUI_C_HelpButton".
class GuiCombatHelpButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiCombatHelpButton);
};
} // namespace Thaumarchs
