// The game's buttons (stormgild/gui/buttons/): the widget kit's button
// family: pressable, dynamic, lightweight, positioned and tab-bar buttons,
// their shared look (kitButtonLook.h) and the callback buttons below, which
// call a screen's member operation. Owned by their parent controls, main
// thread only. A newcomer starts with this header.
//
// The callback controls: buttons and check boxes that call a member
// operation of an owner object (a screen, a tab book, a message box) after
// their normal action, so compiled screens react without script commands.
// Each calls only while its owner and operation are set and it is active
// (enabled, for the lightweight button); created by class name from a
// script, none is bound and each behaves exactly as its base class.
//
// - GuiCallbackButton: a dynamic (text) button.
// - GuiCallbackBitmapButton: a pressable bitmap button; besides the plain
//   callback it can carry one with a bound argument (the bitmap tab book
//   binds its select-by-button operation with the button itself), used
//   only when no plain callback is set.
// - GuiCallbackLightweightButton: a lightweight button.
// - GuiCallbackCheckBox (the callback gets the state) and
//   GuiCallbackCheckBoxNoArg: check boxes that call back on every release
//   of a press on them, also when the release was outside and the state
//   stayed.
#pragma once

#include "gui/controls/guiButtonCtrl.h"
#include "stormgild/gui/buttons/buttonCallback.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/buttons/guiLightweightButton.h"

namespace Thaumarchs
{
class GuiCallbackButton : public GuiDynamicButton, public ButtonCallback
{
public:
   typedef GuiDynamicButton Parent;
   GuiCallbackButton() = default;
   template <class Owner> GuiCallbackButton(Owner* owner, void (Owner::*operation)())
   {
      mCallback.bind(owner, operation);
   }
   DECLARE_CONOBJECT(GuiCallbackButton);
   void onAction() override;
};

class GuiCallbackBitmapButton : public GuiPressableButton, public ButtonCallback
{
public:
   typedef GuiPressableButton Parent;
   GuiCallbackBitmapButton() = default;
   template <class Owner> GuiCallbackBitmapButton(Owner* owner, void (Owner::*operation)())
   {
      mCallback.bind(owner, operation);
   }
   DECLARE_CONOBJECT(GuiCallbackBitmapButton);

   template <class Owner, class Arg, class Value>
   void bindCallbackWithArg(Owner* owner, void (Owner::*operation)(Arg), Value value)
   {
      mCallbackWithArg.bindWithValue(owner, operation, value);
   }
   void onAction() override;

protected:
   // After the base action: the plain callback, else the one with the
   // argument, when the button is still active.
   void callBack();

   OwnerCallback<> mCallbackWithArg;
};

class GuiCallbackLightweightButton : public GuiLightweightButton, public ButtonCallback
{
public:
   typedef GuiLightweightButton Parent;
   GuiCallbackLightweightButton() = default;
   template <class Owner>
   GuiCallbackLightweightButton(Owner* owner, void (Owner::*operation)())
   {
      mCallback.bind(owner, operation);
   }
   DECLARE_CONOBJECT(GuiCallbackLightweightButton);
   void onAction() override;
};

class GuiCallbackCheckBox : public GuiCheckBoxCtrl
{
public:
   typedef GuiCheckBoxCtrl Parent;
   GuiCallbackCheckBox() = default;
   template <class Owner> GuiCallbackCheckBox(Owner* owner, void (Owner::*operation)(bool))
   {
      mCallback.bind(owner, operation);
   }
   DECLARE_CONOBJECT(GuiCallbackCheckBox);
   void onMouseUp(const GuiEventInfo& event) override;

   OwnerCallback<bool> mCallback;
};

class GuiCallbackCheckBoxNoArg : public GuiCheckBoxCtrl
{
public:
   typedef GuiCheckBoxCtrl Parent;
   GuiCallbackCheckBoxNoArg() = default;
   template <class Owner> GuiCallbackCheckBoxNoArg(Owner* owner, void (Owner::*operation)())
   {
      mCallback.bind(owner, operation);
   }
   DECLARE_CONOBJECT(GuiCallbackCheckBoxNoArg);
   void onMouseUp(const GuiEventInfo& event) override;

   OwnerCallback<> mCallback;
};
} // namespace Thaumarchs
