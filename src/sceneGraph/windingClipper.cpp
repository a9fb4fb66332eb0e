/*
 * Clips a winding of plain points by giving clipWinding an identity position and linear
 * interpolation.
 */
#include "sceneGraph/windingClipper.h"

void SGUtil::clipToPlane(Point3F* points, U32& count, const PlaneF& plane)
{
   clipWinding(
       points, count, plane, [](const Point3F& point) { return point; },
       [](const Point3F& a, const Point3F& b, F32 s) { return a + (b - a) * s; });
}
