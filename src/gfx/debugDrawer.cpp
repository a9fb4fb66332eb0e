/*
 * Keeps debug lines in a list linked newest first, with storage drawn from a chunked allocator.
 * drawLine adds a line with the default lifetime and depth test; setLastTTL and setLastZTest then
 * adjust the newest one, so a script calls them straight after drawLine. The script methods at the
 * end turn text arguments into these calls.
 */
#include "gfx/debugDrawer.h"

#include "console/consoleObject.h"
#include "console/sim.h"
#include "platform/platformString.h"

#include <cstdio>
#include <new>

IMPLEMENT_CONOBJECT(DebugDrawer);

DebugDrawer::DebugDrawer() : mStorage(StorageChunkSize)
{
}

DebugDrawer::Primitive* DebugDrawer::allocPrimitive()
{
   if (Primitive* reused = mFreeList)
   {
      mFreeList = reused->next;
      // Constructing in place restores the member defaults, so a reused record carries no old
      // expiry or depth setting.
      return new (reused) Primitive;
   }
   return new (mStorage.alloc(sizeof(Primitive))) Primitive;
}

void DebugDrawer::drawLine(const Point3F& a, const Point3F& b, const ColorF& color)
{
   if (mFrozen || !mDrawingEnabled)
      return;
   Primitive* primitive = allocPrimitive();
   primitive->kind = Primitive::Line;
   primitive->color = color;
   primitive->a = a;
   primitive->b = b;
   primitive->next = mHead;
   mHead = mLast = primitive;
   ++mCount;
}

void DebugDrawer::setLastTTL(U32 ms)
{
   if (mLast)
      mLast->expiry = U32(Sim::getCurrentTime()) + ms;
}

void DebugDrawer::setLastZTest(bool enabled)
{
   if (mLast)
      mLast->depthTest = enabled;
}

// --- script methods ------------------------------------------------------------------------

namespace
{
Point3F parsePoint(const char* text)
{
   // Zeros stand in for numbers the text lacks: "1 2" gives (1, 2, 0).
   Point3F point(0.0f, 0.0f, 0.0f);
   std::sscanf(text, "%f %f %f", &point.x, &point.y, &point.z);
   return point;
}
} // namespace

ConsoleMethod(DebugDrawer, drawLine, void, 4, 4, "(point a, point b)")
{
   object->drawLine(parsePoint(argv[2]), parsePoint(argv[3]), ColorF(1.0f, 1.0f, 1.0f, 1.0f));
}

ConsoleMethod(DebugDrawer, setLastTTL, void, 3, 3, "(ms)")
{
   // A negative time becomes 0; cast directly, -1 would be 4294967295 ms.
   const S32 ms = strToInt(argv[2]);
   object->setLastTTL(ms < 0 ? 0 : U32(ms));
}

ConsoleMethod(DebugDrawer, setLastZTest, void, 3, 3, "(bool)")
{
   object->setLastZTest(strToBool(argv[2]));
}

ConsoleMethod(DebugDrawer, toggleFreeze, void, 2, 2, "()")
{
   object->toggleFreeze();
}

ConsoleMethod(DebugDrawer, toggleDrawing, void, 2, 2, "()")
{
   object->toggleDrawing();
}
