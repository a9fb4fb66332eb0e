// What the precautions screen's pages and panes need of the screen's root
// frame ("GUI_Precautions"): its perform and skip buttons, whether the local
// player is on turn, and the two values of the chance rule. The root frame
// implements PrecautionsFrameLink; the panes find it by name at each use
// (findPrecautionsFrame), so that a frame deleted under them is simply not
// found. Main thread only.
#pragma once

#include "platform/types.h"

class GuiControl;

namespace Thaumarchs
{
class GuiCallbackButton;

class PrecautionsFrameLink
{
public:
   virtual ~PrecautionsFrameLink() = default;

   // The frame's buttons (null before they are built or once deleted).
   virtual GuiCallbackButton* getPerformButton() const = 0;
   virtual GuiCallbackButton* getSkipButton() const = 0;
   // True while the local player is on turn.
   virtual bool isYourTurn() const = 0;
   // The chance rule's factor a and cap percentage (the cap as the server
   // sends it; the panes divide it by 100).
   virtual F32 getPowerFactor() const = 0;
   virtual F32 getCapPercent() const = 0;
};

// The object named "GUI_Precautions" when it is a control implementing the
// link; null otherwise.
PrecautionsFrameLink* findPrecautionsFrame();
// The link of a control (null for null or a control without one).
PrecautionsFrameLink* precautionsFrameOf(GuiControl* control);
} // namespace Thaumarchs
