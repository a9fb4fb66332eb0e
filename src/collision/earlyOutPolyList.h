// EarlyOutPolyList: answers whether anything lies inside a set of clip
// planes. It clips like a ClippedPolyList, but once one point or one polygon
// lies inside every plane it sets mEarlyOut and takes nothing more until
// clear: later points answer index 0 and polygons are ignored (planes are
// still added). Items, triggers, physical zones, shapes and the container's
// box test use it.
#pragma once

#include "collision/clippedPolyList.h"

class EarlyOutPolyList : public ClippedPolyList
{
public:
   // Also resets the early out.
   void clear() override;

   bool isEmpty() const override { return !mEarlyOut; }
   U32 addPoint(const Point3F& p) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane(U32 planeIndex) override;
   void plane(const PlaneF& plane) override;
   void plane(U32 v1, U32 v2, U32 v3) override;
   void vertex(U32 vertexIndex) override;
   void end() override;

   bool mEarlyOut = false;
};
