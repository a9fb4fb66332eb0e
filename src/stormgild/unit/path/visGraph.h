// The battle's visibility graph: the map boundary as edges between nodes
// placed around the obstacles, one-way links between nodes that see each
// other, and the path search over them. The match's path-finding script
// builds one VisGraph named "VisibilityGraph" (addNode, addBoundary,
// calcNormals, and addEdge on each node); once added to the simulation it
// is the units' map boundary (MapBoundary::get) until it is removed.
//
// Node coordinates: the script gives points of a drawing toolMapSize
// pixels large; the drawing is laid over the mission area's width and
// height centred on the world origin, z 0. Clients get the nodes as ghosts
// and put them on the ground.
//
// Crossing test of a segment s -> t with a boundary edge a -> b, in x and y:
// none when t == s, when s or t is a or b, or a == b (whole points);
//   den = (a.y - b.y)(t.x - s.x) - (a.x - b.x)(t.y - s.y), none when |den| < 0.01
//   u   = ((s.y - b.y)(a.x - b.x) - (s.x - b.x)(a.y - b.y)) / den
//   v   = ((s.y - b.y)(t.x - s.x) - (s.x - b.x)(t.y - s.y)) / den
// a crossing needs 0 < u < 1 and 0 < v < 1; it lies at s + u (t - s), and
// one that lies exactly at (0, 0) counts as none. The queries compute in
// single precision in exactly this order, so their answers can be checked
// bit for bit.
//
// Ownership: the graph deletes its nodes when it goes; nodes and edges are
// held by index and safe pointer, so a node deleted by a script drops out
// of every answer (its edges and links with it). The search keeps its
// state in the nodes (distance, visited, predecessor), so only one search
// runs at a time. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"
#include "sim/sceneObject.h"
#include "stormgild/unit/soldier/battleRoster.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
class VisGraph;

class VGNode : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(VGNode);

   // Update: flag; position then normal, each a packed point (scale 0.1).
   static constexpr U32 PositionMask = Parent::NextFreeMask;
   static constexpr F32 PackScale = 0.1f;
   static constexpr F32 InitialDistance = 100000.0f;

   VGNode();

   bool onAdd() override;
   void onRemove() override;
   void setTransform(const MatrixF& transform) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   const Point3F& getNormal() const { return mNormal; }
   void setNormal(const Point3F& normal);
   // The node's stand-off point: its position pushed out along its normal.
   Point3F getOffsetPosition() const { return getPosition() + mNormal; }
   void addNeighbour(VGNode* node);
   const std::vector<SimObjectPtr<VGNode>>& getNeighbours() const { return mNeighbours; }
   void setGraph(VisGraph* graph);
   void markPositionDirty() { markDirty(PositionMask); }

   // The search state the last search left.
   bool mVisited = false;
   F32 mDistance = InitialDistance;
   SimObjectPtr<VGNode> mPrevious;

private:
   void graphChanged();
   void placeAt(const Point3F& position);

   std::vector<SimObjectPtr<VGNode>> mNeighbours;
   Point3F mNormal{0.0f, 0.0f, 0.0f};
   SimObjectPtr<VisGraph> mGraph;
   SceneState* mLastRenderState = nullptr;
   U32 mLastRenderKey = 0;
   bool mOnGround = false;
};

class VisGraph : public SimObject, public MapBoundary
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(VisGraph);
   static void registerFields();

   // Distances (nearest crossing) and squared distances (nearest node,
   // crossed edge) count only below this.
   static constexpr F32 Far = 100000.0f;
   // What a path-finding script may fill in (it comes with the match data).
   static constexpr U32 MaxNodes = 8192;
   static constexpr U32 MaxEdges = 65536;

   // A boundary edge added as (A, B): node indexes and the direction A -> B
   // turned a quarter counter-clockwise, of length 1.
   struct BoundaryEdge
   {
      U32 nodeB;
      U32 nodeA;
      Point3F normal;
   };

   VisGraph();
   ~VisGraph() override;
   bool onAdd() override;
   void onRemove() override;

   // The installed graph (the last one added), or null.
   static VisGraph* getCurrent();

   // --- building ---
   // A node at tool coordinates, registered and appended; null (an error
   // line) for coordinates that are not finite, a tool map size that is
   // not positive, or a full graph.
   VGNode* addNode(F32 toolX, F32 toolY);
   // False (an error line) for an index outside the nodes or a full graph.
   bool addBoundary(S32 a, S32 b);
   void calcNormals();
   U32 getNodeCount() const { return U32(mNodes.size()); }
   // Null outside the array (or for a deleted node).
   VGNode* getNode(S32 index) const;
   S32 getNodeIndex(const VGNode* node) const;
   const std::vector<BoundaryEdge>& getBoundary() const { return mBoundary; }
   void setToolMapSize(const Point2I& size) { mToolMapSize = size; }

   // --- the map boundary ---
   bool isInsideMap(const Point3F& point) const override;
   bool intersectsMap(const Point3F& start, const Point3F& end) const override;
   Point3F findClosestIntersection(const Point3F& start, const Point3F& end) const override;
   bool findCrossedBoundaryEdge(const Point3F& start, const Point3F& end, Edge* out) const override;
   std::vector<Point3F> getIntersections(const Point3F& start, const Point3F& end) const override;
   // The nodes to walk from start to end, first one first.
   std::vector<Node> findPath(const Point3F& start, const Point3F& end) const override;

   // --- path search ---
   // The node whose offset position is nearest to point (squared distance
   // below Far; ties keep the earlier node); with mustSee only nodes whose
   // offset position the point sees without crossing the boundary.
   VGNode* findNearestNode(const Point3F& point, bool mustSee) const;
   // The path from the node next to destination to the node next to start
   // (destination first); empty, with a warning, when no node fits.
   std::vector<VGNode*> findNodePath(const Point3F& destination, const Point3F& start) const;
   // The search from source: target first, back to the source; the target
   // alone when the source cannot reach it.
   std::vector<VGNode*> search(VGNode* source, VGNode* target) const;
   // The sum of the squared lengths of the path's segments.
   static F32 pathCost(const std::vector<VGNode*>& path);

   // Something the answers are computed from changed.
   void invalidate() { mCacheValid = false; }

private:
   struct Cache;
   const Cache& cache() const;
   void rebuildCache() const;
   template <class Visit> void forEachCrossing(const Point3F& s, const Point3F& t, Visit&& visit) const;
   // The crossing nearest to start (squared horizontal distance below
   // Far), as the index into the cache's edges; -1 when none.
   S32 nearestCrossedEdge(const Point3F& start, const Point3F& end) const;
   VGNode* crossedEdgeNode(const Point3F& start, const Point3F& destination) const;

   std::vector<SimObjectPtr<VGNode>> mNodes;
   std::vector<BoundaryEdge> mBoundary;
   Point2I mToolMapSize{0, 0};

   mutable std::unique_ptr<Cache> mCache;
   mutable bool mCacheValid = false;
};
} // namespace Thaumarchs
