// The winding clipper of the zone traversals, and the frustum and zone
// states of the render traversal (Interior::computeZoneVisibility and
// Interior::traverseZones).
#pragma once

#include "core/vector.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mRect.h"

// A plane with the clipper of convex windings (at most 128 points).
class CSGPlane : public PlaneF
{
public:
   CSGPlane() = default;
   CSGPlane(const PlaneF& plane) : PlaneF(plane) {}

   static constexpr U32 MaxWindingPoints = 128;

   // Keeps the part of the winding in front of the plane (points within
   // 0.005 count as on it); nothing in front leaves count 0. Windings of
   // 128 points or more are refused with a message (count 0).
   void clipWindingToPlaneFront(Point3F* points, U32& count) const;
};

// One render traversal's frustum, in interior space.
struct InteriorZoneFrustum
{
   F64 window[4] = {}; // left, right, bottom, top
   RectI viewport;
   F64 nearPlane = 0.1;
   F64 farPlane = 1000.0;
   MatrixF toClip; // interior space to clip space
   Point3F camera; // the camera in interior space
   // The near plane, then the side planes (left, right, top, bottom), all
   // facing into the frustum (the side planes away from it in a mirrored
   // pass).
   PlaneF planes[5];

   // Sets the window, viewport and distances, then the rest from the
   // matrix that carries interior space into camera space (the camera
   // looking along +y, z up).
   void set(const F64 frustumWindow[4], const RectI& baseViewport, F64 nearDistance,
            F64 farDistance, const MatrixF& interiorToCamera, bool mirrored);
};

// What the render traversal gives each zone.
struct InteriorZoneState
{
   bool render = false;
   F64 frustum[4] = {}; // left, right, bottom, top
   RectI viewport;
};
