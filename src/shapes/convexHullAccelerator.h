// ConvexHullAccelerator: the welded vertices of one collision detail's hull
// meshes, one normal per face and, per vertex, an emit string listing the
// vertices, edges and faces around it, so that the collision code emits the
// features near a support vertex without searching the mesh. A shape builds
// one per detail on first request (TSShape::getAccelerator) and shares it
// with every object that shows the shape.
//
// Emit string of a vertex (16-bit entries; the strings live only in memory,
// and wider entries keep hulls with more than 255 features exact):
//   V, then V vertex indices
//   E, then per edge the positions (0..V-1) of its ends in that list,
//      the smaller vertex index first
//   F, then per face its index in normalList and its corners' positions
// 3 + V + 2E + 4F entries in all.
#pragma once

#include "math/mPoint.h"
#include "platform/types.h"

#include <vector>

struct ConvexFeature;

class ConvexHullAccelerator
{
public:
   // Welds the features' vertices (exactly equal points become one) and
   // writes the emit strings.
   explicit ConvexHullAccelerator(const ConvexFeature& features);

   S32 numVerts = 0;
   std::vector<Point3F> vertexList;
   std::vector<Point3F> normalList;
   std::vector<std::vector<U16>> emitStrings;
};
