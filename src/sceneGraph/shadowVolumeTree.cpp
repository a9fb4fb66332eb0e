/*
 * Turns casting polygons into chains of plane nodes, merges those chains into one tree, and
 * measures how much of a receiving polygon the tree leaves outside the volumes. buildShadowVolume
 * must run before insertShadowPoly, because insertion looks the chain up by the poly's volume
 * index and hangs copies of it on empty links. Nodes name their planes by index, so the copies
 * share them. insertShadowPoly and getLitArea consume the poly they are given, and its pieces go
 * back to the free list that allocPoly draws on.
 */
#include "sceneGraph/shadowVolumeTree.h"

#include "lighting/sceneLight.h"
#include "math/mMathFn.h"

#include <new>
#include <utility>

namespace
{
// Points this close to a plane lie on it.
constexpr F32 PlaneTolerance = 0.005f;
// The length of a shadow volume's extrusion along the light.
constexpr F32 ExtrusionLength = 10.0f;
// The size of the blocks the nodes are carved from.
constexpr S32 NodeChunkSize = 16376;

// Both limits are inclusive: 0.005 counts as in front and 0.004 as on the plane. classifyWinding
// and splitPoly share this test, so a winding found Spanning gives points to both parts.
S32 sideOf(const PlaneF& plane, const Point3F& p)
{
   const F32 dist = plane.distToPlane(p);
   return dist >= PlaneTolerance ? 1 : dist <= -PlaneTolerance ? -1 : 0;
}
} // namespace

ShadowVolumeTree::ShadowVolumeTree() : mNodeStore(NodeChunkSize) {}

ShadowVolumeTree::~ShadowVolumeTree()
{
   // mPolys lists the polys on the free list too, so walking that list here as well would delete
   // them twice.
   for (ShadowSurface* surface : mSurfaces)
      delete surface;
   for (ShadowPoly* poly : mPolys)
      delete poly;
}

// --- storage -------------------------------------------------------------------------------

ShadowPoly* ShadowVolumeTree::allocPoly()
{
   ShadowPoly* poly = mFreePolys;
   if (poly)
      mFreePolys = poly->mNext;
   else
      poly = mPolys.emplace_back(new ShadowPoly);
   // A reused poly still carries its last winding and links, so each field is reset.
   poly->mWinding.clear();
   poly->mPlane = PlaneF();
   poly->mTarget = nullptr;
   poly->mShadowVolume = NoVolume;
   poly->mNext = nullptr;
   poly->mSurface = nullptr;
   return poly;
}

ShadowPoly* ShadowVolumeTree::copyPoly(const ShadowPoly* poly)
{
   ShadowPoly* copy = allocPoly();
   // The target stays null, since it names a node met on the original's own way down a tree.
   copy->mWinding = poly->mWinding;
   copy->mPlane = poly->mPlane;
   copy->mShadowVolume = poly->mShadowVolume;
   copy->mSurface = poly->mSurface;
   return copy;
}

void ShadowVolumeTree::freePoly(ShadowPoly* poly)
{
   // This overwrites the list link, so the poly must be off any list whose rest is still needed.
   // Freeing it twice in a row would link it to itself.
   poly->mNext = mFreePolys;
   mFreePolys = poly;
}

void ShadowVolumeTree::freePolyList(ShadowPoly* poly)
{
   while (poly)
   {
      // Read first, because freePoly reuses mNext for the free list.
      ShadowPoly* next = poly->mNext;
      freePoly(poly);
      poly = next;
   }
}

void ShadowVolumeTree::pushPoly(ShadowPoly** list, ShadowPoly* poly)
{
   poly->mNext = *list;
   *list = poly;
}

ShadowSurface* ShadowVolumeTree::createSurface()
{
   return mSurfaces.emplace_back(new ShadowSurface);
}

ShadowNode* ShadowVolumeTree::allocNode(U32 planeIndex, U32 volume, ShadowSurface* surface)
{
   return new (mNodeStore.alloc(sizeof(ShadowNode)))
       ShadowNode{nullptr, nullptr, planeIndex, volume, surface};
}

U32 ShadowVolumeTree::addPlane(const PlaneF& plane)
{
   mPlanes.push_back(plane);
   return mPlanes.size() - 1;
}

ShadowNode* ShadowVolumeTree::getShadowVolume(U32 index) const
{
   // NoVolume fails this bound test as well, so a poly without a volume yields null.
   return index < mShadowVolumes.size() ? mShadowVolumes[index] : nullptr;
}

// --- geometry ------------------------------------------------------------------------------

ShadowVolumeTree::Side ShadowVolumeTree::classifyWinding(const ShadowPoly* poly,
                                                         const PlaneF& plane) const
{
   bool front = false, back = false;
   for (const Point3F& p : poly->mWinding)
   {
      const S32 side = sideOf(plane, p);
      front |= side > 0;
      back |= side < 0;
   }
   // Points on the plane count only when no point is off it: distances 0.2, 0 and 0.1 give Front,
   // 0.2 and -0.2 give Spanning, and an empty winding gives On.
   return front && back ? Spanning : front ? Front : back ? Back : On;
}

