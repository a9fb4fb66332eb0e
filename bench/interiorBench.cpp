// Interior queries on a generated level of 500 hulls: 500 square pillars
// (2 x 2 x 10, 4 units apart on a 25 x 20 grid) standing in the open, split
// by a BSP built here, each pillar one solid leaf and one hull with its six
// faces as surfaces:
//   - castRay over 100,000 seeded random segments in the level's box; goal
//     500,000 rays a second;
//   - buildPolyList for 10,000 seeded unit boxes; goal under 20 us a box.
// A sample of the rays is checked against the pillars' boxes first.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "collision/concretePolyList.h"
#include "core/frameTemp.h"
#include "interior/interior.h"
#include "sim/container.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Builds a BSP level in memory, then times ray casts and polygon gathering against it.
// LevelBuilder recurses through split down to pillarTree, which emits planes, nodes and faces for
// one pillar; build then adds the leaves, hulls and coordinate bins that refer to pillars by
// index. level() does this on its first call and gives both benchmarks the same Level, with its
// rays and boxes drawn in advance so that generating them is not timed. Pillar order is the shared
// key: solid leaf, hull and bin entry i must all mean pillars[i].
constexpr U32 GridX = 25, GridY = 20;
constexpr F32 Spacing = 4.0f, Side = 2.0f, Height = 10.0f;

// Builds the level's tables.
struct LevelBuilder
{
   // Filled in place and not owned. Its tables must be empty when build() starts, since indices
   // are taken from their sizes.
   Interior& level;
   std::vector<Box3F> pillars;

   // Planes are appended without looking for duplicates: 500 pillars give 3,000 face planes and
   // the 499 splits one each, so the last index is 3,498 and fits a U16.
   U16 addPlane(const PlaneF& plane)
   {
      level.mPlanes.push_back(plane);
      return U16(level.mPlanes.size() - 1);
   }
   // Children are made before their parent, because a node stores the indices that earlier calls
   // returned.
   U16 addNode(U16 plane, U16 front, U16 back)
   {
      Interior::BSPNode node;
      node.planeIndex = plane;
      node.frontIndex = front;
      node.backIndex = back;
      level.mBSPNodes.push_back(node);
      return U16(level.mBSPNodes.size() - 1);
   }

   // One pillar: a chain of its six outward face planes whose fronts are
   // open (zone 0), ending in its solid leaf.
   U16 pillarTree(U32 index)
   {
      const Box3F& box = pillars[index];
      // The low bits carry the pillar's number, so build() must push the solid leaves in pillar
      // order.
      const U16 solid = U16(Interior::LeafFlag | Interior::SolidLeafFlag | index);
      const U16 open = Interior::LeafFlag; // zone 0
      U16 child = solid;
      for (U32 axis = 0; axis < 3; ++axis)
         for (S32 sign : {-1, 1})
         {
            Point3F n(0, 0, 0);
            n[axis] = F32(sign);
            const F32 at = sign < 0 ? box.minExtents[axis] : box.maxExtents[axis];
            // The normal points out of the pillar and the constant is minus the plane's distance
            // along it. For pillar 0, the high x face at 2 gives x - 2, positive outside; the low
            // face of a pillar starting at x = 4 gives -x + 4, positive below 4.
            const U16 plane = addPlane(PlaneF(n.x, n.y, n.z, -F32(sign) * at));
            addFace(index, plane, axis, sign);
            // Nodes are referenced by index; the root of the chain is made last.
            child = addNode(plane, open, child);
         }
      // The last node made, for the high z face, heads the chain. A point reaches the solid leaf
      // only after lying behind all six planes.
      return child;
   }

