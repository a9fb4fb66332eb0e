/*
 * Keeps a squad's base stats and modifiers and derives its modified stats from them. On the host,
 * addModifier() lists a modifier and runs its one-off effects and visuals, and tickModifiers() or
 * a removal takes it out again. Each such change marks the list for the ghost update and ends in
 * recalculate(), which starts from the base stats and pushes the result to the owner squad and its
 * units. The client reads base stats and modifier ids and runs the same calculation. Effects can
 * delete the owner, and this block with it, so host methods check a guard before going on.
 */
#include "stormgild/unit/squad/squadStats.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/records/modifierStatsCalculator.h"
#include "stormgild/unit/abilities/modifierContainer.h"
#include "stormgild/unit/damageReduction.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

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
// packUpdate() and unpackUpdate() both walk this table, so its length has to match the number of
// streamed stats and its order is the order on the wire.
static_assert(std::size(NetworkStatOrder) == UnitStats::StreamedStats);

using GameServer::Ability;
using GameServer::Modifier;
using ModifierPtr = std::shared_ptr<Modifier>;

// Abilities that act on an area or spread an aura show their target image
// on every squad they give a modifier.
constexpr U32 AuraAbility = 0x400;

const char* nameOf(const Squad& squad)
{
   return squad.getUnitName().c_str();
}

// The state a modifier switches, each through its counter: given (on) or
// taken back, in the order immunity, invulnerability, abilities, attack,
// movement.
void countStateFlags(Squad& squad, U32 flags, bool on)
{
   if (flags & Modifier::Immunity)
      squad.setImmuneCounted(on);
   if (flags & Modifier::Invulnerability)
      squad.setInvulnerable(on);
   // The three "disables" flags work the other way round: giving the modifier calls enable with
   // false, taking it back calls it with true.
   if (flags & Modifier::DisablesAbilities)
      squad.enableAbilities(!on);
   if (flags & Modifier::DisablesAttacks)
      squad.enableAttack(!on);
   if (flags & Modifier::DisablesMovement)
      squad.enableMovement(!on);
}

// Every living unit grows by amount on all three axes (its radius follows
// its scale).
void growLivingUnits(Squad& squad, F32 amount)
{
   // The amount is added, not multiplied: scale 1 with 0.2 becomes 1.2, and growing by -0.2 undoes
   // it.
   for (Unit* unit : squad.getUnits())
      if (!unit->isDead())
         unit->setScale(unit->getScale() + Point3F(amount, amount, amount));
}
} // namespace

SquadStats::SquadStats(S32 unitCount) : mUnitCount(unitCount) {}

SquadStats::SquadStats(const UnitStats& baseStats, S32 unitCount) : mUnitCount(unitCount)
{
   setBaseStats(baseStats);
}

void SquadStats::setBaseStats(const UnitStats& baseStats)
{
   // The modified stats are stale once the base changes, hence the recalculation straight after.
   mBaseStats.assign(baseStats);
   recalculate();
}

// Not a plain getter: every call recalculates and pushes the values to the owner and its units.
// The reference shows later recalculations too.
const UnitStats& SquadStats::getModifiedStats()
{
   recalculate();
   return mModifiedStats;
}

// Starting from the base stats each time keeps modifiers from piling up, and a removed modifier's
// stats vanish without being subtracted.
void SquadStats::recalculate()
{
   GameServer::ModifierStatsCalculator calculator;
   calculator.reset(mBaseStats);
   calculator.setUnitCount(F32(mUnitCount));
   for (const std::shared_ptr<ModifierContainer>& entry : mModifiers)
      calculator.addModifier(entry);
   mModifiedStats.assign(UnitStats::fromInterface(*calculator.getResult()));
   pushToOwner();
}

// Pushes nothing by itself; the new owner gets its values at the next recalculate().
void SquadStats::setOwner(Squad* owner)
{
   mOwner = owner;
}

Squad* SquadStats::getOwner() const
{
   return static_cast<Squad*>(mOwner.getObject());
}

// Damage, hit points and threat are totals of the squad and are divided by the unit count; speeds,
// distances, defence and the remaining values go over whole. 1000 hit points in a squad of 5 give
// each unit 200. The divisor is mUnitCount rather than the number of units listed now, so losses
// do not raise the share of the others.
void SquadStats::pushToOwner()
{
   Squad* squad = getOwner();
   if (!squad)
      return;
   const UnitStats& stats = mModifiedStats;
   // A squad made without a unit count (by script) shares nothing out: its
   // per-unit values are the squad's own rather than infinite.
   const F32 count = F32(std::max(mUnitCount, 1));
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
   squad->setThreat(stats.getThreat() / count);
   squad->setLifeSteal(stats.getLifeSteal());
   squad->setCritical(stats.getCritical());
   squad->setDodge(stats.getDodge());
}

