// The match's action points: the locations it builds from the records the
// game server describes (kept by id for the match's life), their buildings,
// the server's verdicts on them and the splash a script asks one to show.
//
// A verdict's splash goes to every client of this client's battle server as
// "<connection id>.sendActionPointSplash(<action point id>);": two numbers,
// never the server's text, so nothing the server sends is read as script.
// Scripts run by the splash may delete the location or the connections:
// each is held by a safe pointer across them.
#include "stormgild/gameserver/match/match.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "stormgild/ambience/worldProps.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/strategicLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/thaumarchsConnection.h"

#include <cstdio>

namespace Thaumarchs::GameServer
{
// --- creation ----------------------------------------------------------------------------------

// The first description of an id wins; the table holds at most
// MaxActionPoints, so a server cannot grow it without end. The location
// takes the record over once it is registered.
S32 Match::createActionPointFromInfo(MatchUpdateMessage& message)
{
   auto* info = message.getPartAs<ActionPointInfoMessage>();
   ActionPoint* record = info ? info->getActionPoint() : nullptr;
   if (!record)
   {
      Con::errorf("Error, data from MatchUpdateMessage was faulty");
      return -1;
   }
   const U32 id = record->mActionPointId;
   if (findActionPointLocation(id))
      Con::errorf("Error, actionpoint with id %d already exists", S32(id));
   else if (mActionPoints.size() >= MaxActionPoints)
      Con::errorf("Error, actionpoint %d is one more than the %u a match holds", S32(id), MaxActionPoints);
   else if (ActionPointLocation* location = createActionPoint(record->mType))
   {
      location->setHeightOffset(record->mHeightOffset);
      MatrixF transform;
      transform.setPosition(Point3F(record->mX, record->mY, 0.0f));
      location->setTransform(transform);
      char name[32];
      std::snprintf(name, sizeof(name), "AP%d", S32(id));
      if (!registerOrDelete(location))
      {
         Con::errorf("Error, could not create action point");
         return S32(id);
      }
      location->assignName(name);
      location->setRecord(info->takeActionPoint());
      record->mWaitingForServer = false;
      mActionPoints[id] = location;
   }
   else
      Con::errorf("Failed to create action point with ID %d", S32(id));
   return S32(id);
}

void Match::handleActionPointInfoMessage(U32 actionPointId)
{
   if (ActionPointLocation* location = findActionPointLocation(actionPointId))
      createActionPointBuilding(location);
   else
      Con::errorf("Error, could not find actionpoint %d", S32(actionPointId));
}

ActionPointLocation* Match::createActionPoint(U32 type)
{
   return makeActionPointOfType(type, !isLocalHost());
}

void Match::createActionPointBuilding(ActionPointLocation* location)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
   {
      Con::errorf("Error, location does not include an actionpoint");
      return;
   }
   switch (record->mType)
   {
   case ActionPoint::Waypoint: return createStaticBuilding(location);
   case ActionPoint::TacticalLocation: return createTacticalBuilding(location);
   case ActionPoint::VictoryLocation: return createVictoryBuilding(location);
   case ActionPoint::Stronghold: return createStronghold(location);
   default: return;
   }
}

void Match::createStaticBuilding(ActionPointLocation* location)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
   {
      Con::errorf("Error, location does not include an actionpoint");
      return;
   }
   if (record->mShape.empty())
      return;
   // A building shown on activation stays hidden until then.
   StaticBuilding* building = StaticBuilding::create(location->getPosition(), record->mShape.c_str(),
                                                     record->mScale, record->mRotation,
                                                     record->mShowBuildingOnActivation);
   if (!building)
      Con::errorf("Error, could not create StaticBuilding");
   else
      location->setStaticBuilding(building);
}

namespace
{
// The location building made for a tactical or victory location, scaled by
// its record, bound to the location (none when it could not be made).
template <class Create>
void bindLocationBuilding(Match& match, ActionPointLocation* location, Create create)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record || !match.isLocalHost())
      return;
   MatchSettings* settings = match.getSettings();
   const bool active = settings && settings->mBuildingsActive;
   StrategicLocation* building =
      create(location->getPosition(), record->mRotation, S32(record->mCaptureTime), active);
   if (building)
      building->setScale(record->mScale);
   location->setLinkedBuilding(building);
}
} // namespace

void Match::createTacticalBuilding(ActionPointLocation* location)
{
   bindLocationBuilding(*this, location, createTacticalLocation);
}

void Match::createVictoryBuilding(ActionPointLocation* location)
{
   bindLocationBuilding(*this, location, createVictoryObjective);
}

// --- verdicts -----------------------------------------------------------------------------------

ActionPointLocation* Match::takeVerdict(MatchUpdateMessage& message)
{
   auto* verdict = message.getPartAs<ActionPointVerdictPart>();
   if (!verdict)
   {
      Con::errorf("Error, data from MatchUpdateMessage was faulty");
      return nullptr;
   }
   ActionPointLocation* location = findActionPointLocation(verdict->getActionPointId());
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
   {
      Con::errorf("Error, could not find actionpoint %d", S32(verdict->getActionPointId()));
      return nullptr;
   }
   record->mWaitingForServer = false;
   return location;
}

void Match::handleActionPointActivatedMessage(MatchUpdateMessage& message)
{
   SimObjectPtr<ActionPointLocation> location = takeVerdict(message);
   if (!location)
      return;
   const S32 id = location->getActionPointId();
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   if (clients && !location->getRecord()->mSplashText.empty())
   {
      std::vector<SimObjectPtr<SimObject>> connections(clients->begin(), clients->end());
      for (SimObject* connection : connections)
         if (connection)
            Con::evaluatef("%d.sendActionPointSplash(%d);", S32(connection->getId()), id);
   }
   if (location)
      location->activate();
}

void Match::handleActionPointFailedMessage(MatchUpdateMessage& message)
{
   if (ActionPointLocation* location = takeVerdict(message))
      location->fail();
}

void Match::handleActionPointCompletedMessage(MatchUpdateMessage& message)
{
   if (ActionPointLocation* location = takeVerdict(message))
      location->complete();
}

void Match::startActionPoints()
{
   for (auto& [id, location] : mActionPoints)
      if (location)
         location->startWaiting();
}

// --- look-ups -----------------------------------------------------------------------------------

ActionPointLocation* Match::findActionPointLocation(U32 actionPointId) const
{
   auto found = mActionPoints.find(actionPointId);
   return found == mActionPoints.end() ? nullptr : found->second.getObject();
}

ActionPoint* Match::findActionPoint(U32 actionPointId) const
{
   ActionPointLocation* location = findActionPointLocation(actionPointId);
   return location ? location->getRecord() : nullptr;
}

void Match::deleteActionPoints()
{
   std::map<U32, SimObjectPtr<ActionPointLocation>> locations;
   locations.swap(mActionPoints);
   for (auto& [id, location] : locations)
      if (ActionPointLocation* held = location)
         held->deleteObject();
}

void Match::printActionSplash(U32 actionPointId)
{
   if (ActionPointLocation* location = findActionPointLocation(actionPointId))
      location->showSplash();
}
} // namespace Thaumarchs::GameServer
