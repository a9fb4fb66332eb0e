// TooltipCarrier: the delayed tooltip and the 32 ms timer that every
// tooltip-carrying control of the kit holds. setTooltip makes (or replaces,
// deleting the shown box) the ScheduledTooltip; the timer calls the owner's
// onTimerTick (through its virtual table), which ticks the tooltip; the
// mouse entering shows it after 200 ms, leaving or hiding hides it. The
// owner drops both when it is removed, before its base's removal.
#pragma once

#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
struct TooltipCarrier
{
   static constexpr S32 ShowDelayMs = 200;

   std::shared_ptr<ScheduledTooltip> tooltip;
   std::shared_ptr<CallbackTimer> timer;

   template <class Owner> void start(Owner* owner)
   {
      CallbackTimer::attachToOwner(new CallbackTimer(owner), timer);
      timer->setTickCallback(&Owner::onTimerTick);
      timer->setTicking(true);
   }
   void set(const std::string& text) { tooltip = std::make_shared<ScheduledTooltip>(text); }
   // (The tooltip is held by a copy while it ticks, as its scripts may drop
   // it; a carrier without one copies nothing.)
   void tick()
   {
      if (tooltip)
         tickTooltip(tooltip);
   }
   void show(const Point2I& mousePoint) { scheduleTooltip(tooltip, ShowDelayMs, true, mousePoint); }
   void hide() { scheduleTooltip(tooltip, 0, false, Point2I(0, 0)); }
   void drop()
   {
      tooltip.reset();
      timer.reset();
   }
};
} // namespace Thaumarchs
