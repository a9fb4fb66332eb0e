// Geometric queries shared by collision, ray casts, lighting and effects:
// ray against triangle, polygon area and barycentric coordinates, bounding a
// transformed box, an orientation from a direction, direction <-> yaw/pitch,
// random directions inside a cone, and moving planes by a scaled transform.
// The box queries (segment, oriented box) are members of Box3F (mBox.h).
#pragma once

#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

// One-sided ray against triangle abc (Moeller-Trumbore): triangles seen from
// behind (det < 1e-6) and parallel ones miss. On a hit t is the ray parameter
// (negative behind the origin: it is not tested) and u, v the barycentric
// weights of b and c.
bool mRayTriangle(const Point3F& origin, const Point3F& direction, const Point3F& a,
                  const Point3F& b, const Point3F& c, F32& t, F32& u, F32& v);

// The area of a planar polygon: 0.5 |sum of p(i-1) x p(i)| (Newell's sum).
F32 mPolygonArea(const Point3F* points, U32 count);

// The barycentric coordinates of p in the triangle, from unsigned sub-triangle
// areas; (0, 0, 0) for a triangle of no area.
void mBarycentric(Point3F& out, const Point3F& p, const Point3F triangle[3]);

// The axis-aligned bound of the box's eight corners moved by the matrix.
void mTransformBox(const Box3F& box, const MatrixF& matrix, Box3F& out);

// An orientation whose forward axis (column 1) is the direction (as given,
// not normalised), right = d x (0, 0, 1) normalised, or (0, -1, 0) when d is
// (nearly) vertical; up = right x d. No translation.
void matrixFromDirection(MatrixF& out, const Point3F& direction);

// Yaw in 0..2pi (0 along +y, pi/2 along +x) and pitch (up positive) of v.
void mGetAnglesFromVector(const Point3F& v, F32& yaw, F32& pitch);
// The unit vector (sin yaw cos pitch, cos yaw cos pitch, sin pitch).
void mGetVectorFromAngles(Point3F& out, F32 yaw, F32 pitch);

// direction tilted away from itself by a random angle in minTilt..maxTilt,
// then turned about itself by a random angle in minTurn..maxTurn (degrees),
// drawing two raw values from gDirectionRandom.
void mRandomDirection(Point3F& out, const Point3F& direction, F32 minTilt, F32 maxTilt, F32 minTurn,
                      F32 maxTurn);

// A scaled transform kept with its normal matrix (the inverse transpose of
// matrix * diag(scale)), so that many planes can be moved by it.
class PlaneTransformer
{
public:
   PlaneTransformer() { setIdentity(); }

   void set(const MatrixF& matrix, const Point3F& scale);
   void setIdentity();
   // out may be plane.
   void transform(const PlaneF& plane, PlaneF& out) const;

   // The shared identity transformer, built on first use, handed out by copy.
   static PlaneTransformer getIdentity();

private:
   MatrixF mTransform;
   Point3F mScale;
   MatrixF mNormalXform;
};
