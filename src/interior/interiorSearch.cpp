// Box queries over a level: the zones a box touches, the hulls in a box,
// their polygons for the engine's polygon lists, and the convexes of the
// engine's convex collision.
#include "interior/interior.h"
#include "interior/interiorConvex.h"

#include "collision/abstractPolyList.h"
#include "core/frameTemp.h"
#include "math/mathUtils.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// An oriented box: its centre and three half axes.
struct OrientedBox
{
   // The axes are not unit vectors: each one runs from the centre to a face, so its length is half
   // the box's size in that direction.
   Point3F centre;
   Point3F axis[3];

   // The box's reach along a normal from its centre.
   F32 radius(const Point3F& n) const
   {
      // Summing absolute values picks the corner farthest along n. Half sizes 1, 2, 3 on unturned
      // axes and the normal (0.6, 0.8, 0) give 0.6 + 1.6 + 0 = 2.2.
      return std::fabs(mDot(n, axis[0])) + std::fabs(mDot(n, axis[1])) +
             std::fabs(mDot(n, axis[2]));
   }
};

// The values are symmetric so that negating one swaps front and behind and leaves a straddling box
// as it is; ZoneScan::walk relies on this for flipped planes.
enum BoxSide
{
   BoxBehind = -1,
   BoxStraddles = 0,
   BoxInFront = 1,
};

// The zones of empty leaves under a child, found once each.
struct ZoneScan
{
   const Interior& level;
   const OrientedBox& box;
   // The caller's buffer, written without a bound here, so it must have room for every zone the
   // walk can add.
   U16* zones;
   // Entries already in the buffer when the scan starts count as found and are not added again.
   U32 count;

   void add(U16 zone)
   {
      for (U32 i = 0; i < count; ++i)
         if (zones[i] == zone)
            return;
      zones[count++] = zone;
   }

   // Goes down the tree from one child reference, which is either a node index or, with LeafFlag
   // set, a leaf. It loops while the box lies on one side and recurses just for the front half of
   // a straddled node, so the depth grows only with straddled nodes.
   void walk(U16 child)
   {
      while (!(child & Interior::LeafFlag))
      {
         const Interior::BSPNode& node = level.mBSPNodes[child];
         const PlaneF& plane = level.mPlanes[node.planeIndex & Interior::PlaneIndexMask];
         const F32 dist = plane.distToPlane(box.centre);
         const F32 reach = box.radius(plane.getNormal());
         // With a reach of 3, a centre at distance 5 or 3 is in front, 2 straddles and -3 is
         // behind; a box that merely touches the plane does not straddle it.
         S32 side = dist >= reach ? BoxInFront : dist <= -reach ? BoxBehind : BoxStraddles;
         // The node uses the stored plane turned round. Negating the side gives the same answer as
         // negating the plane before the distance is taken.
         if (node.planeIndex & Interior::PlaneFlipped)
            side = -side;
         if (side == BoxInFront)
            child = node.frontIndex;
         else if (side == BoxBehind)
            child = node.backIndex;
         else
         {
            walk(node.frontIndex);
            child = node.backIndex;
         }
      }
      // Solid leaves belong to no zone, and an empty leaf may still carry NoZone.
      if (child & Interior::SolidLeafFlag)
         return;
      const U16 zone = child & Interior::LeafIndexMask;
      if (zone != Interior::NoZone)
         add(zone);
   }
};

// The cells [first, end) of the 16 along one axis that a box range covers.
void cellRange(F32 boxMin, F32 boxMax, F32 boundsMin, F32 boundsMax, U32& first, U32& end)
{
   // For bounds 0 to 160 a cell is 10 wide, and a box from 25 to 42 gives floor(2.5) = 2 and
   // ceil(4.2) = 5, the cells 2, 3 and 4. A box wholly outside gives an empty range: from 200 to
   // 210 both ends are 16, from -20 to -10 both are 0.
   const F32 cell = (boundsMax - boundsMin) / F32(Interior::NumCoordBins);
   const F32 lo = std::floor((std::max(boxMin, boundsMin) - boundsMin) / cell);
   const F32 hi = std::ceil((std::min(boxMax, boundsMax) - boundsMin) / cell);
   // Written so that a flat level (a cell size of 0, NaN here) covers
   // every cell.
   const F32 cells = F32(Interior::NumCoordBins);
   // The limits are applied while the values are still floats, since converting a negative or too
   // large float to U32 is undefined.
   first = lo > 0.0f ? (lo < cells ? U32(lo) : Interior::NumCoordBins) : 0;
   end = hi < cells ? (hi > 0.0f ? U32(hi) : 0) : Interior::NumCoordBins;
}

