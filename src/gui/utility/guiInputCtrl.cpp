#include "gui/utility/guiInputCtrl.h"

#include "console/sim.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "sim/actionMap.h"

IMPLEMENT_CONOBJECT(GuiInputCtrl);

namespace
{
bool isModifierKey(U16 code)
{
   return code >= KEY_LCONTROL && code <= KEY_RSHIFT;
}

// Presses of buttons, hat directions and keys other than the modifiers. A
// typed character (a keyboard event without a key code) is no key.
bool reportsPress(const InputEvent& event)
{
   if (event.action != SI_MAKE)
      return false;
   if (event.objType == SI_KEY)
      return event.objInst != KEY_NULL && !isModifierKey(event.objInst);
   return event.objType == SI_BUTTON || event.objType == SI_POV;
}
} // namespace

bool GuiInputCtrl::onWake()
{
   if (!mProfile)
   {
      GuiControlProfile* profile = nullptr;
      if (Sim::findObject("GuiInputCtrlProfile", profile))
         setProfile(profile);
   }
   SimObjectPtr<GuiControl> self = this; // the onWake script and taking the focus may delete it
   if (!Parent::onWake() || !self)
      return false;
   captureMouse();
   if (self)
      setFirstResponder();
   return true;
}

void GuiInputCtrl::onSleep()
{
   SimObjectPtr<GuiControl> self = this; // the onSleep script may delete it
   Parent::onSleep();
   if (!self)
      return;
   releaseMouse();
   if (self)
      clearFirstResponder();
}

bool GuiInputCtrl::onInputEvent(const InputEvent& event)
{
   char device[16];
   if (reportsPress(event))
   {
      if (!ActionMap::getDeviceName(event.deviceType, event.deviceInst, device))
         return false;
      const std::string action = ActionMap::getEventText(event);
      Con::executefObject(this, 4, "onInputEvent", device, action.c_str(), "1");
      return true;
   }
   if (event.action == SI_BREAK && event.objType == SI_KEY && isModifierKey(event.objInst))
   {
      char name[16];
      if (!ActionMap::getKeyString(event.objInst, name))
         return false;
      Con::executefObject(this, 4, "onInputEvent", "keyboard", name, "0");
      return true;
   }
   return false;
}
