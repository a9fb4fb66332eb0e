#include "stormgild/gui/lobby/social/guiUserList.h"

#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/lobby/social/guiOnlineMember.h"
#include "stormgild/gui/lobby/social/guiOnlineWindow.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>
#include <limits>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiUserListSortable);
IMPLEMENT_CONOBJECT(GuiUserList);
IMPLEMENT_CONOBJECT(GuiOnlineList);
IMPLEMENT_CONOBJECT(GuiIgnoreList);

// --- the sorted container ------------------------------------------------------------------------

namespace
{
// Rows per block of the index: a search looks at every block's summary and
// the rows of one block.
constexpr size_t kBlockRows = 128;
} // namespace

GuiUserListSortable::Key GuiUserListSortable::keyOf(const GuiExListObject* row)
{
   Key key;
   const auto* member = dynamic_cast<const GuiOnlineMember*>(row);
   if (!member)
      return key;
   if (const Chat::User* user = member->getUser().get())
   {
      key.has8 = (user->roles & Chat::User::FirstRoleColour) != 0;
      key.has16 = (user->roles & Chat::User::SecondRoleColour) != 0;
   }
   key.text = member->getText();
   return key;
}

// A row without a user lacks both groups; a row that is not a user row
// shows no text.
bool GuiUserListSortable::goesBefore(const Key& added, const Key& existing)
{
   if (added.has8 && !existing.has8)
      return true;
   if (added.has16 && !existing.has16)
      return true;
   return added.text.compare(existing.text) < 0;
}

bool GuiUserListSortable::goesBefore(const GuiOnlineMember* added, const GuiExListObject* existing)
{
   return goesBefore(keyOf(added), keyOf(existing));
}

void GuiUserListSortable::Block::summarise()
{
   anyLacks8 = anyLacks16 = false;
   maxText.clear();
   for (const Key& key : keys)
      take(key);
}

void GuiUserListSortable::Block::take(const Key& key)
{
   anyLacks8 |= !key.has8;
   anyLacks16 |= !key.has16;
   if (key.text.compare(maxText) > 0)
      maxText = key.text;
}

void GuiUserListSortable::buildIndex()
{
   mBlocks.clear();
   for (GuiExListObject* row : getRows())
   {
      if (mBlocks.empty() || mBlocks.back().keys.size() >= kBlockRows)
         mBlocks.emplace_back();
      mBlocks.back().keys.push_back(keyOf(row));
      mBlocks.back().take(mBlocks.back().keys.back());
   }
   mIndexValid = true;
   mIndexVersion = getRowsVersion();
}

size_t GuiUserListSortable::findPlace(const GuiOnlineMember* added)
{
   const Key key = keyOf(added);
   if (!mIndexValid || mIndexVersion != getRowsVersion())
      buildIndex();
   size_t first = 0;
   for (const Block& block : mBlocks)
   {
      if ((key.has8 && block.anyLacks8) || (key.has16 && block.anyLacks16) ||
          key.text.compare(block.maxText) < 0)
         for (size_t i = 0; i < block.keys.size(); ++i)
            if (goesBefore(key, block.keys[i]))
               return first + i;
      first += block.keys.size();
   }
   return first;
}

void GuiUserListSortable::indexInsert(size_t at, Key key)
{
   if (mBlocks.empty())
      mBlocks.emplace_back();
   size_t block = 0;
   while (block + 1 < mBlocks.size() && at > mBlocks[block].keys.size())
      at -= mBlocks[block++].keys.size();
   Block& into = mBlocks[block];
   at = std::min(at, into.keys.size());
   into.take(key);
   into.keys.insert(into.keys.begin() + std::ptrdiff_t(at), std::move(key));
   if (into.keys.size() < 2 * kBlockRows)
      return;
   Block upper;
   upper.keys.assign(std::make_move_iterator(into.keys.begin() + kBlockRows),
                     std::make_move_iterator(into.keys.end()));
   into.keys.resize(kBlockRows);
   into.summarise();
   upper.summarise();
   mBlocks.insert(mBlocks.begin() + std::ptrdiff_t(block + 1), std::move(upper));
}

// Outside a batch the walk reads the rows as they are now; in a batch the
// index stands for them, rebuilt whenever rows came or went other than by
// this insertion, or a listed row's user or text changed.
void GuiUserListSortable::addRow(GuiExListObject* row)
{
   const auto* added = dynamic_cast<const GuiOnlineMember*>(row);
   if (!mDeferLayout)
   {
      mIndexValid = false;
      const std::vector<GuiExListObject*> rows = getRows();
      size_t at = 0;
      while (at < rows.size() && !goesBefore(added, rows[at]))
         ++at;
      insertRow(at, row, true);
      return;
   }
   const size_t at = findPlace(added);
   const U32 before = getRowsVersion();
   SimObjectPtr<GuiUserListSortable> self = this;
   insertRow(at, row, false);
   if (!self)
      return;
   if (mIndexValid && getRowsVersion() == before + 1)
   {
      indexInsert(at, keyOf(row));
      mIndexVersion = getRowsVersion();
   }
   else
      mIndexValid = false;
}