Box3F hullBounds(const Interior::ConvexHull& hull)
{
   return Box3F(hull.minX, hull.minY, hull.minZ, hull.maxX, hull.maxY, hull.maxZ);
}
} // namespace

// Lists the zones other than 0 that the box touches once matrix has carried it into interior
// space. The result tells whether zone 0, the outside, is touched, and is also true when no zone
// was found at all. *numZones is read as well as written, so it must be set before the call.
bool Interior::scanZones(const Box3F& box, const MatrixF& matrix, U16* zones, U32* numZones) const
{
   OrientedBox oriented;
   matrix.mulPoint(box.getCenter(), oriented.centre);
   const Point3F half = box.getExtents() * 0.5f;
   matrix.mulVector(Point3F(half.x, 0, 0), oriented.axis[0]);
   matrix.mulVector(Point3F(0, half.y, 0), oriented.axis[1]);
   matrix.mulVector(Point3F(0, 0, half.z), oriented.axis[2]);

   ZoneScan scan{*this, oriented, zones, *numZones};
   if (!mBSPNodes.empty())
      scan.walk(0);
   *numZones = scan.count;
   if (scan.count == 0)
      return true;
   bool outside = false;
   for (U32 i = 0; i < *numZones;)
   {
      if (zones[i] != 0)
      {
         ++i;
         continue;
      }
      outside = true;
      // The last entry fills the gap and i stays put, so the moved entry is tested next: 3, 0, 5
      // becomes 3, 5. The order of the zones is not kept.
      zones[i] = zones[--*numZones];
   }
   return outside;
}

// Collects the hulls whose bounds overlap the box, taking candidates from the x/y bins it covers.
// The buffer needs room for as many entries as there are hulls, because a hull is reported at most
// once. The search writes tags into the level, so two searches of one level must not overlap in
// time.
bool Interior::findHullsInBox(const Box3F& box, U16* hulls, U32* numHulls)
{
   Vector<ConvexHull>& all = mCollision.convexHulls;
   // When the tag wraps to 0, old marks could match tags about to be used again and hide hulls.
   // All marks are cleared and counting restarts at 1, so 0 never stands for a running search.
   if (++mSearchTag == 0)
   {
      for (ConvexHull& hull : all)
         hull.searchTag = 0;
      mSearchTag = 1;
   }
   U32 firstX, endX, firstY, endY;
   cellRange(box.minExtents.x, box.maxExtents.x, mBoundingBox.minExtents.x,
             mBoundingBox.maxExtents.x, firstX, endX);
   cellRange(box.minExtents.y, box.maxExtents.y, mBoundingBox.minExtents.y,
             mBoundingBox.maxExtents.y, firstY, endY);
   *numHulls = 0;
   for (U32 x = firstX; x < endX; ++x)
      for (U32 y = firstY; y < endY; ++y)
      {
         // Bins are stored row by row along x, so cell (2, 3) is bin 2 * 16 + 3 = 35. They ignore
         // height, which the bounds test below covers.
         const CoordBin& bin = mCoordBins[x * NumCoordBins + y];
         for (U32 i = 0; i < bin.binCount; ++i)
         {
            const U16 index = mCoordBinIndices[bin.binStart + i];
            ConvexHull& hull = all[index];
            if (hull.searchTag == mSearchTag)
               continue;
            // Marked before the bounds test, so a hull lying in several bins is tested once even
            // when it fails.
            hull.searchTag = mSearchTag;
            if (hullBounds(hull).isOverlapped(box))
               hulls[(*numHulls)++] = index;
         }
      }
   return *numHulls != 0;
}

