/*
 * Sums modifiers into an amount and a factor per operation, using a table that maps an operation's
 * index to the modifier stat to read.
 */
#include "stormgild/gameserver/army/legacyItemStats.h"

#include "stormgild/gameserver/records/modifier.h"

#include <algorithm>
#include <iterator>

namespace Thaumarchs::ArmyHq
{
using GameServer::Modifier;
using GameServer::ModifierStatsInterface;

namespace
{
// The modifier stat each operation collects.
constexpr Modifier::Stat kModifierStat[] = {
#define THAUM_ITEM_STAT(name) Modifier::name,
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_ITEM_STAT)
#undef THAUM_ITEM_STAT
};
// addModifier walks the table up to OperationCount, so a shorter table would be read past its end.
static_assert(std::size(kModifierStat) == ModifierStatsInterface::OperationCount);
} // namespace

LegacyItemStats::LegacyItemStats()
{
   std::fill(std::begin(mAmount), std::end(mAmount), 0.0f);
   std::fill(std::begin(mFactor), std::end(mFactor), 1.0f);
}

F32 LegacyItemStats::value(Operation operation, S32 mode) const
{
   if (mode == Amount)
      return mAmount[operation];
   return mode == Factor ? mFactor[operation] : 0.0f;
}

void LegacyItemStats::addModifier(const Modifier& modifier)
{
   for (U32 k = 0; k < OperationCount; ++k)
   {
      mAmount[k] += modifier.getStatComponent(kModifierStat[k], Amount);
      // From the starting 1, factors of 1.5 and 0.8 give 1 + 0.5 - 0.2 = 1.3.
      mFactor[k] += modifier.getStatComponent(kModifierStat[k], Factor) - 1.0f;
   }
}
} // namespace Thaumarchs::ArmyHq
