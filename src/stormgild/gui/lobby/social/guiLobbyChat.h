// The lobby's chat: its window, "GUI_L_LobbyChat", and its input line,
// "GUI_L_ChatEntry" (gui/guiGameChat.h has what they share with the battle's).
//
// GuiLobbyChat builds its channel tabs from the last channel list the chat
// knew when it is added, and keeps the online list showing the users of the
// selected channel. GuiLobbyChatEntry switches the channel with Tab (Shift+Tab
// back), wrapping at either end. A name link clicked in a chat text
// (GuiChatText::onURL, "PM<tab>name") begins a private message to that name
// in the lobby's input line, else in the battle's ("GUI_C_ChatEntry"); an
// http or https link opens in the browser once the player confirmed it.
// Main thread only.
#pragma once

#include "stormgild/gui/guiGameChat.h"

#include <string>

namespace Thaumarchs
{
// Whether a chat link is a web address (http or https).
bool isWebLink(const std::string& link);

class GuiLobbyChat : public GuiGameChat
{
public:
   typedef GuiGameChat Parent;
   DECLARE_CONOBJECT(GuiLobbyChat);
   // Scripts know it under GuiBitmapTabbook (see frame/lobbyRegistrations.h).
   static void registerFields();

   bool onAdd() override;
   void selectTab(const std::string& name) override;
};

class GuiLobbyChatEntry : public GuiGameChatEntry
{
public:
   typedef GuiGameChatEntry Parent;
   using GuiGameChatEntry::GuiGameChatEntry;
   DECLARE_CONOBJECT(GuiLobbyChatEntry);
   // Scripts know it under GuiTextEditCtrl (see frame/lobbyRegistrations.h).
   static void registerFields();

   bool onKeyDown(const GuiEventInfo& event) override;
};

// The name a chat link names: its words from the second on ("" for one word).
std::string chatLinkName(const std::string& linkText);
} // namespace Thaumarchs
