// GuiTPCounter: the tribute counter of the battle screen's main panel. It
// shows the tribute points of the action point it watches and the net
// tribute per minute (income - upkeep) with the "tpcounter_rate" phrase,
// both centred, refreshed on the first tick after the counter is shown and
// then about once a second (a 32 ms CallbackTimer counts the seconds). The
// mouse over it shows, after 200 ms, a tooltip that splits the rate into
// income and upkeep.
//
// The main panel makes it and switches its timer; the building field hands
// it the action point of the building shown (setBuilding). The action point
// is held by a safe pointer: a deleted one leaves the last texts standing.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

#include <string>

namespace Thaumarchs
{
class GuiTPCounter : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiTPCounter);

   // The tooltip's rate part is cut to this many characters.
   static constexpr U32 TooltipRateChars = 31;
   // Seconds between two refreshes (the tick adds 0.032 per tick).
   static constexpr F32 RefreshSeconds = 1.0f;

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;

   // The action point whose tribute is shown; null shows nothing new.
   void setBuilding(ActionPointLocation* building);
   ActionPointLocation* getBuilding() const { return mBuilding; }
   void setTimerActive(bool on);
   bool isTimerActive() const;
   // One 32 ms step of the timer.
   virtual void onTimerTick();

   GuiMLTextCtrl* getRateText() const { return mRateText; }
   GuiTextCtrl* getAmountText() const { return mAmountText; }
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   // The tooltip's text for the building watched now.
   std::string tooltipText() const;

private:
   void refresh(ActionPointLocation& building);
   void centreHorizontally(GuiControl& text, S32 textWidth);

   SimObjectPtr<GuiMLTextCtrl> mRateText;
   SimObjectPtr<GuiTextCtrl> mAmountText;
   SimObjectPtr<ActionPointLocation> mBuilding;
   TooltipCarrier mCarrier; // the tooltip and the timer
   F32 mInterval = 0.0f;
   F32 mElapsed = 0.0f;
   std::string mRateLine; // the rate as last shown
};
} // namespace Thaumarchs
