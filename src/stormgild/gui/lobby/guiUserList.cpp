/*
 * Keeps a sorted column of user rows in step with a chat row list. Changes go into the row list,
 * whose callback marks the rows stale and posts one event; that event, or a reader that needs
 * current rows sooner, runs passes until nothing is stale. A pass matches rows to users by id,
 * adds and refreshes rows, sets their visibility and removes those no longer listed. Creating,
 * filling or deleting a row can run scripts that delete the list itself, so the methods hold a
 * SimObjectPtr to themselves and test it after such steps. The online and ignore lists differ in
 * their row list and in how they are first filled.
 */
#include "stormgild/gui/lobby/guiUserList.h"

#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/lobby/guiOnlineMember.h"
#include "stormgild/gui/lobby/guiOnlineWindow.h"
#include "stormgild/gui/screenBuilding.h"

#include <unordered_map>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiUserListSortable);
IMPLEMENT_CONOBJECT(GuiUserList);
IMPLEMENT_CONOBJECT(GuiOnlineList);
IMPLEMENT_CONOBJECT(GuiIgnoreList);

// --- the sorted container ------------------------------------------------------------------------

bool GuiUserListSortable::goesBefore(const GuiOnlineMember* added, const GuiExListObject* existing)
{
   const auto* other = dynamic_cast<const GuiOnlineMember*>(existing);
   const Chat::User* addedUser = added ? added->getUser().get() : nullptr;
   const Chat::User* otherUser = other ? other->getUser().get() : nullptr;
   for (U32 group : {Chat::User::FirstRoleColour, Chat::User::SecondRoleColour})
      if (addedUser && (addedUser->roles & group) && (!otherUser || !(otherUser->roles & group)))
         return true;
   static const std::string kNone;
   const std::string& addedText = added ? added->getText() : kNone;
   const std::string& otherText = other ? other->getText() : kNone;
   // Equal texts give false, so addRow walks past them and a new row lands behind the rows already
   // there with the same text.
   return addedText.compare(otherText) < 0;
}

void GuiUserListSortable::addRow(GuiExListObject* row)
{
   const auto* added = dynamic_cast<const GuiOnlineMember*>(row);
   const std::vector<GuiExListObject*> rows = getRows();
   size_t at = 0;
   // Linear search from the front: the row goes in before the first one it precedes, or at the end
   // when there is none. During a pass mDeferLayout is set, and followRowsOnce does the layout
   // once for all new rows.
   while (at < rows.size() && !goesBefore(added, rows[at]))
      ++at;
   insertRow(at, row, !mDeferLayout);
}

// --- the list ------------------------------------------------------------------------------------

GuiUserList::GuiUserList() : GuiUserList(std::make_unique<Chat::UserRowList>()) {}

GuiUserList::GuiUserList(std::unique_ptr<Chat::UserRowList> rows) : mRowList(std::move(rows))
{
   // The callback captures a plain this, so it must be dropped before this control goes: onRemove
   // and the destructor both do so.
   mRowList->onRowsChanged = [this] { rowsChanged(); };
}

GuiUserList::~GuiUserList()
{
   mRowList->onRowsChanged = nullptr;
}

bool GuiUserList::onAdd()
{
   SimObjectPtr<GuiUserList> self = this;
   if (!GuiControl::onAdd())
      return false;
   // Success is reported even when the control is gone by now, because the base class did add it.
   if (!self)
      return true;
   auto* sorted = new GuiUserListSortable;
   sorted->setPosition(Point2I(50, 0));
   sorted->mMarginX = 0;
   sorted->mMarginY = 0;
   mSortedList = adoptChild(this, sorted);
   // Users put into the row list before now had no container to go into; marking the rows stale
   // here lets the next pass show them.
   if (self)
      rowsChanged();
   return true;
}

