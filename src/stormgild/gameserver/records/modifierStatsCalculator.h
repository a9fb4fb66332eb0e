// ModifierStatsCalculator: base stats plus any number of modifiers give the
// modified stats of a squad or an army unit. One calculator serves one
// computation: reset with the base stats, setUnitCount, addModifier for each
// modifier, getResult; reset starts over.
//
// It keeps per operation the sum of the amounts and, for operations 0-11,
// the product of the factors; for life steal, critical and dodge (12-14) the
// sum of factor - 1 (percentage points). So the result does not depend on
// the order of the modifiers, and one computation costs one pass over them.
//
// Result rules (B base stat, A sum, F product, F+ = max(F, 0), P points):
//   defence, hit points, max morale      max(A + B * F+, 0)
//   melee and ranged damage              0 when B <= 0, else as above
//   melee and ranged distance, speed     0 when B <= 0, else max(A + B * F+, 0) * 0.01
//   morale regeneration                  max(B * F+, 0) (amounts unused)
//   melee and ranged speed               B / 32 (32-ms ticks; modifiers unused)
//   extra value                          B
//   threat                               max(A + F+ * T, 0), T = (melee + ranged damage) / 2
//                                        when the base ranged distance is above 0.01,
//                                        else the melee damage
//   threat multiplier, threat bonus      F and A of the threat operation
//   dodge, critical, life steal          max(B + max(P, 0), 0)
#pragma once

#include "stormgild/gameserver/records/modifierStatsInterface.h"
#include "stormgild/unit/unitStats.h"

#include <memory>

namespace Thaumarchs::GameServer
{
class ModifierStatsCalculator
{
public:
   static constexpr U32 FactorOperations = 12; // operations with a product

   ModifierStatsCalculator() { reset(UnitStats()); }

   // Stored only; no result depends on it.
   void setUnitCount(F32 unitCount) { mUnitCount = unitCount; }
   F32 getUnitCount() const { return mUnitCount; }
   // Copies the base stats and clears the accumulators (unit count 1).
   void reset(const UnitStatsInterface& baseStats);
   // Folds one modifier in; an empty pointer changes nothing.
   void addModifier(const std::shared_ptr<const ModifierStatsInterface>& modifier);
   // A new set of stats, every value set by the rules above.
   std::shared_ptr<UnitStats> getResult() const;

private:
   using Operation = ModifierStatsInterface::Operation;
   F32 factorOf(Operation operation) const;
   F32 amountPlusScaled(Operation operation, F32 base) const;
   F32 damage(Operation operation, F32 base) const;
   F32 distance(Operation operation, F32 base) const;
   F32 percentPoints(Operation operation, F32 base) const;
   F32 threat() const;

   UnitStats mBaseStats;
   F32 mUnitCount = 1.0f;
   F32 mAdd[ModifierStatsInterface::OperationCount];
   F32 mFactor[FactorOperations];
   F32 mPercent[ModifierStatsInterface::OperationCount - FactorOperations];
};
} // namespace Thaumarchs::GameServer
