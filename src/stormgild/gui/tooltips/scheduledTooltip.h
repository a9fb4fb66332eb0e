// ScheduledTooltip: the delayed tooltip a carrier control owns (created by
// its setTooltip, deleted when it is removed or its text is replaced).
//
// Carrier protocol: the carrier holds a ScheduledTooltip and a
// CallbackTimer whose tick calls tick() here; the mouse entering the carrier
// calls schedule(200, true, mouse point), leaving or hiding it
// schedule(0, false, any point).
//
// schedule arms the action and prepares the box on the current screen's
// root frame (found by its fixed names): any old box is deleted; a show
// request adds a fresh hidden GuiTooltip, which tick shows beside the
// mouse once more than the delay has passed. An idle, shown tooltip hides
// itself 64 s after its schedule. The root frame and the box are held by
// safe pointers: screens rebuilt by scripts may delete either at any time.
#pragma once

#include "gui/core/guiControl.h"
#include "stormgild/gui/tooltips/guiTooltip.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class ScheduledTooltip
{
public:
   // How long an idle tooltip stays up, in milliseconds.
   static constexpr S32 ShowLimitMs = 64000;
   // Gap between the mouse and the box, in pixels.
   static constexpr S32 MouseGap = 16;

   explicit ScheduledTooltip(const std::string& text);
   ~ScheduledTooltip();
   ScheduledTooltip(const ScheduledTooltip&) = delete;
   ScheduledTooltip& operator=(const ScheduledTooltip&) = delete;

   void schedule(S32 delayMs, bool show, const Point2I& position);
   // One 32 ms step.
   void tick();
   // The box's screen position beside the mouse point: right of it (left
   // when it would pass the screen's right edge), above it (below when it
   // would pass the top), never negative. Stored as the new mPosition.
   Point2I placeTooltip();

   GuiTooltip* getTooltipCtrl() const { return mTooltipCtrl; }
   const std::string& getText() const { return mText; }
   bool isArmed() const { return mArmed; }

   // The names under which screens register their root frame, in the order
   // they are looked for.
   static GuiControl* findRootFrame();

private:
   void createBox();

   SimObjectPtr<GuiTooltip> mTooltipCtrl;
   SimObjectPtr<GuiControl> mRootFrame;
   S32 mDelayMs = 0;
   S32 mElapsedMs = 0;
   bool mShow = false;
   bool mArmed = false;
   Point2I mPosition;
   std::string mText;
};

// A tooltip's owner may be deleted, and the tooltip with it, by the scripts
// its box runs (the box's onAdd, onWake and onRemove, its text's onResize).
// Owners hold their tooltip by a shared pointer and step it through these,
// whose own copy keeps it alive until the call has returned; nothing is
// done for a null tooltip.
void tickTooltip(std::shared_ptr<ScheduledTooltip> tooltip);
void scheduleTooltip(std::shared_ptr<ScheduledTooltip> tooltip, S32 delayMs, bool show,
                     const Point2I& position);
} // namespace Thaumarchs
