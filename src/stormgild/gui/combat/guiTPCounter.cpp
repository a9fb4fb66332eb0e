/*
 * Builds two centred text lines for an action point's tribute and refreshes them from a timer
 * tick. The tick first serves the tooltip, then adds up time and calls refresh when the interval
 * is reached and the watched building still exists. The refresh also stores the rate line, which
 * tooltipText reuses, so the tooltip shows the rate as last displayed rather than a newer one.
 * Scripts may delete the counter during most steps, hence the checks of self.
 */
#include "stormgild/gui/combat/guiTPCounter.h"

#include "console/console.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiTPCounter);

// --- parts -----------------------------------------------------------------------------------------

bool GuiTPCounter::onAdd()
{
   // The onAdd script and the texts' registrations may delete the counter.
   SimObjectPtr<GuiTPCounter> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* amount = new GuiTextCtrl;
   setScreenField(amount, "profile", "gui_profile_medium_text");
   amount->setPosition(Point2I(0, 10));
   amount->setExtent(Point2I(200, 40));
   mAmountText = buildScreenChild(this, amount, nullptr);
   if (!self)
      return true;
   auto* rate = new GuiMLTextCtrl;
   setScreenField(rate, "profile", "gui_profile_small_ml_text");
   rate->setPosition(Point2I(0, 40));
   rate->setExtent(Point2I(100, 20));
   mRateText = buildScreenChild(this, rate, nullptr);
   if (!self)
      return true;
   // Started last, so no tick arrives before both texts are built.
   mCarrier.start(this);
   return true;
}

void GuiTPCounter::onRemove()
{
   mCarrier.drop();
   deleteParts(mAmountText, mRateText);
   Parent::onRemove();
}

// --- the building and the timer --------------------------------------------------------------------

void GuiTPCounter::setBuilding(ActionPointLocation* building) { mBuilding = building; }

void GuiTPCounter::setTimerActive(bool on)
{
   if (mCarrier.timer)
      mCarrier.timer->setTicking(on);
}

bool GuiTPCounter::isTimerActive() const { return mCarrier.timer && mCarrier.timer->isTicking(); }

void GuiTPCounter::setVisible(bool visible)
{
   Parent::setVisible(visible);
   // Puts the elapsed time back at the threshold, so the next tick refreshes at once instead of
   // waiting out the current second.
   mElapsed = mInterval;
   mCarrier.tooltip.reset();
}

// With an interval of 0 the read-outs refresh on the first tick after the
// counter was shown, then whenever another second has gone by.
void GuiTPCounter::onTimerTick()
{
   SimObjectPtr<GuiTPCounter> self = this;
   mCarrier.tick();
   if (!self)
      return;
   mElapsed += ITickable::TickSec;
   if (mElapsed < mInterval)
      return;
   // Subtracting a second, rather than zeroing, carries the remainder over. From 0 the first tick
   // gives 0.032, refreshes and leaves -0.968; 31 ticks later the sum is 0.024 and the next
   // refresh runs, so the average stays at one second.
   mElapsed -= RefreshSeconds;
   if (ActionPointLocation* building = mBuilding)
      refresh(*building);
}

// --- read-outs -------------------------------------------------------------------------------------

void GuiTPCounter::centreHorizontally(GuiControl& text, S32 textWidth)
{
   // Only x changes. In a counter 200 wide, a text of 60 starts at 100 - 30 = 70; a text wider
   // than the counter starts at a negative x.
   text.setPosition(Point2I(getExtent().x / 2 - textWidth / 2, text.getPosition().y));
}

void GuiTPCounter::refresh(ActionPointLocation& building)
{
   if (GuiTextCtrl* amount = mAmountText)
   {
      const std::string points = std::to_string(S32(building.getTacticalPoints()));
      amount->setText(points.c_str());
      centreHorizontally(*amount, textWidthInFont(amount, points));
   }
   // Each side is cut to a whole number before the subtraction: a gain of 10.5 and a drain of 3.9
   // would give 10 - 3 = 7. A drain above the gain gives a negative rate.
   const S32 net = S32(building.getPointGainPerMinute()) - S32(building.getPointDrainPerMinute());
   mRateLine = std::to_string(net) + screenPhrase("tpcounter_rate");
   if (GuiMLTextCtrl* rate = mRateText)
   {
      rate->setText(mRateLine.c_str(), U32(mRateLine.size()));
      centreHorizontally(*rate, textWidthInFont(rate, mRateLine));
   }
}

// --- tooltip ---------------------------------------------------------------------------------------

std::string GuiTPCounter::tooltipText() const
{
   // The cast yields null for no building as well as for one that is not upgradeable; the upkeep
   // then reads 0.
   auto* upgradeable = dynamic_cast<APUpgradeable*>(mBuilding.getObject());
   const S32 upkeep = upgradeable ? S32(upgradeable->getPointDrainPerMinute()) : 0;
   return "<color:ffffff>" + screenPhrase("tpcounter_income") + " " +
          mRateLine.substr(0, TooltipRateChars) + "\n" + screenPhrase("tpcounter_upkeep") + " " +
          std::to_string(upkeep);
}

void GuiTPCounter::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiTPCounter> self = this;
   Parent::onMouseEnter(event);
   if (!self)
      return;
   // The old tooltip is dropped first, so each entry of the mouse starts with a text built from
   // the current values.
   mCarrier.tooltip.reset();
   mCarrier.set(tooltipText());
   mCarrier.show(event.mousePoint);
}

void GuiTPCounter::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiTPCounter> self = this;
   Parent::onMouseLeave(event);
   if (self)
      mCarrier.hide();
}
} // namespace Thaumarchs
