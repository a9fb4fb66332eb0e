// GuiButtonBaseCtrl: fields, the press / release state machine, keys,
// accelerators, the action and radio groups.
#include "gui/controls/guiButtonBaseCtrl.h"

#include "audio/audioSource.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"

IMPLEMENT_CONOBJECT(GuiButtonBaseCtrl);

namespace
{
const EnumTable::Enums kButtonTypeEnums[] = {
    {GuiButtonBaseCtrl::ButtonTypePush, "PushButton"},
    {GuiButtonBaseCtrl::ButtonTypeCheck, "ToggleButton"},
    {GuiButtonBaseCtrl::ButtonTypeRadio, "RadioButton"},
};
// The 3 is the number of rows above and must change with them; each row pairs a type with the name
// scripts use in buttonType.
const EnumTable kButtonTypeTable = {3, kButtonTypeEnums};
} // namespace

GuiButtonBaseCtrl::GuiButtonBaseCtrl()
{
   mButtonText = StringTable::insert("Button");
   mButtonTextID = StringTable::insert("");
   mActive = true;
}

void GuiButtonBaseCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("text", TypeCaseString, Offset(mButtonText, GuiButtonBaseCtrl));
   addField("textID", TypeString, Offset(mButtonTextID, GuiButtonBaseCtrl));
   addField("groupNum", TypeS32, Offset(mRadioGroup, GuiButtonBaseCtrl));
   addField("buttonType", TypeEnum, Offset(mButtonType, GuiButtonBaseCtrl), 1, &kButtonTypeTable);
   endGroup("Misc");
}

// --- caption and state ---------------------------------------------------------------------------

void GuiButtonBaseCtrl::setText(const char* text)
{
   mButtonText = StringTable::insert(text ? text : "", true);
}

// Keeps the variable's name, not its number, so that onWake can look the caption up again from
// whatever the variable holds then. The name is kept even when the language table has no text for
// the id, in which case the caption stays as it was.
void GuiButtonBaseCtrl::setTextID(const char* variableName)
{
   const S32 id = Con::getIntVariable(variableName, -1);
   if (id == -1)
      return;
   mButtonTextID = StringTable::insert(variableName);
   setTextID(id);
}

void GuiButtonBaseCtrl::setTextID(S32 id)
{
   if (const char* text = lookupLangString(id))
      setText(text);
}

void GuiButtonBaseCtrl::setStateViaAction(bool state)
{
   // Primes the opposite state because the toggle branch of onAction flips it: for a state of true
   // this stores false, the flip gives true and the variable receives "1".
   mStateOn = !state;
   onAction();
}

bool GuiButtonBaseCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // The bound variable wins over the state the button had before; if the variable is unset, the
   // button wakes off.
   if (isSet(mConsoleVariable))
      mStateOn = Con::getBoolVariable(mConsoleVariable, false);
   if (isSet(mButtonTextID))
      setTextID(mButtonTextID);
   return true;
}

const char* GuiButtonBaseCtrl::getScriptValue()
{
   return mStateOn ? "1" : "0";
}

// Sets the state without the action: no command runs and radio siblings are not told, unlike with
// setStateViaAction.
void GuiButtonBaseCtrl::setScriptValue(const char* value)
{
   mStateOn = strToBool(value);
   if (isSet(mConsoleVariable))
      Con::setVariable(mConsoleVariable, mStateOn ? "1" : "0");
   invalidate();
}

// --- sounds --------------------------------------------------------------------------------------

void GuiButtonBaseCtrl::playSound(const AudioProfile* sound)
{
   if (sound)
      alxPlay(alxCreateSourceFromProfile(sound, nullptr));
}

