// TerritoryPathFinder: the chain of territories the walker of the
// single-player island map follows from its territory to a picked one,
// along the territories' neighbour links (each link is followed in its
// stored direction only). Territories are finished in the order of their
// straight-line distance from the start's position on the island, and each
// territory keeps the parent through which it was first reached; the chain
// is read back from the goal along those parents. Made for one request on
// the main thread and destroyed after it.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "platform/types.h"

#include <memory>
#include <vector>

namespace Thaumarchs::GameServer
{
class PatriaMapZone;

// Where the island scene puts each territory: the transform of its node on
// the island shape, the identity for a territory without one. The lobby's
// island object implements it.
class TerritoryTransformSource
{
public:
   virtual ~TerritoryTransformSource() = default;
   virtual MatrixF getTerritoryTransform(S32 territoryId) const = 0;
};

class TerritoryPathFinder
{
public:
   struct Entry
   {
      S32 id = 0;
      S32 parent = -1; // -1 for the start
      F32 distance = 0.0f;
   };

   // Keeps both; the zone replaces any earlier one. The island must outlive
   // the finder.
   void setup(const TerritoryTransformSource* island, std::shared_ptr<PatriaMapZone> zone);
   // The territories after start up to and including goal, in walking order;
   // empty without an island, when start is goal or when no chain exists.
   std::vector<S32> findPath(S32 start, S32 goal);
   // The position of each territory of findPath, in the same order.
   std::vector<Point3F> findPathPoints(S32 start, S32 goal);

private:
   Point3F positionOf(S32 territoryId) const;
   bool isOpen(S32 id) const;
   bool isClosed(S32 id) const;
   Entry front() const { return mOpen.front(); }
   void insertOpen(const Entry& entry);
   void expand(const Entry& entry);
   std::vector<S32> search();
   std::vector<S32> buildResult(const Entry& goal) const;

   const TerritoryTransformSource* mIsland = nullptr;
   std::shared_ptr<PatriaMapZone> mZone;
   S32 mStart = 0;
   S32 mGoal = 0;
   Point3F mStartPosition;
   std::vector<Entry> mOpen;   // ascending distance
   std::vector<Entry> mClosed; // in the order territories were finished
};
} // namespace Thaumarchs::GameServer
