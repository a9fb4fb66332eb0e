/*
 * Vector and matrix helpers for rays, areas, boxes, directions and planes. Barycentric weights
 * come from polygon areas, and random directions start from the frame built by
 * matrixFromDirection. The angle functions share one convention: yaw turns about z, pitch about x.
 * A PlaneTransformer is prepared by set and then moves many planes.
 */
#include "math/mathUtils.h"

#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"

bool mRayTriangle(const Point3F& origin, const Point3F& direction, const Point3F& a,
                  const Point3F& b, const Point3F& c, F32& t, F32& u, F32& v)
{
   const Point3F e1 = b - a, e2 = c - a;
   const Point3F p = mCross(direction, e2);
   const F32 det = mDot(e1, p);
   if (det < 1e-6f) return false;
   const Point3F s = origin - a;
   // u and v stay multiplied by the positive det, so a miss costs no division and leaves the
   // outputs untouched. Origin (0.25, 0.25, 1), direction (0, 0, -1) and triangle (0, 0, 0), (1,
   // 0, 0), (0, 1, 0) give det 1, u 0.25, v 0.25, t 1.
   const F32 uScaled = mDot(s, p);
   if (uScaled < 0.0f || uScaled > det) return false;
   const Point3F q = mCross(s, e1);
   const F32 vScaled = mDot(direction, q);
   if (vScaled < 0.0f || uScaled + vScaled > det) return false;
   t = mDot(e2, q) / det;
   u = uScaled / det;
   v = vScaled / det;
   return true;
}

F32 mPolygonArea(const Point3F* points, U32 count)
{
   if (count == 0) return 0.0f;
   Point3F sum;
   // The first point pairs with the last to close the outline; a unit square sums to length 2,
   // giving area 1.
   for (U32 i = 0; i < count; ++i)
      sum += mCross(points[i == 0 ? count - 1 : i - 1], points[i]);
   return 0.5f * sum.len();
}

void mBarycentric(Point3F& out, const Point3F& p, const Point3F triangle[3])
{
   const F32 area = mPolygonArea(triangle, 3);
   if (area <= 0.0f)
   {
      out.set(0.0f, 0.0f, 0.0f);
      return;
   }
   // Each area belongs to the corner its sub-triangle leaves out: p at triangle[0] gives (1, 0,
   // 0). Outside the triangle the unsigned weights sum to more than 1.
   const Point3F sub0[3] = {triangle[1], triangle[2], p};
   const Point3F sub1[3] = {triangle[2], triangle[0], p};
   const Point3F sub2[3] = {triangle[0], triangle[1], p};
   out.set(mPolygonArea(sub0, 3), mPolygonArea(sub1, 3), mPolygonArea(sub2, 3));
   out *= 1.0f / area;
}

void mTransformBox(const Box3F& box, const MatrixF& matrix, Box3F& out)
{
   Point3F centre = box.getCenter();
   matrix.mulPointInPlace(centre);
   Box3F bound(centre, centre);
   // The bits of corner pick the extents: 5 takes maximum x, minimum y and maximum z.
   for (U32 corner = 0; corner < 8; ++corner)
   {
      Point3F p((corner & 1) ? box.maxExtents.x : box.minExtents.x,
                (corner & 2) ? box.maxExtents.y : box.minExtents.y,
                (corner & 4) ? box.maxExtents.z : box.minExtents.z);
      matrix.mulPointInPlace(p);
      bound.extend(p);
   }
   out = bound;
}

void matrixFromDirection(MatrixF& out, const Point3F& direction)
{
   Point3F right(direction.y, -direction.x, 0.0f);
   if (right.isZero() || right.len() == 0.0f) right.set(0.0f, -1.0f, 0.0f);
   mPoint3FNormalize(right);
   const Point3F up = mCross(right, direction);
   out.setIdentity();
   out.setColumn(0, right);
   out.setColumn(1, direction);
   out.setColumn(2, up);
}

