/*
 * Builds a box as corners, planes and edges from its extents and a matrix. Planes are placed
 * through finished corners, so the corners must come first, and the edge indices rely on the order
 * of both.
 */
#include "collision/polyhedron.h"

void buildBoxCorners(const MatrixF& m, const Box3F& b, Point3F corners[8])
{
   Point3F origin;
   m.mulPoint(b.minExtents, origin);
   const Point3F x = m.getColumn(0) * (b.maxExtents.x - b.minExtents.x);
   const Point3F y = m.getColumn(1) * (b.maxExtents.y - b.minExtents.y);
   const Point3F z = m.getColumn(2) * (b.maxExtents.z - b.minExtents.z);
   corners[0] = origin;
   corners[1] = origin + y;
   corners[2] = origin + x + y;
   corners[3] = origin + x;
   for (U32 i = 0; i < 4; ++i)
      corners[i + 4] = corners[i] + z;
}

void buildBoxPlanes(const MatrixF& m, const Point3F corners[8], PlaneF planes[6])
{
   const Point3F x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
   // Corner 0 lies on the three minimum faces, corner 2 on both +x and +y, and corner 4 on the
   // top.
   planes[0].setFromPointNormal(corners[0], -x);
   planes[1].setFromPointNormal(corners[2], y);
   planes[2].setFromPointNormal(corners[2], x);
   planes[3].setFromPointNormal(corners[0], -y);
   planes[4].setFromPointNormal(corners[0], -z);
   planes[5].setFromPointNormal(corners[4], z);
}

void Polyhedron::buildBox(const MatrixF& m, const Box3F& b)
{
   pointList.setSize(8);
   buildBoxCorners(m, b, pointList.address());
   planeList.setSize(6);
   buildBoxPlanes(m, pointList.address(), planeList.address());
   edgeList.setSize(12);
   for (U32 i = 0; i < 4; ++i)
   {
      // Side face i spans corners i and j, and face k precedes it: for i = 0, corners 0 and 1,
      // with face 3 meeting it at corner 0.
      const U32 j = (i + 1) % 4, k = (i + 3) % 4;
      edgeList[i * 3 + 0] = {{i, 4}, {i, j}};
      edgeList[i * 3 + 1] = {{5, i}, {i + 4, j + 4}};
      edgeList[i * 3 + 2] = {{k, i}, {i, i + 4}};
   }
}
