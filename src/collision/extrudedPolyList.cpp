/*
 * Sweeps a polyhedron's faces along a vector and records where the polygons fed in first touch
 * them. extrude turns each forward-moving face and its edges into clip planes, addPoint marks
 * every point against those planes, and end clips the finished polygon to each face's sweep and
 * keeps the best contact. The polyhedron is taken as already in list space, while points and
 * planes are transformed on the way in. extrude must precede the points, whose masks depend on its
 * planes; setVelocity and setCollisionList must precede the polygons, and adjustCollisionTime
 * follows the last one.
 */
#include "collision/extrudedPolyList.h"

#include "collision/polyhedron.h"
#include "console/console.h"
#include "math/mMathFn.h"

namespace
{
// A point within this of a face plane's back counts as inside its sweep.
constexpr F32 kDistanceMargin = 0.01f;
// Contacts this close in time are made at the same time.
constexpr F32 kSameTime = 0.0001f;
} // namespace

ExtrudedPolyList::ExtrudedPolyList()
{
   mIndexList.reserve(128);
}

bool ExtrudedPolyList::extrude(const Polyhedron& polyhedron, const Point3F& vector)
{
   mFaceShift = 0.0f;
   mVertexList.clear();
   mIndexList.clear();
   mPlaneList.clear();
   mPolyPlaneList.clear();
   mExtrudedList.setSize(polyhedron.planeList.size());

   // One pair of clip planes per moving face and per edge of a moving face.
   U32 pairs = 0;
   for (U32 f = 0; f < polyhedron.planeList.size(); ++f)
   {
      mExtrudedList[f] = ExtrudedFace();
      if (mDot(polyhedron.planeList[f].getNormal(), vector) > 0.0001f)
      {
         mExtrudedList[f].active = true;
         ++pairs;
      }
   }
   const U32 faceCount = mExtrudedList.size();
   for (const Polyhedron::Edge& edge : polyhedron.edgeList)
   {
      if (edge.face[0] >= faceCount || edge.face[1] >= faceCount || edge.vertex[0] >= polyhedron.pointList.size() ||
          edge.vertex[1] >= polyhedron.pointList.size())
      {
         Con::errorf("ExtrudedPolyList::extrude: an edge names a face or point the polyhedron lacks");
         // Pushes the count over the limit, so the check below also switches off every face when
         // the edge data is bad.
         pairs = MaxPlanePairs + 1;
         break;
      }
      if (mExtrudedList[edge.face[0]].active || mExtrudedList[edge.face[1]].active)
         ++pairs;
   }
   if (pairs > MaxPlanePairs)
   {
      Con::errorf("ExtrudedPolyList::extrude: the polyhedron needs %u clip plane pairs, at most %u "
                  "fit; it collides with nothing",
                  pairs, MaxPlanePairs);
      for (ExtrudedFace& face : mExtrudedList)
         face.active = false;
      return false;
   }

   for (U32 f = 0; f < faceCount; ++f)
   {
      ExtrudedFace& face = mExtrudedList[f];
      if (!face.active)
         continue;
      const PlaneF& plane = polyhedron.planeList[f];
      face.maxDistance = mDot(plane.getNormal(), vector);
      // The distance margin as a fraction of the sweep: a face moving 2 units along its normal
      // gets 0.01 / 2 = 0.005.
      face.faceShift = kDistanceMargin / face.maxDistance;
      face.plane = plane;
      // A plane's index in mPlaneList is also its bit in the masks. Only the reversed plane enters
      // the face's mask, so points behind the face are cut off but points far ahead are not.
      face.planeMask = 1u << mPlaneList.size();
      mPlaneList.push_back(PlaneF(-plane.x, -plane.y, -plane.z, -plane.d));
      mPlaneList.push_back(plane);
   }
   for (const Polyhedron::Edge& edge : polyhedron.edgeList)
   {
      ExtrudedFace& face0 = mExtrudedList[edge.face[0]];
      ExtrudedFace& face1 = mExtrudedList[edge.face[1]];
      if (!face0.active && !face1.active)
         continue;
      const Point3F& a = polyhedron.pointList[edge.vertex[0]];
      const Point3F& b = polyhedron.pointList[edge.vertex[1]];
      PlaneF plane;
      plane.setFromPoints(a + vector, a, b);
      const U32 mask = 1u << mPlaneList.size();
      // The two faces at an edge use the same plane from opposite sides, so their sweeps meet
      // along it without a gap.
      face0.planeMask |= mask;
      face1.planeMask |= mask << 1;
      mPlaneList.push_back(plane);
      mPlaneList.push_back(PlaneF(-plane.x, -plane.y, -plane.z, -plane.d));
   }
   return true;
}