// --- the list ------------------------------------------------------------------------------------

GuiUserList::GuiUserList() : GuiUserList(std::make_unique<Chat::UserRowList>()) {}

GuiUserList::GuiUserList(std::unique_ptr<Chat::UserRowList> rows) : mRowList(std::move(rows))
{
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
   if (!self)
      return true;
   auto* sorted = new GuiUserListSortable;
   sorted->setPosition(Point2I(50, 0));
   sorted->mMarginX = 0;
   sorted->mMarginY = 0;
   mSortedList = adoptChild(this, sorted);
   if (self)
      rowsChanged();
   return true;
}

void GuiUserList::onRemove()
{
   SimObjectPtr<GuiUserList> self = this;
   mRowList->onRowsChanged = nullptr;
   mRowList->clear();
   // Newest first, as the sorted list deletes rows (kit/guiExListCtrl.cpp).
   for (auto row = mMemberRows.rbegin(); row != mMemberRows.rend(); ++row)
      deleteIfSet(*row);
   mMemberRows.clear();
   mRowById.clear();
   if (self)
      Parent::onRemove();
}

void GuiUserList::addUser(const std::shared_ptr<Chat::User>& user)
{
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
   if (GuiOnlineMember* row = findRow(userId))
      row->setUser(row->getUser());
}

GuiUserListSortable* GuiUserList::getSortedList() const
{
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
   if (!mFollowing)
      showCurrentRows();
   auto found = mRowById.find(userId);
   return found == mRowById.end() ? nullptr : found->second.getObject();
}

std::shared_ptr<Chat::User> GuiUserList::getUserById(U32 userId) const
{
   GuiOnlineMember* row = findRow(userId);
   return row ? row->getUser() : nullptr;
}

bool GuiUserList::containsUser(const std::shared_ptr<Chat::User>& user) const
{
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
         list->mFollowEvent = 0;
         list->followInSteps();
      }
   }
};

void GuiUserList::rowsChanged()
{
   mRowsChanged = true;
   postFollowStep(Sim::getCurrentTime());
}

void GuiUserList::postFollowStep(U32 when)
{
   if (mFollowing || mFollowEvent != 0 || !isProperlyAdded())
      return;
   mFollowEvent = Sim::postEvent(this, new FollowEvent, when);
}

// A step of the pass under way, or of a new one when the rows changed; an
// unfinished pass goes on at the next simulation step (the next frame), so
// that a whole user list fills the list over several frames.
void GuiUserList::followInSteps()
{
   if (mFollowing || (!mRowsChanged && !mPassUnderWay))
      return;
   SimObjectPtr<GuiUserList> self = this;
   mFollowing = true;
   followStep(RowsPerStep);
   if (!self)
      return;
   mFollowing = false;
   if (mRowsChanged || mPassUnderWay)
      postFollowStep(Sim::getTargetTime() + 1);
}

// A change the rows' scripts make during a pass ends it, and another pass
// follows; asked for the rows, the list finishes every pass at once.
void GuiUserList::showCurrentRows() const
{
   auto* list = const_cast<GuiUserList*>(this);
   if (list->mFollowEvent != 0)
      Sim::cancelEvent(list->mFollowEvent);
   list->mFollowEvent = 0;
   if (mFollowing || (!mRowsChanged && !mPassUnderWay))
      return;
   SimObjectPtr<GuiUserList> self = list;
   list->mFollowing = true;
   while (self && (list->mRowsChanged || list->mPassUnderWay))
      list->followStep(std::numeric_limits<U32>::max());
   if (self)
      list->mFollowing = false;
}

