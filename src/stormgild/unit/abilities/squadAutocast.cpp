// The squad's automatic abilities: every autocast interval + 2 ticks the
// tick offers each ready automatic ability among the first ten, in list
// order, to autocastAbility, which asks the casting decision (SquadHooks)
// whether and on what to use it and posts the use as a SquadCastAbility,
// so that it is resolved exactly as a client's use would be. A teleport's
// squad goes to its point at once.
//
// The decision and the scripts a teleport runs ("onAbilityActivate", the
// scheduled "abilityReady") may delete the squad: it is held by a safe
// pointer and checked after each.
#include "stormgild/unit/squad/squad.h"

#include "console/console.h"
#include "console/sim.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "stormgild/unit/abilities/squadUseAbility.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/fileLogging.h"

namespace Thaumarchs
{
using GameServer::Ability;

namespace
{
// A resurrection waits for the dead to fall; any other use goes out with
// the next pass of the event queue.
constexpr SimTime ResurrectDelayMs = 500;
constexpr SimTime CastDelayMs = 1;

const char* nameOf(const SimObject* object)
{
   const char* name = object ? object->getName() : nullptr;
   return name ? name : "";
}
} // namespace

void Squad::offerAutomaticAbilities()
{
   SimObjectPtr<Squad> self(this);
   // A copy: the decision may change the automatic set.
   const std::map<S32, S32> automatic = mAbilityList.getAutomatic();
   for (const auto& [index, id] : automatic)
   {
      if (index >= AbilityList::ReadySlots)
         break;
      if (!mAbilityList.isReady(index))
         continue;
      Ability* ability = mAbilityList.getAbility(index);
      if (!ability || S32(ability->getAbilityId()) != id)
         continue;
      const bool cast = autocastAbility(*ability);
      if (!self || cast)
         return;
   }
}

bool Squad::autocastAbility(Ability& ability)
{
   if (!getCommander())
      return false;
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Ability> used(&ability);
   AutocastChoice choice;
   const bool decided = SquadHooks::get().decideAutocast(*this, ability, choice);
   SimObjectPtr<SimObject> target(choice.target);
   if (!decided || !self || !used)
      return false;
   auto* aimed = dynamic_cast<SceneObject*>(target.getObject());
   Unit* unit = aimed && (aimed->getType() & Unit::UnitObjectType) ? dynamic_cast<Unit*>(aimed) : nullptr;
   if (unit)
      Con::errorfWithCategory(S32(TraceCategory::AI), "[UNITAI] %s(%d) is autocasting ability %s on target %s(%d)",
                              nameOf(this), getId(), ability.getAbilityName().c_str(), nameOf(unit->getSquad()),
                              unit->getSquad() ? unit->getSquad()->getId() : 0);
   Point3F point(0.0f, 0.0f, 0.0f);
   if (choice.hasPoint)
   {
      SimObjectPtr<Unit> aimedUnit(unit);
      teleportAutocast(ability, choice.point, unit);
      if (!self || !used)
         return false;
      unit = aimedUnit;
   }
   else if (aimed)
      point = aimed->getPosition();
   aimed = dynamic_cast<SceneObject*>(target.getObject());
   if (!aimed)
      return false;
   const SimTime delay = ability.hasFlag(Ability::Resurrect) ? ResurrectDelayMs : CastDelayMs;
   Sim::postEvent(Sim::getRootGroup(),
                  new SquadCastAbility(getOwningConnection(), &ability, this, aimed, point),
                  Sim::getCurrentTime() + delay);
   return true;
}

// A teleport decided by the casting decision: the squad goes to the point
// at once (only inside the map), the use is recorded and announced as a
// cast's would be.
void Squad::teleportAutocast(Ability& ability, const Point3F& point, Unit* unit)
{
   SimObjectPtr<Squad> self(this);
   SimObjectPtr<Ability> used(&ability);
   SimObjectPtr<Unit> aimed(unit);
   teleportToPosition(point);
   if (self && recordAbilityUse(ability, this) && self && used)
      onAbilityActivated(used, aimed);
}
} // namespace Thaumarchs
