// The choice of strategy, what every strategy reads, and the strategies
// that act around the caster: teleport, summon, aura and self. The targeted
// kinds are in abilityCastAITargets.cpp.
#include "stormgild/unit/abilities/abilityCastAI.h"

#include "platform/platformTimer.h"
#include "sim/container.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/abilities/modifierContainer.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/squad/squad.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
using GameServer::Ability;
using GameServer::Modifier;

// --- the choice and the clock ---

namespace
{
U32 (*sCastClock)() = nullptr;
} // namespace

// Replaces the time source of now() for all strategies at once; null brings back the platform's
// clock. The function must give seconds, as the platform call does.
void AbilityCastAI::setClock(U32 (*seconds)())
{
   sCastClock = seconds;
}

U32 AbilityCastAI::now()
{
   return sCastClock ? sCastClock() : Platform::getEpochSeconds();
}

AbilityCastAI::AbilityCastAI(Ability* ability, Squad* squad) : mAbility(ability), mSquad(squad)
{
}

// The first test that holds wins, so their order is the rule. An ability with both Teleport and an
// aura in slot 0 is a Teleport. Summon, AreaEffect and TargetInRange count only together with
// RequiresTarget, because an ability without it has already become Self. RequiresTarget with
// Summon and AreaEffect gives Summon.
AbilityCastAI::Kind AbilityCastAI::chooseKind(Ability& ability)
{
   if (ability.hasFlag(Ability::Teleport))
      return Kind::Teleport;
   if (ability.getModifierId(0) != 0)
      if (std::shared_ptr<Modifier> first = ability.getModifier(0); first && first->getAuraModifierId() != 0)
         return Kind::Aura;
   if (!ability.hasFlag(Ability::RequiresTarget))
      return Kind::Self;
   if (ability.hasFlag(Ability::Summon))
      return Kind::Summon;
   if (ability.hasFlag(Ability::AreaEffect))
      return Kind::AreaEffect;
   if (ability.hasFlag(Ability::TargetInRange))
      return Kind::TargetInRange;
   return Kind::Target;
}

// A null ability gives no strategy. A null squad is passed on as it is; commander() then answers
// null, and the decide methods below refuse.
std::unique_ptr<AbilityCastAI> AbilityCastAI::create(Squad* squad, Ability* ability)
{
   if (!ability)
      return nullptr;
   switch (chooseKind(*ability))
   {
   case Kind::Teleport:
      return std::make_unique<AbilityCastAITeleport>(ability, squad);
   case Kind::Aura:
      return std::make_unique<AbilityCastAIAura>(ability, squad);
   case Kind::Self:
      return std::make_unique<AbilityCastAISelf>(ability, squad);
   case Kind::Summon:
      return std::make_unique<AbilityCastAISummon>(ability, squad);
   case Kind::AreaEffect:
      return std::make_unique<AbilityCastAIAreaEffect>(ability, squad);
   case Kind::TargetInRange:
      return std::make_unique<AbilityCastAITargetInRange>(ability, squad);
   case Kind::Target:
      // Leaves the switch for the common return, so a value without a case also gets the plain
      // target strategy.
      break;
   }
   return std::make_unique<AbilityCastAITarget>(ability, squad);
}

// --- what the strategies read of modifiers, units and squads ---

bool AbilityCastAI::hasEffect(const Modifier& modifier, U32 effect)
{
   // effect may combine several bits, and one shared bit is enough; decideByModifier relies on
   // this to ask for Invulnerability or Immunity in one call.
   return (modifier.getEffectFlags() & effect) != 0;
}

// Nonzero values count, negative ones too, whereas the armor piercing added by changesMelee must
// be above 0.
bool AbilityCastAI::setsMeleeValues(const Modifier& modifier)
{
   return modifier.getStat(Modifier::MeleeDamage) != 0.0f || modifier.getStat(Modifier::MeleeSpeed) != 0.0f;
}

bool AbilityCastAI::setsRangedValues(const Modifier& modifier)
{
   return modifier.getStat(Modifier::RangedDamage) != 0.0f || modifier.getStat(Modifier::RangedSpeed) != 0.0f ||
          modifier.getStat(Modifier::RangedDistance) != 0.0f;
}

bool AbilityCastAI::changesMelee(const Modifier& modifier)
{
   return setsMeleeValues(modifier) || modifier.getMeleeArmorPiercing() > 0.0f;
}

