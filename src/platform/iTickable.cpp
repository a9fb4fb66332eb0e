// The tick dispatcher's state: the objects in construction order and three
// times in milliseconds. The last tick time is always a multiple of 32; the
// last remainder (0..31) is how far the current time lies before the next
// boundary. The times start at 0 with the process and are never reset.
//
// Every pass reads the list's count afresh for each element, so an object
// created during a call is reached in the same pass; an object destroyed
// during a pass closes its gap, so the one behind it is skipped this pass,
// and the walk never steps past the end.
#include "platform/iTickable.h"

#include "core/vector.h"

namespace
{
Vector<ITickable*>& tickables()
{
   static Vector<ITickable*> list;
   return list;
}

U32 gCurrentTime = 0;
U32 gLastTickTime = 0;
U32 gLastRemainder = 0;

template <class Fn>
void forEachTicking(Fn fn)
{
   Vector<ITickable*>& list = tickables();
   for (U32 i = 0; i < list.size(); ++i)
      if (list[i]->isTicking())
         fn(list[i]);
}
} // namespace

ITickable::ITickable()
{
   tickables().push_back(this);
}

ITickable::~ITickable()
{
   Vector<ITickable*>& list = tickables();
   for (U32 i = 0; i < list.size(); ++i)
      if (list[i] == this)
      {
         list.erase(i);
         return;
      }
}

bool ITickable::advanceTime(U32 elapsedMs)
{
   U32 target = gCurrentTime + elapsedMs;
   U32 targetTick = (target + TickMs - 1) & ~(TickMs - 1);
   U32 tickCount = (targetTick - gLastTickTime) / TickMs;
   bool ticked = tickCount != 0;

   if (gLastRemainder != 0 && tickCount != 0)
      forEachTicking([](ITickable* t) { t->interpolate(0.0f); });
   for (; tickCount != 0 && gLastTickTime != targetTick; --tickCount)
   {
      forEachTicking([](ITickable* t) { t->tick(); });
      gLastTickTime += TickMs;
   }

   gLastRemainder = (0u - target) & (TickMs - 1);
   F32 fraction = F32(gLastRemainder) * 0.03125f;
   forEachTicking([fraction](ITickable* t) { t->interpolate(fraction); });
   Vector<ITickable*>& list = tickables();
   for (U32 i = 0; i < list.size(); ++i)
      list[i]->advanceFrame(F32(elapsedMs) * 0.001f);
   gCurrentTime = target;
   return ticked;
}

U32 ITickable::getCurrentTime()
{
   return gCurrentTime;
}
