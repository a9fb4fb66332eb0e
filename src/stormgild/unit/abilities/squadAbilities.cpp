// Thaumarchs::Squad's abilities: the pending cast the squad walks into range
// to complete, the cast itself, the caster's side of a use and the
// resolution on the target squad by ability kind (dispel, resurrect, area,
// aura, summon, teleport, charge), the spawn modifiers and abilities.
//
// The caster's side shows the ability's caster image on this squad and its
// target image on the target unit's squad
// (stormgild/unit/squad/squadVisuals.cpp), and the host has every client
// play the ability's sound.
//
// Every script call on the way ("onAbilityActivate", the scheduled
// "abilityReady", "fireAbilityProjectile", "sendAbilityThreat") may delete
// any squad or unit: they are held by safe pointers and checked after each.
#include "stormgild/unit/abilities/abilityHooks.h"
#include "stormgild/unit/squad/squad.h"

#include "console/console.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/unitEvents.h"
#include "stormgild/unit/soldier/unitQueries.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Thaumarchs
{
using GameServer::Ability;
using GameServer::Modifier;

namespace
{
// Carries one ability use from the casting squad to the squad it lands on. A use starts at once in
// SquadUseAbilityEvent::resolve or waits in mPendingCast until tickPendingCast finds the squad in
// range. Both routes run recordAbilityUse and onAbilityActivated on the caster, then handleAbility
// on the target squad, which works through health, threat, the ability's kind and its modifiers in
// that order. The kind step can end the use before the modifiers. Resurrect and summon leave
// through the installed AbilityHooks, and the script methods at the end reach the same state by
// ability id or list index.
AbilityHooks gDefaultAbilityHooks;
AbilityHooks* gAbilityHooks = &gDefaultAbilityHooks;

constexpr U32 kTerrainType = 0x4;
constexpr const char* kChargeModifierName = "ChargeModifierId";

// The type bit is tested before the cast, so null and objects that are not units both come back as
// null.
Unit* asUnit(SceneObject* object)
{
   return object && (object->getType() & Unit::UnitObjectType) ? dynamic_cast<Unit*>(object) : nullptr;
}

// The ability's three modifiers as the current match knows them.
std::vector<std::shared_ptr<Modifier>> abilityModifiers(const Ability& ability)
{
   std::vector<std::shared_ptr<Modifier>> out;
   GameServer::Match* match = Squad::currentMatch();
   if (!match)
      return out;
   // A zero id marks an empty slot, and an id the match does not know is dropped, so the result
   // can be shorter than ModifierSlots. With slots 7, 0 and 9 where the match lacks 9, only
   // modifier 7 is returned.
   for (U32 slot = 0; slot < Ability::ModifierSlots; ++slot)
      if (const U32 id = ability.getModifierId(slot))
         if (std::shared_ptr<Modifier> modifier = match->findModifier(S32(id)))
            out.push_back(modifier);
   return out;
}

// Adding a modifier can delete the receiving squad, so the target is checked again before each one
// and the rest are dropped once it is gone. A caster deleted on the way is passed on as null and
// does not stop the loop.
void giveModifiers(Squad* squad, Ability& ability, Squad* caster)
{
   SimObjectPtr<Squad> target(squad);
   SimObjectPtr<Squad> source(caster);
   for (const std::shared_ptr<Modifier>& modifier : abilityModifiers(ability))
   {
      if (!target)
         return;
      target->getStats().addModifier(modifier, &ability, source, false);
   }
}
} // namespace

AbilityHooks& AbilityHooks::get()
{
   return *gAbilityHooks;
}

// The hooks are neither copied nor deleted here, so they must outlive their installation. Null
// restores the default, which keeps get() from dereferencing a null pointer.
void AbilityHooks::install(AbilityHooks* hooks)
{
   gAbilityHooks = hooks ? hooks : &gDefaultAbilityHooks;
}

// --- pending cast ----------------------------------------------------------------------------------------

void Squad::setPendingCast(Ability* ability, SceneObject* target, const Point3F& point, SimObject* connection)
{
   // A call without an ability or target leaves an earlier pending cast in place; any other call
   // replaces it.
   if (!ability || !target)
      return;
   mPendingCast.reset();
   Squad* followUp = nullptr;
   // The squad now being fought is remembered only if at least one unit can reach it.
   // castPendingAbility uses it to take the fight up again after the cast.
   if (Squad* current = mTargetSquad)
      for (Unit* unit : getUnits())
         if (unit->findReachableUnit(current))
         {
            followUp = current;
            break;
         }
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Squad> remembered(followUp);
   SimObjectPtr<SceneObject> aim(target);
   SimObjectPtr<Ability> used(ability);
   moveTo(target->getPosition(), false, true);
   // The new cast is stored only after moveTo, so nothing moveTo does to mPendingCast can touch
   // it. If the squad, target or ability went away during the move, no cast is left pending.
   if (!self || !aim || !used)
      return;
   auto cast = std::make_unique<PendingCast>();
   cast->target = target;
   cast->ability = ability;
   cast->followUp = remembered;
   cast->point = point;
   cast->connection = connection;
   mPendingCast = std::move(cast);
}

bool Squad::hasPendingCast() const
{
   return mPendingCast != nullptr;
}

// Hands the ability the position of every unit, not just the centre, together with a test of the
// line between the point and the squad's centre against the map. The test is passed as a callable,
// so it runs only when inRange calls it, and without a map boundary it reports no obstruction.
bool Squad::abilityInRange(const Ability& ability, const Point3F& point) const
{
   std::vector<Point3F> positions;
   for (Unit* unit : getUnits())
      positions.push_back(unit->getPosition());
   const Point3F centre = mCenter;
   return ability.inRange(positions, point, [&] {
      const MapBoundary* map = MapBoundary::get();
      return map && map->intersectsMap(point, centre);
   });
}

// The tick's step with a pending cast: Holding skips the target step,
// EndTick ends the tick (no modifiers, no automatic abilities) when the
// ability is gone or cannot be cast from this list.
Squad::PendingCastStep Squad::tickPendingCast()
{
   if (!mPendingCast)
      return PendingCastStep::None;
   PendingCast& cast = *mPendingCast;
   Squad* targetSquad = nullptr;
   Point3F point(0.0f, 0.0f, 0.0f);
   SceneObject* target = cast.target;
   // A unit target is followed: its position is read afresh on each tick. A ground target keeps
   // the point stored with the cast, and the casting squad stands in as target squad so that
   // handleAbility has a squad to run on.
   if (Unit* unit = asUnit(target))
   {
      targetSquad = unit->getSquad();
      point = unit->getPosition();
   }
   else if (target && (target->getType() & GroundRayMask))
   {
      targetSquad = this;
      point = cast.point;
   }
   Ability* ability = cast.ability;
   if (!ability)
      return PendingCastStep::EndTick;
   // A charge is resolved on the charging squad itself; the unit aimed at still reaches
   // startCharge through the cast's target.
   if (ability->hasFlag(Ability::SquadCharging))
      targetSquad = this;
   const S32 index = getAbilityIndex(S32(ability->getAbilityId()));
   // Readiness is tested on each tick of the walk, since the ability may have been used or dropped
   // from the list after the cast was stored. Only the first ReadySlots entries can be cast, and
   // failing here discards the cast.
   if (index < 0 || index >= AbilityList::ReadySlots || !mAbilityList.isReady(index))
   {
      mPendingCast.reset();
      return PendingCastStep::EndTick;
   }
   // The cast stays pending while there is no target squad, or while a resurrection finds the
   // squad at full strength. With an initial count of 8, a squad of 8 keeps it waiting and a squad
   // of 7 lets it go on.
   if (!targetSquad ||
       (ability->hasFlag(Ability::Resurrect) && S32(targetSquad->getUnitCount()) >= targetSquad->mInitialUnitCount))
      return PendingCastStep::Holding;
   if (abilityInRange(*ability, point))
   {
      // The cast runs scripts that may delete this squad, so mPendingCast, being a member, may be
      // touched afterwards only if the squad is still there.
      SimObjectPtr<Squad> self(this);
      castPendingAbility(targetSquad, point);
      if (self)
         mPendingCast.reset();
      return PendingCastStep::Holding;
   }
   // Out of range, the squad is sent towards the point again on every 32nd such tick, which lets
   // it follow a moving unit without a new path each tick. A counter of 31 becomes 32, goes back
   // to 0 and triggers the move.
   if (++mRepathCounter >= 32)
   {
      mRepathCounter = 0;
      moveDirect(point, false);
   }
   return PendingCastStep::Holding;
}

// Performs the stored cast in a fixed order: record the use, show it, resolve it on the target
// squad, step towards the point, then resume the old fight. Each stage can delete what the next
// one needs, hence the checks between them.
void Squad::castPendingAbility(Squad* targetSquad, const Point3F& point)
{
   if (!mPendingCast || !mPendingCast->ability)
      return;
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Squad> target(targetSquad);
   // Everything needed is copied out of mPendingCast first, because a script run below may replace
   // or clear the pending cast while this method is still working.
   SimObjectPtr<Ability> ability(mPendingCast->ability);
   SimObjectPtr<SceneObject> aim(mPendingCast->target);
   SimObjectPtr<Squad> followUp(mPendingCast->followUp);
   if (!recordAbilityUse(*ability, this) || !self || !ability)
      return;
   onAbilityActivated(ability, asUnit(aim));
   if (!self || !ability)
      return;
   if (target)
      target->handleAbility(ability, aim, point, this);
   if (!self)
      return;
   // The squad takes one unit-long step towards the point on the ground plane; a charging squad is
   // left to its charge. From centre (10, 10, 0) to point (13, 14, 5) the offset flattens to (3,
   // 4, 0), normalizes to (0.6, 0.8, 0) and gives a move to (10.6, 10.8, 0). The length test
   // avoids normalizing a vector of almost no length.
   if (!mCharging)
   {
      Point3F toward = point - mCenter;
      toward.z = 0.0f;
      if (toward.lenSquared() > 0.0001f)
      {
         toward.normalize();
         moveTo(mCenter + toward, false, true);
      }
   }
   if (!self)
      return;
   // The earlier fight is resumed only if the squad has gained no other target meanwhile and some
   // unit can reach the old one. The loop ends with the first such unit, so the attack is ordered
   // once.
   if (Squad* next = followUp; next && !mTargetSquad)
      for (Unit* unit : getUnits())
         if (unit->findReachableUnit(next))
         {
            attackSquad(next);
            break;
         }
   if (self)
      mPendingCast.reset();
}

// --- the caster's side -----------------------------------------------------------------------------------

bool Squad::recordAbilityUse(Ability& ability, Squad* listener)
{
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Ability> used(&ability);
   const S32 abilityId = S32(ability.getAbilityId());
   // The ability is marked used before any script runs, so a script that asks about it during the
   // callback already finds it spent.
   mAbilityList.setUsed(getAbilityIndex(abilityId), abilityId);
   markHost(AbilitiesMask);
   char id[16];
   std::snprintf(id, sizeof(id), "%d", abilityId);
   // The listener need not be the caster: a pending cast passes the casting squad, while a direct
   // use passes the target squad.
   if (listener)
      Con::executefObject(listener, 2, "onAbilityActivate", id);
   if (!self || !used)
      return false;
   // The script method abilityReady on this same squad ends the reuse time. For squad object 412
   // and ability 12 the scheduled call comes back as abilityReady with 12, which sets the slot
   // ready again.
   Con::evaluatef("%d.schedule(%f, \"abilityReady\", %d);", getId(), ability.getReuseTime(), abilityId);
   // False means that the squad or the ability was deleted by a script, and the caller must then
   // stop without touching either.
   return self && used;
}

// Shows the use on the caster's side and changes no health or modifiers. A null unit, as with a
// ground target, skips the projectile and the target image but still gives the caster image and
// the sound.
void Squad::onAbilityActivated(Ability* ability, Unit* unit)
{
   if (!ability)
      return;
   Con::errorf("*****************Activated ability %s", ability->getAbilityName().c_str());
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Unit> aimed(unit);
   if (unit)
   {
      Con::evaluatef("%d.fireAbilityProjectile( %d, %d );", getId(), ability->getId(), unit->getId());
      if (!self)
         return;
   }
   // An ability with the TargetInRange flag ends here, after its projectile but before images and
   // sound.
   if (ability->hasFlag(Ability::TargetInRange))
      return;
   mountCasterImage(ability);
   // Only the host's squad sends the sound; a ghost would otherwise repeat it from a client.
   if (!isGhost())
      for (const SimObjectPtr<NetConnection>& connection : clientConnections())
         if (connection)
            sendAbilitySound(this, connection, S32(ability->getAbilityId()));
   // The unit is read back through its held pointer because the projectile script may have deleted
   // it.
   if (Unit* target = aimed)
      if (Squad* squad = target->getSquad())
         squad->mountTargetImage(ability);
}

// --- resolution --------------------------------------------------------------------------------------

void Squad::handleAbility(Ability* ability, SceneObject* target, const Point3F& point, Squad* caster)
{
   // This runs on the squad being struck, not on the caster. The flag was raised when the use was
   // sent on its way, and it is cleared before any refusal below so that a refused ability does
   // not leave it set.
   mTargetedByAbility = false;
   if (!ability || !getCommander())
      return;
   if (caster && (!caster->getCommander() || !caster->isAbilitiesEnabled()))
      return;
   // Immunity refuses any ability with the Hostile flag, even one that is Friendly as well, before
   // health, threat or modifiers are touched.
   if (ability->hasFlag(Ability::Hostile) && mImmune)
      return;
   if (!currentMatch())
      return;
   if (caster)
      caster->resetCombatTimer();
   // A terrain target is refused when the point lies outside the map. Without a map boundary the
   // check passes.
   if (target && (target->getType() & kTerrainType))
      if (const MapBoundary* map = MapBoundary::get(); map && !map->isInsideMap(point))
         return;

   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Squad> source(caster);
   SimObjectPtr<SceneObject> aim(target);
   SimObjectPtr<Ability> used(ability);
   if (ability->getHealth() != 0.0f)
      if (Unit* unit = asUnit(target))
         applyHealthEffect(*ability, unit, caster);
   if (!self || !used)
      return;
   giveAbilityThreat(*used, source);
   if (!self || !used)
      return;
   // A true answer ends the use here, as after an aura or a started charge. After a false one, the
   // squad of the unit aimed at receives the ability's modifiers below; a ground target has no
   // such unit and gets none.
   if (resolveAbilityKind(*ability, aim, point, source))
      return;
   if (!self || !used)
      return;
   if (Unit* unit = asUnit(aim))
      if (Squad* squad = unit->getSquad())
         giveModifiers(squad, *used, source);
   if (self)
      markHost(ModifiersMask);
}

// A mob squad struck by an ability: its first threat value goes to the
// caster, its second to the squad the mob fights.
void Squad::giveAbilityThreat(Ability& ability, Squad* caster)
{
   auto* mob = dynamic_cast<MobSquad*>(this);
   if (!mob)
      return;
   SimObjectPtr<Squad> self(this);
   if (ability.getThreat() != 0 && caster)
      mob->addThreatFrom(caster, F32(ability.getThreat()));
   if (self && ability.getTargetThreat() != 0)
      if (Squad* fought = mob->getThreatTarget())
         mob->addThreatFrom(fought, F32(ability.getTargetThreat()));
}

// The kinds are tried in order and the first matching flag wins, so an ability with both Dispel
// and AreaEffect only dispels. A true answer tells handleAbility to skip its final modifiers. A
// charge without a unit target does nothing here and answers false.
bool Squad::resolveAbilityKind(Ability& ability, SceneObject* target, const Point3F& point, Squad* caster)
{
   if (ability.hasFlag(Ability::Dispel))
      dispelOne(ability);
   else if (ability.hasFlag(Ability::Resurrect))
      AbilityHooks::get().resurrect(*this, caster, ability);
   else if (ability.hasFlag(Ability::AreaEffect))
      return applyAreaAbility(ability, point, caster);
   else if (ability.hasFlag(Ability::TargetInRange))
   {
      applyAuraAbility(ability, caster);
      return true;
   }
   else if (ability.hasFlag(Ability::Summon))
      AbilityHooks::get().summon(caster, ability, point);
   else if (ability.hasFlag(Ability::Teleport))
      teleportToPosition(point);
   else if (ability.hasFlag(Ability::SquadCharging))
   {
      if (Unit* unit = asUnit(target))
      {
         startCharge(ability, unit);
         return true;
      }
   }
   return false;
}

// One random dispellable modifier: debuffs for a friendly dispel, buffs for
// a hostile one.
void Squad::dispelOne(const Ability& ability)
{
   const bool friendly = ability.hasFlag(Ability::Friendly);
   const bool hostile = ability.hasFlag(Ability::Hostile);
   std::vector<std::shared_ptr<Modifier>> candidates;
   for (size_t i = 0; i < mStats.getModifierList().size(); ++i)
   {
      std::shared_ptr<Modifier> modifier = mStats.getModifierAt(i);
      if (!modifier || !modifier->isDispellable())
         continue;
      // An ability with both flags can take any dispellable modifier, and one with neither finds
      // no candidate. For a friendly dispel on a squad with a dispellable buff, a dispellable
      // debuff and a fixed debuff, the dispellable debuff is the only candidate.
      if ((friendly && !modifier->isBeneficial()) || (hostile && modifier->isBeneficial()))
         candidates.push_back(modifier);
   }
   if (candidates.empty())
      return;
   // The remainder keeps the index within the list: with 3 candidates a raw value of 7 picks index
   // 1. The empty list has to be ruled out first, or this would divide by zero.
   const std::shared_ptr<Modifier> chosen = candidates[mRandom.nextRaw() % candidates.size()];
   // The effects are reverted while the modifier is still listed, and the shared pointer held here
   // keeps it alive through its removal.
   mStats.revertModifierEffects(*chosen);
   mStats.removeModifier(chosen);
}

// Answers true when the final step is to be skipped (an ability that names
// neither side, or one deleted on the way). What a modifier does ("onDeath"
// among it) and "sendAbilityThreat" may delete any squad or unit, the
// ability too: the units found are held safely and what is gone is skipped.
bool Squad::applyAreaAbility(Ability& ability, const Point3F& point, Squad* caster)
{
   const bool friendly = ability.hasFlag(Ability::Friendly);
   const bool hostile = ability.hasFlag(Ability::Hostile);
   Unit* casterCommander = caster ? caster->getCommander() : nullptr;
   // Without a caster commander the team is -1, so a squad counts as being on the same side only
   // if its own commander's team is -1 too.
   const S32 casterTeam = casterCommander ? casterCommander->getTeam() : -1;
   // The name, object id and modifiers are copied before anything is applied, because the ability
   // may be deleted during the loop while these are still in use.
   const std::string name = ability.getAbilityName();
   const U32 abilityObjectId = ability.getId();
   const std::vector<std::shared_ptr<Modifier>> modifiers = abilityModifiers(ability);
   UnitRangeQuery query(point, ability.getRadius());
   for (Unit* unit : BattleRoster::get(false).getUnits())
      query.test(unit);
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Squad> source(caster);
   SimObjectPtr<Ability> used(&ability);
   for (const SimObjectPtr<Unit>& unit : query.takeAll<Unit>())
   {
      Squad* squad = unit ? unit->getSquad() : nullptr;
      if (!squad || !squad->getCommander())
         continue;
      if (!friendly && !hostile)
         return true;
      const bool sameTeam = squad->getCommander()->getTeam() == casterTeam;
      // One flag alone limits the effect to its side; both together reach everyone. For a purely
      // hostile ability cast by team 1, squads of team 1 are skipped and those of team 2 are
      // taken.
      if ((hostile && !friendly && sameTeam) || (friendly && !hostile && !sameTeam))
         continue;
      SimObjectPtr<Squad> taken(squad);
      for (const std::shared_ptr<Modifier>& modifier : modifiers)
      {
         if (!taken || !used)
            break;
         // Several units of one squad may lie in the radius, and this test keeps the squad from
         // taking the same modifier once for each of them.
         if (taken->getStats().hasModifier(modifier))
            continue;
         taken->getStats().addModifier(modifier, used, source, false);
         Con::errorf("%d has gotten the ability %s", taken ? taken->getId() : 0, name.c_str());
      }
      // Unlike the modifiers, the threat call is repeated for each unit found in a mob squad. It
      // is made on this squad, so this squad must still exist.
      if (self && taken && taken->isMob() && taken->getCommander())
         Con::evaluatef("%d.sendAbilityThreat(%d, %d);", getId(), abilityObjectId, taken->getCommander()->getId());
      if (!self || !used)
         return true;
   }
   return false;
}

// The area is centred on the caster's squad rather than on the aimed point, and the query itself
// filters by side and team. All receiving squads are gathered before the first modifier is given,
// so no unit is read after a gift may have deleted it.
void Squad::applyAuraAbility(Ability& ability, Squad* caster)
{
   if (!caster)
      return;
   Unit* commander = caster->getCommander();
   const S32 team = commander ? commander->getTeam() : -1;
   const Point3F centre = caster->getCenter();
   UnitRangeQuery query(ability.getRadius(), ability.hasFlag(Ability::Friendly), ability.hasFlag(Ability::Hostile),
                        team, centre.x, centre.y, centre.z);
   for (Unit* unit : BattleRoster::get(false).getUnits())
      query.test(unit);
   // Once per unit found: a squad with more units in reach takes the
   // modifiers more often. Each gift may delete any squad, the caster too.
   std::vector<SimObjectPtr<Squad>> squads;
   for (const SimObjectPtr<Unit>& unit : query.takeAll<Unit>())
      if (Squad* squad = unit->getSquad())
         squads.emplace_back(squad);
   SimObjectPtr<Ability> used(&ability);
   SimObjectPtr<Squad> source(caster);
   for (SimObjectPtr<Squad>& squad : squads)
      if (squad && used)
         giveModifiers(squad, *used, source);
}

// This squad charges the unit's squad: its attack and abilities wait, the
// charge modifier carries it there.
void Squad::startCharge(Ability& ability, Unit* unit)
{
   // While this is set, SquadUseAbilityEvent::resolve stores further uses as pending casts, and
   // castPendingAbility leaves out its step towards the point.
   mCharging = true;
   setChargeAbility(&ability);
   Con::printf("Squad %d is charging to %d", getId(), unit->getId());
   GameServer::Match* match = currentMatch();
   std::shared_ptr<Modifier> charge = match ? match->getModifierByName(kChargeModifierName) : nullptr;
   Squad* target = unit->getSquad();
   if (!charge || !target)
   {
      Con::errorf("ERROR; No Charge Modifier is present");
      return;
   }
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Squad> victim(target);
   SimObjectPtr<Unit> aimed(unit);
   // Attack and abilities are switched off before the modifiers are given, so scripts run by those
   // gifts already find the squad unable to use either.
   enableAttack(false);
   enableAbilities(false);
   // The target squad takes the ability's modifiers as the charge begins, not on arrival. The
   // charge modifier itself goes to this squad afterwards.
   giveModifiers(target, ability, this);
   if (!self)
      return;
   mStats.addModifier(charge, nullptr, nullptr, false);
   if (!self || !aimed)
      return;
   const bool friendly = ability.hasFlag(Ability::Friendly);
   moveTo(aimed->getPosition(), !friendly, true);
   // A friendly charge ends with the move. Only a hostile one goes on to make the struck squad its
   // target and turn off mRanged.
   if (!self || friendly)
      return;
   setTarget(victim);
   mRanged = false;
}

// --- spawn ------------------------------------------------------------------------------------------------

void Squad::applySpawnModifiers(const std::vector<S32>& modifierIds)
{
   GameServer::Match* match = currentMatch();
   if (!match)
      return;
   for (S32 id : modifierIds)
   {
      std::shared_ptr<Modifier> modifier = match->findModifier(id);
      if (!modifier)
         continue;
      Con::errorf(modifier->isBeneficial() ? "Squad (%s) is buffed with %s" : "Squad (%s) is debuffed with %s",
                  mUnitName.c_str(), modifier->getName().c_str());
      mStats.addModifier(modifier, nullptr, nullptr, false);
      // Only modifiers the match knows are counted; an unknown id is skipped and leaves the count
      // as it was.
      ++mModifierCount;
   }
}

void Squad::addAbilities(const std::vector<S32>& abilityIds)
{
   GameServer::Match* match = currentMatch();
   if (!match)
      return;
   for (S32 id : abilityIds)
   {
      Ability* ability = match->findAbility(id);
      if (!ability)
         continue;
      Con::errorf("Squad has ability %s", ability->getAbilityName().c_str());
      // An active ability joins the list, where it gets an index and a ready state. A passive one
      // never enters it: its modifiers are applied at once, with true as the last argument where
      // the other addModifier calls here pass false.
      if (!ability->hasFlag(Ability::Passive))
      {
         Con::errorf("Active ability");
         mAbilityList.addAbility(id);
         continue;
      }
      Con::errorf("Passive ability");
      for (const std::shared_ptr<Modifier>& modifier : abilityModifiers(*ability))
      {
         mStats.addModifier(modifier, nullptr, nullptr, true);
         Con::errorf("Ability gives buff %s", modifier->getName().c_str());
      }
   }
}
// --- script methods --------------------------------------------------------------------------------------

namespace
{
GameServer::Ability* abilityArgument(const char* text)
{
   return dynamic_cast<Ability*>(Sim::findObject(text));
}
} // namespace

ConsoleMethod(Squad, getNumAbilities, S32, 2, 2, "")
{
   return S32(object->getAbilityList().size());
}

// Takes a list index and answers the ability's object id, not its match id; 0 means no match or no
// such entry.
ConsoleMethod(Squad, getAbility, S32, 3, 3, "")
{
   if (!Squad::currentMatch())
      return 0;
   Ability* ability = object->getAbilityList().getAbility(std::atoi(argv[2]));
   return ability ? S32(ability->getId()) : 0;
}

ConsoleMethod(Squad, getAbilityPosition, S32, 3, 3, "")
{
   return object->getAbilityIndex(std::atoi(argv[2]));
}

// True only for a controllable squad of the local player whose ability is listed, within the first
// ReadySlots entries and ready. The range test comes before isReady so that no index outside it is
// asked for.
ConsoleMethod(Squad, abilityUsable, bool, 3, 3, "")
{
   const S32 index = object->getAbilityIndex(std::atoi(argv[2]));
   return object->isLocalPlayerSquad() && object->isControllable() && index >= 0 &&
          index < AbilityList::ReadySlots && object->getAbilityList().isReady(index);
}

// The second argument is a list index, while abilityReady and abilityUsed take an ability id.
// Abilities without the AutoCast flag are ignored.
ConsoleMethod(Squad, abilityAutomatic, void, 4, 4, "")
{
   const S32 index = std::atoi(argv[2]);
   Ability* ability = object->getAbilityList().getAbility(index);
   if (!ability || !ability->hasFlag(Ability::AutoCast))
      return;
   object->getAbilityList().setAutomatic(index, S32(ability->getAbilityId()), strToBool(argv[3]), true);
   object->markUpdate(Squad::AbilitiesMask);
}

ConsoleMethod(Squad, isAbilityAutomatic, bool, 3, 3, "")
{
   return object->getAbilityList().isAutomatic(std::atoi(argv[2]));
}

// Called by the schedule set in recordAbilityUse when the reuse time is over; marking the update
// passes the new state on.
ConsoleMethod(Squad, abilityReady, void, 3, 3, "")
{
   const S32 id = std::atoi(argv[2]);
   object->getAbilityList().setReady(object->getAbilityIndex(id), id);
   object->markUpdate(Squad::AbilitiesMask);
}

// Marks the use and tells this squad's script, but unlike recordAbilityUse it schedules no
// abilityReady.
ConsoleMethod(Squad, abilityUsed, void, 3, 3, "")
{
   const S32 id = std::atoi(argv[2]);
   object->getAbilityList().setUsed(object->getAbilityIndex(id), id);
   object->markUpdate(Squad::AbilitiesMask);
   Con::executefObject(object, 2, "onAbilityActivate", argv[2]);
}

// Called on the struck squad with the ability, the target object, the point as "x y z" and the
// caster. All three objects must exist, so a use without a caster cannot come in this way.
ConsoleMethod(Squad, handleAbility, void, 6, 6, "")
{
   Ability* ability = abilityArgument(argv[2]);
   auto* target = dynamic_cast<SceneObject*>(Sim::findObject(argv[3]));
   auto* caster = dynamic_cast<Squad*>(Sim::findObject(argv[5]));
   if (!ability || !target || !caster)
      return;
   Point3F point(0.0f, 0.0f, 0.0f);
   std::sscanf(argv[4], "%f %f %f", &point.x, &point.y, &point.z);
   object->handleAbility(ability, target, point, caster);
}

// The unit is required here, although the method it calls also accepts none.
ConsoleMethod(Squad, onAbilityActivated, void, 4, 4, "")
{
   Ability* ability = abilityArgument(argv[2]);
   auto* unit = dynamic_cast<Unit*>(Sim::findObject(argv[3]));
   if (ability && unit)
      object->onAbilityActivated(ability, unit);
}
} // namespace Thaumarchs
