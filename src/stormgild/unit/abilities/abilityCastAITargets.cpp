// The strategies that pick a unit: targeted abilities, abilities on targets
// within range of the caster, and area effects. Each walks the battle's
// units within the ability's range of the casting squad, nearest first.
#include "stormgild/unit/abilities/abilityCastAI.h"

#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squad.h"

namespace Thaumarchs
{
using GameServer::Ability;
using GameServer::Modifier;

// --- targeted abilities ---

AbilityCastAITarget::AbilityCastAITarget(Ability* ability, Squad* squad) : AbilityCastAI(ability, squad)
{
   mRandom.setSeed(S32(now()));
}

// The branches exclude one another: a dispel, a friendly beneficial ability, or a charge or
// resurrection that finds no unit ends in no use. Only the last branch chains its steps, from
// threat to first modifier to random draw, each asked when the one before found nothing.
bool AbilityCastAITarget::decide(AutocastChoice& choice)
{
   if (!mAbility || !commander())
      return false;
   // With both filters off the list holds units of all teams, because the pickers apply different
   // team rules of their own.
   const std::vector<Unit*> units = unitsInRange(mAbility->getRange(), false, false);
   if (units.empty())
      return false;
   Unit* picked = nullptr;
   if (mAbility->hasFlag(Ability::Dispel))
      picked = pickDispel(units);
   else if (mAbility->isBeneficial() && mAbility->hasFlag(Ability::Friendly))
      picked = pickMostDamaged(units);
   else if (mAbility->hasFlag(Ability::SquadCharging) || mAbility->hasFlag(Ability::Resurrect))
      picked = pickByFlags(units);
   else if (!(picked = pickByThreat(units)))
   {
      // Stays false when the ability has no first modifier, so the random pick gets its turn. A
      // modifier that changes melee values and finds no fitting unit sets it to true, and the
      // ability is held back; one that changes only morale leaves it false and goes on to the
      // draw.
      bool final = false;
      if (std::shared_ptr<Modifier> first = mAbility->getModifier(0))
         picked = pickByModifier(*first, units, &final);
      if (!picked && !final)
         picked = pickAtRandom(units);
   }
   // A failed pick writes null here, so a target left in choice from earlier does not survive.
   choice.target = picked;
   return picked != nullptr;
}

Unit* AbilityCastAITarget::pickDispel(const std::vector<Unit*>& units) const
{
   // With both flags teamMatch lets any team through, and there is no single polarity to look for,
   // harmful or beneficial, so nothing is picked.
   if (mAbility->hasFlag(Ability::Friendly) && mAbility->hasFlag(Ability::Hostile))
      return nullptr;
   return firstUnit(units, [&](Unit* unit) {
      Squad* squad = unit->getSquad();
      // isUsable comes before the other squad tests because it also rejects a missing squad, which
      // they would dereference. An immune squad is passed over for friendly dispels as well.
      return teamMatch(unit->getTeam()) && isUsable(squad) && !squad->isImmune() && holdsDispellableTarget(*squad);
   });
}

// A heal or a friendly buff: the most damaged unit, in a fight when the
// buff steals life.
Unit* AbilityCastAITarget::pickMostDamaged(const std::vector<Unit*>& units) const
{
   const std::shared_ptr<Modifier> first = mAbility->getModifier(0);
   const bool fighting = first && first->getStat(Modifier::LifeSteal) > 0.0f;
   // mostDamaged skips undamaged units, so a friendly buff also waits until somebody in range is
   // hurt. The alreadyAffected test keeps it from going again to a squad that still holds one of
   // its modifiers.
   return mostDamaged(units, [&](Unit* unit) {
      Squad* squad = unit->getSquad();
      return teamMatch(unit->getTeam()) && isUsable(squad) && (!fighting || inState(*unit, UnitStateAttack)) &&
             !alreadyAffected(*squad);
   });
}

Unit* AbilityCastAITarget::pickByFlags(const std::vector<Unit*>& units) const
{
   // Charging is tested first and wins if the ability carries both flags. The casting squad's own
   // units are in the list and must be excluded, or the nearest match could be the caster itself.
   if (mAbility->hasFlag(Ability::SquadCharging))
      return firstUnit(units, [&](Unit* unit) {
         return teamMatch(unit->getTeam()) && isUsable(unit->getSquad()) && unit->getSquad() != mSquad;
      });
   // Resurrection compares teams directly, so the friendly and hostile flags have no say. A squad
   // qualifies while it is below its initial strength: 3 units of 5 pass, 5 of 5 do not.
   return firstUnit(units, [&](Unit* unit) {
      const Squad* squad = unit->getSquad();
      return unit->getTeam() == ownTeam() && isUsable(squad) && S32(squad->getUnitCount()) < squad->getInitialUnitCount();
   });
}

// A mob that wants its threat target's attention back: the nearest mob unit.
Unit* AbilityCastAITarget::pickByThreat(const std::vector<Unit*>& units) const
{
   const auto* mob = dynamic_cast<const MobSquad*>(mSquad.getObject());
   const S32 wanted = mAbility->getTargetThreat();
   // A target threat of 0 switches this step off, and the cast yields null for a squad that is not
   // a mob. With a target threat of 100 the mob must have reached a threat value of 50; at 49 the
   // choice passes on to the modifier rules.
   if (wanted == 0 || !mob || !mob->getThreatTarget() || mob->getThreatValue() < 0.5f * F32(wanted))
      return nullptr;
   return firstUnit(units, [](Unit* unit) { return (unit->getType() & Squad::MobObjectType) != 0; });
}

// The first unit the modifier is for: disabling what the unit is doing
// (never on an immune squad), an attack change for the squad's kind of
// attack, defence for a squad in a fight, morale for a squad that lacks it.
Unit* AbilityCastAITarget::pickByModifier(const Modifier& m, const std::vector<Unit*>& units, bool* final) const
{
   const bool melee = changesMelee(m);
   const bool ranged = changesRanged(m);
   const bool defence = changesDefence(m);
   const bool morale = changesMorale(m);
   *final = melee || ranged || defence;
   // The clauses are alternatives for one unit, not a ranking: a near unit that fits only the
   // morale clause is taken before a farther one that fits a disabling clause.
   return firstUnit(units, [&](Unit* unit) {
      const Squad* squad = unit->getSquad();
      if (!teamMatch(unit->getTeam()) || !isUsable(squad))
         return false;
      const bool open = !squad->isImmune();
      const bool attacking = inState(*unit, UnitStateAttack);
      const bool moving = inState(*unit, UnitStateAttackMove) || inState(*unit, UnitStateMove);
      return (open && hasEffect(m, Modifier::DisablesAttacks) && attacking) ||
             (open && hasEffect(m, Modifier::DisablesMovement) && moving) ||
             (open && hasEffect(m, Modifier::DisablesAbilities) && hasActiveAbility(*squad)) ||
             (melee && attacking && !squad->isRanged()) || (ranged && attacking && squad->isRanged()) ||
             (defence && squad->getTargetSquad() && timeSinceHit(*squad) <= 1.0f) ||
             (morale && isMissingMorale(*squad));
   });
}

// Every unit examined draws anew: 5 of the 11 draws take it.
Unit* AbilityCastAITarget::pickAtRandom(const std::vector<Unit*>& units)
{
   const bool hostile = mAbility->hasFlag(Ability::Hostile);
   return firstUnit(units, [&](Unit* unit) {
      Squad* squad = unit->getSquad();
      if (!teamMatch(unit->getTeam()) || !isUsable(squad) || (hostile && squad->isImmune()))
         return false;
      // The draw comes before the alreadyAffected test, so an affected squad's unit still uses up
      // a number; changing the order changes the sequence for a given seed. With three eligible
      // units, all are refused in (6/11)^3, about 16 percent of decisions, and the ability then
      // waits.
      return mRandom.randI(0, 10) > 5 && !alreadyAffected(*squad);
   });
}

// --- abilities on targets within range of the caster ---

bool AbilityCastAITargetInRange::decide(AutocastChoice& choice)
{
   if (!mAbility || !commander())
      return false;
   const bool friendly = mAbility->hasFlag(Ability::Friendly);
   const bool hostile = mAbility->hasFlag(Ability::Hostile);
   const std::vector<Unit*> units = unitsInRange(mAbility->getRange(), friendly, hostile);
   if (units.empty())
      return false;
   // The target is the caster's own commander; the units in range only decide whether to use the
   // ability. It is set before the tests, so it is filled in even when the answer is false.
   choice.target = commander();
   if (mAbility->hasFlag(Ability::Dispel))
      return !(friendly && hostile) && firstUnit(units, [&](Unit* unit) {
         Squad* squad = unit->getSquad();
         return squad && !squad->isImmune() && holdsDispellableTarget(*squad);
      });
   // Only healing is settled here. An ability with negative health goes on to the modifier rules.
   if (mAbility->getHealth() > 0.0f)
      return firstUnit(units, [](Unit* unit) { return isDamaged(*unit); }) != nullptr;
   bool decided = false;
   if (std::shared_ptr<Modifier> first = mAbility->getModifier(0))
      if (const bool answer = decideByModifier(first, units, &decided); decided)
         return answer;
   // No rule applied, so having a unit in range is reason enough.
   return true;
}

// The rules are tried in order and the first whose stat applies answers alone: a modifier that
// raises both health and defence is judged by health only. The speed rule is the exception, as it
// can only say yes.
bool AbilityCastAITargetInRange::decideByModifier(const std::shared_ptr<Modifier>& modifier,
                                                  const std::vector<Unit*>& units, bool* decided) const
{
   const Modifier& m = *modifier;
   // Must stand first in the tests below, since it also guards them against a unit without a
   // squad. It looks for this one modifier, where alreadyAffected covers all three.
   auto lacks = [&](const Unit* unit) { return unit->getSquad() && !unit->getSquad()->getStats().hasModifier(modifier); };
   auto any = [&](auto&& test) { return firstUnit(units, test) != nullptr; };
   *decided = true;
   if (m.getStat(Modifier::Health) > 0.0f)
      return any([&](Unit* unit) { return lacks(unit) && isDamaged(*unit); });
   // The team is tested again because an ability with neither flag gets an unfiltered list, while
   // teamMatch then accepts nobody.
   if (m.getStat(Modifier::Health) < 0.0f)
      return any([&](Unit* unit) {
         return teamMatch(unit->getTeam()) && lacks(unit) && !unit->getSquad()->isImmune();
      });
   if (movesRangedGroup(m) || movesMeleeGroup(m))
      return any([&](Unit* unit) { return lacks(unit) && inState(*unit, UnitStateAttack) && pairsWith(m, *unit); });
   if (m.getStat(Modifier::Defence) > 0.0f || m.getStat(Modifier::Dodge) > 0.0f)
      return any([&](Unit* unit) {
         // Both bounds are exclusive: 0.4 seconds since the last fight passes, 0 and 1.0 do not.
         // The life steal rule below accepts 0 too.
         return lacks(unit) && timeSinceHit(*unit->getSquad()) > 0.0f && timeSinceHit(*unit->getSquad()) < 1.0f;
      });
   if (m.getStat(Modifier::LifeSteal) > 0.0f)
      return any([&](Unit* unit) { return lacks(unit) && timeSinceHit(*unit->getSquad()) < 1.0f; });
   if (m.getStat(Modifier::Speed) != 0.0f && any([&](Unit* unit) {
          return lacks(unit) && inState(*unit, UnitStateAttackMove);
       }))
      return true;
   *decided = false;
   // Leaving decided false tells decide to ignore this answer and use the ability anyway.
   return false;
}

// --- area effects ---

bool AbilityCastAIAreaEffect::decide(AutocastChoice& choice)
{
   if (!mAbility || !commander())
      return false;
   const std::vector<Unit*> units = unitsInRange(mAbility->getRange(), false, false);
   const bool friendly = mAbility->hasFlag(Ability::Friendly);
   const bool hostile = mAbility->hasFlag(Ability::Hostile);
   // Goes first in the tests below, which dereference the squad without checking it.
   auto matched = [&](const Unit* unit) { return unit->getSquad() && teamMatch(unit->getTeam()); };
   Unit* picked = nullptr;
   if (mAbility->hasFlag(Ability::Dispel))
      picked = friendly && hostile ? nullptr : firstUnit(units, [&](Unit* unit) {
         return matched(unit) && !(hostile && unit->getSquad()->isImmune()) &&
                holdsDispellableTarget(*unit->getSquad());
      });
   else if (friendly && (mAbility->isBeneficial() || mAbility->getHealth() > 0.0f))
      picked = mostDamaged(units, [&](Unit* unit) { return matched(unit) && !alreadyAffected(*unit->getSquad()); });
   else
   {
      if (std::shared_ptr<Modifier> first = mAbility->getModifier(0))
         picked = firstUnit(units, [&](Unit* unit) { return matched(unit) && isAreaTarget(*first, *unit); });
      // When the modifier suits nobody, the nearest matching unit whose squad is not yet affected
      // is taken instead, with no random draw. The dispel and healing branches have no such second
      // try.
      if (!picked)
         picked = firstUnit(units, [&](Unit* unit) { return matched(unit) && !alreadyAffected(*unit->getSquad()); });
   }
   choice.target = picked;
   return picked != nullptr;
}

// Whether the first modifier is for unit (of a squad): disabling what it
// does (never on an immune squad; movement only of melee units), an attack
// change for its kind of attack, defence for a squad with a target, morale
// for a squad that lacks it.
bool AbilityCastAIAreaEffect::isAreaTarget(const Modifier& m, const Unit& unit)
{
   // The caller must have made sure that the unit has a squad, as matched does in decide.
   const Squad& squad = *unit.getSquad();
   const bool open = !squad.isImmune();
   const bool attacking = inState(unit, UnitStateAttack);
   const bool moving = inState(unit, UnitStateAttackMove) || inState(unit, UnitStateMove);
   return (open && hasEffect(m, Modifier::DisablesAttacks) && attacking) ||
          (open && hasEffect(m, Modifier::DisablesMovement) && moving && !isRanged(unit)) ||
          (open && hasEffect(m, Modifier::DisablesAbilities) && hasActiveAbility(squad)) ||
          (setsMeleeValues(m) && attacking && !isRanged(unit)) || (setsRangedValues(m) && attacking && isRanged(unit)) ||
          (changesDefence(m) && squad.getTargetSquad()) || (changesMorale(m) && isMissingMorale(squad));
}
} // namespace Thaumarchs
