// GuiControl towards the user: the default handlers of the events the
// canvas delivers, the hover chain, mouse capture, the keyboard focus (the
// first responder) with Tab order, accelerator keys, the action that runs a
// control's command, and messages between siblings.
//
// Focus model: every control names the descendant that holds, or last held,
// the keyboard focus inside its subtree; the canvas's is the one focus of
// the whole GUI. Only a control whose profile has canKeyFocus can take it;
// one whose profile has tab is a Tab stop.
#include "gui/core/guiControl.h"

#include "console/console.h"
#include "gui/core/guiCanvas.h"
#include "sim/actionMap.h"

GuiControl* GuiControl::smPrevResponder = nullptr;
GuiControl* GuiControl::smCurResponder = nullptr;

// --- default handlers ----------------------------------------------------------------------------

bool GuiControl::onInputEvent(const InputEvent&)
{
   return false;
}

void GuiControl::onMouseUp(const GuiEventInfo&) {}
void GuiControl::onMouseDown(const GuiEventInfo&) {}
void GuiControl::onMouseDragged(const GuiEventInfo&) {}
void GuiControl::onMouseEnterArea(const GuiEventInfo&) {}
void GuiControl::onMouseLeaveArea(const GuiEventInfo&) {}
void GuiControl::onRightMouseDown(const GuiEventInfo&) {}
void GuiControl::onRightMouseUp(const GuiEventInfo&) {}
void GuiControl::onRightMouseDragged(const GuiEventInfo&) {}
// The canvas routes no middle-button events; subclasses may call these.
void GuiControl::onMiddleMouseDown(const GuiEventInfo&) {}
void GuiControl::onMiddleMouseUp(const GuiEventInfo&) {}
void GuiControl::onMiddleMouseDragged(const GuiEventInfo&) {}
void GuiControl::onAcceleratorUp(S32) {}
void GuiControl::onMessage(GuiControl*, S32) {}
void GuiControl::setScriptValue(const char*) {}

const char* GuiControl::getScriptValue()
{
   return nullptr;
}

bool GuiControl::editorMouseDown(const GuiEventInfo&, const Point2I&)
{
   return false;
}

bool GuiControl::editorMouseUp(const GuiEventInfo&, const Point2I&)
{
   return false;
}

bool GuiControl::editorRightMouseDown(const GuiEventInfo&, const Point2I&)
{
   return false;
}

bool GuiControl::editorMouseDragged(const GuiEventInfo&, const Point2I&)
{
   return false;
}

void GuiControl::onMouseMove(const GuiEventInfo& event)
{
   GuiControl* parent = getParent();
   if (mVisible && mAwake && parent)
      parent->onMouseMove(event);
}

void GuiControl::onMouseEnter(const GuiEventInfo&)
{
   mMouseOver = true;
}

void GuiControl::onMouseLeave(const GuiEventInfo&)
{
   mMouseOver = false;
}

// An invisible or sleeping control swallows the wheel; otherwise it goes up
// to the root, which leaves it unconsumed.
bool GuiControl::onMouseWheelUp(const GuiEventInfo& event)
{
   if (!mVisible || !mAwake)
      return true;
   GuiControl* parent = getParent();
   return parent && parent->onMouseWheelUp(event);
}

bool GuiControl::onMouseWheelDown(const GuiEventInfo& event)
{
   if (!mVisible || !mAwake)
      return true;
   GuiControl* parent = getParent();
   return parent && parent->onMouseWheelDown(event);
}

bool GuiControl::onKeyDown(const GuiEventInfo& event)
{
   GuiControl* parent = getParent();
   return parent && parent->onKeyDown(event);
}

bool GuiControl::onKeyUp(const GuiEventInfo& event)
{
   GuiControl* parent = getParent();
   return parent && parent->onKeyUp(event);
}

bool GuiControl::onKeyRepeat(const GuiEventInfo& event)
{
   return onKeyDown(event);
}

void GuiControl::onFocusLost()
{
   invalidate();
}

void GuiControl::onAcceleratorDown(S32)
{
   onAction();
}

// --- the hover chain ---------------------------------------------------------------------------

// The control under the cursor and every ancestor not yet in the chain get
// onMouseEnterArea once, innermost first.
void GuiControl::enterHoverChain(const GuiEventInfo& event)
{
   if (mInHoverChain)
      return;
   mInHoverChain = true;
   SimObjectPtr<GuiControl> self = this;
   onMouseEnterArea(event);
   if (!self)
      return;
   if (GuiControl* parent = getParent())
      parent->enterHoverChain(event);
}

// Up from the control the cursor left, to the first ancestor that still
// contains the cursor.
void GuiControl::leaveHoverChain(const GuiEventInfo& event)
{
   if (!mInHoverChain || cursorInControl())
      return;
   mInHoverChain = false;
   SimObjectPtr<GuiControl> self = this;
   onMouseLeaveArea(event);
   if (!self)
      return;
   if (GuiControl* parent = getParent())
      parent->leaveHoverChain(event);
}

// --- state, capture ------------------------------------------------------------------------------

void GuiControl::setActive(bool active)
{
   mActive = active;
   if (!active)
      clearFirstResponder();
   if (mVisible && mAwake)
      invalidate();
}

void GuiControl::captureMouse()
{
   captureMouseFor(this);
}

void GuiControl::captureMouseFor(GuiControl* control)
{
   if (GuiCanvas* canvas = findCanvas())
      canvas->captureMouse(control);
}

void GuiControl::releaseMouse()
{
   if (GuiCanvas* canvas = findCanvas())
      canvas->releaseMouse(this);
}

bool GuiControl::holdsMouseCapture() const
{
   GuiCanvas* canvas = findCanvas();
   return canvas && canvas->getMouseCapture() == this;
}

