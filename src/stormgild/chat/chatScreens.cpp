#include "stormgild/chat/chatScreens.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObject.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/frontEndScreens.h"

namespace Thaumarchs::Chat
{
namespace
{
using GameServer::findScreen;

template <class Rows> Rows* findRows(const char* name)
{
   UserListControl* control = findScreen<UserListControl>(name);
   return control ? dynamic_cast<Rows*>(&control->getUserRows()) : nullptr;
}

ChatPopups& popups()
{
   static ChatPopups installed = {
       [](const std::string& title, const std::string& message)
       { Con::warnf("%s: %s", title.c_str(), message.c_str()); },
       [](const std::string&, const std::string&) { return false; },
   };
   return installed;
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

void setChatPopups(ChatPopups installed)
{
   ChatPopups& current = popups();
   if (installed.showMessageBox)
      current.showMessageBox = std::move(installed.showMessageBox);
   if (installed.showAnnouncement)
      current.showAnnouncement = std::move(installed.showAnnouncement);
}

const ChatPopups& getChatPopups()
{
   return popups();
}
} // namespace Thaumarchs::Chat