   // The face of a pillar on a plane as a surface, wound clockwise seen from
   // its normal and stored as a strip.
   void addFace(U32 index, U16 plane, U32 axis, S32 sign)
   {
      const Box3F& box = pillars[index];
      // Taking the other two axes in cyclic order makes the loop run counter-clockwise seen from
      // the positive side of the axis, whichever axis it is.
      const U32 a = (axis + 1) % 3, b = (axis + 2) % 3;
      Point3F loop[4];
      const F32 ua[4] = {box.minExtents[a], box.maxExtents[a], box.maxExtents[a],
                         box.minExtents[a]};
      const F32 ub[4] = {box.minExtents[b], box.minExtents[b], box.maxExtents[b],
                         box.maxExtents[b]};
      for (U32 k = 0; k < 4; ++k)
      {
         loop[k][axis] = sign < 0 ? box.minExtents[axis] : box.maxExtents[axis];
         loop[k][a] = ua[k];
         loop[k][b] = ub[k];
      }
      const Point3F n = level.mPlanes[plane].getNormal();
      // For an x face the two edges are (0, 2, 0) and (0, 0, 10), whose cross product is (20, 0,
      // 0). That agrees with a +x normal, so the loop is reversed; for a -x normal it is already
      // clockwise and stays.
      if (mDot(mCross(loop[1] - loop[0], loop[2] - loop[1]), n) > 0.0f)
         std::reverse(loop, loop + 4);
      Interior::Surface surface;
      surface.windingStart = level.mWindings.size();
      surface.windingCount = 4;
      surface.planeIndex = plane;
      surface.fanMask = 0xF;
      // Strip order swaps the last two corners: 0, 1, 3, 2 gives triangles 0-1-3 and 1-3-2, which
      // cover the square. Each face gets four points of its own, shared with no other face.
      for (U32 k : {0u, 1u, 3u, 2u})
      {
         level.mPoints.push_back(loop[k]);
         level.mWindings.push_back(level.mPoints.size() - 1);
      }
      level.mSurfaces.push_back(surface);
   }

   // The pillars in order[first, last) split at the middle of their
   // centres along the longer spread.
   U16 split(std::vector<U32>& order, U32 first, U32 last)
   {
      // A single pillar ends the recursion. The range must never be empty, as order[first] is read
      // straight away.
      if (last - first == 1)
         return pillarTree(order[first]);
      Box3F spread(pillars[order[first]].getCenter(), pillars[order[first]].getCenter());
      for (U32 i = first; i < last; ++i)
         spread.extend(pillars[order[i]].getCenter());
      const U32 axis = spread.getExtents().x >= spread.getExtents().y ? 0 : 1;
      std::sort(order.begin() + first, order.begin() + last,
                [&](U32 p, U32 q)
                { return pillars[p].getCenter()[axis] < pillars[q].getCenter()[axis]; });
      // Pillars with the same centre on the axis must stay on one side, or no plane could part
      // them. In the first split the x spread is 96 against 76 in y; index 250 falls inside the
      // column centred at 49, so middle steps back to 240, where that column begins.
      U32 middle = (first + last) / 2;
      const F32 cut = pillars[order[middle]].getCenter()[axis];
      while (middle > first && pillars[order[middle - 1]].getCenter()[axis] == cut)
         --middle;
      // If the tied group starts the range, the cut goes after it instead, so the back side is not
      // empty. The front is not empty either: distinct centres guarantee some spread on the longer
      // axis.
      if (middle == first)
         while (middle < last && pillars[order[middle]].getCenter()[axis] == cut)
            ++middle;
      const U16 back = split(order, first, middle);
      const U16 front = split(order, middle, last);
      // The recursive calls reorder pillars only within their own halves, so first to middle still
      // holds the same set here.
      F32 lowEdge = -1e30f;
      for (U32 i = first; i < middle; ++i)
         lowEdge = std::max(lowEdge, pillars[order[i]].maxExtents[axis]);
      // The plane lies in the middle of the gap and cuts no pillar. In the first split the back
      // half ends at x = 46 and the next column starts at 48, giving 47.
      const F32 value = lowEdge + (Spacing - Side) * 0.5f;
      Point3F n(0, 0, 0);
      n[axis] = 1.0f;
      return addNode(addPlane(PlaneF(n.x, n.y, n.z, -value)), front, back);
   }

