// GuiCanvas: routing the platform's input events into the control tree.
//
// Click counting: left presses count up while the left button was the last
// one counted and each press follows the previous one within the user's
// double-click time; right presses count only within 50 ms; switching
// buttons or moving the cursor starts again at 1. Game-pad sticks repeat
// their direction callbacks ever faster while held past half deflection.
#include "gui/core/guiCanvas.h"

#include "console/console.h"
#include "console/sim.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformTimer.h"
#include "platform/platformWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
// Right presses count as repeated only this close together (milliseconds).
constexpr U32 RightClickTime = 50;
// Game-pad buttons and hat directions and their callbacks.
constexpr U16 PadButtonFirst = 256;
constexpr U16 PadBlackButton = 262;
constexpr U16 PadWhiteButton = 263;
const char* const kPadButtonCallbacks[] = {"onA",     "onB",      "onX",      "onY",
                                           "onStart", "onBack",   nullptr,    nullptr,
                                           "onLTrigger", "onRTrigger", "onLStick", "onRStick"};
const char* const kPadHatCallbacks[] = {"onUp", "onDown", "onLeft", "onRight"};
// Stick repeat: deflections below this end the repeat; each callback makes
// the wait shorter by this factor, down to the floor.
constexpr F32 StickDeadZone = 0.5f;
constexpr F32 StickRateFactor = 0.9f;
constexpr F32 StickRateFloor = 0.2f;

// Either key of a pair gives both bits of the pair.
U32 foldModifiers(U32 modifier)
{
   U32 folded = modifier;
   if (modifier & SI_SHIFT)
      folded |= SI_SHIFT;
   if (modifier & SI_CTRL)
      folded |= SI_CTRL;
   if (modifier & SI_ALT)
      folded |= SI_ALT;
   return folded;
}

// The callback's result; empty when the control has no such method.
const char* callPad(GuiControl* control, const char* method)
{
   return control && control->isMethod(method) ? Con::executefObject(control, 1, method) : "";
}
} // namespace

Point2I GuiCanvas::cursorPoint() const
{
   return Point2I(S32(mCursorPt.x), S32(mCursorPt.y));
}

// The cursor may stand one past the last column or row (where the edge
// panning of the 3D views starts); its image is drawn at the last one
// then, so that it stays on the screen.
Point2I GuiCanvas::cursorDrawPoint() const
{
   const Point2I point = cursorPoint();
   return Point2I(std::clamp(point.x, 0, std::max(mBounds.extent.x - 1, 0)),
                  std::clamp(point.y, 0, std::max(mBounds.extent.y - 1, 0)));
}

bool GuiCanvas::routeInputEvent(const InputEvent& event)
{
   SimObjectPtr<GuiCanvas> self = this;
   if (mFirstResponder && mFirstResponder->onInputEvent(event))
      return true;
   if (!self)
      return false;
   switch (event.deviceType)
   {
   case KeyboardDeviceType:
      smLastInputEventTime = S32(Sim::getCurrentTime());
      return routeKeyboardEvent(event);
   case MouseDeviceType:
      smLastInputEventTime = S32(Sim::getCurrentTime());
      return mCursorEnabled && routeMouseEvent(event);
   case GamepadDeviceType:
      return routeGamePadEvent(event);
   default:
      return false;
   }
}

void GuiCanvas::routeMouseMoveEvent(const MouseMoveEvent& event)
{
   InputEvent move;
   move.deviceType = MouseDeviceType;
   move.action = SI_MOVE;
   move.modifier = event.modifier;
   move.objType = SI_XAXIS;
   move.fValue = F32(event.xPos) - mCursorPt.x;
   SimObjectPtr<GuiCanvas> self = this;
   routeInputEvent(move);
   if (!self)
      return;
   move.objType = SI_YAXIS;
   move.fValue = F32(event.yPos) - mCursorPt.y;
   routeInputEvent(move);
}

// --- keyboard ------------------------------------------------------------------------------------