bool AbilityCastAI::changesRanged(const Modifier& modifier)
{
   return setsRangedValues(modifier) || modifier.getRangedArmorPiercing() > 0.0f;
}

namespace
{
// The three stats of a group start at first (damage, speed, distance).
bool movesStatGroup(const Modifier& modifier, Modifier::Stat first)
{
   // One multiplicative stat makes the whole group count as factors, where 1 is neutral: 1.2, 1, 1
   // moves the group and 1, 1, 1 does not. Without one, the values are additions and their sum is
   // compared with 0: 5, 0, 0 moves the group and 0, 0, 0 does not.
   bool factor = false;
   bool off = false;
   F32 sum = 0.0f;
   for (U32 i = 0; i < 3; ++i)
   {
      // Relies on damage, speed and distance being consecutive enumerators; a new one between them
      // would make this read the wrong stat.
      const auto stat = Modifier::Stat(first + i);
      factor = factor || modifier.isMultiplicative(stat);
      off = off || modifier.getStat(stat) != 1.0f;
      sum += modifier.getStat(stat);
   }
   return factor ? off : sum != 0.0f;
}
} // namespace

bool AbilityCastAI::movesRangedGroup(const Modifier& modifier)
{
   return movesStatGroup(modifier, Modifier::RangedDamage);
}

bool AbilityCastAI::movesMeleeGroup(const Modifier& modifier)
{
   return movesStatGroup(modifier, Modifier::MeleeDamage);
}

// How the unit attacks picks the group, so a modifier that moves only melee stats does not pair
// with a ranged unit.
bool AbilityCastAI::pairsWith(const Modifier& modifier, const Unit& unit)
{
   return isRanged(unit) ? movesRangedGroup(modifier) : movesMeleeGroup(modifier);
}

bool AbilityCastAI::changesDefence(const Modifier& modifier)
{
   return modifier.getStat(Modifier::Defence) != 0.0f || modifier.getStat(Modifier::Dodge) != 0.0f;
}

bool AbilityCastAI::changesMorale(const Modifier& modifier)
{
   return modifier.getStat(Modifier::Morale) != 0.0f || modifier.getStat(Modifier::MoraleRegen) != 0.0f;
}

bool AbilityCastAI::isRanged(const Unit& unit)
{
   // The host's units do not fill their own copy: their squad's attack
   // mode is the flag.
   const Squad* squad = unit.getSquad();
   return unit.isGhost() || !squad ? unit.isRanged() : squad->isRanged();
}

bool AbilityCastAI::inState(const Unit& unit, S32 state)
{
   return unit.getState() == state;
}

bool AbilityCastAI::isDamaged(const Unit& unit)
{
   return damageOf(unit) > 0.0f;
}

F32 AbilityCastAI::damageOf(const Unit& unit)
{
   return unit.getDamagePercent();
}

bool AbilityCastAI::isUsable(const Squad* squad)
{
   // A null squad is unusable, and so is one that an ability already targets.
   return squad && !squad->isTargetedByAbility();
}

bool AbilityCastAI::isMissingMorale(const Squad& squad)
{
   return squad.hasMorale() && squad.getMoraleLoss() > 0.0f;
}

F32 AbilityCastAI::currentMorale(const Squad& squad)
{
   // Squads report the loss, not the value: a maximum of 100 with a loss of 30 gives 70.
   return squad.getMaxMorale() - squad.getMoraleLoss();
}

F32 AbilityCastAI::timeSinceHit(const Squad& squad)
{
   return squad.getTimeSinceCombat();
}

bool AbilityCastAI::hasActiveAbility(const Squad& squad)
{
   const AbilityList& list = squad.getAbilityList();
   // Passive abilities do not count; the first one that is not passive settles the answer.
   for (U32 i = 0; i < list.size(); ++i)
      if (const Ability* ability = list.getAbility(S32(i)); ability && !ability->hasFlag(Ability::Passive))
         return true;
   return false;
}

F32 AbilityCastAI::distanceBetween(const Squad& a, const Squad& b)
{
   // Measured from centre to centre, so single units of the two squads may stand nearer or farther
   // apart.
   return (a.getCenter() - b.getCenter()).len();
}

// --- what every kind reads ---

Unit* AbilityCastAI::commander() const
{
   return mSquad ? mSquad->getCommander() : nullptr;
}