void ExtrudedPolyList::setVelocity(const Point3F& velocity)
{
   mVelocity = velocity;
   // With every component within 0.01 of zero the direction stays zero, and the facing test in end
   // then rejects nothing.
   if (velocity.x * velocity.x <= 0.0001f && velocity.y * velocity.y <= 0.0001f &&
       velocity.z * velocity.z <= 0.0001f)
   {
      mNormalVelocity.set(0.0f, 0.0f, 0.0f);
      mInterestNormalRegistered = false;
      return;
   }
   mNormalVelocity = velocity;
   mNormalVelocity.normalize();
   setInterestNormal(mNormalVelocity);
}

void ExtrudedPolyList::setCollisionList(CollisionList* list)
{
   mCollisionList = list;
   if (!list)
      return;
   list->count = 0;
   // The sweep ends at time 1, so 2 means no contact yet.
   list->t = 2.0f;
}

void ExtrudedPolyList::adjustCollisionTime()
{
   if (!mCollisionList || mCollisionList->count == 0)
      return;
   // Pulls the contact back by the margin, so 0.5 with a shift of 0.005 becomes 0.495. Each call
   // shifts again, and end compares against this time, so call it once, after all polygons.
   mCollisionList->t = mClampF(mCollisionList->t - mFaceShift, 0.0f, 1.0f);
}

bool ExtrudedPolyList::isEmpty() const
{
   return !mCollisionList || mCollisionList->count == 0;
}

U32 ExtrudedPolyList::addPoint(const Point3F& p)
{
   PolyListVertex& v = mVertexList.emplace_back();
   v.point = toListSpace(p);
   v.mask = 0;
   // Exactly one bit of each pair is set, naming the plane the point is outside of. A point 0.005
   // in front of the first plane sets the second bit, so it still counts as inside the first.
   for (U32 i = 0; i + 1 < mPlaneList.size(); i += 2)
      v.mask |= mPlaneList[i].distToPlane(v.point) >= kDistanceMargin ? 1u << i : 2u << i;
   return mVertexList.size() - 1;
}

U32 ExtrudedPolyList::addPlane(const PlaneF& plane)
{
   PlaneF& moved = mPolyPlaneList.emplace_back();
   mPlaneTransformer.transform(plane, moved);
   return mPolyPlaneList.size() - 1;
}

void ExtrudedPolyList::begin(U32 material, U32)
{
   mPoly.object = mCurrentObject;
   mPoly.material = material;
   // Only the indices restart; the vertices stay, so several polygons can share the same points.
   mIndexList.clear();
}

void ExtrudedPolyList::plane(U32 planeIndex)
{
   if (planeIndex < mPolyPlaneList.size())
      mPoly.plane = mPolyPlaneList[planeIndex];
}

void ExtrudedPolyList::plane(const PlaneF& plane)
{
   mPlaneTransformer.transform(plane, mPoly.plane);
}

void ExtrudedPolyList::plane(U32 v1, U32 v2, U32 v3)
{
   const U32 count = mVertexList.size();
   if (v1 < count && v2 < count && v3 < count)
      mPoly.plane.setFromPoints(mVertexList[v1].point, mVertexList[v2].point, mVertexList[v3].point);
}

void ExtrudedPolyList::vertex(U32 vertexIndex)
{
   if (vertexIndex < mVertexList.size())
      mIndexList.push_back(vertexIndex);
}

const PlaneF& ExtrudedPolyList::getIndexedPlane(U32 index)
{
   static const PlaneF none;
   return index < mPolyPlaneList.size() ? mPolyPlaneList[index] : none;
}

// One bit is enough for a new vertex: clipping runs in rising plane order, and the vertex is
// dropped at the first plane it lies outside.
U32 ExtrudedPolyList::laterPlaneBit(const Point3F& p, U32 g, U32 planeMask) const
{
   for (U32 k = g + 1; k < mPlaneList.size(); ++k)
      if ((planeMask & (1u << k)) && mPlaneList[k].distToPlane(p) > 0.0f)
         return 1u << k;
   return 0;
}

// Clips the run by one plane and appends the result behind it, moving runStart there. The earlier
// indices stay untouched, which lets extrudeFace restore the polygon by truncation. False when
// fewer than three corners remain.
bool ExtrudedPolyList::clipRun(U32& runStart, U32 g, U32 planeMask)
{
   const U32 bit = 1u << g;
   const U32 runEnd = mIndexList.size();
   const U32 newStart = runEnd;
   const PlaneF& plane = mPlaneList[g];
   for (U32 i = runStart; i < runEnd; ++i)
   {
      const U32 j = i + 1 < runEnd ? i + 1 : runStart;
      const U32 a = mIndexList[i], b = mIndexList[j];
      const U32 maskA = mVertexList[a].mask, maskB = mVertexList[b].mask;
      if (!(maskA & bit))
         mIndexList.push_back(a);
      if ((maskA ^ maskB) & bit)
      {
         // Copies, because emplace_back may move the vertices. Distances of 1 and -3 give t =
         // 0.25.
         const Point3F pa = mVertexList[a].point, pb = mVertexList[b].point;
         const F32 da = plane.distToPlane(pa), db = plane.distToPlane(pb);
         const F32 t = da != db ? da / (da - db) : 0.0f;
         PolyListVertex& v = mVertexList.emplace_back();
         v.point = pa + (pb - pa) * t;
         v.mask = laterPlaneBit(v.point, g, planeMask);
         mIndexList.push_back(mVertexList.size() - 1);
      }
   }
   runStart = newStart;
   return mIndexList.size() - newStart >= 3;
}

