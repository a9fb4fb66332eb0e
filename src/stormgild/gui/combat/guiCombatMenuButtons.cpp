/*
 * Each click handler takes a safe pointer to its own button, does its step and then calls
 * finishAction, so the order is the same for all four. The pointer is taken before the step
 * because script run by the step can free the button.
 */
#include "stormgild/gui/combat/guiCombatMenuButtons.h"

#include "console/console.h"
#include "console/sim.h"
#include "stormgild/gui/combat/guiFrameCombat.h"
#include "stormgild/gui/combat/guiObjectivesBox.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiOpenOptionsButton);
IMPLEMENT_CONOBJECT(GuiRetreatButton);
IMPLEMENT_CONOBJECT(GuiObjectivesButton);
IMPLEMENT_CONOBJECT(GuiCombatHelpButton);

namespace
{
// The base button's action, unless the own step deleted the button.
void finishAction(GuiButtonBaseCtrl* button, const SimObjectPtr<GuiButtonBaseCtrl>& self)
{
   // The qualified call is not virtual, so it cannot come back into the derived onAction that
   // called this function.
   if (self)
      button->GuiButtonBaseCtrl::onAction();
}
} // namespace

void GuiOpenOptionsButton::onAction()
{
   SimObjectPtr<GuiButtonBaseCtrl> self = this;
   Con::evaluate("GUI_Options_Dialog();");
   finishAction(this, self);
}

void GuiRetreatButton::onAction()
{
   SimObjectPtr<GuiButtonBaseCtrl> self = this;
   Con::evaluate("GUI_Combat.retreat();");
   finishAction(this, self);
}

void GuiObjectivesButton::onAction()
{
   SimObjectPtr<GuiButtonBaseCtrl> self = this;
   // A missing object and one of another class both give null: the fade is skipped, but the base
   // action still runs.
   if (auto* box = dynamic_cast<GuiObjectivesBox*>(Sim::findObject("GUI_C_Objectives")))
      box->startFade(isPressed());
   finishAction(this, self);
}

void GuiCombatHelpButton::onAction()
{
   SimObjectPtr<GuiButtonBaseCtrl> self = this;
   if (GuiFrameCombat* frame = findCombatFrame())
      frame->toggleHelp();
   finishAction(this, self);
}
} // namespace Thaumarchs
