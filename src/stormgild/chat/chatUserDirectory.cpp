/*
 * Keeps two indexes of the known chat users in step while a full list and later status reports
 * come in. Both paths ask hasRoom before a new user goes in through insert. A known user is taken
 * out under its old name and id before its fields are overwritten, then put back under the new
 * ones.
 */
#include "stormgild/chat/chatUserDirectory.h"

#include "console/console.h"

#include <cctype>

namespace Thaumarchs::Chat
{
std::string ChatUserDirectory::nameKey(const std::string& name)
{
   std::string key = name;
   // toupper is undefined for negative values, which a plain char above 127 can be, hence the
   // cast.
   for (char& c : key)
      c = char(std::toupper(static_cast<unsigned char>(c)));
   return key;
}

std::shared_ptr<User> ChatUserDirectory::findByName(const std::string& name) const
{
   auto found = mByName.find(nameKey(name));
   return found == mByName.end() ? nullptr : found->second;
}

std::shared_ptr<User> ChatUserDirectory::findById(U32 id) const
{
   auto found = mById.find(id);
   return found == mById.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<User>> ChatUserDirectory::getAllUsers() const
{
   std::vector<std::shared_ptr<User>> users;
   users.reserve(mById.size());
   for (const auto& [id, user] : mById)
      users.push_back(user);
   return users;
}

bool ChatUserDirectory::hasRoom()
{
   // Counted by id, since two users whose names differ only in case share one entry in mByName.
   if (mById.size() < MaxUsers)
      return true;
   if (!mWarnedFull)
      Con::warnf("The chat server reported more than %u users online: the others are not listed",
                 U32(MaxUsers));
   mWarnedFull = true;
   return false;
}

void ChatUserDirectory::insert(const std::shared_ptr<User>& user)
{
   mByName.emplace(nameKey(user->name), user);
   mById.emplace(user->id, user);
}

void ChatUserDirectory::erase(const std::shared_ptr<User>& user)
{
   auto byName = mByName.find(nameKey(user->name));
   // The name key may belong to another user whose name differs only in case, and that entry must
   // stay.
   if (byName != mByName.end() && byName->second == user)
      mByName.erase(byName);
   auto byId = mById.find(user->id);
   if (byId != mById.end() && byId->second == user)
      mById.erase(byId);
}

void ChatUserDirectory::loadUserList(const std::vector<std::shared_ptr<User>>& users)
{
   for (const std::shared_ptr<User>& user : users)
   {
      // An id already listed takes no new room, so it passes even when the directory is full.
      if (!mById.count(user->id) && !hasRoom())
         return;
      insert(user);
   }
}

ChatUserDirectory::Change ChatUserDirectory::applyUserStatus(const std::shared_ptr<User>& received,
                                                             std::shared_ptr<User>& user)
{
   user = findByName(received->name);
   bool offline = received->status == StatusOffline;
   if (!user)
   {
      // Offline is tested first, so such a report cannot set off the warning about a full
      // directory.
      if (offline || !hasRoom())
         return Change::None;
      user = received;
      insert(user);
      return Change::Added;
   }
   // The known object stays (every list shares it); its keys follow its fields.
   erase(user);
   if (!offline)
   {
      *user = *received;
      insert(user);
      return Change::Updated;
   }
   return Change::Removed;
}
} // namespace Thaumarchs::Chat
