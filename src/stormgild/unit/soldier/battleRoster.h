// What a battle unit's steering looks at besides itself: every unit of the
// battle on this side (host or client), the battle's buildings, and the
// boundary of the battle map.
//
// BattleRoster: units join the roster of their side when they are added and
// leave it when removed. The host's buildings are those its local
// connection to the server lists (building.h), together with any scene
// object filed here by hand (their "collision" field and world box are
// read). Deleted objects drop out by themselves.
//
// The steering asks for the units near a point (findNear) rather than walk
// the whole roster: a grid of 2 x 2 unit cells in x and y files every
// unit's roster index under the cell of its position. The grid is laid at
// the first question after the roster changed, reading every position
// once; from then on every unit that moves or changes size is re-filed as
// it does (sceneObjectMoves.h), so the answers hold the positions and radii
// the units have at the moment of asking. A unit carries its roster index
// as its moved-listener slot, so a move finds its record without a look-up.
//
// The cells are hashed onto a table of buckets of at least four per unit;
// cells that share a bucket only make an answer a little longer. A bucket
// chains its units' indices (mNextInBucket, mPrevInBucket), so filing and
// re-filing allocate nothing.
//
// MapBoundary: the map's boundary as the path finder knows it. Without a
// boundary (nothing installed) every point counts as inside and nothing is
// crossed. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

#include <vector>

class SceneObject;

namespace Thaumarchs
{
class Unit;

class BattleRoster
{
public:
   static BattleRoster& get(bool client);

   void addUnit(Unit* unit);
   void removeUnit(Unit* unit);
   // The live units, in the order they joined.
   std::vector<Unit*> getUnits() const;
   void addBuilding(SceneObject* building);
   void removeBuilding(SceneObject* building);
   // The filed buildings, then on the host those of the connection's list
   // not filed here.
   std::vector<SceneObject*> getBuildings() const;
   void clear();

   // A live unit of the roster, its current position and scaled radius.
   struct Nearby
   {
      Unit* unit;
      Point3F position;
      F32 radius;
   };
   // Into out (emptied first), in roster order: every live unit o whose
   // position lies within radius + o's scaled radius of centre, and possibly
   // a few more beyond. Every live unit when no such distance bounds the
   // answer (a radius that is not finite, or one that a unit's scaled radius
   // cancels to zero or less).
   void findNear(const Point3F& centre, F32 radius, std::vector<Nearby>& out);

private:
   // Out of line: the members' destructors need Unit complete.
   explicit BattleRoster(bool client);
   void invalidateGrid() { mGridLaid = false; }
   void layGrid();
   void fileUnit(U32 index, const Point3F& position);
   void linkIntoBucket(U32 index, U32 bucket);
   void unlinkFromBucket(U32 index, U32 bucket);
   U32 bucketOf(U64 cell) const;
   void unitMoved(SceneObject* object);
   static void onSceneObjectMoved(SceneObject* object);
   void appendAll(std::vector<Nearby>& out) const;

   std::vector<SimObjectPtr<Unit>> mUnits;
   std::vector<SimObjectPtr<SceneObject>> mBuildings;
   bool mClientSide;

   // The neighbour grid: the first index of each bucket, each index's links
   // in its bucket, cell, position and scaled radius.
   // The key of cell (-2^31, -2^31), which no position reaches.
   static constexpr U64 NoCell = 0x8000000080000000ull;
   static constexpr U32 NoIndex = 0xffffffffu;
   std::vector<U32> mBucketHead;
   std::vector<U32> mNextInBucket;
   std::vector<U32> mPrevInBucket;
   std::vector<U64> mCellOf;
   std::vector<Point3F> mPositions;
   std::vector<F32> mRadii;
   std::vector<U32> mFound;
   U32 mFiledUnits = 0;
   bool mGridLaid = false;
   F32 mLargestRadius = 0.0f;
   F32 mSmallestRadius = 0.0f;
};

class MapBoundary
{
public:
   // One node of a boundary edge: its position and the unit direction that
   // points away from the boundary (to stand beside the node).
   struct Node
   {
      Point3F position{0.0f, 0.0f, 0.0f};
      Point3F offset{0.0f, 0.0f, 0.0f};
   };
   struct Edge
   {
      Node a;
      Node b;
   };

   virtual ~MapBoundary() = default;
   virtual bool isInsideMap(const Point3F& point) const = 0;
   // The crossing of start -> end with the boundary nearest to start, or 0,0,0.
   virtual Point3F findClosestIntersection(const Point3F& start, const Point3F& end) const = 0;
   // The crossed edge whose crossing is nearest to start; false when none.
   virtual bool findCrossedBoundaryEdge(const Point3F& start, const Point3F& end, Edge* out) const = 0;
   virtual std::vector<Point3F> getIntersections(const Point3F& start, const Point3F& end) const = 0;
   // Whether start -> end crosses the boundary.
   virtual bool intersectsMap(const Point3F& start, const Point3F& end) const
   {
      return !getIntersections(start, end).empty();
   }
   // The shortest way from start to end round the boundary, in walking
   // order, without start and end; empty when the straight way is open.
   virtual std::vector<Node> findPath(const Point3F& start, const Point3F& end) const
   {
      (void)start;
      (void)end;
      return {};
   }

   // The installed boundary, or null (no map graph).
   static MapBoundary* get() { return sCurrent; }
   static void install(MapBoundary* boundary) { sCurrent = boundary; }

private:
   static MapBoundary* sCurrent;
};

// The crossing of segments a0 -> a1 and b0 -> b1 in x and y, strictly inside
// both; (0, 0) when they do not cross, are parallel (|determinant| < 0.01) or
// share an end point.
Point2F intersectSegments(const Point2F& a0, const Point2F& a1, const Point2F& b0, const Point2F& b1);
} // namespace Thaumarchs
