// The kinds of action point location by record type, what each adds to the
// base (actionPointLocation.h), the factory the match builds them with and
// the creators of the location buildings of tactical and victory points.
//
//   type  class                        adds
//   0, 1  APMobSpawnLocation           aura (apply on 6: its own spawns);
//                                      type 1 asks for a new squad every
//                                      spawn interval while spawns remain
//   2     APPlayerSpawnLocation        the spawning player as owner, aura,
//                                      the camera to the spawn
//   5     APCapturePoint               a timed capture of its building
//   6     APWaypoint                   aura (apply on 1) while active
//   10    APVictoryLocation            follows its VictoryObjective: reports
//                                      captures and losses, never a rule
//   12    APExpeditionSpawnLocation    the base tick only
//   13,14 APCivilianSpawnLocation      type 14 as type 1, without aura
//   15    APDialog                     its splash a message box
//                                      (actionPointDialog.h)
// Types 3, 4, 7 and 8 are actionPointBuildingKinds.h's; 9 and 11 come with
// the upgradeable kinds; any other type has no location.
//
// A spawn counter stops at 0: a count that ran out never wraps round into a
// new run of reports. Main thread only.
#pragma once

#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/battle/strategicLocation.h"

class ShapeBaseData;

namespace Thaumarchs
{
class VictoryObjective;
class TacticalLocation;
namespace GameServer
{
struct MatchPlayer;
} // namespace GameServer

// The unregistered location of a record type, or null. Types 8 to 11 are
// local objects when localOnlyKinds is set (a client that does not host the
// battle), ghosted otherwise.
ActionPointLocation* makeActionPointOfType(U32 type, bool localOnlyKinds);
// The team of a squad's commander, -1 without one.
S32 squadTeam(const Squad* squad);
// A building owner's panel fields on a location's update: the name (at most
// OwnerNameSize characters, empty without owner) and the patria colour as
// four bytes (grey without owner or patria).
void writeOwnerPanel(BitStream* stream, GameServer::MatchPlayer* owner);
void readOwnerPanel(BitStream* stream, std::string& name, ColorF& colour);

// The location buildings: datablock "VictoryObjectiveData" and
// "unCapturedLocation", at position turned by rotation, without owner,
// suspended unless buildingsActive. Null (logged) on failure.
StrategicLocation* createVictoryObjective(const Point3F& position, const Point3F& rotation, S32 captureMs,
                                          bool buildingsActive);
StrategicLocation* createTacticalLocation(const Point3F& position, const Point3F& rotation, S32 captureMs,
                                          bool buildingsActive);
// Registers a datablock for a shape the game server names, under name,
// with its kind's fields already set: the shape must lie below the mod
// paths (relative, no "..", no drive). Null, with a clear error, for a
// refused shape or a datablock that does not load (it is deleted then).
ShapeBaseData* registerServerShapeData(ShapeBaseData* data, const char* name, const std::string& shape);

// Counts a kind's time limit (whole seconds, 0 for none) by one tick: true
// once the timer has passed it.
bool stepTimeLimit(F32& timer, U32 limit);
// Clears the battle display's timer text "CM_TimeLeft", when it is shown.
void clearTimeLeft();

// Shared by the creators: applies data, registers, no owner, suspension.
// Deletes the building and answers null on failure.
StrategicLocation* placeLocationBuilding(StrategicLocation* building, GameBaseData* data,
                                         const Point3F& position, const Point3F& rotation, bool active);

class APWaypoint : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APWaypoint);
   using ActionPointLocation::ActionPointLocation;

   void activate() override;
   void complete() override;
   void fail() override;
};

// The periodic spawn request of the spawn kinds: after more than interval
// seconds of spawning, the remaining count drops by one (never below 0) and,
// while some remain, a TimeHasExceededMessage goes out and the counter
// starts again. The record's waiting flag is cleared at once after each.
class APSpawnTimer
{
protected:
   // True when a request is due this tick: a record of type, counting
   // while spawning, with the interval and remaining count its fields hold.
   bool stepSpawnTimer(GameServer::ActionPoint* record, U32 type, U32 GameServer::ActionPoint::*interval,
                       U32 GameServer::ActionPoint::*remaining);
   F32 mSpawnTimer = 0.0f;
   bool mSpawning = false;
};

class APMobSpawnLocation : public ActionPointLocation, protected APSpawnTimer
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APMobSpawnLocation);
   using ActionPointLocation::ActionPointLocation;

   void tick() override;
   void activate() override;
   void complete() override;
   void fail() override;
   bool isSpawning() const { return mSpawning; }
};

class APCivilianSpawnLocation : public ActionPointLocation, protected APSpawnTimer
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APCivilianSpawnLocation);
   using ActionPointLocation::ActionPointLocation;

   void tick() override;
   void activate() override;
   void complete() override;
   void fail() override;
};

class APPlayerSpawnLocation : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APPlayerSpawnLocation);
   using ActionPointLocation::ActionPointLocation;

   void activate() override;
};

class APExpeditionSpawnLocation : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APExpeditionSpawnLocation);
   using ActionPointLocation::ActionPointLocation;
};

class APCapturePoint : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APCapturePoint);
   using ActionPointLocation::ActionPointLocation;

   void tick() override;
   // The battle display's capture timer while active.
   void kindStep() override;
   void activate() override;
   void complete() override;
   void fail() override;
   // The text the battle display's capture timer gets: the record's name
   // made safe for the rich-text markup, and the time limit.
   std::string getCaptureTimerText() const;

private:
   CapturePointLocation* getCapturePoint() const;
   F32 mLimitTimer = 0.0f;
};

class APVictoryLocation : public ActionPointLocation, public StrategicLocationListener
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APVictoryLocation);
   // The owner's name goes out in at most this many characters.
   static constexpr size_t OwnerNameSize = 30;

   explicit APVictoryLocation(bool ghostable = true);

   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // It never reports a rule and ignores verdicts: it follows its building.
   void tick() override {}
   void activate() override {}
   void complete() override {}
   void fail() override {}
   // Binds a VictoryObjective (listening to it); any other building unbinds.
   void setLinkedBuilding(Building* building) override;

   void locationCaptured(Squad* squad) override;
   void locationLost() override;
   void stateChanged() override;

   std::string getTypeName() const override { return "Victory location"; }
   std::string getOwnerName() const override { return mOwnerName; }
   F32 getTacticalPoints() const override { return 0.0f; }
   F32 getPointDrainPerMinute() const override { return 0.0f; }
   F32 getPointGainPerMinute() const override { return 0.0f; }
   bool takePanelChanged() override;

private:
   StrategicLocation* getObjective() const;
};
} // namespace Thaumarchs
