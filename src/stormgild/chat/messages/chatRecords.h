// The records the chat server describes: users and channels.
#pragma once

#include "platform/types.h"

#include <set>
#include <string>

namespace Thaumarchs::Chat
{
// A user's chat status; also the own status codes the client sends.
enum UserStatus : U16
{
   StatusInvalid = 0,
   StatusOnline = 1,
   StatusOffline = 2,
   StatusPlaying = 3,
   StatusRequesting = 4,
   StatusRMission = 5,
   StatusMission = 6,
   StatusChat = 7,
   StatusAdmin = 8,
   StatusAfk = 9,
};

// A user the server reported. Wire record, in this order:
//   u32 id, string name, u16 status, u32 flags, u32 roles, u8 race
// One object per user, shared by every list that shows it; a status change
// updates it in place.
struct User
{
   static constexpr U32 MutedFlag = 2;
   static constexpr U32 FirstRoleColour = 8;
   static constexpr U32 SecondRoleColour = 16;
   // The least a record takes on the wire (an empty name).
   static constexpr U32 MinWireBytes = 4 + 2 + 2 + 4 + 4 + 1;

   U32 id = 0;
   std::string name;
   U16 status = StatusInvalid;
   U32 flags = 0;
   U32 roles = 0;
   U8 race = 0; // 1, 2 or 3: the race emblem of the lobby's rows

   bool isMuted() const { return (flags & MutedFlag) != 0; }
};

// A channel the player is in. Id -1 stands for no such channel.
struct ChatChannel
{
   S32 id = -1;
   std::string name;
   std::set<U32> members; // user ids

   bool isMember(U32 userId) const { return members.count(userId) != 0; }
};
} // namespace Thaumarchs::Chat
