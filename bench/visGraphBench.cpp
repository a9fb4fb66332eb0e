// The visibility graph on a generated map of 300 nodes (an outer wall and
// 74 square holes on a jittered grid, links between nodes within 330 units
// that see each other):
//   - findPath calls a second between seeded points whose straight way
//     crosses the boundary; goal 2,000;
//   - one tick's boundary tests for 500 walking units (each: the crossed
//     edge of its last step, and whether its next point is inside the map);
//     goal under 0.5 ms.
// Each also against the literal form kept here (every edge read through its
// nodes and tested in the formula's order; the search sorting its whole
// open list with a stable sort after every step), which must give the same
// answers; the ratio is printed beside the figures.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "game/objects/missionArea.h"
#include "stormgild/unit/path/visGraph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#pragma STDC FP_CONTRACT OFF
#pragma clang fp contract(off)

using Thaumarchs::MapBoundary;
using Thaumarchs::VGNode;
using Thaumarchs::VisGraph;

namespace
{
// Side of the square map. The corners handed to addNode lie within 0 to 2000, while the sampled
// points further down are drawn from -900 to 900.
constexpr S32 MapSize = 2000;

// --- the literal form ---------------------------------------------------------------------------

Point2F literalCrossing(const Point3F& s, const Point3F& t, const Point3F& a, const Point3F& b)
{
   // The point (0, 0) stands for "no crossing", and crossed() below reads it that way, so the two
   // must change together.
   const Point2F none(0.0f, 0.0f);
   // Segments that share an end do not count as crossing, so a way that starts or ends on a corner
   // is not stopped by the edges meeting there.
   if (t == s || s == a || s == b || t == a || t == b || a == b)
      return none;
   const F32 den = (a.y - b.y) * (t.x - s.x) - (a.x - b.x) * (t.y - s.y);
   // Near zero the segments are parallel or very short, and the divisions below would blow up.
   if (std::fabs(den) < 0.01f)
      return none;
   const F32 u = ((s.y - b.y) * (a.x - b.x) - (s.x - b.x) * (a.y - b.y)) / den;
   const F32 v = ((s.y - b.y) * (t.x - s.x) - (s.x - b.x) * (t.y - s.y)) / den;
   // The bounds are strict, so merely touching an end is no crossing. Written as a negation, the
   // test also turns away NaN.
   if (!(u > 0.0f && u < 1.0f && v > 0.0f && v < 1.0f))
      return none;
   return Point2F(s.x + u * (t.x - s.x), s.y + u * (t.y - s.y));
}

bool crossed(const Point2F& p)
{
   // Both coordinates must be zero to mean none; a crossing on just one of the axes still counts.
   return !(p.x == 0.0f && p.y == 0.0f);
}

// Holds only a reference, so the graph must outlive it. Although its methods are const, search()
// overwrites the distance, visited and previous fields of the graph's own nodes.
struct Literal
{
   const VisGraph& graph;

   Point3F at(U32 node) const { return graph.getNode(S32(node))->getPosition(); }

