// Leader: a leader unit a player's patria may bring into a battle, with its
// unit type and spawn cost. The patria makes and owns its leaders; scripts
// read them through the getters. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"

namespace Thaumarchs
{
class UnitType;
}

namespace Thaumarchs::GameServer
{
class Leader : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Leader);

   Leader() = default;
   Leader(UnitType* unitType, S32 spawnCost);

   // The unit type, or null (none given, or deleted since).
   UnitType* getUnitType() const;
   S32 getSpawnCost() const { return mSpawnCost; }
   bool isSpawned() const { return mSpawned; }

private:
   SimObjectPtr<UnitType> mUnitType;
   S32 mSpawnCost = 0;
   bool mSpawned = false; // nothing in the client sets it yet
};
} // namespace Thaumarchs::GameServer
