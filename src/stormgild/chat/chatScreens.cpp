/*
 * Finds the chat's controls by their registered names and returns them as the interfaces the chat
 * uses. Nothing is cached: each call searches again, so callers must test for null and should not
 * keep the pointer. The user lists take a second step through findRows, which goes from the
 * control to the rows it holds.
 */
#include "stormgild/chat/chatScreens.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"

namespace Thaumarchs::Chat
{
namespace
{
using GameServer::findScreen;

template <class Rows> Rows* findRows(const char* name)
{
   // Null means either that the control is absent or that its rows are of another kind than Rows,
   // so a wrong name cannot yield a mistyped list.
   UserListControl* control = findScreen<UserListControl>(name);
   return control ? dynamic_cast<Rows*>(&control->getUserRows()) : nullptr;
}
} // namespace

ChatWindow* findLobbyChat()
{
   return findScreen<ChatWindow>("GUI_L_LobbyChat");
}

ChatWindow* findCombatChat()
{
   return findScreen<ChatWindow>("GUI_C_CombatChat");
}

ChatWindow* findChatWindow()
{
   // The lobby chat wins when both windows exist.
   ChatWindow* lobbyChat = findLobbyChat();
   return lobbyChat ? lobbyChat : findCombatChat();
}

OnlineUserList* findOnlineList(const char* name)
{
   return findRows<OnlineUserList>(name);
}

FriendUserList* findFriendsList()
{
   return findRows<FriendUserList>("GUI_L_FriendsList");
}

IgnoreUserList* findIgnoreList()
{
   return findRows<IgnoreUserList>("GUI_L_IgnoreList");
}

UserTargetControl* findUnrankedAttackButton()
{
   return findScreen<UserTargetControl>("GUI_L_UnrankedAttackButton");
}

AnnouncementFrame* findAnnouncementFrame()
{
   // The order is the priority: with both "GUI_Lobby" and "GUI_MainMenu" present, the lobby shows
   // the box. A name whose object lacks the interface is passed over and the search goes on.
   for (const char* name : {"GUI_Lobby", "GUI_Combat", "GUI_MainMenu", "GUI_CombatRes",
                            "ManagementFrame", "GUI_Precautions"})
      if (AnnouncementFrame* frame = findScreen<AnnouncementFrame>(name))
         return frame;
   return nullptr;
}

void showChatMessageBox(const std::string& title, const std::string& text)
{
   if (GameServer::MessageBoxFrame* frame = GameServer::findRootFrame())
      frame->showMessageBox(title, text, "", "");
   else
      Con::warnf("%s: %s", title.c_str(), text.c_str());
}
} // namespace Thaumarchs::Chat
