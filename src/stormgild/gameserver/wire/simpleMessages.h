// The catalogue's messages whose body the catalogue itself gives: empty ones
// and those of one field (field encodings of bufferStream.h).
//
//   3  LogoutMessage            both    empty
//   4  MatchRequestMessage      client  empty: any opponent
//   5  MatchRequestMessage      client  u32 target user id
//   6  MatchCancelMessage       both    client: empty; server: string reason
//   8  MatchDataRequestMessage  client  empty (also made on receipt)
//  13  ConnectFailedMessage     both    empty
//  14  ServerShutdownMessage    server  empty
//  17  SinglePlayerListRequestMessage       client  empty
//  18  SinglePlayerQuestListRequestMessage  client  empty
//  21  PlayerInfoRequestMessage client  u32 player id
//  25  MissionDifficultyMessage client  u32 difficulty
//  29  PingMessage              client  empty (the keep-alive)
//  41  MatchAcceptMessage       both    empty
//  46  UserMedalRequest         client  empty
//
// Types 6 and 41 register with the receive factory together with their
// handlers (the match requests); the other received ones register here.
#pragma once

#include "stormgild/gameserver/wire/messageCatalogue.h"
#include "stormgild/gameserver/wire/networkMessage.h"

#include <string>

namespace Thaumarchs::GameServer
{
// An empty message of one catalogue type.
template <MessageType T>
class EmptyCatalogueMessage : public EmptyMessage
{
public:
   static constexpr U32 Type = U32(T);
   EmptyCatalogueMessage() : EmptyMessage(Type) {}
};

using LogoutMessage = EmptyCatalogueMessage<MessageType::Logout>;
using MatchDataRequestMessage = EmptyCatalogueMessage<MessageType::MatchDataRequest>;
using ConnectFailedMessage = EmptyCatalogueMessage<MessageType::ConnectFailed>;
using ServerShutdownMessage = EmptyCatalogueMessage<MessageType::ServerShutdown>;
using SinglePlayerListRequestMessage = EmptyCatalogueMessage<MessageType::SinglePlayerListRequest>;
using SinglePlayerQuestListRequestMessage =
   EmptyCatalogueMessage<MessageType::SinglePlayerQuestListRequest>;
using PingMessage = EmptyCatalogueMessage<MessageType::Ping>;
using MatchAcceptMessage = EmptyCatalogueMessage<MessageType::MatchAccept>;
using UserMedalRequest = EmptyCatalogueMessage<MessageType::UserMedalRequest>;

// A client message of one u32 field.
template <MessageType T>
class ValueMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(T);
   explicit ValueMessage(U32 fieldValue = 0) : NetworkMessage(Type), value(fieldValue) {}
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;

   U32 value;
};

using PlayerInfoRequestMessage = ValueMessage<MessageType::PlayerInfoRequest>;
using MissionDifficultyMessage = ValueMessage<MessageType::MissionDifficulty>;

// A request for a match: against any opponent (type 4), or against one user
// (type 5, the only one that carries the target).
class MatchRequestMessage : public NetworkMessage
{
public:
   MatchRequestMessage() : NetworkMessage(U32(MessageType::MatchRequest)) {}
   explicit MatchRequestMessage(U32 targetUserId)
      : NetworkMessage(U32(MessageType::MatchRequestNamed)), targetUserId(targetUserId)
   {
   }
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream&) override {}

   U32 targetUserId = 0;
};

class MatchCancelMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::MatchCancel);

   MatchCancelMessage() : NetworkMessage(Type) {}
   // The client's cancel has no body.
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   std::string reason;
};
} // namespace Thaumarchs::GameServer
