/*
 * Turns the body of a match update frame into one typed part. Reading takes the part kind from the
 * stream, has the table in makePart choose the class, and lets the new part read the rest for
 * itself. Completion comes afterwards as a separate call, which passes the match on to the part.
 * The part pointer is what links the two steps: when it is null, because the kind was unknown or
 * the read failed, completion has nothing to run.
 */
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"

#include "console/console.h"
#include "stormgild/gameserver/matchTraffic/assemblyInitMessage.h"
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/pointsUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/precautionParts.h"
#include "stormgild/gameserver/matchTraffic/spawnParts.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"
#include "stormgild/utility/exception.h"

#include <string>

namespace Thaumarchs::GameServer
{
namespace
{
// Has its effect through being constructed during static initialisation, so no code needs to refer
// to it by name.
MessageRegistration<MatchUpdateMessage> gRegistration;
}

// Every kind of the table has its case (the switch has no default, so the
// compiler names a missing one), so a kind in range always makes its part.
std::unique_ptr<ActionDataMessage> MatchUpdateMessage::makePart(U32 kind)
{
   // The check comes before the cast, so a raw wire value never becomes an enum value outside the
   // table. KindCount is a number of its own: a kind 36 added to the table would still be turned
   // away here until KindCount is 37.
   if (kind >= KindCount)
      return nullptr;
// The class is spelled out beside the kind because two of them, CombatResolutionInit and
// StrategicLocationActions::ActionMessage, do not follow the kind + "Message" pattern.
#define THAUM_PART(name, Class)                                                                    \
   case MatchUpdateKind::name: return std::make_unique<Class>();
   switch (MatchUpdateKind(kind))
   {
      THAUM_PART(ActionPointInfo, ActionPointInfoMessage)
      THAUM_PART(SpawnMob, SpawnMobMessage)
      THAUM_PART(ActionPointActivated, ActionPointActivatedMessage)
      THAUM_PART(ActionPointFailed, ActionPointFailedMessage)
      THAUM_PART(ActionPointCompleted, ActionPointCompletedMessage)
      THAUM_PART(PveMissionFailed, PveMissionFailedMessage)
      THAUM_PART(PveMissionCompleted, PveMissionCompletedMessage)
      THAUM_PART(SpawnUnitWave, SpawnUnitWaveMessage)
      THAUM_PART(SpawnUnitSquad, SpawnUnitSquadMessage)
      THAUM_PART(ObjectiveUpdate, ObjectiveUpdateMessage)
      THAUM_PART(MobOrderUpdate, MobOrderUpdateMessage)
      THAUM_PART(PointsUpdate, PointsUpdateMessage)
      THAUM_PART(PrecautionResult, PrecautionResultMessage)
      THAUM_PART(WaveSpawnStatus, WaveSpawnStatusMessage)
      THAUM_PART(PlayerSurrendered, PlayerSurrenderedMessage)
      THAUM_PART(PlayerWon, PlayerWonMessage)
      THAUM_PART(PlayerDisconnected, PlayerDisconnectedMessage)
      THAUM_PART(AssemblyInit, AssemblyInitMessage)
      THAUM_PART(MatchReady, MatchReadyMessage)
      THAUM_PART(PrecautionInit, PrecautionInitMessage)
      THAUM_PART(CombatResolutionInit, CombatResolutionInit)
      THAUM_PART(PrecautionTurnInit, PrecautionTurnInitMessage)
      THAUM_PART(MatchStart, MatchStartMessage)
      THAUM_PART(SpawnSpiritSquad, SpawnSpiritSquadMessage)
      THAUM_PART(SpawnSummon, SpawnSummonMessage)
      THAUM_PART(PerformResurrect, PerformResurrectMessage)
      THAUM_PART(MindControl, MindControlMessage)
      THAUM_PART(MindControlExpiration, MindControlExpirationMessage)
      THAUM_PART(Splash, SplashMessage)
      THAUM_PART(SpawnCivilianSquad, SpawnCivilianSquadMessage)
      THAUM_PART(PrecautionStatus, PrecautionStatusMessage)
      THAUM_PART(StrategicLocationAction, StrategicLocationActions::ActionMessage)
      THAUM_PART(SpawnMobTemplate, SpawnMobTemplateMessage)
      THAUM_PART(ThaumarchPanel, ThaumarchPanelMessage)
      THAUM_PART(ConsumableUse, ConsumableUseMessage)
      THAUM_PART(SpawnArmyUnitTemplate, SpawnArmyUnitTemplateMessage)
   }
   // The language lets an enum hold values without an enumerator, so the function still needs a
   // return after the switch.
   return nullptr;
#undef THAUM_PART
}

// Everything this frame's body breaks ends the frame alone: the body was read
// whole, so the next frame starts where it should.
void MatchUpdateMessage::unpack(NetworkStream& stream)
{
   try
   {
      readPart(stream);
   }
   catch (const std::runtime_error& error)
   {
      // A part that failed midway holds only some of its fields. Dropping it makes getPart return
      // null and leaves completeOnMainThread with nothing to register.
      mPart.reset();
      // readPart stores the kind before it makes the part, so the text names the kind that failed.
      // If reading the kind itself failed, the number is the member's earlier value, 0 in a new
      // message.
      throw MessageFormatException("match update part " + std::to_string(mPartKind) + ": " +
                                   error.what());
   }
}

void MatchUpdateMessage::readPart(NetworkStream& stream)
{
   mPartKind = stream.readU32();
   mPart = makePart(mPartKind);
   // An unknown kind is no error here: kind 40, say, logs a warning and returns normally, with the
   // kind kept and the part null.
   if (mPart)
      mPart->unpack(stream);
   else
      Con::warnf("MatchUpdateMessage: no part of kind %u", mPartKind);
}

void MatchUpdateMessage::completeOnMainThread(const Match* match)
{
   // A second run would do harm: PrecautionResultMessage, for one, would put a new empty set in
   // place of the filled one. Since unpack does not clear the flag, a message object serves one
   // frame.
   if (mPart && !mCompleted)
      mPart->completeOnMainThread(match);
   mCompleted = true;
}
} // namespace Thaumarchs::GameServer
