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
   const std::string addedText = added ? added->getText() : std::string();
   const std::string otherText = other ? other->getText() : std::string();
   return addedText.compare(otherText) < 0;
}

void GuiUserListSortable::addRow(GuiExListObject* row)
{
   const auto* added = dynamic_cast<const GuiOnlineMember*>(row);
   const std::vector<GuiExListObject*> rows = getRows();
   size_t at = 0;
   while (at < rows.size() && !goesBefore(added, rows[at]))
      ++at;
   insertRow(at, row);
}

// --- the list ------------------------------------------------------------------------------------

GuiUserList::GuiUserList() : GuiUserList(std::make_unique<Chat::UserRowList>()) {}

GuiUserList::GuiUserList(std::unique_ptr<Chat::UserRowList> rows) : mRowList(std::move(rows))
{
   mRowList->onRowsChanged = [this] { followRows(); };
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
      followRows();
   return true;
}

void GuiUserList::onRemove()
{
   SimObjectPtr<GuiUserList> self = this;
   mRowList->onRowsChanged = nullptr;
   mRowList->clear();
   for (SimObjectPtr<GuiOnlineMember>& row : mMemberRows)
      deleteIfSet(row);
   mMemberRows.clear();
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

std::vector<GuiOnlineMember*> GuiUserList::getMemberRows() const
{
   std::vector<GuiOnlineMember*> rows;
   for (const SimObjectPtr<GuiOnlineMember>& row : mMemberRows)
      if (GuiOnlineMember* held = row; held && held->getUser())
         rows.push_back(held);
   return rows;
}

GuiOnlineMember* GuiUserList::findRow(U32 userId) const
{
   for (GuiOnlineMember* row : getMemberRows())
      if (row->getUser()->id == userId)
         return row;
   return nullptr;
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
   GuiUserListSortable* sorted = mSortedList;
   auto* row = sorted ? dynamic_cast<GuiOnlineMember*>(sorted->getSelectedObject()) : nullptr;
   return row ? row->getUser() : nullptr;
}

void GuiUserList::selectUser(U32 userId)
{
   if (GuiUserListSortable* sorted = mSortedList)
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

// A change the rows' scripts make while the list follows is followed once
// the current pass ends.
void GuiUserList::followRows()
{
   if (mFollowing)
   {
      mFollowAgain = true;
      return;
   }
   SimObjectPtr<GuiUserList> self = this;
   mFollowing = true;
   do
   {
      mFollowAgain = false;
      followRowsOnce();
   } while (self && mFollowAgain);
   if (self)
      mFollowing = false;
}

void GuiUserList::followRowsOnce()
{
   if (!mSortedList)
      return;
   SimObjectPtr<GuiUserList> self = this;
   const std::vector<Chat::UserRow> wanted = mRowList->getRows();
   std::unordered_map<U32, const Chat::UserRow*> wantedById;
   for (const Chat::UserRow& row : wanted)
      wantedById.emplace(row.user->id, &row);

   std::erase_if(mMemberRows, [](const SimObjectPtr<GuiOnlineMember>& row) { return !row; });
   std::vector<SimObjectPtr<GuiOnlineMember>> gone;
   std::unordered_map<U32, SimObjectPtr<GuiOnlineMember>> shown;
   for (const SimObjectPtr<GuiOnlineMember>& row : mMemberRows)
   {
      const U32 id = row->getUser() ? row->getUser()->id : 0;
      if (!row->getUser() || !wantedById.count(id) || shown.count(id))
         gone.push_back(row);
      else
         shown.emplace(id, row);
   }
   for (SimObjectPtr<GuiOnlineMember>& row : gone)
      if (self && row)
         removeMemberRow(row);

   for (const Chat::UserRow& want : wanted)
   {
      if (!self || mFollowAgain)
         return;
      auto found = shown.find(want.user->id);
      GuiOnlineMember* row = found == shown.end() ? nullptr : found->second.getObject();
      if (!row)
      {
         addMemberRow(want.user);
         if (!self)
            return;
         row = findRow(want.user->id);
      }
      else if (row->getUser() != want.user || !row->showsCurrentState())
         row->setUser(want.user);
      if (self && row && row->isVisible() != want.visible)
         row->setVisible(want.visible);
   }
   if (GuiUserListSortable* sorted = mSortedList; sorted && self)
      sorted->layout();
}

void GuiUserList::addMemberRow(const std::shared_ptr<Chat::User>& user)
{
   SimObjectPtr<GuiUserList> self = this;
   GuiUserListSortable* sorted = mSortedList;
   if (!sorted)
      return;
   const S32 scrolled = getScrollOffset().y;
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
   if (GuiUserListSortable* held = mSortedList)
      held->addRow(row);
   if (!self)
      return;
   refreshUser(user->id);
   if (!self)
      return;
   measureLayout();
   scrollToPoint(0, scrolled);
}

// Removing the selected row leaves the online window without a selection.
void GuiUserList::removeMemberRow(GuiOnlineMember* row)
{
   SimObjectPtr<GuiUserList> self = this;
   SimObjectPtr<GuiOnlineMember> held = row;
   std::erase_if(mMemberRows, [row](const SimObjectPtr<GuiOnlineMember>& each) {
      return each.getObject() == row;
   });
   if (row->isSelected())
      if (auto* window = GameServer::findScreen<GuiOnlineWindow>("GUI_L_OnlineWindow"))
         window->updateButtons("");
   if (!self || !held)
      return;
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
