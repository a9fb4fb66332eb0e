#include "stormgild/unit/squad/squadHooks.h"

#include "console/sim.h"
#include "stormgild/battle/strategicLocation.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unit.h"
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