bool GuiButtonBaseCtrl::isPressKey(const GuiEventInfo& event)
{
   return (event.keyCode == KEY_RETURN || event.keyCode == KEY_SPACE) && event.modifier == 0;
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiButtonBaseCtrl::onMouseDown(const GuiEventInfo&)
{
   if (!mActive)
      return;
   SimObjectPtr<GuiButtonBaseCtrl> self = this; // the old focus's onFocusLost may delete it
   if (mProfile && mProfile->mCanKeyFocus)
      setFirstResponder();
   if (!self)
      return;
   if (mProfile)
      playSound(mProfile->mSoundButtonDown);
   // The capture is how onMouseEnter and onMouseLeave tell a held press from plain hovering, and
   // so know when to change mDepressed.
   captureMouse();
   mDepressed = true;
   invalidate();
}

void GuiButtonBaseCtrl::onMouseUp(const GuiEventInfo&)
{
   SimObjectPtr<GuiButtonBaseCtrl> self = this; // the control the mouse enters hears of it
   releaseMouse();
   if (!self || !mActive)
      return;
   invalidate();
   if (!mDepressed)
      return;
   // Cleared before the action, since onAction may delete the button and no member may be touched
   // after it.
   mDepressed = false;
   onAction();
}

void GuiButtonBaseCtrl::onMouseEnter(const GuiEventInfo& event)
{
   invalidate();
   // Holding the capture means the press began here, so coming back presses the button again
   // without a sound; the hover sound is for an active button that does not hold the capture.
   if (holdsMouseCapture())
      mDepressed = true;
   else if (mActive && mProfile)
      playSound(mProfile->mSoundButtonOver);
   Parent::onMouseEnter(event); // sets mMouseOver
}

void GuiButtonBaseCtrl::onMouseLeave(const GuiEventInfo& event)
{
   invalidate();
   if (holdsMouseCapture())
      mDepressed = false;
   Parent::onMouseLeave(event); // clears mMouseOver
}

// --- accelerators and keys
// -------------------------------------------------------------------------

void GuiButtonBaseCtrl::onAcceleratorDown(S32)
{
   if (!mActive)
      return;
   mDepressed = true;
   if (mProfile && mProfile->mTabable)
      setFirstResponder();
}

void GuiButtonBaseCtrl::onAcceleratorUp(S32)
{
   if (!mActive)
      return;
   SimObjectPtr<GuiButtonBaseCtrl> self = this;
   if (mDepressed)
   {
      mDepressed = false;
      onAction();
   }
   // The action may have deleted the button, so the redraw needs this check.
   if (self)
      invalidate();
}

bool GuiButtonBaseCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mActive)
      return true;
   if (!isPressKey(event))
      return Parent::onKeyDown(event);
   if (mProfile)
      playSound(mProfile->mSoundButtonDown);
   return true;
}

bool GuiButtonBaseCtrl::onKeyUp(const GuiEventInfo& event)
{
   if (!mActive)
      return true;
   if (!mDepressed || !isPressKey(event))
      return Parent::onKeyUp(event);
   onAction();
   return true;
}

// --- the action and radio groups ---------------------------------------------------------------

void GuiButtonBaseCtrl::onAction()
{
   if (!mActive)
      return;
   // A push button matches neither branch: it changes no state and goes straight to the command.
   if (mButtonType == ButtonTypeCheck)
   {
      mStateOn = !mStateOn;
      if (isSet(mConsoleVariable))
         Con::setVariable(mConsoleVariable, mStateOn ? "1" : "0");
   }
   else if (mButtonType == ButtonTypeRadio)
   {
      mStateOn = true;
      SimObjectPtr<GuiButtonBaseCtrl> self = this;
      // The group number itself is the message, which onMessage compares with the receiver's own
      // mRadioGroup. This button may be gone when the call returns, hence the check after it.
      notifySiblings(mRadioGroup);
      if (!self)
         return;
   }
   invalidate();
   // Runs last so that the command sees the new state and variable; nothing here touches the
   // button afterwards.
   Parent::onAction();
}

// With groupNum 3, clicking A sends 3 with A as the sender: radio B of group 3 turns off, while a
// radio of group 4 or a toggle ignores it. Radios left at the default -1 match each other too.
void GuiButtonBaseCtrl::onMessage(GuiControl* sender, S32 message)
{
   Parent::onMessage(sender, message);
   if (message != mRadioGroup || mButtonType != ButtonTypeRadio)
      return;
   invalidate();
   mStateOn = sender == this;
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiButtonBaseCtrl, performClick, void, 2, 2, "()")
{
   // Runs the action directly, without the press or its sound; an inactive button ignores it.
   object->onAction();
}

ConsoleMethod(GuiButtonBaseCtrl, setText, void, 3, 3, "(text)")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiButtonBaseCtrl, setTextID, void, 3, 3, "(variable name)")
{
   object->setTextID(argv[2]);
}

ConsoleMethod(GuiButtonBaseCtrl, getText, const char*, 2, 2, "()")
{
   return object->getText();
}
