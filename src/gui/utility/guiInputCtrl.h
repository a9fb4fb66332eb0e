// GuiInputCtrl: while awake it holds the mouse capture and the keyboard
// focus and reports raw input to script, for key-binding dialogs:
// "onInputEvent" (device name, action text, "1") on the press of a key,
// mouse or pad button or hat direction, and ("keyboard", key name, "0") on
// the release of a modifier key, so that a lone shift can be bound. Other
// events go on through the canvas's normal routing.
#pragma once

#include "gui/core/guiControl.h"

class GuiInputCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiInputCtrl);

   bool onWake() override;
   void onSleep() override;
   bool onInputEvent(const InputEvent& event) override;
};
