#include "stormgild/unit/squad/squadHooks.h"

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

SquadHooks& SquadHooks::get()
{
   return sInstalled ? *sInstalled : sDefaults;
}

void SquadHooks::install(SquadHooks* hooks)
{
   sInstalled = hooks;
}
} // namespace Thaumarchs