bool GuiCanvas::routeKeyboardEvent(const InputEvent& event)
{
   mLastEvent.ascii = event.ascii;
   mLastEvent.modifier = event.modifier;
   mLastEvent.keyCode = U8(event.objInst);
   const GuiEventInfo info = mLastEvent; // the canvas may go while a key handler runs
   const U32 folded = foldModifiers(event.modifier);
   SimObjectPtr<GuiCanvas> self = this;
   switch (event.action)
   {
   case SI_MAKE:
      if (mFirstResponder && mFirstResponder->onKeyDown(info))
         return true;
      if (!self)
         return false;
      if (mCursorEnabled && event.objInst == KEY_TAB && !empty())
      {
         if (event.modifier & SI_SHIFT)
         {
            focusPrevTabStop();
            return true;
         }
         if (event.modifier == 0)
         {
            focusNextTabStop();
            return true;
         }
      }
      return fireAccelerator(event.objInst, folded, true);
   case SI_BREAK:
      if (mFirstResponder && mFirstResponder->onKeyUp(info))
         return true;
      return self && fireAccelerator(event.objInst, folded, false);
   case SI_REPEAT:
      if (mFirstResponder)
         mFirstResponder->onKeyRepeat(info);
      return true;
   default:
      return false;
   }
}

// The first entry of the key with exactly these (folded) modifiers.
bool GuiCanvas::fireAccelerator(U32 keyCode, U32 modifier, bool down)
{
   for (const AcceleratorKey& key : mAcceleratorMap)
   {
      if (key.keyCode != keyCode || key.modifier != modifier || !key.control)
         continue;
      GuiControl* control = key.control; // the handler may rebuild the table
      const S32 index = key.index;
      if (down)
         control->onAcceleratorDown(index);
      else
         control->onAcceleratorUp(index);
      return true;
   }
   return false;
}

void GuiCanvas::addAccelerator(GuiControl* control, S32 index, U32 keyCode, U32 modifier)
{
   if (control && keyCode)
      mAcceleratorMap.push_back({control, index, keyCode, modifier});
}

// --- focus -----------------------------------------------------------------------------------------

void GuiCanvas::setFirstResponder(GuiControl* firstResponder)
{
   SimObjectPtr<GuiControl> previous = mFirstResponder;
   GuiControl::setFirstResponder(firstResponder);
   if (previous && previous != mFirstResponder)
      previous->onFocusLost();
}

// When the focus really moves, the canvas's setFirstResponder has told the
// old holder already, so it hears of the loss twice; when the next stop
// cannot take the focus, the holder is told once and keeps it.
void GuiCanvas::changeFocus(GuiControl* next)
{
   SimObjectPtr<GuiControl> current = mFirstResponder;
   if (!next || next == current)
      return;
   next->setFirstResponder();
   if (current)
      current->onFocusLost();
}

void GuiCanvas::focusNextTabStop()
{
   GuiControl* top = getChild(size() - 1);
   GuiControl* next = top->nextTabStop(mFirstResponder, true);
   changeFocus(next ? next : top->firstTabStop());
}

void GuiCanvas::focusPrevTabStop()
{
   GuiControl* top = getChild(size() - 1);
   GuiControl* previous = top->prevTabStop(mFirstResponder, true);
   changeFocus(previous ? previous : top->lastTabStop(true));
}

// --- mouse -----------------------------------------------------------------------------------------

bool GuiCanvas::routeMouseEvent(const InputEvent& event)
{
   mLastEvent.modifier = event.modifier;
   switch (event.objType)
   {
   case SI_XAXIS:
   case SI_YAXIS:
      return moveCursorAxis(event);
   case SI_ZAXIS:
      mLastEvent.mousePoint = cursorPoint();
      if (event.fValue < 0.0f)
         dispatchMouseWheelDown();
      else
         dispatchMouseWheelUp();
      return false; // the wheel always goes on to the key bindings too
   case SI_BUTTON:
      mLastEvent.mousePoint = cursorPoint();
      return routeMouseButton(event);
   default:
      return false;
   }
}

