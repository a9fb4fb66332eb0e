/*
 * Holds what the polygon lists share: the transform into list space, the test that lets an emitter
 * skip faces pointing the wrong way, and a box emitter. setTransform prepares the matrix and the
 * plane transformer that later points and planes go through, so it has to run before anything is
 * emitted. addBox works purely through the virtual calls, so it serves whatever a concrete list
 * keeps.
 */
#include "collision/abstractPolyList.h"

#include "math/mMathFn.h"

void AbstractPolyList::setTransform(const MatrixF* transform, const Point3F& scale)
{
   mTransformMatrix = *transform;
   // The base matrix is folded in here, so a later setBaseTransform has no effect on mMatrix until
   // setTransform runs again.
   mMatrixMultiply(mBaseMatrix, *transform, mMatrix);
   mScale = scale;
   mPlaneTransformer.set(mMatrix, mScale);
}

void AbstractPolyList::setInterestNormal(const Point3F& n)
{
   mInterestNormal = n;
   mInterestNormalRegistered = true;
}

bool AbstractPolyList::isInterestedInPlane(const PlaneF& plane)
{
   if (!mInterestNormalRegistered)
      return true;
   PlaneF moved;
   mPlaneTransformer.transform(plane, moved);
   return mDot(moved.getNormal(), mInterestNormal) < 0.0f;
}

bool AbstractPolyList::isInterestedInPlane(U32 planeIndex)
{
   if (!mInterestNormalRegistered)
      return true;
   // Table entries are already in list space, so unlike the overload above this one must not
   // transform the plane again.
   return mDot(getIndexedPlane(planeIndex).getNormal(), mInterestNormal) < 0.0f;
}

// Corners by min/max per axis, and the faces by corner number: wound so
// that each face's plane through its first three corners points out.
void AbstractPolyList::addBox(const Box3F& box)
{
   static const U8 corners[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                    {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
   static const U8 faces[6][4] = {{3, 2, 1, 0}, {7, 4, 5, 6}, {0, 5, 4, 3},
                                  {6, 5, 0, 1}, {7, 6, 1, 2}, {4, 7, 2, 3}};
   const Point3F* ends[2] = {&box.minExtents, &box.maxExtents};
   U32 index[8];
   // The list may already hold points from other shapes, so the faces below go through the
   // returned indices instead of the corner numbers.
   for (U32 c = 0; c < 8; ++c)
      index[c] = addPoint(
          Point3F((*ends[corners[c][0]]).x, (*ends[corners[c][1]]).y, (*ends[corners[c][2]]).z));
   for (U32 f = 0; f < 6; ++f)
   {
      begin(0, f);
      for (U32 v = 0; v < 4; ++v)
         vertex(index[faces[f][v]]);
      plane(index[faces[f][0]], index[faces[f][1]], index[faces[f][2]]);
      end();
   }
}