S32 AbilityCastAI::ownTeam() const
{
   Unit* unit = commander();
   // Without a commander the answer is -1. The decide methods below test commander() before they
   // look for units.
   return unit ? unit->getTeam() : -1;
}

// With both flags each team matches, and with neither flag none does, because the last line then
// sees hostile as false.
bool AbilityCastAI::teamMatch(S32 unitTeam) const
{
   const bool friendly = mAbility->hasFlag(Ability::Friendly);
   const bool hostile = mAbility->hasFlag(Ability::Hostile);
   if (friendly && hostile)
      return true;
   if (friendly)
      return unitTeam == ownTeam();
   return hostile && unitTeam != ownTeam();
}

// Works in two passes: each unit of the roster is offered to the query, then the query is emptied
// into the result. mSquad must not be null. The query hands out scene objects, hence the cast,
// which drops whatever is not a Unit.
std::vector<Unit*> AbilityCastAI::unitsInRange(F32 radius, bool friendly, bool hostile) const
{
   const Point3F& centre = mSquad->getCenter();
   UnitRangeQuery query(radius, friendly, hostile, ownTeam(), centre.x, centre.y, centre.z);
   for (Unit* unit : BattleRoster::get(false).getUnits())
      query.test(unit);
   std::vector<Unit*> found;
   while (SceneObject* object = query.next())
      if (auto* unit = dynamic_cast<Unit*>(object))
         found.push_back(unit);
   return found;
}

// One of the ability's modifiers on the squad is enough, even if the others are missing there.
// Empty slots are skipped.
bool AbilityCastAI::alreadyAffected(Squad& squad) const
{
   for (U32 slot = 0; slot < Ability::ModifierSlots; ++slot)
      if (std::shared_ptr<Modifier> modifier = mAbility->getModifier(slot))
         if (squad.getStats().hasModifier(modifier))
            return true;
   return false;
}

bool AbilityCastAI::holdsDispellableTarget(Squad& squad) const
{
   // A friendly ability lifts harmful effects, a hostile one beneficial ones.
   const bool wantBeneficial = mAbility->hasFlag(Ability::Hostile);
   for (const auto& entry : squad.getStats().getModifierList())
      if (const Modifier* modifier = entry ? entry->getModifier().get() : nullptr)
         if (modifier->isDispellable() && modifier->isBeneficial() == wantBeneficial)
            return true;
   return false;
}

// Gives the first match in squad order. Most callers only ask whether there is one, but
// AbilityCastAISelf makes the unit its target. mSquad must not be null.
Unit* AbilityCastAI::ownUnitInState(S32 state) const
{
   for (Unit* unit : mSquad->getUnits())
      if (inState(*unit, state))
         return unit;
   return nullptr;
}

bool AbilityCastAI::ownUnitDamaged() const
{
   // Held in a local so that begin and end come from the same vector.
   const std::vector<Unit*> units = mSquad->getUnits();
   return std::any_of(units.begin(), units.end(), [](const Unit* unit) { return isDamaged(*unit); });
}

// --- summon ---

bool AbilityCastAISummon::decide(AutocastChoice& choice)
{
   // The order matters: commander() answers null for a null squad, which keeps ownUnitInState from
   // dereferencing it. The summon waits until at least one own unit is attacking.
   if (!mAbility || !commander() || !ownUnitInState(UnitStateAttack))
      return false;
   choice.target = commander();
   return true;
}

// --- teleport ---

namespace
{
constexpr S32 TeleportAttempts = 12;
// The ground ray runs from this height down to its negative, so ground outside -1000 to 1000 is
// not found.
constexpr F32 TeleportRayTop = 1000.0f;
} // namespace

AbilityCastAITeleport::AbilityCastAITeleport(Ability* ability, Squad* squad) : AbilityCastAI(ability, squad)
{
   // Seeding from now() means that a fixed clock set through setClock makes the drawn points
   // repeatable.
   mRandom.setSeed(S32(now()));
}