void GuiUserList::onRemove()
{
   SimObjectPtr<GuiUserList> self = this;
   // Detached first, so that clearing the row list does not call back and post an event for a
   // control being removed.
   mRowList->onRowsChanged = nullptr;
   mRowList->clear();
   for (SimObjectPtr<GuiOnlineMember>& row : mMemberRows)
      deleteIfSet(row);
   mMemberRows.clear();
   mRowById.clear();
   if (self)
      Parent::onRemove();
}

void GuiUserList::addUser(const std::shared_ptr<Chat::User>& user)
{
   // Changes the row list alone; the row control appears with the next pass.
   mRowList->addUser(user);
}

void GuiUserList::populate() {}

bool GuiUserList::removeUser(U32 userId)
{
   return mRowList->removeUser(userId);
}

void GuiUserList::clear()
{
   mRowList->clear();
}

void GuiUserList::refreshUser(U32 userId)
{
   // Giving the row the user it already has makes it take over that user's present state.
   if (GuiOnlineMember* row = findRow(userId))
      row->setUser(row->getUser());
}

GuiUserListSortable* GuiUserList::getSortedList() const
{
   // Pending changes are shown first, so callers do not read rows that lag behind the chat.
   showCurrentRows();
   return mSortedList;
}

std::vector<GuiOnlineMember*> GuiUserList::getMemberRows() const
{
   showCurrentRows();
   std::vector<GuiOnlineMember*> rows;
   for (const SimObjectPtr<GuiOnlineMember>& row : mMemberRows)
      if (GuiOnlineMember* held = row; held && held->getUser())
         rows.push_back(held);
   return rows;
}

GuiOnlineMember* GuiUserList::findRow(U32 userId) const
{
   // During a pass the index is read as it stands, since followRowsOnce and addMemberRow look up
   // rows here themselves.
   if (!mFollowing)
      showCurrentRows();
   auto found = mRowById.find(userId);
   // A row deleted elsewhere leaves an empty pointer in the index, so it reads as not found.
   return found == mRowById.end() ? nullptr : found->second.getObject();
}

std::shared_ptr<Chat::User> GuiUserList::getUserById(U32 userId) const
{
   GuiOnlineMember* row = findRow(userId);
   return row ? row->getUser() : nullptr;
}

bool GuiUserList::containsUser(const std::shared_ptr<Chat::User>& user) const
{
   // Compares the User objects, not their ids: a second object with the same id does not count as
   // contained.
   for (GuiOnlineMember* row : getMemberRows())
      if (row->getUser() == user)
         return true;
   return false;
}

std::shared_ptr<Chat::User> GuiUserList::getSelectedUser() const
{
   GuiUserListSortable* sorted = getSortedList();
   auto* row = sorted ? dynamic_cast<GuiOnlineMember*>(sorted->getSelectedObject()) : nullptr;
   return row ? row->getUser() : nullptr;
}

void GuiUserList::selectUser(U32 userId)
{
   if (GuiUserListSortable* sorted = getSortedList())
      sorted->selectRow(findRow(userId));
}

void GuiUserList::addOnlineUsersIn(const std::set<U32>& (Chat::ChatConnection::*set)() const)
{
   auto* online = GameServer::findScreen<GuiUserList>("GUI_L_OnlineList");
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   if (!online || !connection)
      return;
   SimObjectPtr<GuiUserList> self = this;
   // Gathered first and added afterwards, so adding never happens while the online list's rows are
   // being walked. Ids in the set without an online row are left out: with 7 and 9 in the set and
   // only 7 online, only 7 is added.
   std::vector<std::shared_ptr<Chat::User>> users;
   for (GuiOnlineMember* row : online->getMemberRows())
      if ((connection->*set)().count(row->getUser()->id))
         users.push_back(row->getUser());
   for (const std::shared_ptr<Chat::User>& user : users)
      if (self)
         addUser(user);
}

// --- following the chat's rows -------------------------------------------------------------------

