// The battle's units and buildings per side, the map boundary hook and the
// segment test the steering uses.
#include "stormgild/unit/soldier/battleRoster.h"

#include "sim/sceneObject.h"
#include "stormgild/unit/soldier/unit.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
MapBoundary* MapBoundary::sCurrent = nullptr;

namespace
{
template <class T> void dropDead(std::vector<SimObjectPtr<T>>& list)
{
   list.erase(std::remove_if(list.begin(), list.end(), [](const SimObjectPtr<T>& p) { return !p; }), list.end());
}

template <class T> void addOnce(std::vector<SimObjectPtr<T>>& list, T* object)
{
   dropDead(list);
   if (object && std::none_of(list.begin(), list.end(), [&](const SimObjectPtr<T>& p) { return p == object; }))
      list.emplace_back(object);
}

template <class T> void removeFrom(std::vector<SimObjectPtr<T>>& list, T* object)
{
   list.erase(std::remove_if(list.begin(), list.end(),
                             [&](const SimObjectPtr<T>& p) { return !p || p == object; }),
              list.end());
}

template <class T> std::vector<T*> live(const std::vector<SimObjectPtr<T>>& list)
{
   std::vector<T*> out;
   out.reserve(list.size());
   for (const SimObjectPtr<T>& p : list)
      if (p)
         out.push_back(p);
   return out;
}
} // namespace

BattleRoster& BattleRoster::get(bool client)
{
   static BattleRoster host;
   static BattleRoster clientSide;
   return client ? clientSide : host;
}

void BattleRoster::addUnit(Unit* unit)
{
   addOnce(mUnits, unit);
}

void BattleRoster::removeUnit(Unit* unit)
{
   removeFrom(mUnits, unit);
}

std::vector<Unit*> BattleRoster::getUnits() const
{
   return live(mUnits);
}

void BattleRoster::addBuilding(SceneObject* building)
{
   addOnce(mBuildings, building);
}

void BattleRoster::removeBuilding(SceneObject* building)
{
   removeFrom(mBuildings, building);
}

std::vector<SceneObject*> BattleRoster::getBuildings() const
{
   return live(mBuildings);
}

void BattleRoster::clear()
{
   mUnits.clear();
   mBuildings.clear();
}

Point2F intersectSegments(const Point2F& a0, const Point2F& a1, const Point2F& b0, const Point2F& b1)
{
   const Point2F none(0.0f, 0.0f);
   const F32 rx = a1.x - a0.x, ry = a1.y - a0.y;
   const F32 sx = b1.x - b0.x, sy = b1.y - b0.y;
   const F32 determinant = rx * sy - ry * sx;
   if (std::fabs(determinant) < 0.01f)
      return none;
   const F32 qx = b0.x - a0.x, qy = b0.y - a0.y;
   const F32 t = (qx * sy - qy * sx) / determinant;
   const F32 u = (qx * ry - qy * rx) / determinant;
   // Strictly inside both: segments that share an end point do not cross.
   if (!(t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f))
      return none;
   return Point2F(a0.x + rx * t, a0.y + ry * t);
}
} // namespace Thaumarchs