// Adds the list entry and nothing else: no effects, no visuals, no update mark and no
// recalculation, so the stats change at the next recalculate().
void SquadStats::addPassiveEntry(const std::shared_ptr<GameServer::Modifier>& modifier)
{
   // Durations are in milliseconds and the time left in seconds: 5000 becomes 5.
   F32 timeLeft = modifier ? modifier->getDuration() / 1000.0f : 0.0f;
   mModifiers.push_back(
      std::make_shared<ModifierContainer>(modifier, nullptr, this, nullptr, nullptr, true, timeLeft));
}

// --- modifiers on the host ---------------------------------------------------------------------

Squad* SquadStats::activeOwner() const
{
   // An owner without units counts as none, so adding, removing and ticking stop once the squad is
   // empty.
   Squad* owner = getOwner();
   return owner && !owner->getUnits().empty() ? owner : nullptr;
}

// Ends in one of three ways: refused, an existing entry refreshed, or a new entry with its
// effects, armour piercing and visuals. The stats are recalculated last, when the entry and
// everything it switched are in place.
void SquadStats::addModifier(const ModifierPtr& modifier, Ability* ability, Squad* source, bool passive)
{
   Squad* owner = activeOwner();
   if (!owner || !modifier)
      return;
   // An immune squad refuses whatever a hostile ability brings, even a beneficial modifier, and
   // any modifier that is not beneficial whatever its origin.
   if (owner->isImmune() && ((ability && ability->hasFlag(Ability::Hostile)) || !modifier->isBeneficial()))
      return;
   const char* modifierName = modifier->getName().c_str();
   auto entry = findModifier(modifier);
   // A modifier held already gets no second entry unless it is referenced. A referenced one is
   // added once per call, and removeModifier() takes out one entry per call in turn.
   if (entry != mModifiers.end() && !modifier->isReferenced())
   {
      if (ability)
         Con::errorfWithCategory(BuffLogCategory, "[UNITBUFF] %s(%d) has refreshed buff: %s from ability: %s",
                                 nameOf(*owner), owner->getId(), modifierName,
                                 ability->getAbilityName().c_str());
      else
         Con::errorfWithCategory(BuffLogCategory, "[UNITBUFF] %s(%d) has refreshed buff: %s", nameOf(*owner),
                                 owner->getId(), modifierName);
      // Refreshing can lengthen the time but never shorten it: with a duration of 5000, 3 seconds
      // left become 5, while 8 stay 8. The effects are not applied again.
      if ((*entry)->getTimeLeft() * 1000.0f < modifier->getDuration())
         (*entry)->setTimeLeft(modifier->getDuration() / 1000.0f);
      return;
   }
   if (ability)
      Con::errorfWithCategory(BuffLogCategory, "[UNITBUFF] %s(%d) has received buff: %s from ability: %s",
                              nameOf(*owner), owner->getId(), modifierName, ability->getAbilityName().c_str());
   else
      Con::errorfWithCategory(BuffLogCategory, "[UNITBUFF] %s(%d) has received buff: %s", nameOf(*owner),
                              owner->getId(), modifierName);
   // The entry is listed before its effects run, so code called by them already finds the
   // modifier.
   mModifiers.push_back(std::make_shared<ModifierContainer>(modifier, ability, this, owner, source, passive,
                                                            modifier->getDuration() / 1000.0f));
   // The effects may kill units and run "onDeath", which may delete the
   // owner and this block with it.
   SimObjectPtr<Squad> guard(owner);
   // The ability may be deleted along the way as well; the raw pointer is used further down only
   // while this guard holds.
   SimObjectPtr<Ability> abilityGuard(ability);
   applyModifierEffects(*modifier, ability, source);
   // When the owner is gone this block is too, so no member may be touched from here on. The same
   // test follows the later calls.
   if (!guard)
      return;
   // Type 0 is melee and 1 is ranged. removeModifier() subtracts the same amounts under the same
   // conditions, which keeps the squad's sums balanced.
   if (modifier->getMeleeArmorPiercing() > 0.0f)
      owner->addArmourPiercing(0, modifier->getMeleeArmorPiercing());
   if (modifier->getRangedArmorPiercing() > 0.0f)
      owner->addArmourPiercing(1, modifier->getRangedArmorPiercing());
   owner->applyModifierVisuals(modifier);
   if (!guard)
      return;
   if (abilityGuard && (ability->hasFlag(Ability::AreaEffect) || ability->hasFlag(AuraAbility)))
      owner->mountTargetImage(ability);
   if (!guard)
      return;
   owner->markUpdate(ModifiersMask);
   recalculate();
}