bool AbilityCastAITeleport::decide(AutocastChoice& choice)
{
   Unit* caster = commander();
   if (!mAbility || !caster || !ownUnitInState(UnitStateAttack))
      return false;
   // Only to close in on a fighting melee squad.
   Squad* target = mSquad->getTargetSquad();
   if (!target || !target->hasUnitInState(UnitStateAttack))
      return false;
   // The commander stands for the whole target squad here: if it fights at range, there is no
   // teleport.
   Unit* theirs = target->getCommander();
   if (!theirs || isRanged(*theirs))
      return false;
   const MapBoundary* map = MapBoundary::get();
   if (!map)
      return false;
   const Point3F at = caster->getPosition();
   const F32 range = mAbility->getRange();
   const F32 height = getGroundHeightAt(at.x, at.y, at.z, true);
   // Each attempt draws x and y separately, up to the ability's range to either side of the
   // caster. A point outside the map or without ground below uses up an attempt; after 12 such
   // points there is no cast this time.
   for (S32 attempt = 0; attempt < TeleportAttempts; ++attempt)
   {
      const F32 x = at.x + mRandom.randF(-range, range);
      const F32 y = at.y + mRandom.randF(-range, range);
      if (!map->isInsideMap(Point3F(x, y, at.z + height)))
         continue;
      RayInfo hit;
      if (!gServerContainer.castRay(Point3F(x, y, TeleportRayTop), Point3F(x, y, -TeleportRayTop), GroundRayMask,
                                    &hit) ||
          !hit.object)
         continue;
      // The target is the object the ray hit, not the enemy squad; the place to go to is carried
      // by point.
      choice.target = hit.object;
      choice.hasPoint = true;
      choice.point = Point3F(x, y, height);
      return true;
   }
   return false;
}

// --- aura ---

AbilityCastAIAura::AbilityCastAIAura(Ability* ability, Squad* squad)
   : AbilityCastAI(ability, squad), mMatch(Squad::currentMatch())
{
}

bool AbilityCastAIAura::isStale() const
{
   // The match is remembered at construction and used to look up the spread modifier. Once another
   // match is current, those lookups would ask the wrong one, so the strategy counts as stale.
   return AbilityCastAI::isStale() || mMatch.getObject() != Squad::currentMatch();
}

bool AbilityCastAIAura::decide(AutocastChoice& choice)
{
   if (!mAbility || !mMatch || !commander())
      return false;
   // The first slot whose modifier spreads a modifier the match knows.
   std::shared_ptr<Modifier> carrier;
   std::shared_ptr<Modifier> spread;
   // Testing spread before the next assignment keeps carrier on the slot that gave it, and the
   // filter below is read from that carrier. A modifier id the match does not know leaves spread
   // null, and the search goes on.
   for (U32 slot = 0; slot < Ability::ModifierSlots && !spread; ++slot)
      if ((carrier = mAbility->getModifier(slot)) && carrier->getAuraModifierId() != 0)
         spread = mMatch->findModifier(carrier->getAuraModifierId());
   if (!spread)
      return false;
   // The aura reaches whom the carrier's filter names, as far as the spread
   // modifier's radius (the match gives it the carrier's).
   const U8 team = carrier->getAuraFilter();
   const std::vector<Unit*> units =
      unitsInRange(spread->getAuraRadius(), (team & Modifier::AuraFriendly) != 0, (team & Modifier::AuraHostile) != 0);
   if (units.empty())
      return false;
   // Set before the tests below, so a false answer also leaves a target in choice; callers must go
   // by the result.
   choice.target = commander();
   const Modifier& a = *spread;
   // Counts units, not squads: two units of one squad are several.
   const bool several = units.size() >= 2;
   const Squad* own = mSquad;
   // Despite its name this gives yes or no, not the unit found.
   auto first = [&](auto&& test) { return std::any_of(units.begin(), units.end(), test); };
   // Units without a squad do not count as lacking the modifier.
   auto lacks = [&](const Unit* unit) { return unit->getSquad() && !unit->getSquad()->getStats().hasModifier(spread); };
   // Both bounds are exclusive. With low 0, a time of 0.4 passes but exactly 0 does not; low -1
   // lets 0 pass as well. A time of 1 fails either way.
   auto hitWithin = [](const Unit* unit, F32 low) {
      const Squad* squad = unit->getSquad();
      return squad && timeSinceHit(*squad) > low && timeSinceHit(*squad) < 1.0f;
   };
   // From here on the first branch that fits gives the final answer, even when it is no. A
   // modifier with both Health and Speed is judged by Health alone: some unit of another squad
   // must be damaged and not yet carry the modifier.
   if (a.getStat(Modifier::Health) > 0.0f)
      return first([&](Unit* unit) { return unit->getSquad() != own && lacks(unit) && isDamaged(*unit); });
   // The attacking unit must use the kind of attack the modifier moves; a melee bonus is not cast
   // for ranged attackers alone.
   if (movesRangedGroup(a) || movesMeleeGroup(a))
      return first([&](Unit* unit) { return inState(*unit, UnitStateAttack) && pairsWith(a, *unit); });
   // A recent hit justifies the cast for a single unit; with two or more in range no hit is
   // needed.
   if (a.getStat(Modifier::Defence) > 0.0f || a.getStat(Modifier::Dodge) > 0.0f)
      return first([&](Unit* unit) { return hitWithin(unit, 0.0f); }) || several;
   if (a.getStat(Modifier::LifeSteal) > 0.0f)
      return first([&](Unit* unit) { return hitWithin(unit, -1.0f) && lacks(unit); });
   // Negative values count too, so slowing auras are judged by the same rule as hastening ones.
   if (a.getStat(Modifier::Speed) != 0.0f)
      return first([&](Unit* unit) { return inState(*unit, UnitStateAttackMove); }) || several;
   if (hasEffect(a, Modifier::DisablesAttacks))
      return several;
   if (hasEffect(a, Modifier::DisablesAbilities))
      return first([&](Unit* unit) {
         return unit->getSquad() && unit->getSquad() != own && hasActiveAbility(*unit->getSquad());
      });
   // Needs two units whose squads are not team-swapped yet; units without a squad are left out of
   // the count.
   if (hasEffect(a, Modifier::MindControl))
      return std::count_if(units.begin(), units.end(), [](const Unit* unit) {
                return unit->getSquad() && !unit->getSquad()->isTeamSwapped();
             }) >= 2;
   if (a.getStat(Modifier::MoraleRegen) > 0.0f)
      return several && first([&](Unit* unit) {
                const Squad* squad = unit->getSquad();
                // The limit is a quarter of the regeneration with its bonus: a rate of 8 and a
                // stat of 0.5 give 0.25 * 8 * 1.5 = 3, so one squad with morale below 3 is enough,
                // provided several units are in range.
                return squad && currentMorale(*squad) <
                                   0.25f * squad->getMoraleRegen() * (1.0f + a.getStat(Modifier::MoraleRegen));
             });
   return several;
}

