// DebugDrawer: a script object that collects debug lines with a lifetime and
// a depth-test setting. Drawing is never switched on in this system, so it
// keeps nothing: adding a line while drawing is off (or frozen) does nothing,
// and the "last primitive" setters then have nothing to change.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/chunkedAllocator.h"
#include "core/color.h"
#include "math/mPoint.h"

class DebugDrawer : public SimObject
{
public:
   typedef SimObject Parent;

   static constexpr S32 StorageChunkSize = 16376;

   struct Primitive
   {
      enum Kind : U32
      {
         Line = 3,
      };
      ColorF color;
      Point3F a, b, c; // c is reserved
      Kind kind = Line;
      U32 expiry = 0; // ms of the simulation clock; 0 never
      bool depthTest = true;
      Primitive* next = nullptr;
   };

   DebugDrawer();
   DECLARE_CONOBJECT(DebugDrawer);

   void drawLine(const Point3F& a, const Point3F& b, const ColorF& color);
   // The last primitive expires ms milliseconds from now.
   void setLastTTL(U32 ms);
   void setLastZTest(bool enabled);
   void toggleFreeze() { mFrozen = !mFrozen; }
   // Nothing in this system draws the primitives, so drawing stays off.
   void toggleDrawing() {}

   U32 getPrimitiveCount() const { return mCount; }
   const Primitive* getLastPrimitive() const { return mLast; }
   bool isFrozen() const { return mFrozen; }
   bool isDrawingEnabled() const { return mDrawingEnabled; }

protected:
   // Only for a subclass that draws the primitives.
   void setDrawingEnabled(bool enabled) { mDrawingEnabled = enabled; }

private:
   Primitive* allocPrimitive();

   ChunkedAllocator mStorage;
   Primitive* mFreeList = nullptr;
   Primitive* mHead = nullptr; // newest first
   Primitive* mLast = nullptr;
   U32 mCount = 0;
   bool mFrozen = false;
   bool mDrawingEnabled = false;
};