// The cursor moves by whole pixels, clamped to 0 .. the canvas's size (both
// ends included); a move that leaves the pixel unchanged is consumed
// quietly. Any real move ends click counting.
bool GuiCanvas::moveCursorAxis(const InputEvent& event)
{
   const bool xAxis = event.objType == SI_XAXIS;
   F32& coordinate = xAxis ? mCursorPt.x : mCursorPt.y;
   const S32 limit = xAxis ? mBounds.extent.x : mBounds.extent.y;
   const S32 old = S32(coordinate);
   const S32 moved = std::clamp(S32(coordinate + event.fValue * mPixelsPerMickey), 0, limit);
   coordinate = F32(moved);
   if (moved == old)
      return true;
   mLastMouseDownTime = 0;
   mLastEvent.mousePoint = cursorPoint();
   if (mMouseButtonDown)
      dispatchMouseDragged();
   else if (mMouseRightButtonDown)
      dispatchRightMouseDragged();
   else
      dispatchMouseMove();
   return true;
}

bool GuiCanvas::routeMouseButton(const InputEvent& event)
{
   const bool press = event.action == SI_MAKE;
   if (event.objInst == KEY_BUTTON0 && !press)
      dispatchMouseUp();
   else if (event.objInst == KEY_BUTTON0 + 1 && !press)
      dispatchRightMouseUp();
   else if (event.objInst == KEY_BUTTON0)
   {
      const U32 now = Platform::getVirtualTime();
      const bool repeated = mLeftMouseLast && now - mLastMouseDownTime <= Platform::getDoubleClickTime();
      mLastMouseClickCount = repeated ? mLastMouseClickCount + 1 : 1;
      mLeftMouseLast = true;
      mLastMouseDownTime = now;
      mLastEvent.mouseClickCount = mLastMouseClickCount;
      dispatchMouseDown();
   }
   else if (event.objInst == KEY_BUTTON0 + 1)
   {
      const U32 now = Platform::getVirtualTime();
      const bool repeated = !mLeftMouseLast && now - mLastMouseDownTime <= RightClickTime;
      mLastMouseClickCount = repeated ? mLastMouseClickCount + 1 : 1;
      mLeftMouseLast = false;
      mLastMouseDownTime = now;
      mLastEvent.mouseClickCount = mLastMouseClickCount;
      dispatchRightMouseDown();
   }
   else
      return false; // the middle button and the others
   return true;
}

// The handlers get a copy of the last event: a script they run may delete
// the canvas, and with it the record.

// A press goes to the capture, else to the first layer from the top whose
// hit control is active or modal: a click passes through an inactive,
// non-modal dialog.
void GuiCanvas::dispatchMouseDown()
{
   const GuiEventInfo event = mLastEvent;
   mPrevMouseTime = Platform::getVirtualTime();
   mMouseButtonDown = true;
   SimObjectPtr<GuiCanvas> self = this;
   if (mMouseCapture)
      mMouseCapture->onMouseDown(event);
   else
      for (U32 i = size(); i-- > 0;)
      {
         GuiControl* child = getChild(i);
         GuiControl* hit = child->findHitControl(event.mousePoint - child->getPosition());
         GuiControlProfile* profile = hit->getControlProfile();
         if (hit->isActive() || (profile && profile->mModal))
         {
            hit->onMouseDown(event);
            break;
         }
      }
   if (self && mMouseControl)
      mMouseControlClicked = true;
}

GuiControl* GuiCanvas::hoverControl()
{
   SimObjectPtr<GuiCanvas> self = this;
   const GuiEventInfo event = mLastEvent;
   updateHoverControl(event);
   return self ? mMouseControl.getObject() : nullptr;
}

