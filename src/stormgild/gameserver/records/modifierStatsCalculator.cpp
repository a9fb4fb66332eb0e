/*
 * Folds modifiers into per-operation sums and products, then combines these with the copied base
 * stats into a new stats object. Each modifier is asked for its amount and factor through a
 * generated switch, and the answers land in member arrays indexed by operation number. Taking a
 * result only reads that state, so further modifiers can still be added and a later result
 * includes them.
 */
#include "stormgild/gameserver/records/modifierStatsCalculator.h"

#include <algorithm>

namespace Thaumarchs::GameServer
{
namespace
{
constexpr F32 AttackSpeedTicks = 0.03125f; // milliseconds to 32-ms ticks
constexpr F32 DistanceScale = 0.01f;

F32 clampAtZero(F32 value)
{
   return std::max(value, 0.0f);
}
} // namespace

F32 ModifierStatsInterface::get(Operation operation, S32 mode) const
{
   switch (operation)
   {
// The cases come from the list that also makes the enum and the getters. An entry's place matters:
// the first twelve are multiplied, the rest summed.
#define THAUM_OPERATION_CASE(name)                                                                 \
   case name##Operation: return get##name(mode);
      THAUM_MODIFIER_STAT_OPERATIONS(THAUM_OPERATION_CASE)
#undef THAUM_OPERATION_CASE
   default: return 0.0f;
   }
}

void ModifierStatsCalculator::reset(const UnitStatsInterface& baseStats)
{
   mBaseStats = UnitStats::fromInterface(baseStats);
   mUnitCount = 1.0f;
   std::fill(std::begin(mAdd), std::end(mAdd), 0.0f);
   // A product has to start at 1; starting at 0 would cancel the factors multiplied in later.
   std::fill(std::begin(mFactor), std::end(mFactor), 1.0f);
   std::fill(std::begin(mPercent), std::end(mPercent), 0.0f);
}

void ModifierStatsCalculator::addModifier(
   const std::shared_ptr<const ModifierStatsInterface>& modifier)
{
   if (!modifier)
      return;
   for (U32 k = 0; k < ModifierStatsInterface::OperationCount; ++k)
   {
      Operation operation = Operation(k);
      mAdd[k] += modifier->get(operation, ModifierStatsInterface::Amount);
      F32 factor = modifier->get(operation, ModifierStatsInterface::Factor);
      // Factors 1.5 and 0.5 multiply to 0.75 here; in the other branch 1.05 and 1.10 add up to
      // 0.15.
      if (k < FactorOperations)
         mFactor[k] *= factor;
      else
         mPercent[k - FactorOperations] += factor - 1.0f;
   }
}

F32 ModifierStatsCalculator::factorOf(Operation operation) const
{
   return clampAtZero(mFactor[operation]);
}

F32 ModifierStatsCalculator::amountPlusScaled(Operation operation, F32 base) const
{
   return clampAtZero(mAdd[operation] + base * factorOf(operation));
}

F32 ModifierStatsCalculator::damage(Operation operation, F32 base) const
{
   // Without this test an amount alone would give damage to a unit that has none.
   return base <= 0.0f ? 0.0f : amountPlusScaled(operation, base);
}

F32 ModifierStatsCalculator::distance(Operation operation, F32 base) const
{
   // Base 500 with amount 100 and factor 1.2 makes 700, scaled to 7.
   return base <= 0.0f ? 0.0f : amountPlusScaled(operation, base) * DistanceScale;
}

F32 ModifierStatsCalculator::percentPoints(Operation operation, F32 base) const
{
   // The inner clamp keeps a net penalty from lowering the base: base 5 with points -0.2 stays 5.
   return clampAtZero(base + clampAtZero(mPercent[operation - FactorOperations]));
}

F32 ModifierStatsCalculator::threat() const
{
   const UnitStats& b = mBaseStats;
   // Uses the unmodified stats, with the distance not yet scaled; melee 10 and ranged 30 give 20.
   F32 threatBase = b.getRangedDistance() > 0.01f
                       ? (b.getMeleeDamage() + b.getRangedDamage()) * 0.5f
                       : b.getMeleeDamage();
   Operation op = ModifierStatsInterface::ThreatOperation;
   return clampAtZero(mAdd[op] + factorOf(op) * threatBase);
}

std::shared_ptr<UnitStats> ModifierStatsCalculator::getResult() const
{
   using M = ModifierStatsInterface;
   const UnitStats& b = mBaseStats;
   auto result = std::make_shared<UnitStats>();
   UnitStats& r = *result;
   r.setDefence(amountPlusScaled(M::DefenceOperation, b.getDefence()));
   r.setHitPoints(amountPlusScaled(M::MaxHitPointsOperation, b.getHitPoints()));
   r.setMeleeDamage(damage(M::MeleeDamageOperation, b.getMeleeDamage()));
   r.setMeleeSpeed(b.getMeleeSpeed() * AttackSpeedTicks);
   r.setMeleeDistance(distance(M::MeleeDistanceOperation, b.getMeleeDistance()));
   r.setMaxMorale(amountPlusScaled(M::MaxMoraleOperation, b.getMaxMorale()));
   r.setMoraleRegen(clampAtZero(b.getMoraleRegen() * factorOf(M::MoraleRegenOperation)));
   r.setRangedDamage(damage(M::RangedDamageOperation, b.getRangedDamage()));
   r.setRangedSpeed(b.getRangedSpeed() * AttackSpeedTicks);
   r.setRangedDistance(distance(M::RangedDistanceOperation, b.getRangedDistance()));
   r.setSpeed(distance(M::SpeedOperation, b.getSpeed()));
   r.setExtraValue(b.getExtraValue());
   r.setThreat(threat());
   r.setDodge(percentPoints(M::DodgeOperation, b.getDodge()));
   r.setCritical(percentPoints(M::CriticalOperation, b.getCritical()));
   r.setLifeSteal(percentPoints(M::LifeStealOperation, b.getLifeSteal()));
   // Handed on unclamped, so a negative product shows here although threat() counts it as 0.
   r.setThreatMultiplier(mFactor[M::ThreatOperation]);
   r.setThreatBonus(mAdd[M::ThreatOperation]);
   return result;
}
} // namespace Thaumarchs::GameServer
