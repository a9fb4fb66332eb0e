#include "stormgild/unit/squad/squadHooks.h"

#include "console/sim.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/battle/strategicLocation.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/battleview/guiRTSTSCtrl.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/mobSquad.h"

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
   if (!location || !location->isHospital || location->getTeam() != team)
      return false;
   location->queueSquad(&squad);
   return true;
}

SimObject* SquadHooks::findBonusObjective(S32 id)
{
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
   sInstalled = hooks;
}
} // namespace Thaumarchs
