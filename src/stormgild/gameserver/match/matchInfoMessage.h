// MatchInfoMessage (type 7, server to client): the game server announces a
// match. The body's first byte, taken as signed, picks the match's class:
// above 0 a SinglePlayerMission, 0 or below a PvpMatch. The new match reads
// the rest of the body itself (Match::readInfo).
//
//   u8 mission flag (signed)   match information record (match.h)
//
// The message makes the match on the reader thread without registering it;
// the controller takes it over on the main thread (takeMatch) and makes it
// the current match. A match not taken goes with the message.
#pragma once

#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/wire/networkMessage.h"

#include <memory>

namespace Thaumarchs::GameServer
{
class MatchInfoMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 7;
   MatchInfoMessage() : NetworkMessage(Type) {}

   // The client never sends it.
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   Match* getMatch() const { return mMatch.get(); }
   // Hands the match over, unregistered; null after the first call.
   std::unique_ptr<Match> takeMatch() { return std::move(mMatch); }

private:
   std::unique_ptr<Match> mMatch;
};
} // namespace Thaumarchs::GameServer