void ShadowVolumeTree::splitPoly(const ShadowPoly* poly, const PlaneF& plane, ShadowPoly** front,
                                 ShadowPoly** back)
{
   ShadowPoly* parts[2] = {allocPoly(), allocPoly()};
   for (ShadowPoly* part : parts)
   {
      part->mPlane = poly->mPlane;
      // Unlike copyPoly, a split keeps the target, as both parts go on along the original's path.
      part->mTarget = poly->mTarget;
      part->mShadowVolume = poly->mShadowVolume;
      part->mSurface = poly->mSurface;
   }
   const Vector<Point3F>& winding = poly->mWinding;
   const U32 count = winding.size();
   for (U32 i = 0; i < count; ++i)
   {
      const Point3F& here = winding[i];
      const Point3F& next = winding[(i + 1) % count];
      const S32 side = sideOf(plane, here), nextSide = sideOf(plane, next);
      if (side >= 0)
         parts[0]->mWinding.push_back(here);
      if (side <= 0)
         parts[1]->mWinding.push_back(here);
      // The product is negative only for points strictly on opposite sides. A point on the plane
      // has already gone to both parts and needs no crossing.
      if (side * nextSide < 0)
      {
         const Point3F edge = next - here;
         // With here at distance 3 and next at -1 the divisor is -4 and t is 0.75. The two sides
         // lie about 0.01 or more apart, so the divisor is not zero.
         const F32 t = -plane.distToPlane(here) / mDot(plane.getNormal(), edge);
         const Point3F crossing = here + edge * t;
         parts[0]->mWinding.push_back(crossing);
         parts[1]->mWinding.push_back(crossing);
      }
   }
   *front = parts[0];
   *back = parts[1];
}

F32 ShadowVolumeTree::getPolyArea(const ShadowPoly* list) const
{
   F32 area = 0.0f;
   for (const ShadowPoly* poly = list; poly; poly = poly->mNext)
   {
      // The cross products sum to twice the area along the normal. A unit square in the xy plane
      // sums to (0, 0, 2), hence area 1. The poly's plane must hold a unit normal; the absolute
      // value makes the winding's direction irrelevant.
      const Vector<Point3F>& winding = poly->mWinding;
      Point3F sum(0, 0, 0);
      for (U32 i = 0; i < winding.size(); ++i)
         sum += mCross(winding[i], winding[(i + 1) % winding.size()]);
      area += 0.5f * floatAbs(mDot(poly->mPlane.getNormal(), sum));
   }
   return area;
}

// --- the tree ------------------------------------------------------------------------------

// One side plane per edge (edges of two equal points have none), then the
// polygon's own plane, chained through front.
void ShadowVolumeTree::buildShadowVolume(ShadowPoly* poly, const SceneLight* light)
{
   if (!light || light->type != SceneLight::Vector)
      return;
   const Point3F extrusion = light->direction * ExtrusionLength;
   // The index the chain will get from the push_back at the end.
   const U32 volume = mShadowVolumes.size();
   poly->mShadowVolume = volume;
   ShadowNode* first = nullptr;
   ShadowNode** tail = &first;
   auto append = [&](const PlaneF& plane)
   {
      *tail = allocNode(addPlane(plane), volume, poly->mSurface);
      tail = &(*tail)->mFront;
   };
   const Vector<Point3F>& winding = poly->mWinding;
   for (U32 i = 0; i < winding.size(); ++i)
   {
      const Point3F& a = winding[i];
      const Point3F& b = winding[(i + 1) % winding.size()];
      if (a == b)
         continue;
      PlaneF side;
      // The plane holds the edge and the light direction. The length only places the third point;
      // no plane closes the volume at that distance.
      side.setFromPoints(a, b, b + extrusion);
      append(side);
   }
   // The polygon's plane must come last: its node has no front child, which the walks read as the
   // end of a volume. A triangle gives four nodes.
   append(poly->mPlane);
   mShadowVolumes.push_back(first);
}

ShadowNode* ShadowVolumeTree::copyVolume(U32 index)
{
   // The pieces of one poly can end at several empty links, and each needs nodes with back links
   // of their own.
   ShadowNode* first = nullptr;
   ShadowNode** tail = &first;
   for (const ShadowNode* node = getShadowVolume(index); node; node = node->mFront)
   {
      *tail = allocNode(node->mPlaneIndex, node->mShadowVolume, node->mSurface);
      tail = &(*tail)->mFront;
   }
   return first;
}

void ShadowVolumeTree::noteFirstVolume(const ShadowPoly* poly)
{
   if (!mFirstVolume)
      mFirstVolume = getShadowVolume(poly->mShadowVolume);
}

