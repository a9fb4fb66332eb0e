// LegacyItemStats: what one item does to the stats of its wearer, summed
// from the modifiers of its type: per stat an added amount (0 when none) and
// a factor (1 when none). A factor modifier adds its excess over 1 to the
// factor, so that two items of +10 % give 1.2, not 1.21.
//
// One block belongs to each item (and consumable) through a shared pointer;
// a copy of an item shares its source's block.
#pragma once

#include "stormgild/gameserver/records/modifierStatsInterface.h"

namespace Thaumarchs::GameServer
{
class Modifier;
}

namespace Thaumarchs::ArmyHq
{
class LegacyItemStats : public GameServer::ModifierStatsInterface
{
public:
   LegacyItemStats();

#define THAUM_ITEM_STATS_GETTER(name)                                                              \
   F32 get##name(S32 mode) const override { return value(name##Operation, mode); }
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_ITEM_STATS_GETTER)
#undef THAUM_ITEM_STATS_GETTER

   // Adds the modifier's changes of the fifteen stats; its morale, health
   // and armour piercing never reach an item's stats.
   void addModifier(const GameServer::Modifier& modifier);

private:
   // Amount or Factor of an operation; any other mode gives 0.
   F32 value(Operation operation, S32 mode) const;

   F32 mAmount[OperationCount];
   F32 mFactor[OperationCount];
};
} // namespace Thaumarchs::ArmyHq