bool ExtrudedPolyList::extrudeFace(ExtrudedFace& face)
{
   const U32 vertexCount = mVertexList.size(), indexCount = mIndexList.size();
   U32 andBits = ~0u, orBits = 0;
   for (U32 i = 0; i < indexCount; ++i)
   {
      const U32 mask = mVertexList[mIndexList[i]].mask & face.planeMask;
      andBits &= mask;
      orBits |= mask;
   }
   // A bit common to all corners means the whole polygon lies outside one plane of the sweep.
   if (indexCount == 0 || andBits != 0)
      return false;

   // Drops the clipping's vertices and indices so that the next face starts from the original
   // polygon.
   auto restore = [&] {
      mVertexList.setSize(vertexCount);
      mIndexList.setSize(indexCount);
   };
   U32 runStart = 0;
   const U32 clipBits = face.planeMask & orBits & ~andBits;
   for (U32 g = 0; g < mPlaneList.size(); ++g)
      if ((clipBits & (1u << g)) && !clipRun(runStart, g, face.planeMask))
      {
         restore();
         return false;
      }

   F32 minDistance = 1e30f, height = -1e30f;
   Point3F contact;
   for (U32 i = runStart; i < mIndexList.size(); ++i)
   {
      const Point3F& p = mVertexList[mIndexList[i]].point;
      const F32 d = face.plane.distToPlane(p);
      if (d <= minDistance)
      {
         contact = p;
         // Points behind the face but within the margin count as touching at time 0 instead of
         // giving a negative time.
         minDistance = d > 0.0f ? d : 0.0f;
      }
      if (d < face.maxDistance && p.z > height)
         height = p.z;
   }
   restore();
   // The margin also extends the far end, so a time can slightly exceed 1: 2.005 over a sweep of 2
   // gives 1.0025.
   if (!(minDistance < face.maxDistance + kDistanceMargin))
      return false;
   face.point = contact;
   face.time = minDistance / face.maxDistance;
   face.height = height;
   return true;
}

void ExtrudedPolyList::end()
{
   CollisionList* list = mCollisionList;
   if (!list || list->count >= MaxCollisions)
      return;
   const Point3F polyNormal = mPoly.plane.getNormal();
   if (mDot(polyNormal, mNormalVelocity) > 0.0f)
      return;

   // Faces that meet the polygon head on first; only when none reaches it,
   // the faces that meet it from behind (those contacts push along the face).
   S32 winner = -1;
   bool firstPass = true;
   for (U32 pass = 0; pass < 2 && winner < 0; ++pass)
   {
      firstPass = pass == 0;
      for (U32 f = 0; f < mExtrudedList.size(); ++f)
      {
         ExtrudedFace& face = mExtrudedList[f];
         if (!face.active)
            continue;
         if (firstPass)
            face.faceDot = -mDot(face.plane.getNormal(), polyNormal);
         // The second pass relies on the faceDot values stored by the first.
         if ((face.faceDot > 0.0f) != firstPass || !extrudeFace(face))
            continue;
         // The face most directly opposed to the polygon wins, even if another would touch it
         // sooner; each polygon adds at most one contact.
         if (winner < 0 || face.faceDot > mExtrudedList[U32(winner)].faceDot)
            winner = S32(f);
      }
   }
   if (winner < 0)
      return;

   const ExtrudedFace& face = mExtrudedList[U32(winner)];
   if (face.time > list->t + kSameTime)
      return;
   // A clearly earlier contact discards those collected so far. With t at 0.5, a time of 0.3
   // restarts the list, and 0.30005 then joins it without changing t.
   if (face.time < list->t - kSameTime)
   {
      mFaceShift = face.faceShift;
      list->t = face.time;
      list->count = 0;
      list->maxHeight = face.height;
   }
   else
   {
      list->maxHeight = list->maxHeight > face.height ? list->maxHeight : face.height;
      mFaceShift = mFaceShift > face.faceShift ? mFaceShift : face.faceShift;
   }
   Collision& contact = list->collision[list->count++];
   contact.object = mPoly.object;
   contact.material = mPoly.material;
   contact.point = face.point;
   contact.face = U32(winner);
   contact.faceDot = face.faceDot;
   contact.normal = firstPass ? polyNormal : -face.plane.getNormal();
}
