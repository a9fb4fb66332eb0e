/*
 * Ties the lobby's chat window and input line to the shared game chat and handles clicks on links
 * in chat texts. Selecting a tab refilters the online user list, so both follow the same channel.
 * A clicked link either passes through a confirmation box to the browser or yields a name that
 * starts a private message.
 */
#include "stormgild/gui/lobby/social/guiLobbyChat.h"

#include "console/console.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "platform/platformWindow.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiLobbyChat);
IMPLEMENT_CONOBJECT(GuiLobbyChatEntry);

bool GuiLobbyChat::onAdd()
{
   SimObjectPtr<GuiLobbyChat> self = this;
   if (!GuiControl::onAdd())
      return false;
   if (self && !keptChannelList().empty())
      createChannelTabs(std::string(keptChannelList()));
   return true;
}

void GuiLobbyChat::selectTab(const std::string& name)
{
   SimObjectPtr<GuiLobbyChat> self = this;
   Parent::selectTab(name);
   if (!self)
      return;
   if (Chat::OnlineUserList* online = Chat::findOnlineList())
      online->filterByCurrentTab();
}

bool GuiLobbyChatEntry::onKeyDown(const GuiEventInfo& event)
{
   if (event.keyCode == KEY_TAB)
   {
      // Switching the channel may delete this entry, and the key then counts as handled; otherwise
      // the parent gets the Tab as well.
      SimObjectPtr<GuiLobbyChatEntry> self = this;
      if (GuiGameChat* chat = getChat())
      {
         if (event.modifier & SI_SHIFT)
            chat->selectPrevious();
         else
            chat->selectNext();
      }
      if (!self)
         return true;
   }
   return Parent::onKeyDown(event);
}

std::string chatLinkName(const std::string& linkText)
{
   const size_t separator = linkText.find_first_of(" \t\n");
   // For "PM", a tab and "Red Fox" the separator is at 2 and the result is "Red Fox": only the
   // first blank splits, so a name keeps its own spaces.
   return separator == std::string::npos ? std::string() : linkText.substr(separator + 1);
}

bool isWebLink(const std::string& link)
{
   // Matches only at position 0 and by exact case; any other link is taken as a name link by
   // onURL.
   return link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0;
}

// The browser opens a web link only once the player said yes to its
// address; no other kind of address is ever opened.
static void askToOpenWebLink(const std::string& link)
{
   auto* box = new GuiMessageBox(screenPhrase("chat_weblink_title"),
                                 screenPhrase("chat_weblink_open") + "\n" + neutraliseMLText(link),
                                 GuiMessageBox::TypeQuestion, "", "");
   // The callback holds its own copy of the link, since it runs after this function has returned.
   // The neutralised form is for display only.
   box->mDialogToConfirm = [link] { Platform::openWebBrowser(link.c_str()); };
   openMessageBox(box);
}

ConsoleMethod(GuiChatText, onURL, void, 3, 3, "(link text) Begins a private message to the link's name.")
{
   (void)object;
   if (isWebLink(argv[2]))
   {
      askToOpenWebLink(argv[2]);
      return;
   }
   GuiGameChatEntry* entry = GameServer::findScreen<GuiLobbyChatEntry>("GUI_L_ChatEntry");
   if (!entry)
      entry = GameServer::findScreen<GuiGameChatEntry>("GUI_C_ChatEntry");
   if (entry)
      entry->startTell(chatLinkName(argv[2]));
}
} // namespace Thaumarchs