class GuiUserList::FollowEvent : public SimEvent
{
public:
   void run(SimObject* object) override
   {
      if (auto* list = dynamic_cast<GuiUserList*>(object))
      {
         // Cleared before the pass, or showCurrentRows would try to cancel the event that is
         // running it.
         list->mFollowEvent = 0;
         list->showCurrentRows();
      }
   }
};

void GuiUserList::rowsChanged()
{
   // Set before the early return: a running pass finds the flag and is repeated, and a list not
   // yet added is picked up by onAdd.
   mRowsChanged = true;
   if (mFollowing || mFollowEvent != 0 || !isProperlyAdded())
      return;
   // Posted rather than run here, so ten changes made in a row cost one event and one pass.
   mFollowEvent = Sim::postEvent(this, new FollowEvent, Sim::getCurrentTime());
}

// A change the rows' scripts make during a pass ends it, and another pass
// follows.
void GuiUserList::showCurrentRows() const
{
   // Const for the sake of the reading methods; what changes is the display, not the chat's rows.
   // A waiting event is cancelled because its work is done here.
   auto* list = const_cast<GuiUserList*>(this);
   if (list->mFollowEvent != 0)
      Sim::cancelEvent(list->mFollowEvent);
   list->mFollowEvent = 0;
   if (mFollowing || !mRowsChanged)
      return;
   SimObjectPtr<GuiUserList> self = list;
   list->mFollowing = true;
   while (self && list->mRowsChanged)
   {
      // Cleared before the pass, not after it, so that a change made during the pass sets it again
      // and keeps the loop going.
      list->mRowsChanged = false;
      list->followRowsOnce();
   }
   if (self)
      list->mFollowing = false;
}

// One pass over the chat's rows: each finds its row by id (a row list
// holds one entry per user), marked with the pass's number; rows left
// unmarked belong to users no longer listed.
void GuiUserList::followRowsOnce()
{
   if (!mSortedList)
      return;
   SimObjectPtr<GuiUserList> self = this;
   // A fresh number for each pass saves resetting the marks of the previous one.
   const U32 pass = ++mFollowPass;
   size_t found = 0;
   // New rows do not move the view; the container is laid out once at the
   // end.
   const S32 scrolled = getScrollOffset().y;
   // A pass cut short leaves this set; the pass that follows it clears it and does the layout.
   mSortedList->mDeferLayout = true;
   // By index: a script run by a new row may change the row list, which
   // ends this pass (mRowsChanged) and starts another.
   for (size_t i = 0; i < mRowList->getRows().size(); ++i)
   {
      // A copy, because setUser and addMemberRow below may lead to changes in the vector this
      // entry lives in.
      const Chat::UserRow want = mRowList->getRows()[i];
      GuiOnlineMember* row = findRow(want.user->id);
      if (!row)
      {
         addMemberRow(want.user);
         if (!self || mRowsChanged)
            return;
         row = findRow(want.user->id);
      }
      else if (row->getUser() != want.user || !row->showsCurrentState())
      {
         row->setUser(want.user);
         if (!self || mRowsChanged)
            return;
      }
      if (!row)
         continue;
      // Counts a row once however often its user comes up, so that the total can be compared with
      // the number of rows held.
      if (row->mFollowPass != pass)
         ++found;
      row->mFollowPass = pass;
      if (row->isVisible() != want.visible)
         row->setVisible(want.visible);
   }
   // Must come before the comparison and the loop below: empty pointers would inflate the row
   // count and be dereferenced. With five live rows and four found, one row is to go.
   std::erase_if(mMemberRows, [](const SimObjectPtr<GuiOnlineMember>& row) { return !row; });
   if (found < mMemberRows.size())
   {
      // Collected first, since removeMemberRow erases from mMemberRows.
      std::vector<SimObjectPtr<GuiOnlineMember>> gone;
      for (const SimObjectPtr<GuiOnlineMember>& row : mMemberRows)
         if (row->mFollowPass != pass)
            gone.push_back(row);
      for (SimObjectPtr<GuiOnlineMember>& row : gone)
         if (self && row)
            removeMemberRow(row);
   }
   if (GuiUserListSortable* sorted = mSortedList; sorted && self)
   {
      sorted->mDeferLayout = false;
      sorted->layout();
   }
   if (!self)
      return;
   measureLayout();
   scrollToPoint(0, scrolled);
}

