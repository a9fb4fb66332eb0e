// GuiButtonBaseCtrl: the base of every clickable button. It keeps the
// caption, the button type (push, toggle, radio), the held and hover state,
// the on/off state bound to a script variable, and runs the action; it draws
// nothing itself (GuiButtonCtrl and the others in guiButtonCtrl.h do).
//
// A click is a press on the button and a release while the cursor is still
// over it: leaving with the mouse held clears `depressed`, coming back sets
// it again, and only a release that finds it set runs the action. Return or
// Space (without modifiers) on the focused button acts the same on key up.
//
// The action: a toggle button flips `stateOn` and writes it to the bound
// variable; a radio button turns on and tells its siblings of the same
// `groupNum`, which turn off; then the command runs (or the script callback
// onAction). Scripts may delete the button from any of these: the handlers
// hold it by a safe pointer across every script call. Main thread only.
#pragma once

#include "gui/core/guiControl.h"

class AudioProfile;

class GuiButtonBaseCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   enum ButtonType
   {
      ButtonTypePush = 0,
      ButtonTypeCheck = 1, // "ToggleButton"
      ButtonTypeRadio = 2,
   };

   GuiButtonBaseCtrl();
   DECLARE_CONOBJECT(GuiButtonBaseCtrl);
   static void registerFields();

   // Caption: interned; no redraw is asked.
   void setText(const char* text);
   // The caption numbered by the named variable's integer value in the
   // control's language table; a variable holding -1 (or none) changes nothing.
   void setTextID(const char* variableName);
   void setTextID(S32 id);
   const char* getText() const { return mButtonText; }
   // Sets the state as an action would leave it: on a toggle button the
   // state becomes `state`, the variable follows and the command runs.
   void setStateViaAction(bool state);

   bool isDepressed() const { return mDepressed; }
   bool isStateOn() const { return mStateOn; }
   S32 getButtonType() const { return mButtonType; }

   bool onWake() override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onAcceleratorDown(S32 index) override;
   void onAcceleratorUp(S32 index) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   bool onKeyUp(const GuiEventInfo& event) override;
   void onAction() override;
   void onMessage(GuiControl* sender, S32 message) override;

protected:
   // Starts the profile sound when the field names one.
   static void playSound(const AudioProfile* sound);
   // Return or Space with no modifier: the keys that press a focused button.
   static bool isPressKey(const GuiEventInfo& event);

   StringTableEntry mButtonText;
   StringTableEntry mButtonTextID;
   bool mDepressed = false; // mMouseOver is the control's own hover flag
   bool mStateOn = false;
   S32 mButtonType = ButtonTypePush;
   S32 mRadioGroup = -1;
};
