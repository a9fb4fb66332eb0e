/*
 * Builds and writes the client parts whose bodies hold lists, floats or fields that depend on a
 * cause. The builders that return an optional check their input before a part exists, so pack
 * writes its fields without checking again. The assembly is filled by addWave calls before it is
 * packed. Each size figure equals the bytes pack writes, so a change to a body must change both.
 */
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"

#include "console/console.h"

namespace Thaumarchs::GameServer
{
// --- the assembly and the revive choices -------------------------------------------------

void MatchAssemblySetup::addWave(U32 waveIndex, const std::map<U32, U32>& unitCounts)
{
   U32 units = 0;
   for (const auto& [unitTypeId, count] : unitCounts)
   {
      // Repeats one pair per unit instead of storing a count: wave 2 with {5: 3, 9: 1} appends
      // (2,5) three times and (2,9) once, giving units = 4. A count of 0 adds nothing, and pairs
      // of earlier waves stay in front.
      mAssignments.insert(mAssignments.end(), count, {waveIndex, unitTypeId});
      units += count;
   }
   Con::errorf("Wave %u has %u units", waveIndex, units);
}

void MatchAssemblySetup::pack(BufferStream& body) const
{
   body.writeU32(U32(mAssignments.size()));
   for (const auto& [wave, unitTypeId] : mAssignments)
   {
      body.writeU32(wave);
      body.writeU32(unitTypeId);
   }
   // Written even when there are no pairs; with the leading count it makes up the fixed 8 bytes in
   // the size figure.
   body.writeU32(0);
}

void UnitReviveRequest::pack(BufferStream& body) const
{
   for (const Choices& choices : mChoices)
   {
      // An empty map still writes its count of 0, because the three maps are told apart only by
      // their position.
      body.writeU32(U32(choices.size()));
      for (const auto& [key, value] : choices)
      {
         body.writeU32(key);
         body.writeU32(value);
      }
   }
}

U32 UnitReviveRequest::getSizeFigure() const
{
   U32 size = 0;
   // Each map takes 4 bytes for its count and 8 per entry: maps of 2, 0 and 1 entries give 20 + 4
   // + 12 = 36.
   for (const Choices& choices : mChoices)
      size += U32(4 + 8 * choices.size());
   return size;
}

// --- kill reports ------------------------------------------------------------------------

// Every report built is on its way to the server.
UnitKilledMessage::UnitKilledMessage(Cause cause, const Unit& dead, U32 first, U32 second)
   : mCause(cause), mUnitId(dead.mUnitId), mSquadId(dead.mSquadId.value_or(0)), mX(dead.mX),
     mY(dead.mY), mFirst(first), mSecond(second)
{
   Con::printf("Sending UnitKilledMessage message to gameserver");
}

bool UnitKilledMessage::inSquad(const Unit& dead)
{
   if (dead.mSquadId)
      return true;
   Con::errorf("Not sending UnitKilledMessage: unit %u belongs to no squad", dead.mUnitId);
   return false;
}

std::optional<UnitKilledMessage> UnitKilledMessage::killedByUnit(const Unit& dead,
                                                                 const Unit& killer)
{
   // The check must come before killer.mSquadId is dereferenced. It stops at the first unit
   // without a squad, so at most one line is logged.
   if (!inSquad(dead) || !inSquad(killer))
      return std::nullopt;
   return UnitKilledMessage(KilledByUnit, dead, killer.mUnitId, *killer.mSquadId);
}

std::optional<UnitKilledMessage>
UnitKilledMessage::killedByAbility(const Unit& dead, std::optional<U32> killerSquadId, S32 abilityId)
{
   // The id is tested while still signed; cast first, a negative one would become a large positive
   // id.
   if (!inSquad(dead) || !killerSquadId || abilityId <= 0)
      return std::nullopt;
   // Here the killer's squad goes first and the ability id second, whereas killedByUnit puts the
   // squad second.
   return UnitKilledMessage(KilledByAbility, dead, *killerSquadId, U32(abilityId));
}

std::optional<UnitKilledMessage> UnitKilledMessage::killedByModifier(const Unit& dead,
                                                                     S32 modifierId)
{
   if (!inSquad(dead) || modifierId <= 0)
      return std::nullopt;
   return UnitKilledMessage(KilledByModifier, dead, U32(modifierId));
}

std::optional<UnitKilledMessage> UnitKilledMessage::killed(const Unit& dead)
{
   if (!inSquad(dead))
      return std::nullopt;
   return UnitKilledMessage(Killed, dead);
}

std::optional<UnitKilledMessage> UnitKilledMessage::mobDied(const Unit& dead)
{
   if (!inSquad(dead))
      return std::nullopt;
   return UnitKilledMessage(MobDied, dead);
}

void UnitKilledMessage::pack(BufferStream& body) const
{
   body.writeU32(mCause);
   // A default-built report has no unit data, so its body is the 4-byte cause alone.
   if (mCause == NoCause)
      return;
   body.writeU32(mUnitId);
   body.writeU32(mSquadId);
   body.writeF32(mX);
   body.writeF32(mY);
   if (mCause == KilledByUnit || mCause == KilledByAbility)
   {
      body.writeU32(mFirst);
      body.writeU32(mSecond);
   }
   else if (mCause == KilledByModifier)
      body.writeU32(mFirst);
}

U32 UnitKilledMessage::getSizeFigure() const
{
   // Cause, unit, squad, x and y take 20 bytes; a modifier id makes 24, and two killer values make
   // 28.
   switch (mCause)
   {
   case NoCause: return 4;
   case KilledByUnit:
   case KilledByAbility: return 28;
   case KilledByModifier: return 24;
   default: return 20;
   }
}

// --- summons ------------------------------------------------------------------------------

std::optional<RequestSummonMessage>
RequestSummonMessage::make(std::optional<U32> casterSquadId, std::optional<U32> commanderTeam,
                           F32 x, F32 y, F32 z, U32 abilityId)
{
   if (!casterSquadId || !commanderTeam)
   {
      // With both values missing, the log names the squad.
      Con::errorf("Not sending RequestSummonMessage: the caster has no %s",
                  casterSquadId ? "commander" : "squad");
      return std::nullopt;
   }
   RequestSummonMessage request;
   request.mCasterSquadId = *casterSquadId;
   request.mX = x;
   request.mY = y;
   request.mZ = z;
   request.mAbilityId = abilityId;
   request.mCasterTeam = *commanderTeam;
   return request;
}

void RequestSummonMessage::pack(BufferStream& body) const
{
   body.writeU32(mCasterSquadId);
   body.writeF32(mX);
   body.writeF32(mY);
   body.writeF32(mZ);
   body.writeU32(mAbilityId);
   body.writeU32(mCasterTeam);
}
} // namespace Thaumarchs::GameServer
