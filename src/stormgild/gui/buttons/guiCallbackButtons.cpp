/*
 * Runs the base class's handling first and the bound owner operation after it. The active or
 * enabled flag is read in between, so a command that greys the control also stops its callback.
 */
#include "stormgild/gui/buttons/guiCallbackButtons.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCallbackButton);
IMPLEMENT_CONOBJECT(GuiCallbackBitmapButton);
IMPLEMENT_CONOBJECT(GuiCallbackLightweightButton);
IMPLEMENT_CONOBJECT(GuiCallbackCheckBox);
IMPLEMENT_CONOBJECT(GuiCallbackCheckBoxNoArg);

// Each holds itself by a safe pointer across the base action: its command
// may delete it.

void GuiCallbackButton::onAction()
{
   SimObjectPtr<GuiCallbackButton> self = this;
   Parent::onAction();
   if (self && mActive)
      mCallback.call();
}

void GuiCallbackBitmapButton::onAction()
{
   SimObjectPtr<GuiCallbackBitmapButton> self = this;
   Parent::onAction();
   if (self)
      callBack();
}

void GuiCallbackBitmapButton::callBack()
{
   if (!mActive)
      return;
   // call() returns false only if the owner or operation is missing, so never more than one of the
   // two runs.
   if (!mCallback.call())
      mCallbackWithArg.call();
}

void GuiCallbackLightweightButton::onAction()
{
   Parent::onAction();
   if (mEnabled)
      mCallback.call();
}

void GuiCallbackCheckBox::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCallbackCheckBox> self = this;
   Parent::onMouseUp(event);
   if (self && mActive)
      mCallback.call(mStateOn);
}

void GuiCallbackCheckBoxNoArg::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCallbackCheckBoxNoArg> self = this;
   Parent::onMouseUp(event);
   if (self && mActive)
      mCallback.call();
}
} // namespace Thaumarchs
