/*
 * Relays the engine's three timing calls to member functions of the owning control, looking the
 * owner up afresh at each call.
 */
#include "stormgild/gui/kit/callbackTimer.h"

namespace Thaumarchs
{
void CallbackTimer::attachToOwner(CallbackTimer* timer, std::shared_ptr<CallbackTimer>& member)
{
   // Takes ownership of the raw pointer, so a timer must be passed here only once.
   member = std::shared_ptr<CallbackTimer>(timer);
}

void CallbackTimer::interpolate(F32 delta)
{
   if (mInterpolateCallback && mOwner)
      (mOwner.getObject()->*mInterpolateCallback)(delta);
}

void CallbackTimer::tick()
{
   if (mTickCallback && mOwner)
      (mOwner.getObject()->*mTickCallback)();
}

void CallbackTimer::advanceFrame(F32 seconds)
{
   if (mAdvanceFrameCallback && mOwner)
      (mOwner.getObject()->*mAdvanceFrameCallback)(seconds);
}
} // namespace Thaumarchs
