/*
 * Runs one tooltip from request to expiry. schedule records the request and prepares a hidden box
 * under a root frame; tick counts time, applies the request once the delay has passed and later
 * hides a box shown too long. The box is held by a safe pointer and tested again after calls that
 * may run scripts.
 */
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "platform/iTickable.h"

namespace Thaumarchs
{
namespace
{
const char* const kRootFrameNames[] = {"GUI_Options",     "GUI_Combat",    "GUI_Lobby",
                                       "GUI_Precautions", "GUI_CombatRes", "GUI_MainMenu",
                                       "ManagementFrame"};

// The tooltip box's look: field name and value, set before it is added.
const char* const kTooltipFields[][2] = {
    {"profile", "gui_profile_tooltip_empty"},
    {"textprofile", "gui_profile_small_ml_text"},
};
} // namespace

ScheduledTooltip::ScheduledTooltip(const std::string& text) : mText(text) {}

ScheduledTooltip::~ScheduledTooltip()
{
   if (mTooltipCtrl)
      mTooltipCtrl->deleteObject();
}

// The first name in the table that finds a control wins, even if that control is asleep; schedule
// tests for that.
GuiControl* ScheduledTooltip::findRootFrame()
{
   for (const char* name : kRootFrameNames)
      if (auto* frame = dynamic_cast<GuiControl*>(Sim::findObject(name)))
         return frame;
   return nullptr;
}

// A new call replaces a pending request and restarts the clock. If the frame is missing or asleep
// the request stays armed, but no box is created for it.
void ScheduledTooltip::schedule(S32 delayMs, bool show, const Point2I& position)
{
   mShow = show;
   mDelayMs = delayMs;
   mElapsedMs = 0;
   mArmed = true;
   mPosition = position;
   if (!mRootFrame)
      mRootFrame = findRootFrame();
   if (!mRootFrame || !mRootFrame->isAwake())
      return;
   if (mTooltipCtrl)
      mTooltipCtrl->deleteObject();
   if (show)
      createBox();
}

void ScheduledTooltip::createBox()
{
   auto* box = new GuiTooltip;
   box->useThinFrame();
   for (const auto& field : kTooltipFields)
      box->setStaticField(field[0], field[1]);
   // The box stays hidden until tick shows it. Its fields must be set before registration, because
   // onAdd reads the text profile's name.
   box->setVisible(false);
   // A failed registration leaves the box to be deleted here; one its own
   // scripts deleted while it was added leaves the safe pointer empty.
   SimObjectPtr<GuiTooltip> held = box;
   if (!box->registerObject())
   {
      delete box;
      return;
   }
   mTooltipCtrl = held;
   // Adding wakes the box, whose scripts may delete it or the frame.
   if (mRootFrame && mTooltipCtrl)
      mRootFrame->addObject(mTooltipCtrl);
}

void ScheduledTooltip::tick()
{
   // The clock is not reset when the box appears, so ShowLimitMs counts from the schedule call,
   // delay included.
   mElapsedMs += S32(ITickable::TickMs);
   if (!mArmed)
   {
      if (mTooltipCtrl && mElapsedMs > ShowLimitMs && mTooltipCtrl->isVisible())
         mTooltipCtrl->setVisible(false);
      return;
   }
   if (mElapsedMs <= mDelayMs)
      return;
   mArmed = false;
   if (!mTooltipCtrl)
      return;
   // The box is shown before its text is set and placed after, since the placement needs the final
   // size.
   mTooltipCtrl->setVisible(mShow);
   if (!mShow || !mTooltipCtrl)
      return;
   mTooltipCtrl->setText(mText.c_str());
   if (mTooltipCtrl)
      mTooltipCtrl->setPosition(placeTooltip());
}

// The box goes right of and above the point, and flips when it would not fit. At (700, 30) on an
// 800 wide screen, a 216 x 44 box goes left (916 > 800) and below (30 - 44 < 0). Negative results
// become 0. The result overwrites mPosition, so a second call would start from the placed corner.
Point2I ScheduledTooltip::placeTooltip()
{
   const Point2I box = mTooltipCtrl ? mTooltipCtrl->getExtent() : Point2I(0, 0);
   GFXDevice* device = GFXDevice::getActive();
   const S32 screenWidth = device ? S32(device->getCurrentVideoMode().width) : 0;
   S32 x =
       mPosition.x + box.x > screenWidth ? mPosition.x - box.x - MouseGap : mPosition.x + MouseGap;
   S32 y = mPosition.y - box.y < 0 ? mPosition.y + MouseGap : mPosition.y - box.y - MouseGap;
   mPosition.set(x < 0 ? 0 : x, y < 0 ? 0 : y);
   return mPosition;
}

// Taking the shared pointer by value keeps the tooltip alive through the call, even if a script
// drops the owner's reference meanwhile.
void tickTooltip(std::shared_ptr<ScheduledTooltip> tooltip)
{
   if (tooltip)
      tooltip->tick();
}

void scheduleTooltip(std::shared_ptr<ScheduledTooltip> tooltip, S32 delayMs, bool show,
                     const Point2I& position)
{
   if (tooltip)
      tooltip->schedule(delayMs, show, position);
}
} // namespace Thaumarchs
