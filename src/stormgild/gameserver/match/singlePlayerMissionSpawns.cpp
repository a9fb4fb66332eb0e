// The mission's mobs: spawned by the mission or from its mob templates. A
// mob on the local player's side may be handed to the player (the record's
// second flag); its AI then rests. Creation runs scripts that may delete the
// mission, the action point or the squad: each is checked after it.
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include "console/console.h"
#include "stormgild/gameserver/match/squadCreation.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/unit/squad/mobSquad.h"

namespace Thaumarchs::GameServer
{
namespace
{
// Spawns the mob squad of record through create (record, location, team),
// then files, hands over and starts it; ping marks its position red.
template <class Record, class Create>
void spawnMissionMob(SinglePlayerMission& mission, const Record& record, Create create, bool ping)
{
   SimObjectPtr<ActionPointLocation> location = mission.findActionPointLocation(record.mActionPointId);
   if (!location)
      return (void)Con::errorf("Error, could not find actionpoint: %d", S32(record.mActionPointId));
   S32 team = 0;
   if (!mobSpawnTeam(record, team) || !hasRoomForSquad(mission))
      return;
   const bool playerControl = record.mTeamSwapped && record.mSecondFlag;
   SimObjectPtr<SinglePlayerMission> self(&mission);
   SimObjectPtr<MobSquad> squad = create(record, location, team);
   if (!self)
      return;
   if (!squad)
      return (void)Con::errorf("Error, could not spawn MobSquad");
   if (location)
      location->addSpawnedSquad(squad);
   squad->setControllable(playerControl);
   squad->setAiActive(!playerControl);
   mission.addSquad(squad, record.mSquadId);
   squad->startNextOrder();
   if (ping && squad)
      pingOnMinimap(squad->getPosition(), "1 0 0 1");
}
} // namespace

void SinglePlayerMission::handleSpawnMobMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<SpawnMobMessage>();
   if (!part)
      return (void)Con::errorf("Error, data was not a spawn mob data");
   spawnMissionMob(
      *this, part->mSquad,
      [](const SpawnedMobSquad& record, ActionPointLocation* location, S32 team) {
         return createMobSquad(&record, location, team);
      },
      true);
}

void SinglePlayerMission::handleSpawnMobTemplateMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<SpawnMobTemplateMessage>();
   if (!part || !part->mTemplate)
      return (void)Con::errorf("Error, data was not a spawn mob data");
   spawnMissionMob(
      *this, *part->mTemplate,
      [this](const SpawnedMobTemplate& record, ActionPointLocation* location, S32 team) {
         return createTemplateMobSquad(&record, location, team, this);
      },
      false);
}
} // namespace Thaumarchs::GameServer