bool Interior::buildPolyList(AbstractPolyList* list, Box3F box, MatrixF matrix,
                             const Point3F& scale)
{
   {
      // A list with its own mapping replaces both the matrix and the box; they are by-value
      // parameters, so the caller's stay unchanged.
      MatrixF ownMatrix;
      Box3F ownBox;
      if (list->getMapping(&ownMatrix, &ownBox))
      {
         matrix = ownMatrix;
         box = ownBox;
      }
   }
   // The box in interior space: its centre carried and unscaled, its size
   // spread over the axes it turns into.
   Point3F centre;
   matrix.mulPoint(box.getCenter(), centre);
   centre.set(centre.x / scale.x, centre.y / scale.y, centre.z / scale.z);
   const Point3F size = box.getExtents();
   Point3F half;
   for (U32 i = 0; i < 3; ++i)
      half[i] = (std::fabs(matrix(i, 0)) * size.x + std::fabs(matrix(i, 1)) * size.y +
                 std::fabs(matrix(i, 2)) * size.z) /
                scale[i];
   // This axis-aligned box merely gathers candidates; collideOrientedBox narrows them below.
   const Box3F search(centre - half, centre + half);

   const U32 hullCount = mCollision.convexHulls.size();
   FrameTempArray<U16> hulls(hullCount ? hullCount : 1);
   U32 found = 0;
   if (!hulls || !findHullsInBox(search, hulls.get(), &found))
      return false;

   MatrixF oriented = matrix;
   oriented.setPosition(centre);
   const Point3F orientedHalf(size.x * 0.5f / scale.x, size.y * 0.5f / scale.y,
                              size.z * 0.5f / scale.z);
   for (U32 h = 0; h < found; ++h)
   {
      const ConvexHull& hull = mCollision.convexHulls[hulls[h]];
      if (!hullBounds(hull).collideOrientedBox(orientedHalf, oriented))
         continue;
      for (U32 s = 0; s < hull.surfaceCount; ++s)
      {
         // An entry with NullSurfaceFlag indexes the null surfaces, whose points are used directly
         // from mWindings. Other entries index mSurfaces, and getFanPoints unpacks their points
         // into the local fan.
         const U32 entry = mCollision.hullSurfaceIndices[hull.surfaceStart + s];
         U32 fan[32];
         U32 count = 0;
         const U32* points = fan;
         U16 planeRef;
         if (entry & NullSurfaceFlag)
         {
            const NullSurface& surface = mNullSurfaces[entry & NullSurfaceMask];
            points = &mWindings[surface.windingStart];
            count = surface.windingCount;
            planeRef = surface.planeIndex;
         }
         else
         {
            getFanPoints(entry, fan, &count);
            planeRef = mSurfaces[entry].planeIndex;
         }
         FrameTempArray<U32> indices(count ? count : 1);
         // Out of frame memory: the polygons already added stay in the list and decide the result.
         if (!indices)
            return !list->isEmpty();
         // Points are added first because vertex() takes the index that the list gave out, not the
         // level's own point index.
         for (U32 i = 0; i < count; ++i)
            indices[i] = list->addPoint(mPoints[points[i]]);
         list->begin(0, planeRef);
         for (U32 i = 0; i < count; ++i)
            list->vertex(indices[i]);
         list->plane(getPlane(planeRef));
         list->end();
      }
   }
   return !list->isEmpty();
}

void Interior::createConvexes(SceneObject* object, const MatrixF& worldToObject,
                              const Point3F& scale, const Box3F& objectBox, const Box3F& queryBox,
                              Convex* head, Convex* workingList)
{
   head->collectGarbage();
   Box3F box;
   mTransformBox(queryBox, worldToObject, box);
   for (Point3F* corner : {&box.minExtents, &box.maxExtents})
      corner->set(corner->x / scale.x, corner->y / scale.y, corner->z / scale.z);
   // objectBox must be in unscaled object space, because the query box has been carried there by
   // now.
   if (!box.isOverlapped(objectBox))
      return;

   const U32 hullCount = mCollision.convexHulls.size();
   FrameTempArray<U16> hulls(hullCount ? hullCount : 1);
   U32 found = 0;
   if (!hulls || !findHullsInBox(box, hulls.get(), &found))
      return;
   for (U32 h = 0; h < found; ++h)
   {
      const U32 index = hulls[h];
      bool known = false;
      // The working list is a ring that ends at its own head entry. A hull already in it for this
      // object is skipped, so repeated calls do not add it twice.
      for (WorkingListEntry* entry = workingList->getWorkingList()->wLink.next;
           entry != workingList->getWorkingList() && !known; entry = entry->wLink.next)
      {
         const Convex* convex = entry->mConvex;
         // The type is tested first, since the cast is valid just for an InteriorConvex.
         known = convex->getType() == InteriorConvexType && convex->getObject() == object &&
                 static_cast<const InteriorConvex*>(convex)->mHullIndex == index;
      }
      if (known)
         continue;
      InteriorConvex* convex = new InteriorConvex;
      convex->mObject = object;
      convex->mInterior = this;
      convex->mHullIndex = index;
      // The bounds stay in the level's own space, without the object's transform or scale.
      convex->mBox = hullBounds(mCollision.convexHulls[index]);
      head->linkIntoList(convex);
      workingList->addToWorkingList(convex);
   }
}
