// ShadowVolumeTree: how much of a surface a directional light reaches past
// the geometry in its way. Each occluding polygon is extruded along the
// light into a shadow volume bounded by planes; the volumes are merged into
// one space-partitioning tree of planes; a receiving polygon clipped
// through the tree lies lit where its pieces end outside every volume.
//
// A volume is the region in front of all its planes: the planes through
// each edge of the polygon and the light direction, then the polygon's own
// plane. A caster therefore gives its points wound clockwise as seen from
// the light and its plane facing along the light (away from it).
//
// A node's front link leads on into its volume (a volume's nodes are
// chained through front; a node with no front child is the last plane of
// a volume, and what lies in front of it is inside); its back link leads to
// what lies outside. Pieces of polygons are ShadowPolys, which may grow to
// any number of points as splits add them.
//
// One tree serves one lighting task: filled with buildShadowVolume and
// insertShadowPoly, queried with getLitArea, then deleted. Nodes and polys
// are kept until the tree dies; freed polys are reused.
#pragma once

#include "core/chunkedAllocator.h"
#include "core/vector.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

struct SceneLight;

// A receiving surface of the lighting system: the shadow volumes found
// to fall on it (no index twice).
struct ShadowSurface
{
   Vector<U32> mShadowVolumes;
};

struct ShadowNode
{
   ShadowNode* mFront;
   ShadowNode* mBack;
   U32 mPlaneIndex;
   U32 mShadowVolume;
   ShadowSurface* mSurface;
};

// A convex winding with its plane and bookkeeping.
struct ShadowPoly
{
   Vector<Point3F> mWinding;
   PlaneF mPlane;
   ShadowNode* mTarget = nullptr;
   U32 mShadowVolume = ~0u;           // ShadowVolumeTree::NoVolume until a volume is built
   ShadowPoly* mNext = nullptr;       // lists of polys and the free list
   ShadowSurface* mSurface = nullptr; // null when the poly receives nothing
};

class ShadowVolumeTree
{
public:
   // The volume index of a poly that has no shadow volume.
   static constexpr U32 NoVolume = ~0u;

   // Where a winding lies from a plane (classifyWinding).
   enum Side : S32
   {
      Front = 0,
      Back = 1,
      On = 2,
      Spanning = 3,
   };

   ShadowVolumeTree();
   ~ShadowVolumeTree();
   ShadowVolumeTree(const ShadowVolumeTree&) = delete;
   ShadowVolumeTree& operator=(const ShadowVolumeTree&) = delete;

   // A cleared poly (no points, no target, no volume, no surface).
   ShadowPoly* allocPoly();
   // A copy of poly without its target and list link.
   ShadowPoly* copyPoly(const ShadowPoly* poly);
   // Returns poly and all that follow it to the free list.
   void freePolyList(ShadowPoly* poly);
   void pushPoly(ShadowPoly** list, ShadowPoly* poly);
   // A surface owned by the tree.
   ShadowSurface* createSurface();

   U32 addPlane(const PlaneF& plane);
   const PlaneF& getPlane(U32 index) const { return mPlanes[index]; }
   // The first node of a volume's chain, or null.
   ShadowNode* getShadowVolume(U32 index) const;

   // Builds the poly's shadow volume (directional lights only; others
   // cast none) and gives the poly its index.
   void buildShadowVolume(ShadowPoly* poly, const SceneLight* light);
   // Merges the poly's volume into the tree below link; takes the poly.
   void insertShadowPoly(ShadowNode** link, ShadowPoly* poly);
   // The area of the poly's pieces outside every volume below node; takes
   // the poly.
   F32 getLitArea(ShadowNode* node, ShadowPoly* poly);
   // The summed areas of a list of polys.
   F32 getPolyArea(const ShadowPoly* list) const;

   Side classifyWinding(const ShadowPoly* poly, const PlaneF& plane) const;
   // The parts of poly in front of and behind the plane (points on it go to
   // both); poly itself is left as it is.
   void splitPoly(const ShadowPoly* poly, const PlaneF& plane, ShadowPoly** front,
                  ShadowPoly** back);

   ShadowNode* mRoot = nullptr;
   // The volume of the first surface poly that met a volume, or null.
   ShadowNode* mFirstVolume = nullptr;
   // Empty back links below which a surface poly left the known volumes.
   Vector<ShadowNode**> mTouchedLinks;
   Vector<ShadowSurface*> mSurfaces;

private:
   ShadowNode* allocNode(U32 planeIndex, U32 volume, ShadowSurface* surface);
   // Fresh nodes with the planes of a volume's chain.
   ShadowNode* copyVolume(U32 index);
   void freePoly(ShadowPoly* poly);
   void noteFirstVolume(const ShadowPoly* poly);

   ChunkedAllocator mNodeStore;
   Vector<ShadowPoly*> mPolys; // every poly made, for the destructor
   Vector<ShadowNode*> mShadowVolumes;
   Vector<PlaneF> mPlanes;
   ShadowPoly* mFreePolys = nullptr;
};
