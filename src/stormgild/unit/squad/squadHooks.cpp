/*
 * Answers questions about a squad's control, automatic casting, selection and objectives by
 * looking at the simulation's objects, the active selection and the battle roster. get() hands out
 * the installed object or else one shared default, so a subclass can override single virtual
 * answers and inherit the rest. Objects arrive as general pointers and are narrowed by
 * dynamic_cast, so null or an object of another type ends in false, null, -1 or no action. Only
 * the casting decision keeps data between calls, in a file-level map that stays the same whichever
 * hooks are installed.
 */
#include "stormgild/unit/squad/squadHooks.h"

#include "console/sim.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/battle/strategicLocation.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/battleview/guiRTSTSCtrl.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/abilityCastAI.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/mobSquad.h"

#include <map>
#include <utility>

namespace Thaumarchs
{
namespace
{
SquadHooks sDefaults;
SquadHooks* sInstalled = nullptr;
} // namespace

bool SquadHooks::isPlayerControlled(const Squad& mob)
{
   const auto* squad = dynamic_cast<const MobSquad*>(&mob);
   return squad && !squad->isAiActive();
}

namespace
{
// The casting strategies kept for (squad, ability) object ids; those whose
// squad or ability is gone are dropped by the first decision of a later
// tick (one sweep a tick, however many squads decide in it: object ids are
// never reused, so a stale entry is never found for a live pair meanwhile).
using CastStrategies = std::map<std::pair<U32, U32>, std::unique_ptr<AbilityCastAI>>;
CastStrategies sCastStrategies;
// Starts with all bits set, so a first decision at time 0 still differs from it and sweeps.
SimTime sLastSweep = ~SimTime(0);

AbilityCastAI* castStrategyFor(Squad& squad, GameServer::Ability& ability)
{
   if (Sim::getCurrentTime() != sLastSweep)
   {
      sLastSweep = Sim::getCurrentTime();
      std::erase_if(sCastStrategies, [](const auto& entry) { return entry.second->isStale(); });
   }
   // Indexing adds an empty pointer for a new pair, and the reference lets the assignment below
   // fill that same entry. A strategy that still matches stays with its state; a changed kind
   // replaces it and loses that state.
   std::unique_ptr<AbilityCastAI>& kept = sCastStrategies[{squad.getId(), ability.getId()}];
   // The kind follows the ability: its first modifier may resolve later.
   if (!kept || kept->getSquad() != &squad || kept->getAbility() != &ability ||
       kept->getKind() != AbilityCastAI::chooseKind(ability))
      kept = AbilityCastAI::create(&squad, &ability);
   // The map keeps ownership, so the pointer holds only until the entry is replaced or swept.
   return kept.get();
}
} // namespace

size_t SquadHooks::keptCastStrategies()
{
   return sCastStrategies.size();
}

bool SquadHooks::decideAutocast(Squad& squad, GameServer::Ability& ability, AutocastChoice& choice)
{
   AbilityCastAI* strategy = castStrategyFor(squad, ability);
   return strategy && strategy->decide(choice);
}

bool SquadHooks::isBattleViewShown()
{
   return Canvas && dynamic_cast<GuiRTSTSCtrl*>(Canvas->getContent());
}

bool SquadHooks::isRingShown(const Squad& squad)
{
   Selection* selection = Selection::getActive();
   return selection && selection->showsRingOf(&squad);
}

bool SquadHooks::isSelected(const Squad& squad)
{
   Selection* selection = Selection::getActive();
   return selection && selection->isSquadSelected(&squad);
}

std::vector<SimObject*> SquadHooks::getBonusObjectives()
{
   std::vector<SimObject*> objectives;
   for (SceneObject* building : BattleRoster::get(false).getBuildings())
      if (auto* objective = dynamic_cast<BonusObjective*>(building))
         objectives.push_back(objective);
   return objectives;
}

bool SquadHooks::isObjectiveActive(SimObject* objective)
{
   auto* building = dynamic_cast<BonusObjective*>(objective);
   return building && building->isAttackable() && building->getDamageState() == ShapeBase::Enabled;
}

S32 SquadHooks::getObjectiveTeam(SimObject* objective)
{
   auto* building = dynamic_cast<BonusObjective*>(objective);
   return building ? building->getTeam() : -1;
}

bool SquadHooks::joinProtection(SimObject* objective, S32 team, Squad& squad)
{
   auto* location = dynamic_cast<ProtectionLocation*>(objective);
   // Every test comes before the queueing, so a refusal leaves the location unchanged.
   if (!location || !location->isHospital || location->getTeam() != team)
      return false;
   location->queueSquad(&squad);
   return true;
}

SimObject* SquadHooks::findBonusObjective(S32 id)
{
   // Zero and negative ids are turned away before the unsigned conversion, which would make -1
   // into 4294967295.
   return dynamic_cast<BonusObjective*>(id > 0 ? Sim::findObject(U32(id)) : nullptr);
}

SimObject* SquadHooks::findStrategicLocation(const char* name)
{
   return name ? dynamic_cast<StrategicLocation*>(Sim::findObject(name)) : nullptr;
}

bool SquadHooks::isCapturedBySameTeam(SimObject* location, Squad& squad)
{
   auto* place = dynamic_cast<StrategicLocation*>(location);
   Unit* commander = squad.getCommander();
   ThaumarchsConnection* connection = commander ? commander->getUnitConnection() : nullptr;
   // Player ids are compared, not teams: capturer 3 against a commander's player 5 gives false
   // even for allies. The test for >= 0 keeps a capturer id of -1 from matching a player id of -1.
   return place && connection && place->getCapturerId() >= 0 && place->getCapturerId() == connection->getPlayerId();
}

void SquadHooks::stopCapture(SimObject* location, Squad& squad)
{
   if (auto* place = dynamic_cast<StrategicLocation*>(location))
      place->stopCapture(&squad);
}

SquadHooks& SquadHooks::get()
{
   return sInstalled ? *sInstalled : sDefaults;
}

void SquadHooks::install(SquadHooks* hooks)
{
   // Only the pointer is stored, so install null or other hooks before destroying the current
   // ones.
   sInstalled = hooks;
}
} // namespace Thaumarchs