// --- self ---

namespace
{
// The third answer of decideBeforeModifier beside 0 and 1: the ability's own properties settled
// nothing, and its first modifier has to decide.
constexpr S32 Undecided = -1;
} // namespace

bool AbilityCastAISelf::decide(AutocastChoice& choice)
{
   if (!mAbility || !commander())
      return false;
   choice.target = commander();
   if (const S32 early = decideBeforeModifier(); early != Undecided)
      return early != 0;
   const std::shared_ptr<Modifier> first = mAbility->getModifier(0);
   // Nothing has spoken against the cast by now, so an ability without a modifier in slot 0 goes
   // ahead.
   if (!first)
      return true;
   return decideByModifier(*first, choice) != 0;
}

S32 AbilityCastAISelf::decideBeforeModifier() const
{
   Squad& squad = *mSquad;
   // Comes first, so while one of the ability's modifiers is on the squad it is not cast again,
   // not even to heal or dispel.
   if (alreadyAffected(squad))
      return 0;
   // A harmful dispellable effect settles the cast, but finding none does not refuse it: the tests
   // below still get their turn. Resurrect and health, in contrast, answer both yes and no.
   if (mAbility->hasFlag(Ability::Dispel))
      for (const auto& entry : squad.getStats().getModifierList())
         if (const Modifier* modifier = entry ? entry->getModifier().get() : nullptr)
            if (modifier->isDispellable() && !modifier->isBeneficial())
               return 1;
   // The comparison turns into 1 or 0: a unit count of 6 against an initial 8 casts, 8 against 8
   // does not.
   if (mAbility->hasFlag(Ability::Resurrect))
      return S32(squad.getUnitCount()) < squad.getInitialUnitCount();
   if (mAbility->getHealth() > 0.0f)
      return ownUnitDamaged();
   return Undecided;
}

