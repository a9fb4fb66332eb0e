#include "game/gameProcess.h"

#include "audio/audioSource.h"
#include "platform/iTickable.h"

ServerProcessList gServerProcessList;
ClientProcessList gClientProcessList;

bool ProcessList::advanceTime(U32 ms)
{
   advanceFrame(ms);
   mCarry += ms;
   bool ticked = false;
   while (mCarry >= TickMs)
   {
      mCarry -= TickMs;
      ++mTotalTicks;
      advanceObjects();
      ticked = true;
   }
   return ticked;
}

void ClientProcessList::advanceFrame(U32 ms)
{
   ITickable::advanceTime(ms);
   alxUpdate();
}
