#include "game/gameProcess.h"

ServerProcessList gServerProcessList;
ClientProcessList gClientProcessList;

bool ProcessList::advanceTime(U32 ms)
{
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