static void appendVolumeOnce(ShadowSurface* surface, U32 volume)
{
   for (U32 known : surface->mShadowVolumes)
      if (known == volume)
         return;
   surface->mShadowVolumes.push_back(volume);
}

// Pieces go down the tree as far as a node's plane keeps them whole; an
// empty link takes a copy of the piece's volume. The walk keeps its own
// stack of steps (in the order a recursion would take them: a split's front
// part wholly before its back part), so deep trees cost no call depth.
void ShadowVolumeTree::insertShadowPoly(ShadowNode** link, ShadowPoly* poly)
{
   enum Kind
   {
      Descend, // classify the piece at the link's node (or fill the empty link)
      ToFront, // the piece lies in front of the link's node
      ToBack,  // the piece lies behind it
   };
   struct Step
   {
      ShadowNode** link;
      ShadowPoly* piece;
      Kind kind;
   };
   Vector<Step> work;
   work.push_back({link, poly, Descend});
   while (!work.empty())
   {
      const Step step = work.last();
      work.pop_back();
      ShadowPoly* piece = step.piece;
      // The step holds the link and not the node, so that an empty one can be filled in place.
      ShadowNode* node = *step.link;
      if (step.kind == ToFront)
      {
         if (node->mFront)
         {
            work.push_back({&node->mFront, piece, Descend});
            continue;
         }
         // In front of a volume's last plane: inside that volume.
         if (piece->mSurface)
         {
            noteFirstVolume(piece);
            appendVolumeOnce(piece->mSurface, node->mShadowVolume);
         }
         // The piece's own volume is not added: carried further along the light, it stays inside
         // this one.
         freePoly(piece);
      }
      else if (step.kind == ToBack)
      {
         if (piece->mSurface && !node->mSurface && !node->mBack)
         {
            noteFirstVolume(piece);
            // The link's address is kept, since the next step fills the link with the piece's
            // volume.
            mTouchedLinks.push_back(&node->mBack);
         }
         // The piece passed in front of the side planes but behind the last one, so it lies
         // between the light and that volume's polygon. The latest such node wins.
         if (!node->mFront)
            piece->mTarget = node;
         work.push_back({&node->mBack, piece, Descend});
      }
      else if (!node)
      {
         *step.link = copyVolume(piece->mShadowVolume);
         if (piece->mSurface)
            noteFirstVolume(piece);
         // The piece shades the polygon it was found to lie before, so that polygon's surface
         // records the piece's volume.
         if (piece->mTarget && piece->mTarget->mSurface)
            appendVolumeOnce(piece->mTarget->mSurface, piece->mShadowVolume);
         freePoly(piece);
      }
      else
      {
         const PlaneF& plane = getPlane(node->mPlaneIndex);
         const Side side = classifyWinding(piece, plane);
         if (side != Spanning)
         {
            // A piece On the plane goes to the front here, whereas getLitArea sends it to the
            // back.
            work.push_back({step.link, piece, side == Back ? ToBack : ToFront});
            continue;
         }
         ShadowPoly *front, *back;
         splitPoly(piece, plane, &front, &back);
         freePoly(piece);
         // Pushed first so that it is popped last, after the whole front part is done.
         work.push_back({step.link, back, ToBack});
         work.push_back({step.link, front, ToFront});
      }
   }
}

F32 ShadowVolumeTree::getLitArea(ShadowNode* node, ShadowPoly* poly)
{
   ShadowPoly* lit = nullptr;
   Vector<std::pair<ShadowNode*, ShadowPoly*>> work;
   work.push_back({node, poly});
   auto toFront = [&](ShadowNode* at, ShadowPoly* piece)
   {
      if (at->mFront)
         work.push_back({at->mFront, piece});
      else
         freePoly(piece); // inside a volume
   };
   auto toBack = [&](ShadowNode* at, ShadowPoly* piece)
   {
      if (at->mBack)
         work.push_back({at->mBack, piece});
      else
         pushPoly(&lit, piece);
   };
   while (!work.empty())
   {
      auto [at, piece] = work.last();
      work.pop_back();
      // Only the starting node can be null, as the helpers test each link. An empty tree leaves
      // the whole poly lit.
      if (!at)
      {
         pushPoly(&lit, piece);
         continue;
      }
      const PlaneF& plane = getPlane(at->mPlaneIndex);
      switch (classifyWinding(piece, plane))
      {
      case Front:
         toFront(at, piece);
         break;
      case Back:
      // A receiver lying in a caster's own plane is thereby not shaded by that caster.
      case On:
         toBack(at, piece);
         break;
      case Spanning:
      {
         ShadowPoly *front, *back;
         splitPoly(piece, plane, &front, &back);
         freePoly(piece);
         toBack(at, back);
         toFront(at, front);
         break;
      }
      }
   }
   const F32 area = getPolyArea(lit);
   freePolyList(lit);
   return area;
}