namespace
{
// A copy with guarded pointers: a unit that is deleted while the caller walks the list reads as
// null, and changes to the squad's own list do not disturb the loop.
std::vector<SimObjectPtr<Unit>> livingUnits(const Squad& squad)
{
   std::vector<SimObjectPtr<Unit>> living;
   for (Unit* unit : squad.getUnits())
      if (!unit->isDead())
         living.emplace_back(unit);
   return living;
}
} // namespace

// Heals by lowering each unit's damage level, and returns how many units were healed.
S32 SquadStats::healLivingUnits(Squad& squad, F32 amount)
{
   SimObjectPtr<Squad> guard(&squad);
   S32 healed = 0;
   for (const SimObjectPtr<Unit>& unit : livingUnits(squad))
   {
      if (!guard)
         break;
      // Healing one unit can run code that kills or deletes another, so each is tested again when
      // its turn comes.
      if (!unit || unit->isDead())
         continue;
      unit->setDamageLevel(unit->getDamageLevel() - amount);
      ++healed;
   }
   return healed;
}

// Every living unit takes the full damage given; the caller has already shared it out. The squad
// is read before the first hit and not afterwards, as it may be deleted by then. An ability that
// has gone counts as id 0, and a source that has gone as null.
void SquadStats::damageLivingUnits(Squad& squad, F32 damage, S32 modifierId, Ability* ability, Squad* source)
{
   const std::vector<SimObjectPtr<Unit>> living = livingUnits(squad);
   SimObjectPtr<Ability> abilityGuard(ability);
   SimObjectPtr<Squad> sourceGuard(source);
   for (const SimObjectPtr<Unit>& unit : living)
      if (unit && !unit->isDead())
         unit->takeModifierDamage(damage, modifierId, abilityGuard ? S32(ability->getAbilityId()) : 0,
                                  sourceGuard);
}

// Runs what a modifier does once on arrival: healing or damage, morale, size, state counters and
// mind control. Its influence on the stats comes from recalculate() instead. The owner may be gone
// on return, so the caller has to check its own guard.
void SquadStats::applyModifierEffects(const Modifier& modifier, Ability* ability, Squad* source)
{
   Squad* owner = getOwner();
   if (!owner)
      return;
   SimObjectPtr<Squad> guard(owner);
   SimObjectPtr<Squad> sourceGuard(source);
   SimObjectPtr<Ability> abilityGuard(ability);
   // Taken while the ability is sure to exist, for the messages sent after the damage.
   const S32 abilityId = ability ? S32(ability->getAbilityId()) : 0;

   // Health is meant for the whole squad and shared among its units: 100 over 4 units heals 25
   // each, and -100 takes 25 from each, before defence. The minimum of 1 prevents a division by 0.
   const F32 amount = modifier.getStat(Modifier::Health) / F32(std::max<U32>(owner->getUnitCount(), 1));
   if (amount > 0.0f)
   {
      healLivingUnits(*owner, amount);
      // "onDamage" may have taken the squad, and this block, away.
      if (!guard)
         return;
      // Reloaded from the guards, so a deleted ability or source becomes null and the tests below
      // see it.
      ability = abilityGuard;
      source = sourceGuard;
   }
   else if (amount < 0.0f)
   {
      F32 damage = -amount;
      Unit* commander = owner->getCommander();
      // The commander's defence stands for the whole squad's and lowers each unit's share once.
      // Without a commander, or with an armour-piercing modifier, the share goes through in full.
      if (!modifier.isArmorPiercing() && commander)
         damage = applyDefence(damage, commander->getDefence(), 0.0f);
      damageLivingUnits(*owner, damage, modifier.getId(), ability, source);
      Con::printf("Doing damage: %d", S32(damage));
      // "onDeath" may have taken the squad, and this block, away.
      if (!guard)
         return;
      ability = abilityGuard;
      source = sourceGuard;
   }

   const F32 morale = modifier.getStat(Modifier::Morale);
   if (std::fabs(morale) > 0.001f && owner->hasMorale())
   {
      // Morale is stored as a loss, hence the minus: with a loss of 30, a morale of 10 leaves 20
      // and one of -10 makes it 40.
      owner->setMoraleLoss(owner->getMoraleLoss() - morale);
      owner->updateMoraleState();
      owner->markUpdate(Squad::MoraleMask);
   }

   if (std::fabs(modifier.getSizeChange()) > 0.001f)
      growLivingUnits(*owner, modifier.getSizeChange());
   countStateFlags(*owner, modifier.getEffectFlags(), true);

   const U32 flags = modifier.getEffectFlags();

   // Needs both the ability and the giving squad, and both may have been cleared above.
   if ((flags & Modifier::MindControl) && ability && source)
   {
      // The request names the giver first and the bearer second. It is skipped when there is no
      // match or no coupling, but the giver drops its targets all the same.
      if (Squad::currentMatch())
         if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance())
            coupling->sendActionPointMessage(
               nullptr, GameServer::MatchStateMessage(GameServer::MindControlRequest(
                           source->getSquadId(), U32(owner->getSquadId()), U32(abilityId))));
      // The giver is looked at again after sending, before its units are touched.
      if (!sourceGuard)
         return;
      for (Unit* unit : source->getUnits())
         unit->clearTargets();
      source->setTarget(nullptr);
      source->markUpdate(Squad::TargetMask);
   }
}

