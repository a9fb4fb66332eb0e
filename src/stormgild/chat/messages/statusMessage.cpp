/*
 * Turns the body of a status message into typed payloads and back. When receiving, the kind is
 * read first, picks the payload class, and the new payload reads its fields from the same reader;
 * when sending, the kind goes out ahead of the payload. A frame still arriving makes a read throw
 * out of here, and the next unpack starts with a fresh payload, so entries gathered before the
 * throw do not pile up.
 */
#include "stormgild/chat/messages/statusMessage.h"

#include "console/console.h"
#include "stormgild/chat/messages/chatReader.h"
#include "stormgild/gameserver/wire/bufferStream.h"

namespace Thaumarchs::Chat
{
namespace
{
std::shared_ptr<User> readUser(ChatReader& reader)
{
   // One statement per field: reads passed as arguments of a single call could run in another
   // order than the wire's.
   auto user = std::make_shared<User>();
   user->id = reader.readU32();
   user->name = reader.readString();
   user->status = reader.readU16();
   user->flags = reader.readU32();
   user->roles = reader.readU32();
   user->race = reader.readU8();
   return user;
}

// The ids in wire order.
std::vector<U32> readIds(ChatReader& reader)
{
   std::vector<U32> ids;
   for (U32 n = reader.readCount(4); n > 0; --n)
      ids.push_back(reader.readU32());
   return ids;
}

std::unique_ptr<StatusMessageData> makePayload(U16 kind)
{
   switch (kind)
   {
   case LoginOkKind:
      return std::make_unique<LoginOkData>();
   case UserListKind:
      return std::make_unique<UserListData>();
   case UserStatusKind:
      return std::make_unique<UserStatusData>();
   // Both lists share a class, so a receiver must tell them apart by mKind, not by payloadAs.
   case IgnoreListKind:
   case FriendListKind:
      return std::make_unique<UserIdList>();
   case ChannelListKind:
      return std::make_unique<ChannelListData>();
   case JoinKind:
      return std::make_unique<JoinData>();
   case LeaveKind:
      return std::make_unique<LeaveData>();
   case ChannelUserListKind:
      return std::make_unique<ChannelUserListData>();
   case ChannelUserStatusKind:
      return std::make_unique<ChannelUserStatusData>();
   case FriendListUpdateKind:
      return std::make_unique<UserIdListUpdate>();
   // LoginRefusedKind ends here too: null means that nothing is read after the kind.
   default:
      return nullptr;
   }
}
} // namespace

StatusMessage::StatusMessage(std::unique_ptr<UserStatusData> payload)
    : ChatMessage(StatusMessageType), mKind(UserStatusKind), mPayload(std::move(payload))
{
}

void StatusMessage::pack(BufferStream& body) const
{
   body.writeU16(mKind);
   if (mPayload)
      mPayload->pack(body);
}

void StatusMessage::unpack(ChatReader& reader)
{
   mKind = reader.readU16();
   mPayload = makePayload(mKind);
   if (mPayload)
      mPayload->unpack(reader);
}

void LoginOkData::unpack(ChatReader& reader)
{
   mAvatarName = reader.readString();
   // Without the 1 no flag bytes follow; reading them anyway would eat into the next frame.
   if (reader.readU8() != 1)
      return;
   mFlagA = reader.readU8() == 1;
   mFlagB = reader.readU8() == 1;
   mFlagC = reader.readU8() == 1;
   mFlagD = reader.readU8() == 1;
}

void UserListData::unpack(ChatReader& reader)
{
   // A record takes at least 17 bytes, so a count of 1000000 would need 17 MB, more than a frame
   // may hold, and is refused before the loop.
   for (U32 n = reader.readCount(User::MinWireBytes); n > 0; --n)
      mUsers.push_back(readUser(reader));
}

void UserStatusData::pack(BufferStream& body) const
{
   body.writeU16(mStatus);
   body.writeU32(mArgument);
}

void UserStatusData::unpack(ChatReader& reader)
{
   // Only mUser is filled; mStatus and mArgument serve sending and stay 0 here.
   mUser = readUser(reader);
}

void UserIdList::unpack(ChatReader& reader)
{
   std::vector<U32> ids = readIds(reader);
   mIds.insert(ids.begin(), ids.end());
}

void UserIdListUpdate::unpack(ChatReader& reader)
{
   mOperation = reader.readU8();
   mUserId = reader.readU32();
}

void ChannelListData::unpack(ChatReader& reader)
{
   for (U32 n = reader.readCount(4 + 2); n > 0; --n)
   {
      ChatChannel channel;
      channel.id = S32(reader.readU32());
      channel.name = reader.readString();
      // When an id comes twice, emplace keeps the first entry and its name.
      mChannels.emplace(channel.id, std::move(channel));
   }
}

void JoinData::unpack(ChatReader& reader)
{
   mChannelId = S32(reader.readU32());
   mName = reader.readString();
}

void LeaveData::unpack(ChatReader& reader)
{
   mChannelId = S32(reader.readU32());
}

void ChannelUserListData::unpack(ChatReader& reader)
{
   mChannelId = S32(reader.readU32());
   // The vector keeps wire order and repeated ids for the log below; the set drops both.
   std::vector<U32> members = readIds(reader);
   mMembers.insert(members.begin(), members.end());
   // Printed once the whole list is in: a list still arriving is read again.
   Con::errorf("User list for channel %d received", mChannelId);
   for (U32 member : members)
      Con::errorf("User: %d", S32(member));
}

void ChannelUserStatusData::unpack(ChatReader& reader)
{
   mChannelId = S32(reader.readU32());
   mUserId = reader.readU32();
   mJoined = reader.readU8() == 1;
}
} // namespace Thaumarchs::Chat