void mGetAnglesFromVector(const Point3F& v, F32& yaw, F32& pitch)
{
   yaw = std::atan2(v.x, v.y);
   if (yaw < 0.0f) yaw += M_2PI_F;
   MatrixF turn;
   // Undoing the yaw brings v into the yz plane, where y is its horizontal length.
   mMatrixFromEuler(EulerF(0.0f, 0.0f, -yaw), turn);
   Point3F turned;
   turn.mulVector(v, turned);
   pitch = std::atan2(turned.z, turned.y);
}

void mGetVectorFromAngles(Point3F& out, F32 yaw, F32 pitch)
{
   Point3F v(0.0f, 1.0f, 0.0f);
   MatrixF turn;
   mMatrixFromEuler(EulerF(-pitch, 0.0f, 0.0f), turn);
   turn.mulVectorInPlace(v);
   mMatrixFromEuler(EulerF(0.0f, 0.0f, yaw), turn);
   turn.mulVectorInPlace(v);
   out = v;
}

namespace
{
// min + raw 2^-31 (max - min), in radians.
F32 randomAngle(F32 minDegrees, F32 maxDegrees)
{
   const F32 unit = F32(F64(gDirectionRandom.nextRaw()) * (1.0 / 2147483648.0));
   return mDegToRad(minDegrees + unit * (maxDegrees - minDegrees));
}
} // namespace

void mRandomDirection(Point3F& out, const Point3F& direction, F32 minTilt, F32 maxTilt, F32 minTurn,
                      F32 maxTurn)
{
   MatrixF frame;
   matrixFromDirection(frame, direction);
   const F32 tilt = randomAngle(minTilt, maxTilt);
   const F32 turn = randomAngle(minTurn, maxTurn);
   // A rotation needs a unit axis; the direction itself may be of any length.
   Point3F axis = direction;
   mPoint3FNormalize(axis);
   MatrixF rotation;
   // Column 0 is perpendicular to direction, so the tilt is the full angle between old and new;
   // the turn about direction then keeps it.
   AxisAngleF(frame.getColumn(0), tilt).toMatrix(rotation);
   rotation.mulVector(direction, out);
   AxisAngleF(axis, turn).toMatrix(rotation);
   rotation.mulVectorInPlace(out);
}

// --- PlaneTransformer ------------------------------------------------------------

void PlaneTransformer::set(const MatrixF& matrix, const Point3F& scale)
{
   mTransform = matrix;
   mScale = scale;
   MatrixF scaling;
   scaling.scale(scale);
   // The inverse transpose keeps normals perpendicular to their surface under uneven scale; no
   // scale component may be zero, or the inverse does not exist.
   mMatrixMultiply(matrix, scaling, mNormalXform);
   mMatrixTranspose(mNormalXform);
   mMatrixInverse(mNormalXform);
}

void PlaneTransformer::setIdentity()
{
   mTransform.setIdentity();
   mScale.set(1.0f, 1.0f, 1.0f);
   mNormalXform.setIdentity();
}

void PlaneTransformer::transform(const PlaneF& plane, PlaneF& out) const
{
   // Minus d times a unit normal is a point on the plane. Plane (0, 0, 1, -5) under a uniform
   // scale of 2 alone moves (0, 0, 5) to (0, 0, 10), so the new d is -10.
   const F32 d = -plane.d;
   Point3F point(plane.x * d * mScale.x, plane.y * d * mScale.y, plane.z * d * mScale.z);
   mTransform.mulPointInPlace(point);
   Point3F normal;
   mNormalXform.mulVector(plane.getNormal(), normal);
   mPoint3FNormalize(normal);
   out.set(normal.x, normal.y, normal.z, -mDot(normal, point));
}

PlaneTransformer PlaneTransformer::getIdentity()
{
   static const PlaneTransformer identity;
   return identity;
}
