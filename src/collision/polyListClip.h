// The records of the clipping polygon lists and their shared clip step.
#pragma once

#include "core/vector.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

class SceneObject;

// A list-space point; bit i of mask is set when it lies strictly in front
// of clip plane i (the clip set has at most 32 planes).
struct PolyListVertex
{
   Point3F point;
   U32 mask = 0;
};

struct PolyListPoly
{
   PlaneF plane;
   SceneObject* object = nullptr;
   U32 material = 0;
   U32 vertexStart = 0; // first of its entries in the index list
   U32 vertexCount = 0;
   U32 surfaceKey = 0;
   U32 polyFlags = 0; // clipping lists: 1 when gPolyFromInterior was on at begin
};

// The clip set's mask of a point.
U32 polyListMask(const Vector<PlaneF>& clipPlanes, const Point3F& point);

// Closes the polygon whose indices run from poly.vertexStart to the end of
// indices: it is dropped when its plane faces along filterNormal (positive
// dot product) or it lies wholly in front of one clip plane, else clipped to
// the part behind every plane. Clipping appends each new run behind the old
// one (new vertices stay in the list) and copies the last run down to
// vertexStart. False when dropped: the indices are then cut back to
// vertexStart and the caller removes the polygon.
bool polyListClip(const Vector<PlaneF>& clipPlanes, const Point3F& filterNormal, PolyListPoly& poly,
                  Vector<PolyListVertex>& vertices, Vector<U32>& indices);
