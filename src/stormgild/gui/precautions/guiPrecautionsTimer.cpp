/*
 * Adds up tick time and latches a flag once a full duration has passed; the flag stays set until
 * takeExpired collects it.
 */
#include "stormgild/gui/precautions/guiPrecautionsTimer.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsTimer);

void GuiPrecautionsTimer::tick()
{
   mElapsed += F32(TickMs);
   if (mElapsed >= mDuration && mDuration != 0.0f)
   {
      mExpired = true;
      mElapsed -= mDuration;
   }
}

bool GuiPrecautionsTimer::takeExpired()
{
   const bool expired = mExpired;
   mExpired = false;
   return expired;
}
} // namespace Thaumarchs
