/*
 * Answers collision queries about one convex hull from tables shared through its interior, so the
 * object itself keeps little more than a hull index and a box. Corners go by their position in the
 * hull's run, and hullIndices turns a position into an index into mPoints. The support query picks
 * such a position, which also selects the emit string that getFeatures decodes. The poly-list
 * query decodes a second byte string and leaves the transform to the list. Both strings are read
 * strictly front to back, so unused fields must still be stepped over.
 */
#include "interior/interiorConvex.h"

#include "collision/abstractPolyList.h"
#include "core/frameTemp.h"
#include "interior/interior.h"
#include "math/mathUtils.h"
#include "sim/sceneObject.h"

namespace
{
// Reads a checked emit or poly-list string.
struct StringReader
{
   const U8* at;

   U32 next() { return *at++; }
   U32 next16() // high byte first
   {
      // The first byte gets its own statement because the operands of | have no fixed order of
      // evaluation. Bytes 1 and 44 give 256 + 44 = 300.
      const U32 high = next();
      return high << 8 | next();
   }
};
} // namespace

Box3F InteriorConvex::getBoundingBox(const MatrixF& matrix, const Point3F& scale) const
{
   Box3F box = mBox;
   for (Point3F* corner : {&box.minExtents, &box.maxExtents})
      corner->set(corner->x * scale.x, corner->y * scale.y, corner->z * scale.z);
   Box3F out;
   mTransformBox(box, matrix, out);
   return out;
}

Box3F InteriorConvex::getBoundingBox() const
{
   return getBoundingBox(mObject->getTransform(), mObject->getScale());
}

U32 InteriorConvex::supportCorner(const Point3F& direction) const
{
   const Interior::CollisionSet& set = mInterior->mCollision;
   const Interior::ConvexHull& hull = set.convexHulls[mHullIndex];
   U32 best = 0;
   F32 bestDot = 0.0f;
   for (U32 i = 0; i < hull.hullCount; ++i)
   {
      const F32 dot = mDot(mInterior->mPoints[set.hullIndices[hull.hullStart + i]], direction);
      // The first corner is taken whatever its dot; otherwise a hull whose dots are all negative
      // would never beat the initial 0.
      if (i == 0 || dot > bestDot)
      {
         best = i;
         bestDot = dot;
      }
   }
   return best;
}

Point3F InteriorConvex::support(const Point3F& direction) const
{
   const Interior::CollisionSet& set = mInterior->mCollision;
   const Interior::ConvexHull& hull = set.convexHulls[mHullIndex];
   if (hull.hullCount == 0)
      return mBox.getCenter();
   return mInterior->mPoints[set.hullIndices[hull.hullStart + supportCorner(direction)]];
}

void InteriorConvex::getFeatures(const MatrixF& matrix, const Point3F& direction,
                                 ConvexFeature* feature)
{
   feature->material = 0;
   feature->object = mObject;
   const Interior::CollisionSet& set = mInterior->mCollision;
   const Interior::ConvexHull& hull = set.convexHulls[mHullIndex];
   if (hull.hullCount == 0)
      return;
   const U32 corner = supportCorner(direction);
   StringReader in{&set.convexHullEmitStrings[set.hullEmitStringIndices[hull.hullStart + corner]]};
   // The string numbers its corners from 0, but the feature may already hold vertices, so base
   // shifts the edge and face numbers past them.
   const U32 base = feature->mVertexList.size();

   const U32 vertices = in.next();
   for (U32 i = 0; i < vertices; ++i)
   {
      Point3F point = mInterior->mPoints[set.hullIndices[hull.hullStart + in.next()]];
      matrix.mulPointInPlace(point);
      feature->mVertexList.push_back(point);
   }
   const U32 edges = in.next();
   for (U32 i = 0; i < edges; ++i)
   {
      ConvexFeature::Edge edge;
      edge.vertex[0] = base + in.next();
      edge.vertex[1] = base + in.next();
      feature->mEdgeList.push_back(edge);
   }
   const U32 faces = in.next();
   for (U32 f = 0; f < faces; ++f)
   {
      const U32 count = in.next();
      in.next(); // the plane number
      const U32 a = base + in.next();
      U32 b = base + in.next();
      // Splits the face into a fan around a: corners v0 to v4 give (v0, v1, v2), (v0, v2, v3) and
      // (v0, v3, v4). Normals come from the carried points and so are already in matrix's space.
      for (U32 i = 2; i < count; ++i)
      {
         const U32 c = base + in.next();
         ConvexFeature::Face face;
         PlaneF plane;
         plane.setFromPoints(feature->mVertexList[a], feature->mVertexList[b],
                             feature->mVertexList[c]);
         face.normal = plane.getNormal();
         face.vertex[0] = a;
         face.vertex[1] = b;
         face.vertex[2] = c;
         feature->mFaceList.push_back(face);
         b = c;
      }
   }
}

void InteriorConvex::getPolyList(AbstractPolyList* list)
{
   list->setTransform(&mObject->getTransform(), mObject->getScale());
   list->setObject(mObject);
   const Interior::CollisionSet& set = mInterior->mCollision;
   const Interior::ConvexHull& hull = set.convexHulls[mHullIndex];
   StringReader in{&set.polyListStrings[hull.polyListStringStart]};

   const U32 planes = in.next();
   if (planes == 0)
      return;
   U32 firstPlane = 0;
   for (U32 k = 0; k < planes; ++k)
   {
      const U32 index =
          list->addPlane(mInterior->getPlane(set.polyListPlanes[hull.polyListPlaneStart + k]));
      if (k == 0)
         firstPlane = index;
   }
   // A point or polygon is wanted when its mask shares a bit with the masks of the interesting
   // planes. With plane masks 1, 2 and 4 and interest in the first and third, wanted is 5: mask 2
   // is passed over, mask 6 is taken.
   U32 wanted = 0;
   for (U32 k = 0; k < planes; ++k)
   {
      const U32 mask = in.next();
      if (list->isInterestedInPlane(firstPlane + k))
         wanted |= mask;
   }

   const U32 points = in.next16();
   constexpr U32 NotAdded = ~0u;
   FrameTempArray<U32> listIndex(points ? points : 1);
   if (!listIndex)
      return;
   // Turns a position in the hull's points into the list's own index, adding the point on first
   // use so that polygons sharing a corner share one entry.
   auto addPoint = [&](U32 local)
   {
      if (listIndex[local] == NotAdded)
         listIndex[local] = list->addPoint(
             mInterior->mPoints[set.polyListPoints[hull.polyListPointStart + local]]);
      return listIndex[local];
   };
   for (U32 j = 0; j < points; ++j)
   {
      listIndex[j] = NotAdded;
      if (in.next() & wanted)
         addPoint(j);
   }

   const U32 polygons = in.next();
   for (U32 p = 0; p < polygons; ++p)
   {
      const U32 vertices = in.next();
      const U32 mask = in.next();
      const U32 plane = in.next();
      if (!(mask & wanted))
      {
         // Each vertex number takes two bytes, so a skipped triangle steps over 6; the next
         // polygon's header starts right after them.
         in.at += 2 * vertices;
         continue;
      }
      list->begin(0, set.polyListPlanes[hull.polyListPlaneStart + plane]);
      // A point whose own mask left it out is added when a wanted polygon
      // uses it.
      for (U32 v = 0; v < vertices; ++v)
         list->vertex(addPoint(in.next16()));
      list->plane(firstPlane + plane);
      list->end();
   }
}