// A pass over the chat's rows: each finds its row by id (a row list holds
// one entry per user), marked with the pass's number; rows left unmarked
// belong to users no longer listed. First the rows whose user changed are
// redrawn and the rows of users who left are dropped, then the new rows are
// made and placed, so that each new row's place is found among the rows
// that stay, as they show their users now. A step redraws or makes at most
// budget rows, then lays the list out: at every step the rows shown are in
// their order. The chat's rows changing between steps starts the pass over
// (rows made so far stay and are found again); a script run by a row that
// changes them ends the step.
void GuiUserList::followStep(U32 budget)
{
   if (!mSortedList)
   {
      mRowsChanged = mPassUnderWay = false;
      return;
   }
   SimObjectPtr<GuiUserList> self = this;
   if (mRowsChanged || !mPassUnderWay)
   {
      mRowsChanged = false;
      mPassUnderWay = true;
      ++mFollowPass;
      mPassSweep = 0;
      mPassNext = 0;
      mPassFound = 0;
   }
   const U32 pass = mFollowPass;
   // New rows do not move the view; the container is laid out once at the
   // end of the step.
   const S32 scrolled = getScrollOffset().y;
   mSortedList->mDeferLayout = true;
   mSortedList->rowKeyChanged();
   U32 spent = 0;
   // By index: a script run by a row may change the row list, which ends
   // this step (mRowsChanged) and starts the pass over.
   while (mPassSweep == 0 && mPassNext < mRowList->getRows().size() && spent < budget)
   {
      const Chat::UserRow want = mRowList->getRows()[mPassNext++];
      GuiOnlineMember* row = findRow(want.user->id);
      if (!row)
         continue;
      if (row->getUser() != want.user || !row->showsCurrentState())
      {
         ++spent;
         row->setUser(want.user);
         if (!self)
            return;
         if (mRowsChanged)
            break;
         if (!(row = findRow(want.user->id)))
            continue;
      }
      if (row->mFollowPass != pass)
         ++mPassFound;
      row->mFollowPass = pass;
   }
   if (mPassSweep == 0 && !mRowsChanged && mPassNext >= mRowList->getRows().size())
   {
      std::erase_if(mMemberRows, [](const SimObjectPtr<GuiOnlineMember>& row) { return !row; });
      mPassSweep = 1;
      mPassNext = 0;
      if (mPassFound < mMemberRows.size())
      {
         std::vector<GuiOnlineMember*> gone;
         for (const SimObjectPtr<GuiOnlineMember>& row : mMemberRows)
            if (row->mFollowPass != pass)
               gone.push_back(row);
         removeMemberRows(gone);
         if (!self)
            return;
      }
   }
   while (mPassSweep == 1 && !mRowsChanged && mPassNext < mRowList->getRows().size() &&
          spent < budget)
   {
      const Chat::UserRow want = mRowList->getRows()[mPassNext++];
      GuiOnlineMember* row = findRow(want.user->id);
      if (!row)
      {
         ++spent;
         addMemberRow(want.user);
         if (!self)
            return;
         if (mRowsChanged)
            break;
         if (!(row = findRow(want.user->id)))
            continue;
         row->mFollowPass = pass;
      }
      if (row->isVisible() != want.visible)
      {
         // Showing or hiding tells the list, whose scripts may delete it.
         row->setVisible(want.visible);
         if (!self)
            return;
      }
   }
   if (mPassSweep == 1 && !mRowsChanged && mPassNext >= mRowList->getRows().size())
      mPassUnderWay = false;
   if (GuiUserListSortable* sorted = mSortedList)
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
   mRowById[user->id] = row;
   if (GuiUserListSortable* held = mSortedList)
      held->addRow(row);
   if (!self)
      return;
   refreshUser(user->id);
}

// Removing the selected row leaves the online window without a selection.
// The rows go together: one walk of the member rows, one layout.
void GuiUserList::removeMemberRows(const std::vector<GuiOnlineMember*>& rows)
{
   SimObjectPtr<GuiUserList> self = this;
   std::vector<SimObjectPtr<GuiOnlineMember>> held(rows.begin(), rows.end());
   const std::unordered_set<GuiOnlineMember*> going(rows.begin(), rows.end());
   std::erase_if(mMemberRows, [&going](const SimObjectPtr<GuiOnlineMember>& each) {
      return going.count(each.getObject()) != 0;
   });
   bool selected = false;
   for (GuiOnlineMember* row : rows)
   {
      selected |= row->isSelected();
      if (row->getUser())
         if (auto listed = mRowById.find(row->getUser()->id);
             listed != mRowById.end() && listed->second.getObject() == row)
            mRowById.erase(listed);
   }
   if (selected)
      if (auto* window = GameServer::findScreen<GuiOnlineWindow>("GUI_L_OnlineWindow"))
         window->updateButtons("");
   if (!self)
      return;
   std::vector<GuiExListObject*> alive;
   for (const SimObjectPtr<GuiOnlineMember>& row : held)
      if (row)
         alive.push_back(row);
   if (GuiUserListSortable* sorted = mSortedList)
      sorted->removeRows(alive);
   else
      for (const SimObjectPtr<GuiOnlineMember>& row : held)
         if (row && self)
            row->deleteObject();
}

// --- the online and ignore lists -----------------------------------------------------------------

GuiOnlineList::GuiOnlineList() : GuiUserList(std::make_unique<Chat::OnlineUserList>()) {}

bool GuiOnlineList::onAdd()
{
   SimObjectPtr<GuiOnlineList> self = this;
   if (!Parent::onAdd())
      return false;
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
   addOnlineUsersIn(&Chat::ChatConnection::getIgnored);
}
} // namespace Thaumarchs
