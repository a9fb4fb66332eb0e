/*
 * Keeps the rows of the lobby's user lists and decides which of them show. Rows live in a vector,
 * with a map from user id to position that must change together with it, and each change ends in
 * rowsChanged. A user added to the online list is passed on to the ignore and friend lists where
 * the connection's sets name it, and then the online rows are filtered by the lobby chat's
 * selected tab.
 */
#include "stormgild/chat/userRowList.h"

#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/chatUserDirectory.h"

#include <algorithm>
#include <cstdlib>

namespace Thaumarchs::Chat
{
namespace
{
// The users of one of the connection's sets (the friends, the ignored) that
// are online, in id order.
std::vector<std::shared_ptr<User>> onlineUsersIn(const std::set<U32>& (ChatConnection::*set)()
                                                     const)
{
   std::vector<std::shared_ptr<User>> users;
   ChatConnection* connection = ChatConnection::findInstance();
   if (!connection || !connection->getUsers())
      return users;
   // The set runs in ascending id order; an id the directory does not find is skipped.
   for (U32 id : (connection->*set)())
      if (std::shared_ptr<User> user = connection->getUsers()->findById(id))
         users.push_back(user);
   return users;
}

// Clearing and each added user report a change, so three users cause four layouts.
void refill(UserRowList& list, const std::vector<std::shared_ptr<User>>& users)
{
   list.clear();
   for (const std::shared_ptr<User>& user : users)
      list.addUser(user);
}
} // namespace

// --- UserRowList -------------------------------------------------------------------------

void UserRowList::rowsChanged()
{
   if (onRowsChanged)
      onRowsChanged();
}

// The pointer goes into mRows, so adding or removing a row can make it invalid.
UserRow* UserRowList::findRow(U32 userId)
{
   auto listed = mRowOf.find(userId);
   return listed == mRowOf.end() ? nullptr : &mRows[listed->second];
}

void UserRowList::addUser(const std::shared_ptr<User>& user)
{
   if (!user)
      return;
   // A listed user keeps its position and visibility; only the object is replaced, so the row
   // follows the newest one.
   if (UserRow* listed = findRow(user->id))
      listed->user = user;
   else
   {
      // The size before the push is the new row's position.
      mRowOf[user->id] = mRows.size();
      mRows.push_back(UserRow{user, true});
   }
   rowsChanged();
}

void UserRowList::addUsers(const std::vector<std::shared_ptr<User>>& users)
{
   for (const std::shared_ptr<User>& user : users)
      addUser(user);
}

bool UserRowList::removeUser(U32 userId)
{
   auto listed = mRowOf.find(userId);
   if (listed == mRowOf.end())
      return false;
   // Copied first, since erasing the map entry ends the iterator's validity.
   const size_t at = listed->second;
   mRowOf.erase(listed);
   mRows.erase(mRows.begin() + std::ptrdiff_t(at));
   // Later rows moved up by one. With ids 7, 9, 12, removing 9 leaves 12 at position 1 instead of
   // 2, and the map must follow.
   for (size_t i = at; i < mRows.size(); ++i)
      mRowOf[mRows[i].user->id] = i;
   rowsChanged();
   return true;
}

void UserRowList::updateUser(U32 userId)
{
   // The row shares the user object, which is changed in place, so a new layout is enough.
   if (findRow(userId))
      rowsChanged();
}

void UserRowList::clear()
{
   mRows.clear();
   mRowOf.clear();
   rowsChanged();
}

void UserRowList::showRowsWhere(const std::function<bool(const User&)>& shown)
{
   // Dereferencing is fine because addUser refuses a null user.
   for (UserRow& row : mRows)
      row.visible = shown(*row.user);
   rowsChanged();
}

// --- OnlineUserList ----------------------------------------------------------------------

void OnlineUserList::fillFromDirectory()
{
   ChatConnection* connection = ChatConnection::findInstance();
   if (!connection || !connection->getUsers())
      return;
   addUsers(connection->getUsers()->getAllUsers());
}

void OnlineUserList::addToLists(const std::shared_ptr<User>& user)
{
   // The qualified call picks the plain version; the virtual one would come back here without end.
   UserRowList::addUser(user);
   ChatConnection* connection = ChatConnection::findInstance();
   if (!user || !connection)
      return;
   if (connection->isIgnored(user->id))
      if (IgnoreUserList* ignored = findIgnoreList())
         ignored->addUser(user);
   if (connection->isFriend(user->id))
      if (FriendUserList* friends = findFriendsList())
         friends->addUser(user);
}

void OnlineUserList::filterForSelectedTab()
{
   ChatWindow* lobbyChat = findLobbyChat();
   std::string key = lobbyChat ? lobbyChat->getSelectedTabKey() : std::string();
   // For the "PM" key atoi gives 0, which does no harm: filterByChannel handles that tab before it
   // uses the id.
   if (!key.empty())
      filterByChannel(std::atoi(key.c_str()));
}

void OnlineUserList::addUser(const std::shared_ptr<User>& user)
{
   addToLists(user);
   // A new row starts visible, so it has to be filtered even when the tab did not change.
   if (user && ChatConnection::findInstance())
      filterForSelectedTab();
}

// Each filtering sets every row from the same tab and members, so one at
// the end leaves the rows as one after each user would.
void OnlineUserList::addUsers(const std::vector<std::shared_ptr<User>>& users)
{
   for (const std::shared_ptr<User>& user : users)
      addToLists(user);
   if (!users.empty() && ChatConnection::findInstance())
      filterForSelectedTab();
}

void OnlineUserList::filterByChannel(S32 channelId)
{
   ChatWindow* lobbyChat = findLobbyChat();
   ChatConnection* connection = ChatConnection::findInstance();
   std::string key = lobbyChat ? lobbyChat->getSelectedTabKey() : std::string();
   if (key == "PM")
   {
      showRowsWhere([](const User&) { return true; });
      return;
   }
   if (key.empty() || !connection)
      return;
   const ChatChannel& channel = connection->getChannels().findById(channelId);
   // News of channel 5 must not touch the rows while tab "3" is selected. Comparing the found
   // channel's own id also keeps the rows when that id is -1, no such channel.
   if (std::atoi(key.c_str()) == channel.id)
      showRowsWhere([&](const User& user) { return channel.isMember(user.id); });
}

void OnlineUserList::filterByCurrentTab()
{
   ChatWindow* lobbyChat = findLobbyChat();
   ChatConnection* connection = ChatConnection::findInstance();
   if (!lobbyChat || !connection)
      return;
   std::string key = lobbyChat->getSelectedTabKey();
   if (key == "PM")
   {
      showRowsWhere([](const User&) { return true; });
      return;
   }
   const ChatChannel& channel = connection->getChannels().findById(std::atoi(key.c_str()));
   // No id comparison here: the selected tab itself names the channel, and one without members
   // hides every row.
   showRowsWhere([&](const User& user) { return channel.isMember(user.id); });
}

// --- FriendUserList and IgnoreUserList ---------------------------------------------------

void FriendUserList::addFriend(U32 userId)
{
   OnlineUserList* online = findOnlineList();
   if (!online)
      return;
   // getRows includes hidden rows, so a friend outside the selected channel is found too.
   for (const UserRow& row : online->getRows())
      if (row.user->id == userId)
      {
         addUser(row.user);
         return;
      }
}

void FriendUserList::rebuild()
{
   refill(*this, onlineUsersIn(&ChatConnection::getFriends));
}

void IgnoreUserList::rebuild()
{
   refill(*this, onlineUsersIn(&ChatConnection::getIgnored));
}
} // namespace Thaumarchs::Chat
