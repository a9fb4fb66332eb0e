/*
 * Registers the message type and builds the match object for an arriving body, leaving the rest of
 * the parsing to that object.
 */
#include "stormgild/gameserver/match/matchInfoMessage.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/match/pvpMatch.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"

namespace Thaumarchs::GameServer
{
namespace
{
MessageRegistration<MatchInfoMessage> gMatchInfo;
} // namespace

void MatchInfoMessage::unpack(NetworkStream& stream)
{
   // Bytes from 128 up turn negative here: 200 becomes -56 and gives a PvpMatch.
   if (S8(stream.readU8()) > 0)
      mMatch = std::make_unique<SinglePlayerMission>();
   else
      mMatch = std::make_unique<PvpMatch>();
   mMatch->readInfo(stream);
}
} // namespace Thaumarchs::GameServer
