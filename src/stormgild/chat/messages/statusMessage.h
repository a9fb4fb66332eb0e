// StatusMessage (type 2) and its payloads. Body: u16 kind, then the kind's
// payload ("C" client to server, "S" server to client):
//   1  LoginOkData            S  string avatar name; u8 present; only when
//                                present is 1: u8 A, u8 B, u8 C, u8 D (1: set)
//   2  (login refused)        S  empty
//   3  UserListData           S  count; that many user records (chatRecords.h)
//   4  UserStatusData         C  u16 status code, u32 status argument
//                             S  one user record
//   5  UserIdList (ignored)   S  count; that many u32 user ids
//   6  ChannelListData        S  count; that many (u32 channel id, string name)
//   7  JoinData               S  u32 channel id, string name
//   8  LeaveData              S  u32 channel id
//   9  ChannelUserListData    S  u32 channel id; count; that many u32 user ids
//   10 ChannelUserStatusData  S  u32 channel id, u32 user id, u8 joined (1 joined)
//   11 UserIdList (friends)   S  as kind 5
//   12 UserIdListUpdate       S  u8 operation (0 add, 1 remove), u32 user id
//   other kinds: no payload, nothing more read
// Counts as chatReader.h reads them. The declared size is 10 whatever the
// payload.
#pragma once

#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/chat/messages/chatRecords.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Thaumarchs::Chat
{
enum StatusKind : U16
{
   LoginOkKind = 1,
   LoginRefusedKind = 2,
   UserListKind = 3,
   UserStatusKind = 4,
   IgnoreListKind = 5,
   ChannelListKind = 6,
   JoinKind = 7,
   LeaveKind = 8,
   ChannelUserListKind = 9,
   ChannelUserStatusKind = 10,
   FriendListKind = 11,
   FriendListUpdateKind = 12,
};

class StatusMessageData
{
public:
   virtual ~StatusMessageData() = default;
   virtual void pack(BufferStream&) const {}
   virtual void unpack(ChatReader& reader) = 0;
};

class LoginOkData : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   std::string mAvatarName;
   bool mFlagA = false, mFlagB = false, mFlagC = false, mFlagD = false;
};

class UserListData : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   std::vector<std::shared_ptr<User>> mUsers;
};

class UserStatusData : public StatusMessageData
{
public:
   UserStatusData() = default;
   // The own status, for sending.
   UserStatusData(U16 status, U32 argument) : mStatus(status), mArgument(argument) {}
   void pack(BufferStream& body) const override;
   void unpack(ChatReader& reader) override;

   U16 mStatus = 0;
   U32 mArgument = 0;
   std::shared_ptr<User> mUser; // received
};

// The ignore list (kind 5) and the friend list (kind 11).
class UserIdList : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   std::set<U32> mIds;
};

class UserIdListUpdate : public StatusMessageData
{
public:
   static constexpr U8 AddOperation = 0;
   static constexpr U8 RemoveOperation = 1;
   void unpack(ChatReader& reader) override;

   U8 mOperation = 0;
   U32 mUserId = 0;
};

class ChannelListData : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   std::map<S32, ChatChannel> mChannels; // members empty
};

class JoinData : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   S32 mChannelId = 0;
   std::string mName;
};

class LeaveData : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   S32 mChannelId = 0;
};

class ChannelUserListData : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   S32 mChannelId = 0;
   std::set<U32> mMembers;
};

class ChannelUserStatusData : public StatusMessageData
{
public:
   void unpack(ChatReader& reader) override;

   S32 mChannelId = 0;
   U32 mUserId = 0;
   bool mJoined = false;
};

class StatusMessage : public ChatMessage
{
public:
   StatusMessage() : ChatMessage(StatusMessageType) {}
   // The own status (kind 4).
   explicit StatusMessage(std::unique_ptr<UserStatusData> payload);
   void pack(BufferStream& body) const override;
   void unpack(ChatReader& reader) override;
   U16 getDeclaredSize() const override { return 10; }

   U16 mKind = 0;
   std::unique_ptr<StatusMessageData> mPayload; // null for kinds without one

   // The payload as class T, or null when it is none or another class.
   template <class T> T* payloadAs() const { return dynamic_cast<T*>(mPayload.get()); }
};
} // namespace Thaumarchs::Chat
