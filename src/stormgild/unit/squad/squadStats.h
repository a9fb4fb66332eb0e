// SquadStats: the stats block of a squad: its base stats (the unit type's),
// its modified stats (the base stats changed by every applied modifier), the
// list of applied modifiers in the order they were applied, and the number of
// units the squad was created with, the divisor of its per-unit values.
// The assembly screen also keeps blocks of no squad, to preview stats.
//
// The recalculation always starts from the base stats and the whole list, so
// it does not depend on earlier results.
//
// Network form, inside the squad's update:
//   flag  initial update (mask 0x2); when set:
//           s32 unit count, then twelve f32 base stats in this order:
//           defence, hit points, melee damage, melee distance, melee speed,
//           max morale, morale regen, ranged damage, ranged distance,
//           ranged speed, speed, extra value
//   flag  modifiers changed (mask 0x80); when set:
//           8-bit count, then per entry: u32 modifier id (0 for none),
//           u8 passive (0 or 1), flag source ghost [13-bit ghost index]
// Clients compute the modified stats themselves.
//
// A block that belongs to a squad pushes the modified stats of every
// recalculation to the squad and to each of its units (per-unit values are
// the squad's divided by the unit count).
//
// Modifiers on the host (addModifier and the rest): a modifier given twice
// refreshes the first entry's time (only upward) and runs nothing again;
// an aura's gift adds an entry every time. The immediate effects (health,
// morale, scale, the state counters, mind control) run once when an entry
// is added; taking a modifier away (removeModifierWithEffects) undoes the
// counters and the scale, never health or morale. Every operation of a
// block without an owner, or whose owner has no units, does nothing.
// Damage runs "onDeath", which may delete the squad and this block with
// it: callers hold the owner by a safe pointer when they go on.
#pragma once

#include "console/simObjects/simObject.h"
#include "stormgild/unit/unitStats.h"

#include <memory>
#include <vector>

class BitStream;
class NetConnection;

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
class Modifier;
}
class ModifierContainer;
class Squad;

class SquadStats
{
public:
   // Message categories of the traces.
   static constexpr S32 AuraLogCategory = 8;
   static constexpr S32 BuffLogCategory = 9;
   using ModifierList = std::vector<std::shared_ptr<ModifierContainer>>;
   static constexpr U32 InitialUpdateMask = 0x2;
   static constexpr U32 ModifiersMask = 0x80;
   // The most entries an update carries: its count has 8 bits.
   static constexpr U32 MaxSentModifiers = 255;
   static constexpr S32 GhostIndexBits = 13;

   explicit SquadStats(S32 unitCount);
   // A preview block: copies the base stats and recalculates.
   SquadStats(const UnitStats& baseStats, S32 unitCount);
   SquadStats(const SquadStats&) = delete;
   SquadStats& operator=(const SquadStats&) = delete;

   // Copies the base stats and recalculates.
   void setBaseStats(const UnitStats& baseStats);
   const UnitStats& getBaseStats() const { return mBaseStats; }
   // Recalculates, then answers the modified stats.
   const UnitStats& getModifiedStats();
   // The result of the last recalculation, as it stands.
   const UnitStats& getLastModifiedStats() const { return mModifiedStats; }
   const ModifierList& getModifierList() const { return mModifiers; }
   S32 getUnitCount() const { return mUnitCount; }
   // The squad the block belongs to (null: a preview block).
   void setOwner(Squad* owner);
   Squad* getOwner() const;

   // The modified stats from the base stats and every listed modifier,
   // pushed to the owner squad and its units.
   void recalculate();
   // A passive entry of the modifier, for previews: time left duration / 1000
   // seconds; no effect and no recalculation.
   void addPassiveEntry(const std::shared_ptr<GameServer::Modifier>& modifier);

   // --- modifiers on the host ---------------------------------------------------------------
   // Gives the owner a modifier (refused on an immune owner when hostile or
   // not beneficial; a second gift refreshes the time only).
   void addModifier(const std::shared_ptr<GameServer::Modifier>& modifier,
                    GameServer::Ability* ability, Squad* source, bool passive);
   void applyModifierEffects(const GameServer::Modifier& modifier, GameServer::Ability* ability,
                             Squad* source);
   void revertModifierEffects(const GameServer::Modifier& modifier);
   // Erases the first entry holding the modifier (no effect is undone).
   void removeModifier(const std::shared_ptr<GameServer::Modifier>& modifier);
   // What every outside caller uses: revert, then remove.
   void removeModifierWithEffects(const std::shared_ptr<GameServer::Modifier>& modifier);
   // One 32-ms step of every entry, then the expired ones go.
   void tickModifiers();
   bool hasModifier(const std::shared_ptr<GameServer::Modifier>& modifier) const;
   // The position of the first entry holding the modifier, or the end.
   ModifierList::const_iterator findModifier(const std::shared_ptr<GameServer::Modifier>& modifier) const;
   // The modifier of the index-th entry, or null.
   std::shared_ptr<GameServer::Modifier> getModifierAt(size_t index) const;
   // The modifier of the first entry that spreads an aura, or null.
   std::shared_ptr<GameServer::Modifier> getAuraModifier() const;
   // Whether some entry's modifier spreads this modifier as its aura.
   bool emitsAuraOf(const GameServer::Modifier& modifier) const;
   // Modifier damage to every living unit of squad, gathered first.
   static void damageLivingUnits(Squad& squad, F32 damage, S32 modifierId,
                                 GameServer::Ability* ability, Squad* source);
   // Heals every living unit of squad by amount, gathered first: each
   // heal runs the unit's "onDamage", which may delete any unit (skipped)
   // or the squad (the heal stops). Answers how many were healed.
   static S32 healLivingUnits(Squad& squad, F32 amount);

   void packUpdate(U32 mask, BitStream* stream, NetConnection* connection) const;
   // Reads what packUpdate wrote into the unit count, the base stats and the
   // list (modifiers the current match does not know are skipped); answers
   // whether the initial part was there. The caller recalculates.
   bool unpackUpdate(BitStream* stream, NetConnection* connection);

private:
   UnitStats mBaseStats;
   UnitStats mModifiedStats;
   ModifierList mModifiers;
   SimObjectPtr<SimObject> mOwner;
   S32 mUnitCount;

   void pushToOwner();
   // The owner when it has units (modifier operations need both).
   Squad* activeOwner() const;
};
} // namespace Thaumarchs
