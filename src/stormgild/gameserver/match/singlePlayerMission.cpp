// The single-player mission's action points and their buildings.
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include "console/console.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/unit/body/rtsUnit.h"

#include <cstdio>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(SinglePlayerMission);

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
} // namespace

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