S32 AbilityCastAISelf::decideByModifier(const Modifier& m, AutocastChoice& choice) const
{
   Squad& squad = *mSquad;
   // Attack changes for the kind of attack the squad makes, while it fights.
   const bool attackChange = changesMelee(m) || changesRanged(m);
   Unit* fighter = ownUnitInState(UnitStateAttack);
   // The attacking unit replaces the commander as target. If this test fails, the modifier's other
   // stats may still justify the cast; attackChange is kept for the last line.
   if (fighter && (squad.isRanged() ? changesRanged(m) : changesMelee(m)))
   {
      choice.target = fighter;
      return 1;
   }
   // Settles the matter both ways: the cast needs an attacking unit within scan range whose squad
   // has this one as its target.
   if (changesDefence(m))
   {
      for (Unit* unit : unitsInRange(squad.getScanRange(), false, false))
         if (inState(*unit, UnitStateAttack) && unit->getSquad() && unit->getSquad()->getTargetSquad() == &squad)
            return 1;
      return 0;
   }
   // Only a yes returns here; without missing morale the remaining stats are still tried.
   if (changesMorale(m) && isMissingMorale(squad))
      return 1;
   if (m.getStat(Modifier::LifeSteal) > 0.0f)
      return fighter != nullptr;
   if (m.getStat(Modifier::Health) > 0.0f)
      return ownUnitDamaged();
   if (m.getStat(Modifier::Speed) > 0.0f)
      return ownUnitInState(UnitStateAttackMove) != nullptr;
   if (m.getStat(Modifier::MoraleRegen) > 0.0f)
   {
      // Works out the morale the modifier should bring. A stat of 0.5 and a rate of 8 give 12; a
      // duration of 5000 multiplies that by 5 to 60, and the limit is a quarter of it, 15. Without
      // a duration the 12 stands and the limit is 3.
      F32 expected = (m.getStat(Modifier::MoraleRegen) + 1.0f) * squad.getMoraleRegen();
      if (m.getDuration() > 0.0f)
         expected *= m.getDuration() / 1000.0f;
      return currentMorale(squad) < 0.25f * expected;
   }
   // A modifier with both effects gets two chances: if no attacker reaches the squad, a
   // threatening ability can still justify it.
   if (hasEffect(m, Modifier::Invulnerability) && attackedByReach())
      return 1;
   if (hasEffect(m, Modifier::Immunity) && threatenedByTargetedAbility())
      return 1;
   // Attack changes, Invulnerability and Immunity arrive here only after their own condition
   // failed, so they are refused. A modifier with none of the traits tested above is cast without
   // further conditions.
   return !(attackChange || hasEffect(m, Modifier::Invulnerability | Modifier::Immunity));
}

// Some unit of another squad that attacks this one reaches it from where
// its squad stands.
bool AbilityCastAISelf::attackedByReach() const
{
   for (Unit* unit : BattleRoster::get(false).getUnits())
   {
      const Squad* squad = unit->getSquad();
      if (!squad || squad == mSquad || squad->getTargetSquad() != mSquad)
         continue;
      // Melee distance is a multiple of the unit's scaled radius: radius 2 and melee distance 1.5
      // reach 3. The larger of both reaches must exceed the distance between the squad centres, so
      // a reach of 3 at distance 3 is not enough.
      const F32 reach = std::max(unit->getRangedDistance(), unit->getScaledRadius() * unit->getMeleeDistance());
      if (reach > distanceBetween(*squad, *mSquad))
         return true;
   }
   return false;
}

// Some other squad has a hostile targeted ability whose range reaches this one.
bool AbilityCastAISelf::threatenedByTargetedAbility() const
{
   // The roster lists units, so a squad comes up once for each of its units there; repeats do not
   // change the answer.
   for (Unit* unit : BattleRoster::get(false).getUnits())
   {
      const Squad* squad = unit->getSquad();
      if (!squad || squad == mSquad)
         continue;
      const AbilityList& list = squad->getAbilityList();
      for (U32 i = 0; i < list.size(); ++i)
      {
         const Ability* ability = list.getAbility(S32(i));
         // The range must be strictly greater than the distance: a range of 20 at distance 20 is
         // no threat.
         if (ability && ability->hasFlag(Ability::RequiresTarget) && ability->hasFlag(Ability::Hostile) &&
             ability->getRange() > distanceBetween(*squad, *mSquad))
            return true;
      }
   }
   return false;
}
} // namespace Thaumarchs
