/*
 * Keeps a squad's base stats and its list of modifier entries, derives the modified stats from
 * both, and hands the result to the owning squad and its units. Setting the base stats or asking
 * for the modified ones rebuilds them from scratch, and each rebuild also writes to the owner. The
 * network form has two optional parts, base stats and modifier list, each behind a flag; the
 * reader must take the fields in exactly the order in which they were written.
 */
#include "stormgild/unit/squadStats.h"

#include "core/bitStream.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/records/modifierStatsCalculator.h"
#include "stormgild/unit/modifierContainer.h"
#include "stormgild/unit/squad.h"
#include "stormgild/unit/unit.h"

#include <algorithm>
#include <iterator>

namespace Thaumarchs
{
namespace
{
// The base stats of the network form, in its order: each distance goes
// before its attack speed.
constexpr UnitStats::Stat NetworkStatOrder[] = {
   UnitStats::Defence,        UnitStats::HitPoints,      UnitStats::MeleeDamage,
   UnitStats::MeleeDistance,  UnitStats::MeleeSpeed,     UnitStats::MaxMorale,
   UnitStats::MoraleRegen,    UnitStats::RangedDamage,   UnitStats::RangedDistance,
   UnitStats::RangedSpeed,    UnitStats::Speed,          UnitStats::ExtraValue,
};
// Stops the build when the order table and the streamed stat count drift apart; both ends loop
// over this table, so its order is the wire format.
static_assert(std::size(NetworkStatOrder) == UnitStats::StreamedStats);
} // namespace

SquadStats::SquadStats(S32 unitCount) : mUnitCount(unitCount) {}

SquadStats::SquadStats(const UnitStats& baseStats, S32 unitCount) : mUnitCount(unitCount)
{
   setBaseStats(baseStats);
}

void SquadStats::setBaseStats(const UnitStats& baseStats)
{
   mBaseStats.assign(baseStats);
   recalculate();
}

// Not a plain read: the call rebuilds the stats and sets them on the owner's units again. The
// reference shows the values of the latest rebuild, so a later one changes what it reads.
const UnitStats& SquadStats::getModifiedStats()
{
   recalculate();
   return mModifiedStats;
}

void SquadStats::recalculate()
{
   GameServer::ModifierStatsCalculator calculator;
   // The calculator starts from the untouched base stats each time, so repeated calls do not stack
   // a modifier on its own earlier result.
   calculator.reset(mBaseStats);
   calculator.setUnitCount(F32(mUnitCount));
   for (const std::shared_ptr<ModifierContainer>& entry : mModifiers)
      calculator.addModifier(entry);
   mModifiedStats.assign(UnitStats::fromInterface(*calculator.getResult()));
   pushToOwner();
}

void SquadStats::setOwner(Squad* owner)
{
   mOwner = owner;
}

Squad* SquadStats::getOwner() const
{
   return static_cast<Squad*>(mOwner.getObject());
}

void SquadStats::pushToOwner()
{
   // Without an owner the stats are still calculated and kept, just not handed on.
   Squad* squad = getOwner();
   if (!squad)
      return;
   const UnitStats& stats = mModifiedStats;
   // A squad made without a unit count (by script) shares nothing out: its
   // per-unit values are the squad's own rather than infinite.
   const F32 count = F32(std::max(mUnitCount, 1));
   // Damage and hit points are squad totals and are shared out, while speeds, distances and
   // defence go to each unit whole. With 10 units, 300 hit points become 30 per unit and a speed
   // of 5 stays 5.
   for (Unit* unit : squad->getUnits())
   {
      unit->setRangedDamage(stats.getRangedDamage() / count);
      unit->setRangedSpeed(stats.getRangedSpeed());
      unit->setRangedDistance(stats.getRangedDistance());
      unit->setMeleeDamage(stats.getMeleeDamage() / count);
      unit->setMeleeSpeed(stats.getMeleeSpeed());
      unit->setMeleeDistance(stats.getMeleeDistance());
      unit->setHitPoints(stats.getHitPoints() / count);
      unit->setSpeed(stats.getSpeed());
      unit->setDefence(stats.getDefence());
   }
   squad->setMaxMorale(stats.getMaxMorale());
   squad->setMoraleRegen(stats.getMoraleRegen());
   // Threat is the one value set on the squad itself that is divided by the unit count.
   squad->setThreat(stats.getThreat() / count);
   squad->setLifeSteal(stats.getLifeSteal());
   squad->setCritical(stats.getCritical());
   squad->setDodge(stats.getDodge());
}

void SquadStats::addPassiveEntry(const std::shared_ptr<GameServer::Modifier>& modifier)
{
   // Converts the duration by 1000 for the container: 2500 becomes 2.5. A null modifier still gets
   // an entry, with no time left.
   F32 timeLeft = modifier ? modifier->getDuration() / 1000.0f : 0.0f;
   mModifiers.push_back(
      std::make_shared<ModifierContainer>(modifier, nullptr, this, true, timeLeft));
}

// --- network form ------------------------------------------------------------------------------

void SquadStats::packUpdate(U32 mask, BitStream* stream, NetConnection*) const
{
   if (stream->writeFlag((mask & InitialUpdateMask) != 0))
   {
      stream->write(mUnitCount);
      for (UnitStats::Stat stat : NetworkStatOrder)
         stream->write(mBaseStats.get(stat));
   }
   if (stream->writeFlag((mask & ModifiersMask) != 0))
   {
      // Entries beyond the count field's reach stay on the host.
      U32 count = U32(std::min<size_t>(mModifiers.size(), MaxSentModifiers));
      stream->writeInt(S32(count), 8);
      for (U32 i = 0; i < count; ++i)
      {
         const ModifierContainer& entry = *mModifiers[i];
         // An entry without a modifier goes out as id 0, which keeps the sent count right; the
         // reader drops it.
         stream->write(U32(entry.getModifier() ? entry.getModifier()->getId() : 0));
         stream->write(U8(entry.isPassive() ? 1 : 0));
         stream->writeFlag(false); // source squads ghost with the squads
      }
   }
}

bool SquadStats::unpackUpdate(BitStream* stream, NetConnection*)
{
   bool initial = stream->readFlag();
   if (initial)
   {
      S32 unitCount = 0;
      stream->read(&unitCount);
      // Every per-unit value divides by the count: a squad has one unit at least.
      mUnitCount = std::max(unitCount, 1);
      for (UnitStats::Stat stat : NetworkStatOrder)
      {
         F32 value = 0.0f;
         stream->read(&value);
         mBaseStats.set(stat, value);
      }
   }
   if (stream->readFlag())
   {
      // The sent list replaces the local one as a whole, so entries missing from it disappear.
      mModifiers.clear();
      GameServer::LegacyDataLookupInterface* lookup = GameServer::getCurrentLookup();
      for (S32 count = stream->readInt(8); count > 0; --count)
      {
         U32 modifierId = 0;
         U8 passive = 0;
         stream->read(&modifierId);
         stream->read(&passive);
         if (stream->readFlag())
            stream->readInt(GhostIndexBits); // the source squad's ghost
         // The lookup comes after all fields of the entry are read, so an unknown id or an absent
         // lookup skips the entry without shifting the reads that follow.
         std::shared_ptr<GameServer::Modifier> modifier =
            lookup && modifierId ? lookup->findModifier(S32(modifierId)) : nullptr;
         if (modifier)
            mModifiers.push_back(
               std::make_shared<ModifierContainer>(modifier, nullptr, this, passive != 0, 0.0f));
      }
   }
   // Tells the caller whether base stats came; a modifier list alone answers false.
   return initial;
}
} // namespace Thaumarchs
