// VisGraph: building the graph, the boundary queries, the path search and
// the script methods. The queries read a cache of the live edges and nodes
// (laid out for one pass over plain arrays), rebuilt at the first query
// after anything it holds changed.
#include "stormgild/unit/path/visGraph.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "game/objects/missionArea.h"
#include "math/mathTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

// The answers are compared bit for bit with a reference of the formulas:
// no fused multiply-adds.
#pragma STDC FP_CONTRACT OFF
#pragma clang fp contract(off)

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(VisGraph);

namespace
{
constexpr F32 kMinDenominator = 0.01f;
constexpr F32 kOriginTolerance = 0.01f;
// The end of the upward ray of the inside test.
constexpr F32 kRayEnd = 100000.0f;

VisGraph* gCurrent = nullptr;

// Scaled to length 1; a zero vector stays zero.
Point3F unitLength(const Point3F& v)
{
   const F32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
   if (!(length > 0.0f))
      return Point3F(0.0f, 0.0f, 0.0f);
   return Point3F(v.x / length, v.y / length, v.z / length);
}

F32 squaredDistance(const Point3F& p, const Point3F& q)
{
   const Point3F d = p - q;
   return d.x * d.x + d.y * d.y + d.z * d.z;
}

Point3F parsePoint(const char* text)
{
   Point3F p(0.0f, 0.0f, 0.0f);
   std::sscanf(text, "%f %f %f", &p.x, &p.y, &p.z);
   return p;
}
} // namespace

// --- the cache ------------------------------------------------------------------------------

struct VisGraph::Cache
{
   // The edges whose two nodes live, in boundary order (structure of
   // arrays): their index in mBoundary, their ends, and a - b.
   std::vector<U32> edge;
   std::vector<Point3F> a, b;
   std::vector<F32> bx, by, ex, ey;
   // Per node index: alive, position, offset position, links.
   std::vector<U8> alive;
   std::vector<Point3F> position, offset;
   std::vector<U32> linkStart; // node i's links are [linkStart[i], linkStart[i + 1])
   std::vector<U32> linkNode;
   std::vector<F32> linkLength;
   // Scratch of the crossing scan and of the search.
   mutable std::vector<U8> hit;
   mutable std::vector<F32> u;
   mutable std::vector<F32> distance, listKey;
   mutable std::vector<U32> listStamp;
   mutable std::vector<S32> previous;
   mutable std::vector<U8> visited, inList, changed;
   mutable std::vector<U32> list, changes;
};

const VisGraph::Cache& VisGraph::cache() const
{
   if (!mCache)
      mCache = std::make_unique<Cache>();
   if (!mCacheValid)
      rebuildCache();
   return *mCache;
}