   void build()
   {
      for (U32 i = 0; i < GridX; ++i)
         for (U32 j = 0; j < GridY; ++j)
            pillars.push_back(
                Box3F(i * Spacing, j * Spacing, 0, i * Spacing + Side, j * Spacing + Side, Height));
      std::vector<U32> order(pillars.size());
      for (U32 i = 0; i < order.size(); ++i)
         order[i] = i;
      const U16 root = split(order, 0, order.size());
      // Node 0 must be the root: swap it with the first node made.
      if (root != 0)
      {
         // The root is made last, so it sits at the end of the table. After the swap, references
         // to the two moved nodes must be exchanged as well; the else keeps a child just changed
         // from 0 to root from being changed back.
         std::swap(level.mBSPNodes[0], level.mBSPNodes[root]);
         for (Interior::BSPNode& node : level.mBSPNodes)
            for (U16* child : {&node.frontIndex, &node.backIndex})
               if (*child == 0)
                  *child = root;
               else if (*child == root)
                  *child = 0;
      }
      Interior::Zone outside;
      // This is zone 0, the one the open leaves name, so it has to be the first zone pushed.
      level.mZones.push_back(outside);
      for (U32 i = 0; i < pillars.size(); ++i)
      {
         Interior::BSPSolidLeaf leaf;
         leaf.surfaceIndex = level.mSolidLeafSurfaces.size();
         leaf.surfaceCount = 6;
         level.mBSPSolidLeaves.push_back(leaf);
         Interior::ConvexHull hull;
         hull.hullStart = level.mCollision.hullIndices.size();
         hull.hullCount = 8;
         hull.surfaceStart = level.mCollision.hullSurfaceIndices.size();
         hull.surfaceCount = 6;
         const Box3F& box = pillars[i];
         hull.minX = box.minExtents.x, hull.maxX = box.maxExtents.x;
         hull.minY = box.minExtents.y, hull.maxY = box.maxExtents.y;
         hull.minZ = box.minExtents.z, hull.maxZ = box.maxExtents.z;
         for (U32 k = 0; k < 8; ++k)
         {
            // Bits 0, 1 and 2 of k choose the high x, y and z side: k = 5 is high x, low y, high
            // z. These corners are added apart from the face points.
            level.mPoints.push_back(Point3F(k & 1 ? box.maxExtents.x : box.minExtents.x,
                                            k & 2 ? box.maxExtents.y : box.minExtents.y,
                                            k & 4 ? box.maxExtents.z : box.minExtents.z));
            level.mCollision.hullIndices.push_back(level.mPoints.size() - 1);
         }
         for (U32 f = 0; f < 6; ++f)
         {
            level.mSolidLeafSurfaces.push_back(i * 6 + f);
            level.mCollision.hullSurfaceIndices.push_back(i * 6 + f);
         }
         level.mCollision.convexHulls.push_back(hull);
      }
      Box3F bounds = pillars[0];
      for (const Box3F& box : pillars)
         bounds.extend(box.minExtents), bounds.extend(box.maxExtents);
      level.mBoundingBox = bounds;
      // The bounds are 98 by 78, so a cell is 6.125 by 4.875.
      const F32 cellX = bounds.getExtents().x / 16, cellY = bounds.getExtents().y / 16;
      for (U32 x = 0; x < 16; ++x)
         for (U32 y = 0; y < 16; ++y)
         {
            Interior::CoordBin& bin = level.mCoordBins[x * 16 + y];
            bin.binStart = level.mCoordBinIndices.size();
            // The huge z range leaves the overlap test to x and y alone.
            const Box3F cell(bounds.minExtents.x + x * cellX, bounds.minExtents.y + y * cellY,
                             -1e9f, bounds.minExtents.x + (x + 1) * cellX,
                             bounds.minExtents.y + (y + 1) * cellY, 1e9f);
            // A pillar goes into each bin it overlaps: one spanning x = 12 to 14 crosses the cell
            // edge at 12.25 and is listed on both sides. A bin's entries must be contiguous, so
            // one bin is finished before the next begins.
            for (U32 i = 0; i < pillars.size(); ++i)
               if (pillars[i].isOverlapped(cell))
                  level.mCoordBinIndices.push_back(U16(i));
            bin.binCount = level.mCoordBinIndices.size() - bin.binStart;
         }
   }
};

struct Level
{
   Interior interior;
   // A copy of the builder's boxes, kept so castsAgree has a reference that does not depend on the
   // BSP.
   std::vector<Box3F> pillars;
   std::vector<std::pair<Point3F, Point3F>> rays;
   std::vector<Box3F> boxes;
};

