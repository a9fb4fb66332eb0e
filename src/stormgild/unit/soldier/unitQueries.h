// Small scene services of the battle code: the ground height under an
// object or at a map point (units keep their feet on the terrain, rings
// follow it), a query that collects objects around a point nearest first
// with a team filter for battle units, and the script-visible list of
// damage positions ("onRemoveDamage"). Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

#include <map>
#include <vector>

class GameBase;
class SceneObject;

// The ground that rays are cast against: the streamed terrain's type bit
// and the classic terrain block's (a mission may be laid on either).
constexpr U32 GroundRayMask = 0x80 | 0x4;

// The ground under a game object: its own height unless the ground found
// there differs from it by more than 0.01.
F32 getObjectGroundHeight(const GameBase* object);
// The streamed terrain's height at (x, y) through the host's (server) or the
// client's container, or defaultZ when nothing is hit or the hit is within
// 0.01 of it.
F32 getGroundHeightAt(F32 x, F32 y, F32 defaultZ, bool server);

class UnitRangeQuery
{
public:
   static constexpr U32 UnitObjectType = 0x20000000;

   UnitRangeQuery(const Point3F& centre, F32 radius);
   UnitRangeQuery(F32 radius, bool includeOwnTeam, bool includeOtherTeams, S32 team, F64 x, F64 y, F64 z);

   // Offers one object: refused beyond the radius (a radius of 0 or less
   // takes every distance) and, for battle units, by the team filter.
   void test(SceneObject* object);
   // Files an object without tests.
   void add(F32 distanceSquared, SceneObject* object);
   // The nearest object not yet taken, or null. The query holds plain
   // pointers: a walk that may run a script between two calls takes
   // everything at once with takeAll instead.
   SceneObject* next();
   // Empties the query, nearest first, into safe pointers to the objects
   // that are Ts: whatever a script deletes later reads as null.
   template <class T> std::vector<SimObjectPtr<T>> takeAll()
   {
      std::vector<SimObjectPtr<T>> found;
      while (SceneObject* object = next())
         if (auto* typed = dynamic_cast<T*>(object))
            found.emplace_back(typed);
      return found;
   }
   F32 getCurrentDistance() const { return mCurrentDistance; }
   bool empty() const { return mResults.empty(); }

private:
   std::multimap<F32, SceneObject*> mResults;
   Point3F mCentre;
   F32 mRadius;
   F32 mCurrentDistance = 0.0f;
   bool mIncludeOwnTeam = true;
   bool mIncludeOtherTeams = true;
   S32 mTeam = 0;
};

// The process-wide damage-position list.
struct DamagePosition
{
   F32 x = 0.0f;
   F32 y = 0.0f;
   S32 id = 0;
};
namespace DamagePositions
{
// At most this many entries are kept; the oldest goes first.
constexpr U32 MaxEntries = 4096;
void add(F32 x, F32 y, S32 id);
// Removes the first entry within 16 of (x, y) on both axes with the id.
bool remove(F32 x, F32 y, S32 id);
const std::vector<DamagePosition>& list();
void clear();
} // namespace DamagePositions
