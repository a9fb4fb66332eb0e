// The battle's units and buildings per side, the map boundary hook and the
// segment test the steering uses.
#include "stormgild/unit/soldier/battleRoster.h"

#include "sim/sceneObject.h"
#include "sim/sceneObjectMoves.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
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

// The grid's cell edge, in world units.
constexpr F32 kCellSize = 2.0f;
// Beyond this many cells a question walks the whole roster instead.
constexpr S64 kMostCellsAsked = 256;
constexpr F32 kFarthestCell = 1.0e9f;

// The cell of a coordinate, within +-1e9; coordinates far out share the
// outermost cells (the mapping keeps its order, so a range of coordinates
// still maps onto a range of cells).
S32 cellOf(F32 v)
{
   const F32 cell = std::floor(v / kCellSize);
   return S32(std::fmax(-kFarthestCell, std::fmin(kFarthestCell, cell)));
}

U64 cellKey(S32 x, S32 y)
{
   return (U64(U32(x)) << 32) | U64(U32(y));
}

bool isFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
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

BattleRoster::BattleRoster(bool client) : mClientSide(client) {}

BattleRoster& BattleRoster::get(bool client)
{
   static BattleRoster host(false);
   static BattleRoster clientSide(true);
   return client ? clientSide : host;
}

void BattleRoster::addUnit(Unit* unit)
{
   addOnce(mUnits, unit);
   invalidateGrid();
}

void BattleRoster::removeUnit(Unit* unit)
{
   removeFrom(mUnits, unit);
   invalidateGrid();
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
   std::vector<SceneObject*> buildings = live(mBuildings);
   ThaumarchsConnection* connection = mClientSide ? nullptr : ThaumarchsConnection::getConnectionToServer();
   if (connection)
      for (RTSUnit* building : connection->getBuildings())
         if (std::find(buildings.begin(), buildings.end(), building) == buildings.end())
            buildings.push_back(building);
   return buildings;
}

void BattleRoster::clear()
{
   mUnits.clear();
   mBuildings.clear();
   invalidateGrid();
}

// --- the neighbour grid -----------------------------------------------------------------------

void BattleRoster::onSceneObjectMoved(SceneObject* object)
{
   // A unit joins the roster of its own side.
   get(object->isGhost()).unitMoved(object);
}

U32 BattleRoster::bucketOf(U64 cell) const
{
   // The table's size is a power of two.
   const U64 mixed = (cell ^ (cell >> 29)) * 0x9e3779b97f4a7c15ull;
   return U32(mixed >> 32) & U32(mBucketHead.size() - 1);
}

void BattleRoster::linkIntoBucket(U32 index, U32 bucket)
{
   const U32 first = mBucketHead[bucket];
   mPrevInBucket[index] = NoIndex;
   mNextInBucket[index] = first;
   if (first != NoIndex)
      mPrevInBucket[first] = index;
   mBucketHead[bucket] = index;
}

void BattleRoster::unlinkFromBucket(U32 index, U32 bucket)
{
   const U32 prev = mPrevInBucket[index], next = mNextInBucket[index];
   if (prev != NoIndex)
      mNextInBucket[prev] = next;
   else
      mBucketHead[bucket] = next;
   if (next != NoIndex)
      mPrevInBucket[next] = prev;
}

void BattleRoster::layGrid()
{
   setSceneObjectMovedListener(onSceneObjectMoved);
   const size_t count = mUnits.size();
   size_t buckets = 64;
   while (buckets < count * 4)
      buckets *= 2;
   mBucketHead.assign(buckets, NoIndex);
   mNextInBucket.assign(count, NoIndex);
   mPrevInBucket.assign(count, NoIndex);
   mCellOf.assign(count, NoCell);
   mPositions.assign(count, Point3F(0.0f, 0.0f, 0.0f));
   mRadii.assign(count, 0.0f);
   mFiledUnits = 0;
   mLargestRadius = 0.0f;
   mSmallestRadius = 0.0f;
   for (U32 i = 0; i < U32(count); ++i)
   {
      Unit* unit = mUnits[i];
      if (!unit)
         continue;
      unit->setMovedListenerSlot(i);
      const F32 r = unit->getScaledRadius();
      mLargestRadius = mFiledUnits == 0 ? r : std::fmax(mLargestRadius, r);
      mSmallestRadius = mFiledUnits == 0 ? r : std::fmin(mSmallestRadius, r);
      ++mFiledUnits;
      mRadii[i] = r;
      fileUnit(i, unit->getPosition());
   }
   mGridLaid = true;
}

void BattleRoster::fileUnit(U32 index, const Point3F& position)
{
   mPositions[index] = position;
   // A position that is not finite is at no finite distance from anything.
   const U64 key = isFinite(position) ? cellKey(cellOf(position.x), cellOf(position.y)) : NoCell;
   const U64 old = mCellOf[index];
   if (key == old)
      return;
   if (old != NoCell)
      unlinkFromBucket(index, bucketOf(old));
   if (key != NoCell)
      linkIntoBucket(index, bucketOf(key));
   mCellOf[index] = key;
}

void BattleRoster::unitMoved(SceneObject* object)
{
   if (!mGridLaid)
      return;
   // Any other object's slot is another listener's number or none; a unit
   // left out of the roster since keeps a slot that names another unit.
   const U32 index = object->getMovedListenerSlot();
   if (index >= mUnits.size() || mUnits[index].getObject() != object)
      return;
   Unit* unit = mUnits[index];
   const F32 r = unit->getScaledRadius();
   mRadii[index] = r;
   mLargestRadius = std::fmax(mLargestRadius, r);
   mSmallestRadius = std::fmin(mSmallestRadius, r);
   fileUnit(index, unit->getPosition());
}

void BattleRoster::appendAll(std::vector<Nearby>& out) const
{
   for (U32 i = 0; i < U32(mUnits.size()); ++i)
      if (Unit* unit = mUnits[i])
         out.push_back({unit, mPositions[i], mRadii[i]});
}

void BattleRoster::findNear(const Point3F& centre, F32 radius, std::vector<Nearby>& out)
{
   out.clear();
   if (!mGridLaid)
      layGrid();
   if (mFiledUnits == 0)
      return;
   const F32 reach = radius + mLargestRadius;
   if (!std::isfinite(reach) || !(radius + mSmallestRadius > 0.0f))
      return appendAll(out);
   // Nothing lies within a finite distance of a point that is not finite.
   if (!isFinite(centre))
      return;
   // Room for the rounding of the distances the caller works out.
   const F32 margin = reach * 0.01f + (std::fabs(centre.x) + std::fabs(centre.y)) * 1.0e-5f + 0.001f;
   const F32 span = reach + margin;
   const S32 x0 = cellOf(centre.x - span), x1 = cellOf(centre.x + span);
   const S32 y0 = cellOf(centre.y - span), y1 = cellOf(centre.y + span);
   if ((S64(x1) - x0 + 1) * (S64(y1) - y0 + 1) > kMostCellsAsked)
      return appendAll(out);
   mFound.clear();
   for (S32 x = x0; x <= x1; ++x)
      for (S32 y = y0; y <= y1; ++y)
         for (U32 i = mBucketHead[bucketOf(cellKey(x, y))]; i != NoIndex; i = mNextInBucket[i])
            mFound.push_back(i);
   // Roster order; two cells of one bucket name its units twice.
   std::sort(mFound.begin(), mFound.end());
   mFound.erase(std::unique(mFound.begin(), mFound.end()), mFound.end());
   for (U32 index : mFound)
      if (Unit* unit = mUnits[index])
         out.push_back({unit, mPositions[index], mRadii[index]});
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