void GuiUserList::addMemberRow(const std::shared_ptr<Chat::User>& user)
{
   SimObjectPtr<GuiUserList> self = this;
   GuiUserListSortable* sorted = mSortedList;
   if (!sorted)
      return;
   sorted->setExtent(Point2I(getExtent().x - BarWidth, getExtent().y));
   SimObjectPtr<GuiOnlineMember> row = registerOrDelete(new GuiOnlineMember(sorted));
   if (!row || !self)
      return;
   row->setExtent(Point2I(getExtent().x, RowHeight));
   if (GuiMLTextCtrl* name = row->getNameText())
      name->setExtent(Point2I(getExtent().x, name->getExtent().y));
   row->setUser(user);
   if (!row || !self)
      return;
   mMemberRows.push_back(row);
   // Indexed before refreshUser below, which finds the row through this map.
   mRowById[user->id] = row;
   if (GuiUserListSortable* held = mSortedList)
      held->addRow(row);
   if (!self)
      return;
   refreshUser(user->id);
}

// Removing the selected row leaves the online window without a selection.
void GuiUserList::removeMemberRow(GuiOnlineMember* row)
{
   SimObjectPtr<GuiUserList> self = this;
   SimObjectPtr<GuiOnlineMember> held = row;
   std::erase_if(mMemberRows, [row](const SimObjectPtr<GuiOnlineMember>& each) {
      return each.getObject() == row;
   });
   // The index entry goes only if it still points at this row; another row registered under the
   // same id keeps its entry.
   if (row->getUser())
      if (auto listed = mRowById.find(row->getUser()->id);
          listed != mRowById.end() && listed->second.getObject() == row)
         mRowById.erase(listed);
   if (row->isSelected())
      if (auto* window = GameServer::findScreen<GuiOnlineWindow>("GUI_L_OnlineWindow"))
         window->updateButtons("");
   if (!self || !held)
      return;
   // With the container gone, nothing is left to take the row out of, so it is deleted directly.
   if (GuiUserListSortable* sorted = mSortedList)
      sorted->removeRow(held);
   else
      held->deleteObject();
}

// --- the online and ignore lists -----------------------------------------------------------------

GuiOnlineList::GuiOnlineList() : GuiUserList(std::make_unique<Chat::OnlineUserList>()) {}

bool GuiOnlineList::onAdd()
{
   SimObjectPtr<GuiOnlineList> self = this;
   if (!Parent::onAdd())
      return false;
   // The cast holds because the constructor always passes an OnlineUserList. The filter runs after
   // the filling, so it applies to the users just listed.
   if (self)
      static_cast<Chat::OnlineUserList&>(getUserRows()).fillFromDirectory();
   if (self)
      filterToChatChannel();
   return true;
}

void GuiOnlineList::filterToChatChannel()
{
   static_cast<Chat::OnlineUserList&>(getUserRows()).filterByCurrentTab();
}

GuiIgnoreList::GuiIgnoreList() : GuiUserList(std::make_unique<Chat::IgnoreUserList>()) {}

bool GuiIgnoreList::onAdd()
{
   SimObjectPtr<GuiIgnoreList> self = this;
   if (!Parent::onAdd())
      return false;
   if (self)
      populate();
   return true;
}

void GuiIgnoreList::populate()
{
   // Draws on the online list's rows, so nothing is added while that list or the chat connection
   // does not exist.
   addOnlineUsersIn(&Chat::ChatConnection::getIgnored);
}
} // namespace Thaumarchs