// A button or wheel event: to the capture, else to the control under the
// cursor.
template <class Handler>
void GuiCanvas::dispatchToMouse(Handler handler)
{
   const GuiEventInfo event = mLastEvent;
   if (mMouseCapture)
      (mMouseCapture->*handler)(event);
   else if (GuiControl* control = hoverControl())
      (control->*handler)(event);
}

// Motion: a capture first learns whether the cursor left or entered it.
template <class Handler>
void GuiCanvas::dispatchMotion(Handler handler)
{
   const GuiEventInfo event = mLastEvent;
   if (!mMouseCapture)
   {
      if (GuiControl* control = hoverControl())
         (control->*handler)(event);
      return;
   }
   SimObjectPtr<GuiCanvas> self = this;
   trackCapturedMouse(event);
   if (self && mMouseCapture)
      (mMouseCapture->*handler)(event);
}

void GuiCanvas::dispatchMouseUp()
{
   mPrevMouseTime = Platform::getVirtualTime();
   mMouseButtonDown = false;
   dispatchToMouse(&GuiControl::onMouseUp);
}

void GuiCanvas::dispatchMouseMove()
{
   dispatchMotion(&GuiControl::onMouseMove);
}

void GuiCanvas::dispatchMouseDragged()
{
   dispatchMotion(&GuiControl::onMouseDragged);
}

void GuiCanvas::dispatchRightMouseDown()
{
   mPrevMouseTime = Platform::getVirtualTime();
   mMouseRightButtonDown = true;
   dispatchToMouse(&GuiControl::onRightMouseDown);
}

void GuiCanvas::dispatchRightMouseUp()
{
   mPrevMouseTime = Platform::getVirtualTime();
   mMouseRightButtonDown = false;
   dispatchToMouse(&GuiControl::onRightMouseUp);
}

void GuiCanvas::dispatchRightMouseDragged()
{
   mPrevMouseTime = Platform::getVirtualTime();
   dispatchMotion(&GuiControl::onRightMouseDragged);
}

void GuiCanvas::dispatchMouseWheelUp()
{
   dispatchToMouse(&GuiControl::onMouseWheelUp);
}

void GuiCanvas::dispatchMouseWheelDown()
{
   dispatchToMouse(&GuiControl::onMouseWheelDown);
}

// The control under the cursor becomes the mouse control: the old one hears
// that the mouse left (and leaves the hover chain), the new one that it came.
void GuiCanvas::updateHoverControl(const GuiEventInfo& event)
{
   if (empty())
   {
      mMouseControl = nullptr;
      return;
   }
   SimObjectPtr<GuiControl> entered = findHitControl(cursorPoint());
   if (entered == mMouseControl)
      return;
   // The handlers may delete either control, or the canvas.
   SimObjectPtr<GuiCanvas> self = this;
   SimObjectPtr<GuiControl> old = mMouseControl;
   if (old)
      old->onMouseLeave(event);
   if (old)
      old->leaveHoverChain(event);
   if (!self)
      return;
   mMouseControl = entered;
   if (entered)
      entered->onMouseEnter(event);
   if (entered)
      entered->enterHoverChain(event);
}

void GuiCanvas::refreshHoverControl()
{
   GuiEventInfo event;
   event.mousePoint = cursorPoint();
   updateHoverControl(event);
}

// --- mouse capture ---------------------------------------------------------------------------------

void GuiCanvas::captureMouse(GuiControl* control)
{
   if (mMouseCapture || !control)
      return;
   mMouseCapture = control;
   if (mMouseControl && mMouseControl != control)
   {
      GuiEventInfo event;
      event.mousePoint = cursorPoint();
      mMouseControl->onMouseLeave(event);
   }
}

void GuiCanvas::releaseMouse(GuiControl* control)
{
   if (!control || mMouseCapture != control)
      return;
   GuiEventInfo event;
   event.mousePoint = cursorPoint();
   GuiControl* hit = findHitControl(event.mousePoint);
   SimObjectPtr<GuiCanvas> self = this;
   if (hit != mMouseCapture)
   {
      mMouseControl = hit;
      mMouseControlClicked = false;
      if (SimObjectPtr<GuiControl> entered = hit)
         entered->onMouseEnter(event);
   }
   if (self)
      mMouseCapture = nullptr;
}

