// Thaumarchs::SquadSummon: life time, the kill when it is over, the threat
// handed to the summoner, the update's life time.
#include "stormgild/unit/squad/squadSummon.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "stormgild/unit/soldier/unit.h"

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(SquadSummon);

namespace
{
constexpr U32 kLifeTimeBits = 8;
} // namespace

SquadSummon::SquadSummon(S32 unitCount, const std::string& unitName, Squad* summoner, S32 spawnTemplateId)
   : Squad(unitName, unitCount, spawnTemplateId), mSummoner(summoner)
{
}

U32 SquadSummon::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   stream->writeInt(S32(mLifeTime), kLifeTimeBits);
   return remaining;
}

void SquadSummon::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   mLifeTime = F32(stream->readInt(kLifeTimeBits));
}

void SquadSummon::simulateTick(const MoveRecord* move)
{
   // The parent's tick may run scripts that delete this squad, so members are touched again only
   // while this pointer holds.
   SimObjectPtr<SquadSummon> self(this);
   Parent::simulateTick(move);
   if (!self)
      return;
   mElapsed += TickMilliseconds;
   // With a life time of 1000 ms, 31 ticks make 992 and leave 8, so the squad goes on; the 32nd
   // makes 1024 and the kill starts.
   if (mLifeTime - mElapsed > 0.0f)
      return;
   // A kill can change the squad's list or delete other units, so the living are gathered first
   // and tested again at their turn.
   std::vector<SimObjectPtr<Unit>> living;
   for (Unit* unit : getUnits())
      if (!unit->isDead())
         living.emplace_back(unit);
   for (SimObjectPtr<Unit>& unit : living)
      if (unit && !unit->isDead())
         unit->kill();
}

void SquadSummon::removeUnit(Unit* unit)
{
   // The parent takes the unit out first, so the count below is what remains. A threat of 500
   // hands 5 to the summoner.
   Parent::removeUnit(unit);
   Squad* summoner = mSummoner;
   if (getUnitCount() > 0 || !summoner)
      return;
   summoner->setThreat(summoner->getThreat() + ThreatShare * getThreat());
}

ConsoleMethod(SquadSummon, getLifeTime, F32, 2, 2, "")
{
   return object->getLifeTime();
}
} // namespace Thaumarchs
