// CallbackTimer: hands the engine's 32 ms tick to a control that is not
// itself tickable. The control owns the timer through a shared pointer
// (attachToOwner) and points its callbacks at its own member operations;
// a virtual one (onTimerTick) dispatches to the most derived override.
// Calls happen only while both the owner and the callback are set; the
// owner is held by a safe pointer, so a deleted owner is never called.
//
//   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
//   mTimer->setTickCallback(&MyCtrl::onTimerTick);
//   mTimer->setTicking(true);
#pragma once

#include "gui/core/guiControl.h"
#include "platform/iTickable.h"

#include <memory>

namespace Thaumarchs
{
class CallbackTimer : public ITickable
{
public:
   using TickCallback = void (GuiControl::*)();
   using FloatCallback = void (GuiControl::*)(F32);

   explicit CallbackTimer(GuiControl* owner) : mOwner(owner) {}

   // Wraps the timer in a new shared pointer stored in `member`; the timer
   // the member held before is released.
   static void attachToOwner(CallbackTimer* timer, std::shared_ptr<CallbackTimer>& member);

   template <class T> void setTickCallback(void (T::*callback)())
   {
      mTickCallback = static_cast<TickCallback>(callback);
   }
   template <class T> void setInterpolateCallback(void (T::*callback)(F32))
   {
      mInterpolateCallback = static_cast<FloatCallback>(callback);
   }
   template <class T> void setAdvanceFrameCallback(void (T::*callback)(F32))
   {
      mAdvanceFrameCallback = static_cast<FloatCallback>(callback);
   }

   void interpolate(F32 delta) override;
   void tick() override;
   void advanceFrame(F32 seconds) override;

   SimObjectPtr<GuiControl> mOwner;
   FloatCallback mInterpolateCallback = nullptr;
   TickCallback mTickCallback = nullptr;
   FloatCallback mAdvanceFrameCallback = nullptr;
};
} // namespace Thaumarchs
