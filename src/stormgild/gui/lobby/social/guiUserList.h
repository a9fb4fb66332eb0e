// The lobby's lists of chat users (the online window's three tabs).
//
// GuiUserList shows one GuiOnlineMember row per entry of its chat row list
// (userRowList.h): the chat adds, removes and refreshes entries as the
// server reports users, and the list follows each change, creating rows for
// new users, dropping the rows of users that left, redrawing rows whose user
// changed and hiding the rows the online list's channel filter hides. Rows
// are kept in the order users were added (getMemberRows) and shown in the
// sorted container GuiUserListSortable: a new row goes before the first row
// whose user lacks the new user's group 8, else group 16, else whose shown
// text (colour tag included, at most 63 bytes) is greater byte by byte; the
// walk is one pass, existing rows never move. Adding a user keeps the view's
// scroll offset.
//
// The list follows its chat rows from the next simulation step on, making
// at most RowsPerStep rows a step, or at once when asked for its rows (every
// query below does): a whole user list arriving fills the list over a few
// frames, in order at each, and costs one pass, not one per user.
//
// GuiOnlineList ("GUI_L_OnlineList") lists every user the chat knows;
// GuiIgnoreList ("GUI_L_IgnoreList") the ignored users who are online and
// GuiFriendsList (guiFriendsList.h, "GUI_L_FriendsList") the friends who are
// online, both filled from the chat's sets when they are added.
//
// Main thread only. Making and deleting rows runs their scripts, which may
// delete the list: every step checks that it still exists.
#pragma once

#include "stormgild/chat/chatScreens.h"
#include "stormgild/gui/kit/guiExListCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"

#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace Thaumarchs
{
namespace Chat
{
class ChatConnection;
struct User;
class UserRowList;
} // namespace Chat
class GuiOnlineMember;

class GuiUserListSortable : public GuiExListCtrl
{
public:
   typedef GuiExListCtrl Parent;
   DECLARE_CONOBJECT(GuiUserListSortable);

   void addRow(GuiExListObject* row) override;
   // While set, new rows are placed without laying the list out (the user
   // list lays it out once after adding many), and their places are found
   // through an index of the rows' sort facts built for the batch.
   bool mDeferLayout = false;
   // Whether the new row goes before the existing one.
   static bool goesBefore(const GuiOnlineMember* added, const GuiExListObject* existing);
   // A listed row's user or text changed: the batch's index no longer holds.
   void rowKeyChanged() { mIndexValid = false; }
   // Where the walk puts a new row: the index of the first row it goes
   // before, or the number of rows.
   size_t findPlace(const GuiOnlineMember* added);

private:
   // What the walk compares of a row.
   struct Key
   {
      bool has8 = false;
      bool has16 = false;
      std::string text;
   };
   // A run of consecutive rows and what any of them offers a new row: one
   // lacking group 8, one lacking group 16, the greatest text. A new row goes
   // before some row of the run exactly when it goes before one of these.
   struct Block
   {
      std::vector<Key> keys;
      bool anyLacks8 = false;
      bool anyLacks16 = false;
      std::string maxText;
      void summarise();
      void take(const Key& key);
   };
   static Key keyOf(const GuiExListObject* row);
   static bool goesBefore(const Key& added, const Key& existing);
   void buildIndex();
   void indexInsert(size_t at, Key key);

   std::vector<Block> mBlocks;
   bool mIndexValid = false;
   U32 mIndexVersion = 0;
};

class GuiUserList : public GuiExScrollCtrl, public Chat::UserListControl
{
public:
   typedef GuiExScrollCtrl Parent;
   static constexpr S32 RowHeight = 16;
   // The row container is this much narrower than the list (its bar).
   static constexpr S32 BarWidth = 16;
   // The rows a step of following the chat makes or redraws at most (a few
   // ms of a frame); asked for its rows, the list finishes at once.
   static constexpr U32 RowsPerStep = 200;

   GuiUserList();
   ~GuiUserList() override;
   DECLARE_CONOBJECT(GuiUserList);

   bool onAdd() override;
   void onRemove() override;

   // A row for the user; a user already listed keeps its one row.
   virtual void addUser(const std::shared_ptr<Chat::User>& user);
   // Fills the list from the chat's sets (the friend and ignore lists).
   virtual void populate();
   // False when no row shows that user.
   virtual bool removeUser(U32 userId);
   // The row of that user shows its current state again.
   void refreshUser(U32 userId);
   std::shared_ptr<Chat::User> getUserById(U32 userId) const;
   std::shared_ptr<Chat::User> getSelectedUser() const;
   bool containsUser(const std::shared_ptr<Chat::User>& user) const;
   // Selects the row of that user, as a click does without its other
   // effects; an id not listed leaves no row selected.
   void selectUser(U32 userId);
   void clear();

   Chat::UserRowList& getUserRows() override { return *mRowList; }
   GuiUserListSortable* getSortedList() const;
   // The rows in the order their users were added.
   std::vector<GuiOnlineMember*> getMemberRows() const;
   GuiOnlineMember* findRow(U32 userId) const;
   // Brings the rows in line with the chat's now (when they changed).
   void showCurrentRows() const;

protected:
   explicit GuiUserList(std::unique_ptr<Chat::UserRowList> rows);
   // Adds the users of the online list's rows, in their order, whose id is
   // in the chat connection's set (its friends or its ignored users).
   void addOnlineUsersIn(const std::set<U32>& (Chat::ChatConnection::*set)() const);

private:
   class FollowEvent;
   // The chat's rows changed: the list follows from the next step on.
   void rowsChanged();
   void postFollowStep(U32 when);
   void followInSteps();
   void followStep(U32 budget);
   void addMemberRow(const std::shared_ptr<Chat::User>& user);
   void removeMemberRows(const std::vector<GuiOnlineMember*>& rows);

   std::unique_ptr<Chat::UserRowList> mRowList;
   std::deque<SimObjectPtr<GuiOnlineMember>> mMemberRows;
   // The rows by their user's id, and the number of the last pass.
   std::unordered_map<U32, SimObjectPtr<GuiOnlineMember>> mRowById;
   U32 mFollowPass = 0;
   // The pass under way: its sweep (0 redraws and marks the rows found,
   // 1 makes the new ones), the next of the chat's rows and the rows found.
   bool mPassUnderWay = false;
   U32 mPassSweep = 0;
   size_t mPassNext = 0;
   size_t mPassFound = 0;
   SimObjectPtr<GuiUserListSortable> mSortedList;
   bool mFollowing = false;
   bool mRowsChanged = false;
   U32 mFollowEvent = 0;
};

class GuiOnlineList : public GuiUserList
{
public:
   typedef GuiUserList Parent;
   GuiOnlineList();
   DECLARE_CONOBJECT(GuiOnlineList);

   // Lists every user the chat knows, then shows the lobby chat's channel.
   bool onAdd() override;
   // Shows the users of the lobby chat's selected channel (all for "PM").
   void filterToChatChannel();
};

class GuiIgnoreList : public GuiUserList
{
public:
   typedef GuiUserList Parent;
   GuiIgnoreList();
   DECLARE_CONOBJECT(GuiIgnoreList);

   bool onAdd() override;
   void populate() override;
};
} // namespace Thaumarchs
