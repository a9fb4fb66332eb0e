/*
 * Keeps a reinforcement wave as a map from type id to a count, and expands that map into a flat
 * list of ids on request. Scripts add and remove one unit per call, and both calls test the lock
 * before they touch the map. An entry exists only while its count is at least 1, which addUnit and
 * removeUnit maintain together.
 */
#include "stormgild/unit/wave.h"

#include "console/console.h"
#include "platform/platformString.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/scriptResult.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(Wave);

namespace
{
const char* const WaveOk = "WAVE_OK";
const char* const WaveErrUnit = "WAVE_ERR_UNIT";
const char* const WaveErrLocked = "WAVE_ERR_LOCKED";
const char* const WaveErrUnknown = "WAVE_ERR_UNKNOWN";
} // namespace

Wave::Wave(UnitPool* owner, S32 cost, S32 maxCost) : mOwner(owner), mCost(cost), mMaxCost(maxCost)
{
}

const char* Wave::addUnit(S32 typeId)
{
   if (mLocked)
      return WaveErrLocked;
   Con::printf("Adding %d units of type %d", 1, typeId);
   // try_emplace leaves an existing entry alone, so the type is looked up only when its first unit
   // is added.
   auto [at, added] = mUnits.try_emplace(typeId);
   if (added)
      at->second.unitType = UnitType::findById(typeId);
   if (UnitType* type = at->second.unitType)
      Con::printf("Adding %s to wave.", type->getUnitName().c_str());
   at->second.count += 1;
   return WaveOk;
}

const char* Wave::removeUnit(S32 typeId)
{
   if (mLocked)
      return WaveErrLocked;
   auto at = mUnits.find(typeId);
   if (at == mUnits.end())
      return WaveErrUnit;
   // Erasing at zero makes a further removal answer WAVE_ERR_UNIT and lets a later addUnit look
   // the type up afresh.
   if (--at->second.count <= 0)
      mUnits.erase(at);
   return WaveOk;
}

std::vector<S32> Wave::getUnitIds() const
{
   std::vector<S32> ids;
   // Two units of type 3 and one of type 7 give 3, 3, 7.
   for (const auto& [typeId, units] : mUnits)
      ids.insert(ids.end(), size_t(std::max(units.count, 0)), typeId);
   return ids;
}

std::string Wave::getUnitList() const
{
   std::string text;
   // Ids are written as unsigned numbers, so -1 would appear as 4294967295.
   for (S32 id : getUnitIds())
      text += " " + std::to_string(U32(id));
   return text;
}

// --- script methods ------------------------------------------------------------------------

ConsoleMethod(Wave, addUnit, const char*, 3, 3, "")
{
   return guardScriptCall("Exception while calling Wave::addUnit()", WaveErrUnknown,
                          [&] { return object->addUnit(strToInt(argv[2])); });
}
ConsoleMethod(Wave, removeUnit, const char*, 3, 3, "")
{
   return guardScriptCall("Exception while calling Wave::removeUnit()", WaveErrUnknown,
                          [&] { return object->removeUnit(strToInt(argv[2])); });
}
ConsoleMethod(Wave, getUnitList, const char*, 2, 2, "")
{
   return returnText(object->getUnitList());
}
ConsoleMethod(Wave, getCost, S32, 2, 2, "")
{
   return object->getCost();
}
ConsoleMethod(Wave, getMaxCost, S32, 2, 2, "")
{
   return object->getMaxCost();
}
ConsoleMethod(Wave, getUnitValues, S32, 2, 2, "")
{
   return object->getUnitValues();
}
} // namespace Thaumarchs