   bool intersects(const Point3F& s, const Point3F& t) const
   {
      for (const VisGraph::BoundaryEdge& e : graph.getBoundary())
         if (crossed(literalCrossing(s, t, at(e.nodeA), at(e.nodeB))))
            return true;
      return false;
   }
   bool inside(const Point3F& p) const
   {
      // Even-odd rule along a ray towards large y. A point in a hole crosses the hole's far side
      // and the outer wall, which makes 2, so it is outside; a point in open ground below one hole
      // crosses 3 edges and is inside.
      U32 count = 0;
      for (const VisGraph::BoundaryEdge& e : graph.getBoundary())
         count += crossed(literalCrossing(p, Point3F(p.x, 100000.0f, 0.0f), at(e.nodeA), at(e.nodeB)));
      return count & 1;
   }
   // The crossed edge nearest to s, -1 for none.
   S32 crossedEdge(const Point3F& s, const Point3F& t) const
   {
      F32 best = VisGraph::Far;
      S32 found = -1;
      const auto& boundary = graph.getBoundary();
      for (U32 k = 0; k < boundary.size(); ++k)
      {
         const Point2F c = literalCrossing(s, t, at(boundary[k].nodeA), at(boundary[k].nodeB));
         const F32 x = s.x - c.x, y = s.y - c.y;
         // Distances stay squared, also against Far. The strict comparison keeps the lower edge
         // index when two crossings are equally near.
         if (crossed(c) && x * x + y * y < best)
         {
            best = x * x + y * y;
            found = S32(k);
         }
      }
      return found;
   }
   VGNode* nearest(const Point3F& p) const
   {
      F32 best = VisGraph::Far;
      VGNode* found = nullptr;
      for (U32 i = 0; i < graph.getNodeCount(); ++i)
      {
         VGNode* node = graph.getNode(S32(i));
         const Point3F d = p - node->getOffsetPosition();
         const F32 squared = d.x * d.x + d.y * d.y + d.z * d.z;
         // The cheap distance test comes first, so the walk over the whole boundary runs only for
         // nodes that would beat the best so far. If no node can be seen from p, the result is
         // null.
         if (squared < best && !intersects(p, node->getOffsetPosition()))
         {
            best = squared;
            found = node;
         }
      }
      return found;
   }
   std::vector<VGNode*> search(VGNode* source, VGNode* target) const
   {
      std::vector<VGNode*> list;
      for (U32 i = 0; i < graph.getNodeCount(); ++i)
      {
         VGNode* node = graph.getNode(S32(i));
         node->mDistance = FLT_MAX;
         node->mVisited = false;
         node->mPrevious = nullptr;
         list.push_back(node);
      }
      // As the one node at zero, the source sorts to the front. It is still in the list when the
      // loop starts, so it is taken as current twice; the second pass finds nothing shorter.
      source->mDistance = 0.0f;
      const auto byDistance = [](const VGNode* p, const VGNode* q) { return p->mDistance < q->mDistance; };
      std::stable_sort(list.begin(), list.end(), byDistance);
      VGNode* current = source;
      while (!list.empty())
      {
         for (const SimObjectPtr<VGNode>& link : current->getNeighbours())
         {
            VGNode* next = link;
            if (next->mVisited)
               continue;
            const F32 d = current->mDistance + (next->getPosition() - current->getPosition()).len();
            // For a node not reached yet, FLT_MAX plus a link's length rounds back to FLT_MAX, so
            // unreached nodes never become anyone's mPrevious.
            if (d < next->mDistance)
            {
               next->mDistance = d;
               next->mPrevious = current;
            }
         }
         current->mVisited = true;
         // The next node is taken before the list is sorted again, so the choice rests on the
         // distances from before this step's links were followed. Sorting first could settle nodes
         // in another order and give other paths than the ones compared in sameAnswers.
         current = list.front();
         list.erase(list.begin());
         std::stable_sort(list.begin(), list.end(), byDistance);
      }
      // The path runs from the target back to the source. A target that was never reached has no
      // mPrevious and comes back as a path of itself alone.
      std::vector<VGNode*> path;
      for (VGNode* node = target; node; node = node->mPrevious)
         path.push_back(node);
      return path;
   }
   std::vector<VGNode*> findPath(const Point3F& d, const Point3F& p) const
   {
      VGNode* nD = nearest(d);
      VGNode* nP = nearest(p);
      VGNode* nE = nullptr;
      // The second candidate start is an end of the first wall met on the way from p to d: the end
      // nearer to d, or nodeB when both are equally near.
      if (const S32 k = crossedEdge(p, d); k >= 0)
      {
         const VisGraph::BoundaryEdge& e = graph.getBoundary()[U32(k)];
         const auto h = [&](U32 n) {
            const F32 x = d.x - at(n).x, y = d.y - at(n).y;
            return x * x + y * y;
         };
         nE = graph.getNode(S32(h(e.nodeA) < h(e.nodeB) ? e.nodeA : e.nodeB));
      }
      if (!nD)
         return {};
      const auto cost = [&](const std::vector<VGNode*>& path, VGNode* from) {
         // The leg from p to the first node is added as a squared length, not a length.
         const F32 first = (p - from->getPosition()).lenSquared();
         return VisGraph::pathCost(path) + first;
      };
      if (nP && nE)
      {
         std::vector<VGNode*> path1 = search(nP, nD);
         // The first cost is taken before the second search, which resets the search fields of
         // every node. On equal costs the path by the wall's end wins.
         const F32 cost1 = cost(path1, nP);
         std::vector<VGNode*> path2 = search(nE, nD);
         return cost(path2, nE) <= cost1 ? path2 : path1;
      }
      if (nP || nE)
         return search(nP ? nP : nE, nD);
      return {};
   }
};

// --- the map ------------------------------------------------------------------------------------

struct Map
{
   // Registered with the simulation and released through deleteObject() in the destructor, not
   // with delete.
   VisGraph* graph = nullptr;
   std::vector<std::pair<Point3F, Point3F>> trips; // (destination, start) crossing the boundary
   std::vector<std::pair<Point3F, Point3F>> steps; // (last, now) of walking units

