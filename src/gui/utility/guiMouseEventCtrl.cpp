/*
 * Turns each mouse event the control handles into a script call whose arguments are decimal text.
 * Presses and releases of both buttons go through shared helpers, which take or give up the mouse
 * capture when mLockMouse is set and then send the event; moves, drags, enters and leaves are sent
 * directly. Registering the class also publishes the modifier bits as script variables, so that a
 * callback can test its first argument against them.
 */
#include "gui/utility/guiMouseEventCtrl.h"

#include "console/consoleTypes.h"
#include "platform/event.h"

#include <cstdio>

IMPLEMENT_CONOBJECT(GuiMouseEventCtrl);

namespace
{
// The modifier bits as GuiEventInfo carries them, for scripts.
const struct
{
   const char* name;
   S32 value;
} kModifierVariables[] = {
   {"$EventModifier::LSHIFT", SI_LSHIFT}, {"$EventModifier::RSHIFT", SI_RSHIFT},
   {"$EventModifier::SHIFT", SI_SHIFT},   {"$EventModifier::LCTRL", SI_LCTRL},
   {"$EventModifier::RCTRL", SI_RCTRL},   {"$EventModifier::CTRL", SI_CTRL},
   {"$EventModifier::LALT", SI_LALT},     {"$EventModifier::RALT", SI_RALT},
   {"$EventModifier::ALT", SI_ALT},
};
} // namespace

void GuiMouseEventCtrl::registerFields()
{
   Parent::registerFields();
   addField("lockMouse", TypeBool, Offset(mLockMouse, GuiMouseEventCtrl));
   for (const auto& variable : kModifierVariables)
      Con::setIntVariable(variable.name, variable.value);
}

void GuiMouseEventCtrl::sendEvent(const char* callback, const GuiEventInfo& event)
{
   // A point of (-5, 120) arrives as "-5 120". Two 32-bit numbers, the space and the terminator
   // need at most 24 characters, so the point always fits.
   char modifier[8], point[32], clicks[8];
   std::snprintf(modifier, sizeof(modifier), "%d", event.modifier);
   std::snprintf(point, sizeof(point), "%d %d", event.mousePoint.x, event.mousePoint.y);
   std::snprintf(clicks, sizeof(clicks), "%d", event.mouseClickCount);
   // The 4 counts the callback name and its three arguments.
   Con::executefObject(this, 4, callback, modifier, point, clicks);
}

void GuiMouseEventCtrl::press(const char* callback, const GuiEventInfo& event)
{
   // The capture comes first, so the script already runs with the mouse held.
   if (mLockMouse)
      captureMouse();
   sendEvent(callback, event);
}

// Releasing the capture tells the control under the cursor, whose script
// may delete this one.
void GuiMouseEventCtrl::release(const char* callback, const GuiEventInfo& event)
{
   SimObjectPtr<GuiControl> self = this;
   if (mLockMouse)
      releaseMouse();
   // If releasing the capture deleted the control, the release goes unreported.
   if (self)
      sendEvent(callback, event);
}

void GuiMouseEventCtrl::onMouseDown(const GuiEventInfo& event)
{
   press("onMouseDown", event);
}

void GuiMouseEventCtrl::onMouseUp(const GuiEventInfo& event)
{
   release("onMouseUp", event);
}

void GuiMouseEventCtrl::onMouseMove(const GuiEventInfo& event)
{
   sendEvent("onMouseMove", event);
}

void GuiMouseEventCtrl::onMouseDragged(const GuiEventInfo& event)
{
   sendEvent("onMouseDragged", event);
}

void GuiMouseEventCtrl::onMouseEnter(const GuiEventInfo& event)
{
   sendEvent("onMouseEnter", event);
}

void GuiMouseEventCtrl::onMouseLeave(const GuiEventInfo& event)
{
   sendEvent("onMouseLeave", event);
}

void GuiMouseEventCtrl::onRightMouseDown(const GuiEventInfo& event)
{
   press("onRightMouseDown", event);
}

void GuiMouseEventCtrl::onRightMouseUp(const GuiEventInfo& event)
{
   release("onRightMouseUp", event);
}

void GuiMouseEventCtrl::onRightMouseDragged(const GuiEventInfo& event)
{
   sendEvent("onRightMouseDragged", event);
}
