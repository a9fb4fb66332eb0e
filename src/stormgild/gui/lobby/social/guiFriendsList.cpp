/*
 * Fills a user list with the online friends, all at once when the control is added and later one
 * user at a time by id.
 */
#include "stormgild/gui/lobby/social/guiFriendsList.h"

#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"

namespace Thaumarchs
{
GuiFriendsList::GuiFriendsList() : GuiUserList(std::make_unique<Chat::FriendUserList>()) {}

bool GuiFriendsList::onAdd()
{
   SimObjectPtr<GuiFriendsList> self = this;
   if (!Parent::onAdd())
      return false;
   // self is a safe pointer and goes null if Parent::onAdd got the list deleted, so populate never
   // runs on a dead object.
   if (self)
      populate();
   return true;
}

void GuiFriendsList::populate()
{
   addOnlineUsersIn(&Chat::ChatConnection::getFriends);
}

void GuiFriendsList::addFriendById(U32 userId)
{
   auto* online = GameServer::findScreen<GuiOnlineList>("GUI_L_OnlineList");
   if (!online)
      return;
   if (std::shared_ptr<Chat::User> user = online->getUserById(userId))
      addUser(user);
}
} // namespace Thaumarchs
