// The action point kinds bound to a building that can be destroyed, looted
// or visited (actionPointLocation.h has the base, actionPointKinds.h the
// other kinds):
//
//   type  class                 adds
//   3, 4  APDestructablePoint   a ProtectionLocation that must stand (3,
//                               friendly) or fall (4, hostile) within the
//                               record's time limit; reports a timeout or
//                               the destruction with the destroyer's squad
//   7     APLootObjectPoint     a LootPickup made on activation; reports
//                               the pick-up with the taker's squad id
//   8     APHospitalLocation    an aura on its hospital building, which
//                               stays attackable once completed
//
// The buildings' shapes that the game server names become datablocks
// built with their fields set (registerServerShapeData), never script text.
// Main thread only.
#pragma once

#include "stormgild/battle/actionPointLocation.h"

namespace Thaumarchs
{
class LootPickup;
class ProtectionLocation;

class APDestructablePoint : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APDestructablePoint);
   using ActionPointLocation::ActionPointLocation;

   void tick() override;
   void activate() override;
   void complete() override;
   void fail() override;
   // A building bound while the point is not active cannot be attacked.
   void setLinkedBuilding(Building* building) override;
   // "Time Left: %f" while active.
   std::string getTimerText() const override;
   F32 getLimitTimer() const { return mLimitTimer; }

private:
   // The building's aura disabled and detached, and "CM_TimeLeft" emptied.
   void dropBuildingAura();

   F32 mLimitTimer = 0.0f;
};

class APLootObjectPoint : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APLootObjectPoint);
   using ActionPointLocation::ActionPointLocation;

   void tick() override;
   void activate() override;
   void complete() override;
   LootPickup* getLoot() const;

private:
   SimObjectPtr<SimObject> mLoot;
};

class APHospitalLocation : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APHospitalLocation);
   using ActionPointLocation::ActionPointLocation;

   void activate() override;
   void complete() override;
   void fail() override;
};
} // namespace Thaumarchs