Level& level()
{
   // The static initialiser runs once, on the first call, and the level then lives until the
   // process exits.
   static std::unique_ptr<Level> made = []
   {
      startBenchEngine();
      if (!FrameTemp::isInitialized())
         FrameTemp::init();
      auto l = std::make_unique<Level>();
      LevelBuilder builder{l->interior, {}};
      builder.build();
      l->pillars = builder.pillars;
      std::mt19937 random(118);
      const Box3F& b = l->interior.mBoundingBox;
      // The ranges reach past the level, here from -5 to 103, so segments can also start outside
      // the pillars or miss them.
      std::uniform_real_distribution<F32> x(b.minExtents.x - 5, b.maxExtents.x + 5);
      std::uniform_real_distribution<F32> y(b.minExtents.y - 5, b.maxExtents.y + 5);
      std::uniform_real_distribution<F32> z(-2, Height + 2);
      for (U32 i = 0; i < 100000; ++i)
         l->rays.push_back(
             {Point3F(x(random), y(random), z(random)), Point3F(x(random), y(random), z(random))});
      // Boxes continue the same random sequence, so changing the number of rays also changes the
      // boxes.
      for (U32 i = 0; i < 10000; ++i)
      {
         const Point3F at(x(random), y(random), z(random));
         l->boxes.push_back(Box3F(at, at + Point3F(1, 1, 1)));
      }
      return l;
   }();
   return *made;
}

// Whether the casts of a sample agree with the pillars' boxes (a few may
// differ where a segment grazes an edge).
bool castsAgree(Level& l)
{
   U32 disagree = 0;
   // Testing 2,000 rays against 500 boxes is up to a million box tests, which is why only a sample
   // is checked.
   for (U32 i = 0; i < 2000; ++i)
   {
      const auto& [s, e] = l.rays[i];
      bool boxHit = false;
      for (const Box3F& box : l.pillars)
         boxHit = boxHit || box.collideLine(s, e);
      RayInfo info;
      // Adds 1 when one side hits and the other misses. Only hit or miss is compared, not where
      // the ray struck.
      disagree += boxHit != l.interior.castRay(s, e, &info);
   }
   return disagree <= 10;
}

void report(const char* key, const char* line)
{
   std::printf("%s\n", line);
   // Storing under a key already used replaces the earlier line, so a repeated benchmark leaves
   // its latest result in the summary.
   setSummaryLine(key, line);
}

void BM_InteriorCastRay(benchmark::State& state)
{
   Level& l = level();
   // Runs before the timed loop, so checking costs nothing in the figure and wrong casts yield no
   // rate.
   if (!castsAgree(l))
   {
      state.SkipWithError("the casts disagree with the pillars");
      return;
   }
   std::vector<double> rates;
   U32 hits = 0;
   for (auto _ : state)
   {
      // Reset so that the reported count is for one pass over the rays, not the sum of ten.
      hits = 0;
      const double s = benchSecondsOf(
          [&]
          {
             RayInfo info;
             for (const auto& [start, end] : l.rays)
                hits += l.interior.castRay(start, end, &info);
          });
      rates.push_back(double(l.rays.size()) / s);
      state.SetIterationTime(s);
   }
   const double rate = benchMedian(rates);
   state.counters["rays/s"] = rate;
   // The goal is only shown beside the result; missing it does not fail the benchmark.
   state.counters["goal rays/s"] = 500000.0;
   char line[300];
   std::snprintf(line, sizeof line,
                 "interior castRay on 500 hulls: %.0f rays/s (goal 500000), %u of %zu rays hit",
                 rate, hits, l.rays.size());
   report("interior castRay", line);
}
BENCHMARK(BM_InteriorCastRay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_InteriorPolyList(benchmark::State& state)
{
   Level& l = level();
   std::vector<double> perBox;
   size_t polygons = 0;
   ConcretePolyList list;
   for (auto _ : state)
   {
      polygons = 0;
      const double s = benchSecondsOf(
          [&]
          {
             for (const Box3F& box : l.boxes)
             {
                // The list is reused between boxes, so without this polygons from earlier boxes
                // would be counted again.
                list.clear();
                l.interior.buildPolyList(&list, box, MatrixF(), Point3F(1, 1, 1));
                polygons += list.mPolyList.size();
             }
          });
      // Seconds for the pass become microseconds a box: 0.2 s over 10,000 boxes is 20.
      perBox.push_back(s * 1e6 / double(l.boxes.size()));
      state.SetIterationTime(s);
   }
   const double us = benchMedian(perBox);
   state.counters["us/box"] = us;
   state.counters["goal us/box"] = 20.0;
   char line[300];
   std::snprintf(
       line, sizeof line,
       "interior buildPolyList on 500 hulls: %.2f us a unit box (goal under 20 us), %zu polygons "
       "for %zu boxes",
       us, polygons, l.boxes.size());
   report("interior polylist", line);
}
BENCHMARK(BM_InteriorPolyList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
} // namespace