// Takes back the state counters and the growth. Healing, damage and morale changes stay, and
// removeModifier() sees to armour piercing and visuals.
void SquadStats::revertModifierEffects(const Modifier& modifier)
{
   Squad* owner = getOwner();
   if (!owner)
      return;
   countStateFlags(*owner, modifier.getEffectFlags(), false);
   if (modifier.getSizeChange() != 0.0f)
      growLivingUnits(*owner, -modifier.getSizeChange());
}

// Removes one entry with its visuals and armour piercing, but leaves the state counters and the
// size. Call revertModifierEffects() first, or use removeModifierWithEffects(), when those were
// applied.
void SquadStats::removeModifier(const ModifierPtr& modifier)
{
   Squad* owner = activeOwner();
   if (!owner)
      return;
   auto entry = findModifier(modifier);
   if (entry == mModifiers.end())
      return;
   // The caller may hold nothing but this entry's pointer.
   const ModifierPtr kept = modifier;
   Con::errorfWithCategory(BuffLogCategory, "[UNITBUFF] buff %s is being removed from %s(%d)",
                           kept->getName().c_str(), nameOf(*owner), owner->getId());
   SimObjectPtr<Squad> guard(owner);
   owner->removeModifierVisuals(kept);
   if (!guard)
      return;
   if (kept->getMeleeArmorPiercing() > 0.0f)
      owner->addArmourPiercing(0, -kept->getMeleeArmorPiercing());
   if (kept->getRangedArmorPiercing() > 0.0f)
      owner->addArmourPiercing(1, -kept->getRangedArmorPiercing());
   // Searched for again, because removing the visuals can run code that changes the list and would
   // leave the earlier iterator dangling.
   entry = findModifier(kept);
   if (entry != mModifiers.end())
      mModifiers.erase(entry);
   owner->markUpdate(ModifiersMask);
   recalculate();
}

void SquadStats::removeModifierWithEffects(const ModifierPtr& modifier)
{
   // Without this test, a modifier the squad does not hold would still be taken off the state
   // counters and the size.
   if (!modifier || !hasModifier(modifier))
      return;
   // The argument may refer to the pointer inside the entry that is about to be erased.
   const ModifierPtr kept = modifier;
   revertModifierEffects(*kept);
   removeModifier(kept);
}

// Works in two passes: every entry ticks first, then the expired ones are reverted and removed.
// The guard is tested after each step that can delete the owner.
void SquadStats::tickModifiers()
{
   Squad* owner = activeOwner();
   if (!owner)
      return;
   SimObjectPtr<Squad> guard(owner);
   // Read once, so that all entries of this tick share by the same number.
   const S32 unitCount = mUnitCount;
   // Entries hold themselves: what a tick runs may add to or erase from the list.
   const ModifierList entries = mModifiers;
   ModifierList expired;
   for (const std::shared_ptr<ModifierContainer>& entry : entries)
   {
      entry->tick(unitCount);
      if (!guard)
         return;
      // An entry without a modifier has nothing to revert and is never treated as expired.
      if (entry->isActive() || !entry->getModifier())
         continue;
      Con::errorfWithCategory(BuffLogCategory, "[UNITBUFF] %s(%d) %s has expired", nameOf(*owner),
                              owner->getId(), entry->getModifier()->getName().c_str());
      expired.push_back(entry);
   }
   if (expired.empty())
      return;
   for (const std::shared_ptr<ModifierContainer>& entry : expired)
   {
      revertModifierEffects(*entry->getModifier());
      removeModifier(entry->getModifier());
      if (!guard)
         return;
   }
   owner->markUpdate(ModifiersMask);
   recalculate();
}

