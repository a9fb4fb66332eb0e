// The rows of the lobby's user lists: the online list, which shows the users
// of the channel whose tab the lobby chat shows, and the friend and ignore
// lists. The chat changes the rows as the server reports users; the list
// controls (chatScreens.h UserListControl) own one of these each and draw a
// row per entry, told of every change through onRowsChanged. Main thread
// only.
#pragma once

#include "stormgild/chat/messages/chatRecords.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Thaumarchs::Chat
{
struct UserRow
{
   std::shared_ptr<User> user; // shared with the directory: always current
   bool visible = true;
};

class UserRowList
{
public:
   virtual ~UserRowList() = default;

   // A row for user at the end; a user already listed keeps its one row.
   virtual void addUser(const std::shared_ptr<User>& user);
   // addUser for each, in order.
   virtual void addUsers(const std::vector<std::shared_ptr<User>>& users);
   // False when no row shows that user.
   bool removeUser(U32 userId);
   // The row of that user shows its current state again.
   void updateUser(U32 userId);
   // The friend and ignore lists fill themselves again from the chat
   // connection's sets; a plain list does nothing.
   virtual void rebuild() {}
   void clear();
   // Shows exactly the rows whose user passes, then lays the rows out.
   void showRowsWhere(const std::function<bool(const User&)>& shown);

   const std::vector<UserRow>& getRows() const { return mRows; }
   U32 getRowCount() const { return U32(mRows.size()); }

   // Run after every change of the rows; the control lays its rows out again.
   std::function<void()> onRowsChanged;

protected:
   void rowsChanged();
   // The row of that user id, or null.
   UserRow* findRow(U32 userId);

   std::vector<UserRow> mRows;
   // The position of each listed user id in mRows.
   std::unordered_map<U32, size_t> mRowOf;
};

class OnlineUserList : public UserRowList
{
public:
   // Adds every known user in id order (the list was just put on screen).
   void fillFromDirectory();
   // Adds the user, also to the ignore and friend lists when it is ignored
   // or a friend, then filters for the lobby chat's selected tab.
   void addUser(const std::shared_ptr<User>& user) override;
   // The same for many users with one filtering at the end: a whole user
   // list costs one pass over the rows, not one per user.
   void addUsers(const std::vector<std::shared_ptr<User>>& users) override;
   // With the "PM" tab selected every row shows; with the tab of channelId
   // selected, the rows of that channel's members; otherwise nothing changes.
   void filterByChannel(S32 channelId);
   // Shows the rows for the lobby chat's selected tab: every row for "PM",
   // else the members of the channel the key names.
   void filterByCurrentTab();

private:
   // addUser without the filtering.
   void addToLists(const std::shared_ptr<User>& user);
   // filterByChannel for the lobby chat's selected tab, when it has a key.
   void filterForSelectedTab();
};

class FriendUserList : public UserRowList
{
public:
   // Adds the row of that user as the online list shows it, when it does.
   void addFriend(U32 userId);
   // The friends that are online, in id order.
   void rebuild() override;
};

class IgnoreUserList : public UserRowList
{
public:
   // The ignored users that are online, in id order.
   void rebuild() override;
};
} // namespace Thaumarchs::Chat