// While captured, the capture hears when the cursor leaves or re-enters it.
void GuiCanvas::trackCapturedMouse(const GuiEventInfo& event)
{
   SimObjectPtr<GuiControl> hit = findHitControl(cursorPoint());
   if (hit == mMouseControl)
      return;
   SimObjectPtr<GuiCanvas> self = this;
   if (mMouseControl == mMouseCapture)
      mMouseCapture->onMouseLeave(event);
   else if (hit == mMouseCapture)
      mMouseCapture->onMouseEnter(event);
   if (self)
      mMouseControl = hit;
}

void GuiCanvas::enableCursor(bool on)
{
   mCursorEnabled = on;
   if (!on)
      mMouseControl = nullptr;
}

// --- game pads ---------------------------------------------------------------------------------------

// Buttons and hat directions raise callbacks on the top-most child; a press
// whose callback answers nothing, and every release, raise onAction there.
// Without a child nothing is consumed.
bool GuiCanvas::routeGamePadEvent(const InputEvent& event)
{
   mLastEvent.modifier = event.modifier;
   if (empty())
      return false;
   if (event.objType == SI_XAXIS || event.objType == SI_YAXIS)
      return routeStickEvent(event);
   if (event.objType != SI_BUTTON && event.objType != SI_POV)
      return false;
   SimObjectPtr<GuiControl> top = getChild(size() - 1);
   const char* result = "";
   if (event.action == SI_MAKE)
   {
      const U16 code = event.objInst;
      if (event.objType == SI_BUTTON && code >= PadButtonFirst && code < PadButtonFirst + 12)
      {
         if (code == PadBlackButton || code == PadWhiteButton)
         {
            result = callPad(top, code == PadBlackButton ? "onBlack" : "onWhite");
            if (!*result)
               result = callPad(top, code == PadBlackButton ? "onLShoulder" : "onRShoulder");
         }
         else
            result = callPad(top, kPadButtonCallbacks[code - PadButtonFirst]);
      }
      else if (event.objType == SI_POV && code >= SI_UPOV && code <= SI_RPOV)
         result = callPad(top, kPadHatCallbacks[code - SI_UPOV]);
      else
         return false;
   }
   smLastInputEventTime = S32(Sim::getCurrentTime());
   if (!*result)
      result = callPad(top, "onAction");
   return *result != 0;
}

// Held past half deflection, a stick calls its direction on the top-most
// child at once and then after waits of (3 - 2 |value|) x 500 x rate
// milliseconds, the rate shrinking by a tenth per call down to a fifth.
// A positive X value raises onLeft, a positive Y value onDown.
bool GuiCanvas::routeStickEvent(const InputEvent& event)
{
   if (event.action != SI_MOVE || event.deviceInst >= MaxGamePads)
      return false;
   const bool xAxis = event.objType == SI_XAXIS;
   StickRepeat& repeat = mStickRepeat[event.deviceInst][xAxis ? 0 : 1];
   const F32 deflection = std::fabs(event.fValue);
   if (deflection < StickDeadZone)
   {
      repeat = StickRepeat();
      return false;
   }
   const U32 now = Platform::getTickCount();
   if (F32(now - repeat.lastTime) <= (3.0f - 2.0f * deflection) * 500.0f * repeat.rate)
      return false;
   repeat.rate = std::max(repeat.rate * StickRateFactor, StickRateFloor);
   repeat.lastTime = now;
   const bool positive = event.fValue > 0.0f;
   const char* method = xAxis ? (positive ? "onLeft" : "onRight") : (positive ? "onDown" : "onUp");
   const char* result = callPad(getChild(size() - 1), method);
   smLastInputEventTime = S32(now);
   return *result != 0;
}