// The left and top edges belong to the control, the right and bottom ones not.
bool GuiControl::cursorInControl() const
{
   GuiCanvas* canvas = findCanvas();
   if (!canvas)
      return false;
   const Point2F cursor = canvas->getCursorPos();
   const RectI screen(localToGlobalCoord(Point2I(0, 0)), mBounds.extent);
   return screen.pointInRect(Point2I(S32(cursor.x), S32(cursor.y)));
}

bool GuiControl::holdsFirstResponder() const
{
   GuiCanvas* canvas = findCanvas();
   return canvas && canvas->getFirstResponder() == this;
}

// --- keyboard focus ------------------------------------------------------------------------------

void GuiControl::setFirstResponder()
{
   if (!mAwake || !mVisible)
      return;
   GuiControl* parent = getParent();
   if (!parent || !mProfile || !mProfile->mCanKeyFocus)
      return;
   SimObjectPtr<GuiControl> self = this; // the old focus's onFocusLost may delete it
   parent->setFirstResponder(this);
   if (self)
      invalidate();
}

void GuiControl::setFirstResponder(GuiControl* firstResponder)
{
   if (firstResponder && firstResponder->mProfile && firstResponder->mProfile->mCanKeyFocus)
      mFirstResponder = firstResponder;
   if (GuiControl* parent = getParent())
      parent->setFirstResponder(firstResponder);
}

void GuiControl::makeFirstResponder(bool value)
{
   if (value)
      setFirstResponder();
   else
      clearFirstResponder();
}

// No onFocusLost is sent.
void GuiControl::clearFirstResponder()
{
   for (GuiControl* parent = getParent(); parent && parent->mFirstResponder == this;
        parent = parent->getParent())
      parent->mFirstResponder = nullptr;
}

// --- Tab order: children in child order, depth first ---------------------------------------

// Descendants come before the control itself.
GuiControl* GuiControl::firstTabStop()
{
   for (U32 i = 0; i < size(); ++i)
      if (GuiControl* found = getChild(i)->firstTabStop())
      {
         mFirstResponder = found;
         return found;
      }
   return mProfile && mProfile->mTabable && mAwake && mVisible ? this : nullptr;
}

// The last tab stop in traversal order; activity, waking and visibility are
// not checked here.
GuiControl* GuiControl::lastTabStop(bool firstCall)
{
   if (firstCall)
      smPrevResponder = nullptr;
   if (mProfile && mProfile->mTabable)
      smPrevResponder = this;
   for (U32 i = 0; i < size(); ++i)
      getChild(i)->lastTabStop(false);
   mFirstResponder = smPrevResponder;
   return smPrevResponder;
}

GuiControl* GuiControl::prevTabStop(GuiControl* currentResponder, bool firstCall)
{
   if (firstCall)
      smPrevResponder = nullptr;
   if (this == currentResponder)
      return smPrevResponder;
   if (mProfile && mProfile->mTabable && mAwake && mVisible && mActive)
      smPrevResponder = this;
   GuiControl* found = nullptr;
   for (U32 i = 0; i < size() && !found; ++i)
      found = getChild(i)->prevTabStop(currentResponder, false);
   mFirstResponder = found;
   return found;
}

GuiControl* GuiControl::nextTabStop(GuiControl* currentResponder, bool firstCall)
{
   if (firstCall)
      smCurResponder = nullptr;
   if (this == currentResponder)
      smCurResponder = this;
   else if (smCurResponder && mProfile && mProfile->mTabable && mAwake && mVisible && mActive)
      return this;
   GuiControl* found = nullptr;
   for (U32 i = 0; i < size() && !found; ++i)
      found = getChild(i)->nextTabStop(currentResponder, false);
   mFirstResponder = found;
   return found;
}

bool GuiControl::containsControl(GuiControl* control)
{
   if (control == this)
      return true;
   for (U32 i = 0; i < size(); ++i)
      if (getChild(i)->containsControl(control))
         return true;
   return false;
}

// --- accelerators --------------------------------------------------------------------------------

void GuiControl::collectAccelerators()
{
   addAccelerator();
   for (U32 i = 0; i < size(); ++i)
      getChild(i)->collectAccelerators();
}

// The Accelerator field is a key-binding text ("ctrl a", "shift-alt f1");
// a text that names no key registers nothing.
void GuiControl::addAccelerator()
{
   if (!mAcceleratorKey || !*mAcceleratorKey)
      return;
   ActionMap::EventDescriptor key;
   if (!ActionMap::createEventDescriptor(mAcceleratorKey, &key))
      return;
   if (GuiCanvas* canvas = findCanvas())
      canvas->addAccelerator(this, 0, key.eventCode, key.flags);
}

// --- the action, messages and dialog callbacks ------------------------------------------------

// Command is script text that only the data's own scripts set (a field of the
// GUI files); no code builds it from player or server text, so running it as
// script runs nothing the data did not say.
void GuiControl::onAction()
{
   if (!mActive)
      return;
   if (!mConsoleCommand || !*mConsoleCommand)
   {
      callScript("onAction");
      return;
   }
   Con::setIntVariable("$ThisControl", S32(getId()));
   Con::evaluate(mConsoleCommand, false);
}

void GuiControl::notifySiblings(S32 message)
{
   GuiControl* parent = getParent();
   if (!parent)
      return;
   for (const Held& sibling : parent->childSnapshot())
      if (sibling && sibling != this)
         sibling->onMessage(this, message);
}

void GuiControl::onDialogPush()
{
   callScript("onDialogPush");
}

void GuiControl::onDialogPop()
{
   callScript("onDialogPop");
}
