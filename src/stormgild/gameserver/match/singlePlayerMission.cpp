// The single-player mission's action points and their buildings.
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include "console/console.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/unit/body/rtsUnit.h"

#include <cstdio>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(SinglePlayerMission);

void SinglePlayerMission::handleMatchUpdate(MatchUpdateMessage& message)
{
   switch (MatchUpdateKind(message.getPartKind()))
   {
   case MatchUpdateKind::SpawnMob:
      return handleSpawnMobMessage(message);
   case MatchUpdateKind::PveMissionFailed:
      return handleMissionFailedMessage(message);
   case MatchUpdateKind::PveMissionCompleted:
      return handleMissionCompletedMessage(message);
   case MatchUpdateKind::MobOrderUpdate:
      return handleMobOrderUpdateMessage(message);
   case MatchUpdateKind::SpawnMobTemplate:
      return handleSpawnMobTemplateMessage(message);
   default:
      return Parent::handleMatchUpdate(message);
   }
}

// The outcome comes with the mission's flow.
void SinglePlayerMission::handleMissionCompletedMessage(MatchUpdateMessage&) {}
void SinglePlayerMission::handleMissionFailedMessage(MatchUpdateMessage&) {}

ActionPointLocation* SinglePlayerMission::createActionPoint(U32 type)
{
   return makeActionPointOfType(type, type != ActionPoint::HospitalLocation && !isLocalHost());
}

void SinglePlayerMission::createActionPointBuilding(ActionPointLocation* location)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
   {
      Con::errorf("Error, location does not include an actionpoint");
      return;
   }
   switch (record->mType)
   {
   case ActionPoint::FriendlyDestructablePoint:
   case ActionPoint::HostileDestructablePoint: return createProtectionLocation(location);
   case ActionPoint::CapturePoint: return createCapturePoint(location);
   default: return Parent::createActionPointBuilding(location);
   }
}

namespace
{
// The capture point's datablock: its own for a shape the record names, the
// ready-made one without.
RTSUnitData* capturePointData(const ActionPoint& record)
{
   if (record.mShape.empty())
      return dynamic_cast<RTSUnitData*>(Sim::findObject("PveTacticalLocationData"));
   char name[32];
   std::snprintf(name, sizeof(name), "CapturePoint%d", S32(record.mActionPointId));
   if (auto* made = dynamic_cast<RTSUnitData*>(Sim::findObject(name)))
      return made;
   auto* data = new RTSUnitData;
   data->boxSize.set(5.0f, 5.0f, 6.0f);
   data->doShadow = true;
   return dynamic_cast<RTSUnitData*>(registerServerShapeData(data, name, record.mShape));
}

// The destructable point's datablock: its own for a shape the record names
// (maximum damage from the record), the ready-made one without.
StrongholdData* destructableData(const ActionPoint& record)
{
   if (record.mShape.empty())
      return dynamic_cast<StrongholdData*>(Sim::findObject("StandardProtectionLocation"));
   char name[32];
   std::snprintf(name, sizeof(name), "Destructable%d", S32(record.mActionPointId));
   if (auto* made = dynamic_cast<StrongholdData*>(Sim::findObject(name)))
      return made;
   auto* data = new StrongholdData;
   data->boxSize.set(5.0f, 7.0f, 20.0f);
   data->doShadow = true;
   data->maxDamage = F32(record.mMaxDamage);
   return dynamic_cast<StrongholdData*>(registerServerShapeData(data, name, record.mShape));
}
} // namespace

void SinglePlayerMission::createProtectionLocation(ActionPointLocation* location)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
      return;
   StrongholdData* data = destructableData(*record);
   if (!data)
   {
      Con::errorf("Error, could not create/find the datablock for protectionlocation");
      return;
   }
   ProtectionLocation* building =
      ProtectionLocation::create(location->getPosition(), -1, data, record->mRotation, false);
   if (!building)
   {
      Con::errorf("Error, could not create ProtectPoint");
      return;
   }
   building->isHospital = false;
   building->setDefence(F32(record->mDefence));
   building->setMaxDamage(F32(record->mMaxDamage));
   building->setScale(record->mScale);
   building->setAttackable(false);
   if (record->mType == ActionPoint::HostileDestructablePoint)
   {
      building->setTeam(Con::getIntVariable("$ThaumarchsMobTeam"));
      building->setOwner(nullptr);
   }
   location->setLinkedBuilding(building);
}

void SinglePlayerMission::createCapturePoint(ActionPointLocation* location)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
      return;
   const bool mobTeam = Con::getIntVariable("$ThaumarchsMobTeam") != 0;
   RTSUnitData* data = capturePointData(*record);
   if (!data)
   {
      Con::errorf("Error, could not create/find the datablock for CapturePoint");
      return;
   }
   StrategicLocation* building =
      placeLocationBuilding(new CapturePointLocation(S32(record->mCaptureValue)), data, location->getPosition(),
                            record->mRotation, mobTeam);
   if (!building)
   {
      Con::errorf("Error, could not create StrategicLocation");
      return;
   }
   building->setScale(record->mScale);
   location->setLinkedBuilding(building);
}
} // namespace Thaumarchs::GameServer
