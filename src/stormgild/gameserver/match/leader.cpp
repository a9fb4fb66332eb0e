/*
 * Lets scripts read a leader's unit type, icon, cost and spawned flag. The type sits behind a
 * SimObjectPtr, so one that was deleted reads as null and each getter must allow for that.
 */
#include "stormgild/gameserver/match/leader.h"

#include "stormgild/unit/unitType.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Leader);

Leader::Leader(UnitType* unitType, S32 spawnCost) : mUnitType(unitType), mSpawnCost(spawnCost) {}

UnitType* Leader::getUnitType() const
{
   return mUnitType;
}

ConsoleMethod(Leader, getUnitType, S32, 2, 2, "")
{
   UnitType* type = object->getUnitType();
   // Scripts get the object id, or 0 when there is no type.
   return type ? S32(type->getId()) : 0;
}
ConsoleMethod(Leader, getIcon, const char*, 2, 2, "")
{
   UnitType* type = object->getUnitType();
   return returnText(type ? type->getUnitIcon() : std::string());
}
THAUM_SCRIPT_VALUE(Leader, getSpawnCost, S32, object->getSpawnCost())
THAUM_SCRIPT_VALUE(Leader, getSpawned, bool, object->isSpawned())
} // namespace Thaumarchs::GameServer