   Map()
   {
      startBenchEngine();
      MissionArea::setGlobalArea(RectI(0, 0, MapSize, MapSize));
      graph = new VisGraph;
      graph->setToolMapSize(Point2I(MapSize, MapSize));
      graph->registerObject("VisibilityGraph");
      std::mt19937 random(1216);
      const auto loop = [&](const std::vector<Point2I>& corners) {
         // Adds one closed ring. Node numbers continue from the current count, so the first hole
         // gets nodes 4 to 7 and edges 4-5, 5-6, 6-7 and 7-4, the modulo closing the ring.
         const S32 first = S32(graph->getNodeCount());
         for (const Point2I& c : corners)
            graph->addNode(F32(c.x), F32(c.y));
         for (S32 k = 0; k < S32(corners.size()); ++k)
            graph->addBoundary(first + k, first + (k + 1) % S32(corners.size()));
      };
      loop({{20, 20}, {1980, 20}, {1980, 1980}, {20, 1980}});
      S32 holes = 0;
      for (S32 row = 0; row < 9; ++row)
         for (S32 col = 0; col < 9; ++col)
         {
            // The sum row + col is 5 in six cells and 16 in one, so 81 - 7 = 74 cells get a hole,
            // and 4 + 74 * 4 gives the 300 nodes.
            if (holes == 74 || (row + col) % 11 == 5)
               continue;
            // The jitter is -30 to 30 and the side 40 to 89, so neighbouring holes stay at least
            // 210 - 60 - 89 = 61 apart and the furthest corner, 1919, stays within the wall at
            // 1980.
            const S32 x = 120 + col * 210 + S32(random() % 61) - 30;
            const S32 y = 120 + row * 210 + S32(random() % 61) - 30;
            const S32 s = 40 + S32(random() % 50);
            // Wound the opposite way round from the outer wall.
            loop({{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}});
            ++holes;
         }
      graph->calcNormals();
      for (U32 i = 0; i < graph->getNodeCount(); ++i)
         for (U32 j = 0; j < graph->getNodeCount(); ++j)
         {
            VGNode* a = graph->getNode(S32(i));
            VGNode* b = graph->getNode(S32(j));
            // Every ordered pair is visited, so each node adds its own side of a link. The length
            // test spares most of the 89,700 pairs the boundary test.
            if (i != j && (a->getPosition() - b->getPosition()).len() <= 330.0f &&
                !graph->intersectsMap(a->getPosition(), b->getPosition()))
               a->addNeighbour(b);
         }
      std::uniform_real_distribution<F32> coordinate(-900.0f, 900.0f);
      const auto insidePoint = [&] {
         for (;;)
         {
            const Point3F p(coordinate(random), coordinate(random), 0.0f);
            if (graph->isInsideMap(p))
               return p;
         }
      };
      while (trips.size() < 500)
      {
         const Point3F d = insidePoint(), p = insidePoint();
         // Pairs that see each other or lie 600 or more apart are drawn again until there are 500.
         if (graph->intersectsMap(p, d) && (d - p).len() < 600.0f)
            trips.emplace_back(d, p);
      }
      std::uniform_real_distribution<F32> turn(0.0f, 6.2831853f);
      while (steps.size() < 500)
      {
         const Point3F now = insidePoint();
         const F32 a = turn(random);
         // The last position lies 0.15 units from the present one in a random direction. Only the
         // present one is known to be inside the map.
         steps.emplace_back(now - Point3F(std::cos(a), std::sin(a), 0.0f) * 0.15f, now);
      }
   }
   ~Map() { graph->deleteObject(); }
};

Map& map()
{
   // Built on the first call and shared by both benchmarks, which fetch it before their timed
   // loops.
   static Map instance;
   return instance;
}

// The two forms agree, or the figures mean nothing.
bool sameAnswers(const Map& m, const Literal& literal)
{
   for (const auto& [d, p] : m.trips)
      if (m.graph->findNodePath(d, p) != literal.findPath(d, p))
         return false;
   for (const auto& [last, now] : m.steps)
   {
      MapBoundary::Edge edge;
      // Only whether an edge was crossed is compared, not which edge.
      if (m.graph->findCrossedBoundaryEdge(last, now, &edge) != (literal.crossedEdge(last, now) >= 0) ||
          m.graph->isInsideMap(now) != literal.inside(now))
         return false;
   }
   return true;
}

void report(const char* key, const char* line)
{
   std::printf("%s\n", line);
   setSummaryLine(key, line);
}


void BM_VisGraphFindPath(benchmark::State& state)
{
   Map& m = map();
   const Literal literal{*m.graph};
   if (!sameAnswers(m, literal))
   {
      state.SkipWithError("the graph and its literal form disagree");
      return;
   }
   double seconds = 0.0, literalSeconds = 0.0;
   size_t calls = 0, literalCalls = 0;
   for (auto _ : state)
   {
      const double s = benchSecondsOf([&] {
         // One iteration is all 500 trips, so the 10 iterations time 5000 calls.
         for (const auto& [d, p] : m.trips)
            benchmark::DoNotOptimize(m.graph->findNodePath(d, p));
      });
      seconds += s;
      calls += m.trips.size();
      state.SetIterationTime(s);
   }
   literalSeconds = benchSecondsOf([&] {
      // The literal form runs just the first 100 trips, once; rates make the two comparable in
      // spite of the different counts.
      for (size_t k = 0; k < 100; ++k)
         benchmark::DoNotOptimize(literal.findPath(m.trips[k].first, m.trips[k].second));
   });
   literalCalls = 100;
   const double rate = double(calls) / seconds, literalRate = double(literalCalls) / literalSeconds;
   state.counters["calls/s"] = rate;
   state.counters["goal calls/s"] = 2000.0;
   char line[300];
   std::snprintf(line, sizeof line,
                 "visibility graph findPath on 300 nodes: %.0f calls/s (goal 2000), literal form %.0f calls/s, "
                 "%.1f x",
                 rate, literalRate, rate / literalRate);
   report("visgraph findPath", line);
}
BENCHMARK(BM_VisGraphFindPath)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_VisGraphBoundaryTick(benchmark::State& state)
{
   Map& m = map();
   const Literal literal{*m.graph};
   const auto tick = [&] {
      for (const auto& [last, now] : m.steps)
      {
         MapBoundary::Edge edge;
         benchmark::DoNotOptimize(m.graph->findCrossedBoundaryEdge(last, now, &edge));
         benchmark::DoNotOptimize(m.graph->isInsideMap(now));
      }
   };
   const auto literalTick = [&] {
      for (const auto& [last, now] : m.steps)
      {
         benchmark::DoNotOptimize(literal.crossedEdge(last, now));
         benchmark::DoNotOptimize(literal.inside(now));
      }
   };
   std::vector<double> ms;
   for (auto _ : state)
   {
      const double s = benchSecondsOf(tick);
      // Each tick is kept by itself so that the median can be taken, which a few disturbed ticks
      // barely move.
      ms.push_back(s * 1000.0);
      state.SetIterationTime(s);
   }
   std::vector<double> literalMs;
   for (S32 i = 0; i < 20; ++i)
      literalMs.push_back(benchSecondsOf(literalTick) * 1000.0);
   const double median = benchMedian(ms), literalMedian = benchMedian(literalMs);
   state.counters["median ms"] = median;
   state.counters["goal ms"] = 0.5;
   char line[300];
   std::snprintf(line, sizeof line,
                 "visibility graph boundary tests of 500 units in one tick: median %.3f ms (goal under 0.5 ms), "
                 "literal form %.3f ms, %.1f x",
                 median, literalMedian, literalMedian / median);
   report("visgraph tick", line);
}
BENCHMARK(BM_VisGraphBoundaryTick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);
} // namespace
