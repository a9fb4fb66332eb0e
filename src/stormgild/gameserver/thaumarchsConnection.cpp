// ThaumarchsConnection: player id, team and unit set of a battle connection.
#include "stormgild/gameserver/thaumarchsConnection.h"

#include "console/consoleObject.h"
#include "stormgild/unit/rtsUnit.h"

#include <algorithm>

IMPLEMENT_CONOBJECT(ThaumarchsConnection);

ThaumarchsConnection::ThaumarchsConnection() = default;

void ThaumarchsConnection::addUnit(RTSUnit* unit)
{
   if (unit && !ownsUnit(unit))
      mUnits.emplace_back(unit);
}

void ThaumarchsConnection::removeUnit(RTSUnit* unit)
{
   std::erase_if(mUnits, [unit](const SimObjectPtr<RTSUnit>& held) { return !held || held == unit; });
}

bool ThaumarchsConnection::ownsUnit(const RTSUnit* unit) const
{
   return unit && std::any_of(mUnits.begin(), mUnits.end(),
                              [unit](const SimObjectPtr<RTSUnit>& held) { return held == unit; });
}

std::vector<RTSUnit*> ThaumarchsConnection::getUnits() const
{
   std::vector<RTSUnit*> units;
   for (const SimObjectPtr<RTSUnit>& held : mUnits)
      if (held)
         units.push_back(held);
   return units;
}

ConsoleMethod(ThaumarchsConnection, getTeam, S32, 2, 2, "")
{
   return object->getTeam();
}

ConsoleMethod(ThaumarchsConnection, setTeam, void, 3, 3, "")
{
   object->setTeam(strToInt(argv[2]));
}

ConsoleMethod(ThaumarchsConnection, getPlayerId, S32, 2, 2, "")
{
   return object->getPlayerId();
}

ConsoleMethod(ThaumarchsConnection, setPlayerId, void, 3, 3, "")
{
   object->setPlayerId(strToInt(argv[2]));
}

ConsoleMethod(ThaumarchsConnection, getUnitCount, S32, 2, 2, "")
{
   return S32(object->getUnits().size());
}
