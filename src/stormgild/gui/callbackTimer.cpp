/*
 * Forwards interpolate, tick and frame-advance calls to member functions of an owner, skipping the
 * call when the owner is gone or the callback is unset.
 */
#include "stormgild/gui/callbackTimer.h"

namespace Thaumarchs
{
// The member takes ownership of the raw timer, so no other shared_ptr may be made from that
// pointer.
void CallbackTimer::attachToOwner(CallbackTimer* timer, std::shared_ptr<CallbackTimer>& member)
{
   member = std::shared_ptr<CallbackTimer>(timer);
}

void CallbackTimer::interpolate(F32 delta)
{
   if (mOwner && mInterpolateCallback)
      (mOwner.getObject()->*mInterpolateCallback)(delta);
}

void CallbackTimer::tick()
{
   if (mOwner && mTickCallback)
      (mOwner.getObject()->*mTickCallback)();
}

void CallbackTimer::advanceFrame(F32 seconds)
{
   if (mOwner && mAdvanceFrameCallback)
      (mOwner.getObject()->*mAdvanceFrameCallback)(seconds);
}
} // namespace Thaumarchs
