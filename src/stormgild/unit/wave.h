// Wave: one reinforcement wave a player fills with units of chosen types
// before the match flow requests it from the game server. A locked wave
// refuses changes.
//
// addUnit and removeUnit answer "WAVE_OK", "WAVE_ERR_UNIT" (the type is not in
// the wave), "WAVE_ERR_LOCKED" or, after a failure, "WAVE_ERR_UNKNOWN".
#pragma once

#include "console/simObjects/simObject.h"

#include <map>
#include <string>
#include <vector>

namespace Thaumarchs
{
class UnitPool;
class UnitType;

class Wave : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Wave);

   Wave() = default;
   Wave(UnitPool* owner, S32 cost, S32 maxCost);

   // One more unit of the type; an unregistered type is counted without a
   // unit type. Neither cost is tested.
   const char* addUnit(S32 typeId);
   // One unit less; the type leaves the wave at a count of 0.
   const char* removeUnit(S32 typeId);

   // Every unit's type id, each repeated by its count, in type-id order: what
   // the match flow requests.
   std::vector<S32> getUnitIds() const;
   // The same as text: " <id>" per unit.
   std::string getUnitList() const;

   UnitPool* getOwner() const { return mOwner; }
   S32 getUnitValues() const { return mUnitValues; }
   S32 getCost() const { return mCost; }
   S32 getMaxCost() const { return mMaxCost; }
   bool isLocked() const { return mLocked; }
   void setLocked(bool locked) { mLocked = locked; }

private:
   struct Units
   {
      SimObjectPtr<UnitType> unitType;
      S32 count = 0;
   };

   SimObjectPtr<UnitPool> mOwner;
   std::map<S32, Units> mUnits;
   S32 mUnitValues = 0;
   S32 mCost = 0;
   S32 mMaxCost = 0;
   bool mLocked = false;
};
} // namespace Thaumarchs