bool SquadStats::hasModifier(const ModifierPtr& modifier) const
{
   return findModifier(modifier) != mModifiers.end();
}

SquadStats::ModifierList::const_iterator SquadStats::findModifier(const ModifierPtr& modifier) const
{
   return std::find_if(mModifiers.begin(), mModifiers.end(),
                       [&](const std::shared_ptr<ModifierContainer>& entry) {
                          // Compares pointers, not ids. A null modifier matches nothing, not even
                          // an entry that has none.
                          return modifier && entry->getModifier() == modifier;
                       });
}

// Null means either an index past the end or an entry without a modifier.
ModifierPtr SquadStats::getModifierAt(size_t index) const
{
   return index < mModifiers.size() ? mModifiers[index]->getModifier() : nullptr;
}

// Returns the first modifier in the list that names an aura, which is the one emitting it and not
// the modifier the aura gives to others.
ModifierPtr SquadStats::getAuraModifier() const
{
   for (const std::shared_ptr<ModifierContainer>& entry : mModifiers)
      if (entry->getModifier() && entry->getModifier()->getAuraModifierId() != 0)
         return entry->getModifier();
   return nullptr;
}

bool SquadStats::emitsAuraOf(const Modifier& modifier) const
{
   // Compared by id, since an emitting modifier names its aura's modifier by number and holds no
   // pointer to it.
   return std::any_of(mModifiers.begin(), mModifiers.end(), [&](const std::shared_ptr<ModifierContainer>& entry) {
      return entry->getModifier() && entry->getModifier()->getAuraModifierId() == modifier.getId();
   });
}

// --- network form ------------------------------------------------------------------------------

void SquadStats::packUpdate(U32 mask, BitStream* stream, NetConnection* connection) const
{
   // The base stats are sent, not the modified ones; the client applies the modifiers itself. Unit
   // count and stats have to be written in the order unpackUpdate() reads them.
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
         // An entry without a modifier still takes its place, with id 0, so the count written
         // above stays right; the reader drops it.
         stream->write(U32(entry.getModifier() ? entry.getModifier()->getId() : 0));
         stream->write(U8(entry.isPassive() ? 1 : 0));
         const S32 ghost = connection && entry.getSource() ? connection->getGhostIndex(entry.getSource()) : -1;
         // The source's index follows only if the connection has a ghost for it; otherwise the
         // flag alone is written.
         if (stream->writeFlag(ghost >= 0))
            stream->writeInt(ghost, GhostIndexBits);
      }
   }
}

// Returns whether the base stats came. Squad::unpackUpdate() then recalculates at its end, after
// the unit set has been read, so units that join in the same update get their values too.
bool SquadStats::unpackUpdate(BitStream* stream, NetConnection* connection)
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
      // The list arrives whole each time, so the old entries are dropped rather than merged.
      mModifiers.clear();
      GameServer::LegacyDataLookupInterface* lookup = GameServer::getCurrentLookup();
      for (S32 count = stream->readInt(8); count > 0; --count)
      {
         U32 modifierId = 0;
         U8 passive = 0;
         // All fields of an entry are read before it can be skipped; stopping early would put the
         // rest of the stream out of step.
         stream->read(&modifierId);
         stream->read(&passive);
         Squad* source = nullptr;
         if (stream->readFlag())
         {
            const S32 ghost = stream->readInt(GhostIndexBits);
            // An index that resolves to nothing, or to something other than a squad, leaves the
            // source null and the entry is kept.
            source = connection ? dynamic_cast<Squad*>(connection->resolveGhost(ghost)) : nullptr;
         }
         std::shared_ptr<GameServer::Modifier> modifier =
            lookup && modifierId ? lookup->findModifier(S32(modifierId)) : nullptr;
         // Id 0 and ids that the lookup does not know add no entry, so the client's list can be
         // shorter than the host's.
         if (!modifier)
            continue;
         Squad* owner = getOwner();
         // The update carries neither the ability nor the time left, so these are null and 0 here.
         mModifiers.push_back(
            std::make_shared<ModifierContainer>(modifier, nullptr, this, owner, source, passive != 0, 0.0f));
         // The modifier's ring goes under the bearer and off the giver.
         if (!modifier->getEffectName().empty())
         {
            if (owner)
               owner->mountRingOnUnits(modifier->getEffectName());
            if (source)
               source->unmountRingFromUnits(modifier->getEffectName());
         }
      }
   }
   return initial;
}
} // namespace Thaumarchs
