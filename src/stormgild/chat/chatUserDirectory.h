// ChatUserDirectory: every user the chat server reported, looked up by name
// without regard to case or by id. Owned by the chat connection from the
// first full user list until the connection resets; main thread only.
//
// Two maps hold the same shared User objects: one keyed by the name turned
// to upper case (byte by byte, C library mapping), one by id. An insert whose
// key is taken keeps the earlier user, so of two names that differ only in
// case the first keeps the name key while both have their id. A key always
// leads to a user that carries it.
//
// The server fills the directory: it holds at most MaxUsers users. Users
// past that many are left out (one warning per directory) until others
// have gone offline.
#pragma once

#include "stormgild/chat/messages/chatRecords.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Thaumarchs::Chat
{
class ChatUserDirectory
{
public:
   // What a user status did to the directory.
   enum class Change
   {
      None,    // an offline status of an unknown user
      Updated, // a known user took the received fields
      Added,   // an unknown user came online
      Removed, // a known user went offline
   };

   static constexpr size_t MaxUsers = 10000;

   std::shared_ptr<User> findByName(const std::string& name) const;
   std::shared_ptr<User> findById(U32 id) const;
   // Every user in ascending id order.
   std::vector<std::shared_ptr<User>> getAllUsers() const;

   // Fills an empty directory from a full user list, in the order received.
   void loadUserList(const std::vector<std::shared_ptr<User>>& users);
   // Applies a received user status; user is the known user afterwards (the
   // received one when it was added, the removed one when it went offline).
   Change applyUserStatus(const std::shared_ptr<User>& received, std::shared_ptr<User>& user);

   static std::string nameKey(const std::string& name);
   size_t size() const { return mById.size(); }

private:
   // Whether another user fits; warns the first time one does not.
   bool hasRoom();
   void insert(const std::shared_ptr<User>& user);
   void erase(const std::shared_ptr<User>& user);

   std::unordered_map<std::string, std::shared_ptr<User>> mByName;
   std::map<U32, std::shared_ptr<User>> mById;
   bool mWarnedFull = false;
};
} // namespace Thaumarchs::Chat
