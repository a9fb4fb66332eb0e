// Polyhedron: a convex volume given by its corner points, its outward face
// planes and its edges. Movers sweep their box polyhedron through the world
// (ExtrudedPolyList); triggers and physical zones are polyhedra too.
#pragma once

#include "core/vector.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

struct Polyhedron
{
   struct Edge
   {
      U32 face[2];
      // Clockwise as seen from outside face[0].
      U32 vertex[2];
   };

   Vector<Point3F> pointList;
   Vector<PlaneF> planeList;
   Vector<Edge> edgeList;

   // The box b carried by m (which may scale and shear its axes). Points 0-3
   // run round the bottom (min, +y, +x+y, +x), 4-7 the same on top; faces
   // 0 -x, 1 +y, 2 +x, 3 -y, 4 -z (bottom), 5 +z (top).
   void buildBox(const MatrixF& m, const Box3F& b);
};

// The eight corners of box b carried by m, in Polyhedron::buildBox's order,
// and its six outward planes in that order too (shared with Polytope).
void buildBoxCorners(const MatrixF& m, const Box3F& b, Point3F corners[8]);
void buildBoxPlanes(const MatrixF& m, const Point3F corners[8], PlaneF planes[6]);