void VisGraph::rebuildCache() const
{
   Cache& c = *mCache;
   c = Cache();
   const U32 n = U32(mNodes.size());
   c.alive.assign(n, 0);
   c.position.assign(n, Point3F(0.0f, 0.0f, 0.0f));
   c.offset.assign(n, Point3F(0.0f, 0.0f, 0.0f));
   for (U32 i = 0; i < n; ++i)
      if (VGNode* node = mNodes[i])
      {
         c.alive[i] = 1;
         c.position[i] = node->getPosition();
         c.offset[i] = node->getOffsetPosition();
      }
   for (U32 k = 0; k < mBoundary.size(); ++k)
   {
      const BoundaryEdge& e = mBoundary[k];
      if (!c.alive[e.nodeA] || !c.alive[e.nodeB])
         continue;
      const Point3F& a = c.position[e.nodeA];
      const Point3F& b = c.position[e.nodeB];
      c.edge.push_back(k);
      c.a.push_back(a);
      c.b.push_back(b);
      c.bx.push_back(b.x);
      c.by.push_back(b.y);
      c.ex.push_back(a.x - b.x);
      c.ey.push_back(a.y - b.y);
   }
   std::unordered_map<const VGNode*, U32> indexOf;
   for (U32 i = 0; i < n; ++i)
      if (c.alive[i])
         indexOf.emplace(mNodes[i].getObject(), i);
   c.linkStart.assign(n + 1, 0);
   for (U32 i = 0; i < n; ++i)
   {
      c.linkStart[i] = U32(c.linkNode.size());
      if (!c.alive[i])
         continue;
      // Links to nodes of other graphs (or deleted ones) are never searched:
      // left out.
      for (const SimObjectPtr<VGNode>& link : mNodes[i]->getNeighbours())
      {
         const auto found = indexOf.find(link.getObject());
         if (found == indexOf.end())
            continue;
         const U32 j = found->second;
         const Point3F d = c.position[j] - c.position[i];
         c.linkNode.push_back(j);
         c.linkLength.push_back(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
      }
   }
   c.linkStart[n] = U32(c.linkNode.size());
   // Padded to whole words of eight, which stay clear (forEachCrossing).
   c.hit.assign((c.edge.size() + 7) / 8 * 8, 0);
   c.u.resize(c.edge.size());
   mCacheValid = true;
}

// --- graph and nodes -------------------------------------------------------------------------

VisGraph::VisGraph() = default;

VisGraph::~VisGraph() = default;

void VisGraph::registerFields()
{
   Parent::registerFields();
   addField("toolMapSize", TypePoint2I, Offset(mToolMapSize, VisGraph));
}

VisGraph* VisGraph::getCurrent()
{
   return gCurrent;
}

bool VisGraph::onAdd()
{
   if (!Parent::onAdd())
      return false;
   gCurrent = this;
   MapBoundary::install(this);
   return true;
}

void VisGraph::onRemove()
{
   if (gCurrent == this)
   {
      gCurrent = nullptr;
      MapBoundary::install(nullptr);
   }
   std::vector<SimObjectPtr<VGNode>> nodes;
   nodes.swap(mNodes);
   mBoundary.clear();
   invalidate();
   for (SimObjectPtr<VGNode>& node : nodes)
      if (node)
         node->deleteObject();
   Con::errorf("*********** Visibility Nodes were cleared *******************");
   Parent::onRemove();
}

VGNode* VisGraph::addNode(F32 toolX, F32 toolY)
{
   if (!std::isfinite(toolX) || !std::isfinite(toolY) || mToolMapSize.x <= 0 || mToolMapSize.y <= 0)
   {
      Con::errorf("Error, VisGraph::addNode: the point %g %g on a tool map of %d x %d is refused", toolX,
                  toolY, mToolMapSize.x, mToolMapSize.y);
      return nullptr;
   }
   if (mNodes.size() >= MaxNodes)
   {
      Con::errorf("Error, VisGraph::addNode: the graph is full (%u nodes)", MaxNodes);
      return nullptr;
   }
   const RectI& area = MissionArea::getGlobalArea();
   const F32 width = F32(area.extent.x), height = F32(area.extent.y);
   const F32 x = toolX * (width / F32(mToolMapSize.x)) - width / 2.0f;
   const F32 y = toolY * (height / F32(mToolMapSize.y)) - height / 2.0f;
   auto* node = new VGNode;
   MatrixF transform;
   transform.setColumn(3, Point3F(x, y, 0.0f));
   node->setTransform(transform);
   if (!node->registerObject())
   {
      delete node;
      Con::errorf("Error, VisGraph::addNode: the node could not be registered");
      return nullptr;
   }
   node->setGraph(this);
   mNodes.emplace_back(node);
   invalidate();
   return node;
}

bool VisGraph::addBoundary(S32 a, S32 b)
{
   const S32 count = S32(mNodes.size());
   if (a < 0 || a >= count || b < 0 || b >= count)
   {
      Con::errorf("Error, VisGraph::addBoundary: node index %d or %d is outside the %d nodes; the edge is refused",
                  a, b, count);
      return false;
   }
   if (mBoundary.size() >= MaxEdges)
   {
      Con::errorf("Error, VisGraph::addBoundary: the boundary is full (%u edges)", MaxEdges);
      return false;
   }
   Point3F normal(0.0f, 0.0f, 0.0f);
   if (mNodes[a] && mNodes[b])
   {
      const Point3F pa = mNodes[a]->getPosition(), pb = mNodes[b]->getPosition();
      normal = unitLength(Point3F(pa.y - pb.y, pb.x - pa.x, 0.0f));
   }
   mBoundary.push_back(BoundaryEdge{U32(b), U32(a), normal});
   invalidate();
   return true;
}

void VisGraph::calcNormals()
{
   for (SimObjectPtr<VGNode>& node : mNodes)
      if (node)
         node->setNormal(Point3F(0.0f, 0.0f, 0.0f));
   for (U32 i = 0; i < mNodes.size(); ++i)
   {
      VGNode* node = mNodes[i];
      if (!node)
         continue;
      Point3F sum(0.0f, 0.0f, 0.0f);
      for (const BoundaryEdge& edge : mBoundary)
      {
         if (edge.nodeA != i && edge.nodeB != i)
            continue;
         sum += edge.normal;
         Con::errorf("normal %f %f %f", edge.normal.x, edge.normal.y, edge.normal.z);
         node->markPositionDirty();
      }
      node->setNormal(sum);
   }
   for (SimObjectPtr<VGNode>& node : mNodes)
      if (node)
         node->setNormal(unitLength(node->getNormal()));
   invalidate();
}

VGNode* VisGraph::getNode(S32 index) const
{
   if (index < 0 || index >= S32(mNodes.size()))
      return nullptr;
   return mNodes[index];
}

S32 VisGraph::getNodeIndex(const VGNode* node) const
{
   if (!node)
      return -1;
   for (U32 i = 0; i < mNodes.size(); ++i)
      if (mNodes[i] == node)
         return S32(i);
   return -1;
}

// --- boundary queries ---------------------------------------------------------------------------

namespace
{
// One pass of the crossing test over every cached edge: hit[k] and u[k]
// for the edges whose denominator and both parameters pass; the end-point
// rules and the origin are left to crossingAt. Branch-free, so that the
// compiler runs it several edges at a time.
void scanCrossings(const F32* __restrict bx, const F32* __restrict by, const F32* __restrict ex,
                   const F32* __restrict ey, size_t n, const Point3F& s, const Point3F& t, U8* __restrict hit,
                   F32* __restrict uOut)
{
   const F32 sX = s.x, sY = s.y, dx = t.x - s.x, dy = t.y - s.y;
   for (size_t k = 0; k < n; ++k)
   {
      const F32 den = ey[k] * dx - ex[k] * dy;
      const bool wide = std::fabs(den) >= kMinDenominator;
      const F32 safe = wide ? den : 1.0f;
      const F32 sy = sY - by[k], sx = sX - bx[k];
      const F32 u = (sy * ex[k] - sx * ey[k]) / safe;
      const F32 v = (sy * dx - sx * dy) / safe;
      hit[k] = U8(wide & (u > 0.0f) & (u < 1.0f) & (v > 0.0f) & (v < 1.0f));
      uOut[k] = u;
   }
}
} // namespace

namespace
{
// The crossing of a hit edge k, or false when an end point rule or the
// origin rule drops it.
bool crossingAt(const Point3F& a, const Point3F& b, F32 u, const Point3F& s, const Point3F& t, Point2F* at)
{
   if (t == s || s == a || s == b || t == a || t == b || a == b)
      return false;
   const Point2F p(s.x + u * (t.x - s.x), s.y + u * (t.y - s.y));
   if (p.x == 0.0f && p.y == 0.0f)
      return false;
   *at = p;
   return true;
}
} // namespace

// visit(k, crossing) for every edge k (of the cache) that s -> t crosses, in
// boundary order, until it returns false. The scan's hits are read eight at
// a time: a step rarely crosses anything.
template <class Visit> void VisGraph::forEachCrossing(const Point3F& s, const Point3F& t, Visit&& visit) const
{
   const Cache& c = cache();
   const size_t n = c.edge.size();
   scanCrossings(c.bx.data(), c.by.data(), c.ex.data(), c.ey.data(), n, s, t, c.hit.data(), c.u.data());
   Point2F at;
   for (size_t word = 0; word < n; word += 8)
   {
      U64 bits = 0;
      std::memcpy(&bits, c.hit.data() + word, 8);
      if (!bits)
         continue;
      for (size_t k = word; k < word + 8 && k < n; ++k)
         if (c.hit[k] && crossingAt(c.a[k], c.b[k], c.u[k], s, t, &at) && !visit(k, at))
            return;
   }
}

bool VisGraph::isInsideMap(const Point3F& point) const
{
   U32 crossings = 0;
   forEachCrossing(point, Point3F(point.x, kRayEnd, 0.0f), [&](size_t, const Point2F&) {
      ++crossings;
      return true;
   });
   return (crossings & 1) != 0;
}

bool VisGraph::intersectsMap(const Point3F& start, const Point3F& end) const
{
   bool crossed = false;
   forEachCrossing(start, end, [&](size_t, const Point2F&) {
      crossed = true;
      return false;
   });
   return crossed;
}

std::vector<Point3F> VisGraph::getIntersections(const Point3F& start, const Point3F& end) const
{
   std::vector<Point3F> out;
   forEachCrossing(start, end, [&](size_t, const Point2F& at) {
      out.emplace_back(at.x, at.y, 0.0f);
      return true;
   });
   return out;
}

Point3F VisGraph::findClosestIntersection(const Point3F& start, const Point3F& end) const
{
   F32 best = Far;
   Point3F found(0.0f, 0.0f, 0.0f);
   forEachCrossing(start, end, [&](size_t, const Point2F& at) {
      if (std::fabs(at.x) < kOriginTolerance && std::fabs(at.y) < kOriginTolerance)
         return true;
      const Point3F crossing(at.x, at.y, 0.0f);
      const F32 distance = std::sqrt(squaredDistance(start, crossing));
      if (distance < best)
      {
         best = distance;
         found = crossing;
      }
      return true;
   });
   return found;
}

S32 VisGraph::nearestCrossedEdge(const Point3F& start, const Point3F& end) const
{
   F32 best = Far;
   S32 found = -1;
   forEachCrossing(start, end, [&](size_t k, const Point2F& at) {
      const F32 x = start.x - at.x, y = start.y - at.y;
      const F32 squared = x * x + y * y;
      if (squared < best)
      {
         best = squared;
         found = S32(k);
      }
      return true;
   });
   return found;
}

bool VisGraph::findCrossedBoundaryEdge(const Point3F& start, const Point3F& end, Edge* out) const
{
   const S32 k = nearestCrossedEdge(start, end);
   if (k < 0)
      return false;
   const BoundaryEdge& edge = mBoundary[cache().edge[k]];
   const VGNode* a = mNodes[edge.nodeA];
   const VGNode* b = mNodes[edge.nodeB];
   if (out)
   {
      out->a = Node{a->getPosition(), a->getNormal()};
      out->b = Node{b->getPosition(), b->getNormal()};
   }
   return true;
}

VGNode* VisGraph::crossedEdgeNode(const Point3F& start, const Point3F& destination) const
{
   const S32 k = nearestCrossedEdge(start, destination);
   if (k < 0)
      return nullptr;
   const BoundaryEdge& edge = mBoundary[cache().edge[k]];
   VGNode* a = mNodes[edge.nodeA];
   VGNode* b = mNodes[edge.nodeB];
   const auto horizontal = [&](const VGNode* node) {
      const Point3F p = node->getPosition();
      const F32 x = destination.x - p.x, y = destination.y - p.y;
      return x * x + y * y;
   };
   return horizontal(a) < horizontal(b) ? a : b;
}

// --- path search ---------------------------------------------------------------------------------

VGNode* VisGraph::findNearestNode(const Point3F& point, bool mustSee) const
{
   const Cache& c = cache();
   // Nearest first (ties by index): the first one in sight is the answer.
   std::vector<std::pair<F32, U32>> near;
   for (U32 i = 0; i < c.alive.size(); ++i)
   {
      if (!c.alive[i])
         continue;
      const F32 squared = squaredDistance(point, c.offset[i]);
      if (squared < Far)
         near.emplace_back(squared, i);
   }
   std::sort(near.begin(), near.end());
   for (const auto& [squared, i] : near)
      if (!mustSee || !intersectsMap(point, c.offset[i]))
         return mNodes[i];
   return nullptr;
}

F32 VisGraph::pathCost(const std::vector<VGNode*>& path)
{
   F32 cost = 0.0f;
   for (size_t i = 0; i + 1 < path.size(); ++i)
      cost += squaredDistance(path[i]->getPosition(), path[i + 1]->getPosition());
   return cost;
}

// The search visits the nodes in the order of a list that is sorted again
// (a stable sort by distance) after each step; the next node is taken from
// the list before the sort that takes in the latest step's distances. The
// list here stays sorted by (key, stamp): a stable sort keeps the earlier
// order among equal distances, so a node whose distance dropped goes
// behind the nodes that already had that distance, and nodes that dropped
// in the same step keep their previous order among themselves. It is kept
// in descending order, so that the first node is at the back.
std::vector<VGNode*> VisGraph::search(VGNode* sourceNode, VGNode* targetNode) const
{
   const S32 source = getNodeIndex(sourceNode), target = getNodeIndex(targetNode);
   if (target < 0)
      return {};
   if (source < 0)
      return {targetNode};
   const Cache& c = cache();
   const U32 n = U32(c.alive.size());
   c.distance.assign(n, FLT_MAX);
   c.listKey.assign(n, FLT_MAX);
   c.listStamp.assign(n, 0);
   c.previous.assign(n, -1);
   c.visited.assign(n, 0);
   c.inList.assign(n, 0);
   c.changed.assign(n, 0);
   c.distance[source] = c.listKey[source] = 0.0f;
   U32 stamp = 0;
   c.list.clear();
   for (U32 i = 0; i < n; ++i)
      if (c.alive[i])
      {
         c.listStamp[i] = stamp++;
         c.inList[i] = 1;
         c.list.push_back(i);
      }
   const auto after = [&](U32 p, U32 q) { // p sorts after q
      return c.listKey[p] > c.listKey[q] || (c.listKey[p] == c.listKey[q] && c.listStamp[p] > c.listStamp[q]);
   };
   std::sort(c.list.begin(), c.list.end(), after);
   U32 current = U32(source);
   while (!c.list.empty())
   {
      c.changes.clear();
      for (U32 l = c.linkStart[current]; l < c.linkStart[current + 1]; ++l)
      {
         const U32 j = c.linkNode[l];
         if (c.visited[j])
            continue;
         const F32 d = c.distance[current] + c.linkLength[l];
         if (!(d < c.distance[j]))
            continue;
         c.distance[j] = d;
         c.previous[j] = S32(current);
         if (!c.changed[j])
         {
            c.changed[j] = 1;
            c.changes.push_back(j);
         }
      }
      c.visited[current] = 1;
      current = c.list.back();
      c.list.pop_back();
      c.inList[current] = 0;
      // The sort: the dropped nodes move, in their previous order.
      std::sort(c.changes.begin(), c.changes.end(), [&](U32 p, U32 q) { return after(q, p); });
      for (U32 j : c.changes)
      {
         c.changed[j] = 0;
         if (!c.inList[j])
            continue;
         c.list.erase(std::lower_bound(c.list.begin(), c.list.end(), j, after));
         c.listKey[j] = c.distance[j];
         c.listStamp[j] = stamp++;
         c.list.insert(std::lower_bound(c.list.begin(), c.list.end(), j, after), j);
      }
   }
   for (U32 i = 0; i < n; ++i)
      if (VGNode* node = mNodes[i])
      {
         node->mDistance = c.distance[i];
         node->mVisited = c.visited[i] != 0;
         node->mPrevious = c.previous[i] < 0 ? nullptr : mNodes[c.previous[i]].getObject();
      }
   std::vector<VGNode*> path;
   for (S32 i = target; i >= 0 && path.size() <= n; i = c.previous[i])
      path.push_back(mNodes[i]);
   return path;
}

std::vector<VGNode*> VisGraph::findNodePath(const Point3F& destination, const Point3F& start) const
{
   VGNode* nD = findNearestNode(destination, true);
   VGNode* nP = findNearestNode(start, true);
   VGNode* nE = crossedEdgeNode(start, destination);
   if (!nD)
   {
      Con::warnf("no destination node found");
      return {};
   }
   if (nP && nE)
   {
      std::vector<VGNode*> path1 = search(nP, nD);
      const F32 cost1 = pathCost(path1) + squaredDistance(start, nP->getPosition());
      std::vector<VGNode*> path2 = search(nE, nD);
      const F32 cost2 = pathCost(path2) + squaredDistance(start, nE->getPosition());
      return cost2 <= cost1 ? path2 : path1;
   }
   if (nP || nE)
      return search(nP ? nP : nE, nD);
   Con::warnf("no source node found");
   return {};
}

std::vector<MapBoundary::Node> VisGraph::findPath(const Point3F& start, const Point3F& end) const
{
   const std::vector<VGNode*> path = findNodePath(end, start);
   std::vector<Node> walk;
   walk.reserve(path.size());
   for (auto it = path.rbegin(); it != path.rend(); ++it)
      walk.push_back(Node{(*it)->getPosition(), (*it)->getNormal()});
   return walk;
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(VisGraph, addNode, S32, 4, 4, "(x, y) of the tool map")
{
   VGNode* node = object->addNode(F32(std::atof(argv[2])), F32(std::atof(argv[3])));
   return node ? S32(node->getId()) : 0;
}

ConsoleMethod(VisGraph, addBoundary, void, 4, 4, "(node index A, node index B)")
{
   object->addBoundary(std::atoi(argv[2]), std::atoi(argv[3]));
}

ConsoleMethod(VisGraph, calcNormals, void, 2, 2, "")
{
   (void)argv;
   object->calcNormals();
}

ConsoleMethod(VisGraph, insideMap, bool, 3, 3, "(point)")
{
   return object->isInsideMap(parsePoint(argv[2]));
}

ConsoleMethod(VisGraph, mapIntersect, bool, 4, 4, "(start, end)")
{
   return object->intersectsMap(parsePoint(argv[2]), parsePoint(argv[3]));
}

ConsoleMethod(VisGraph, closestIntersection, const char*, 4, 4, "(start, end)")
{
   const Point3F p = object->findClosestIntersection(parsePoint(argv[2]), parsePoint(argv[3]));
   const int length = std::snprintf(nullptr, 0, "%f %f %f", p.x, p.y, 0.0f);
   char* text = Con::getReturnBuffer(U32(length + 1));
   std::snprintf(text, size_t(length + 1), "%f %f %f", p.x, p.y, 0.0f);
   return text;
}

ConsoleMethod(VGNode, addEdge, void, 3, 3, "(node index)")
{
   auto* graph = dynamic_cast<VisGraph*>(Sim::findObject("VisibilityGraph"));
   VGNode* node = graph ? graph->getNode(std::atoi(argv[2])) : nullptr;
   if (!node)
   {
      Con::errorf("No Node Found");
      return;
   }
   object->addNeighbour(node);
}
} // namespace Thaumarchs
