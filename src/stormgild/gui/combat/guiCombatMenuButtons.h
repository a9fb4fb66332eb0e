// The four small menu buttons on the combat main panel: options, retreat,
// objectives and help. Each does its own step and then the base button's
// action (the control's "onAction" script callback and its command).
//
//   GuiOpenOptionsButton  opens the options dialog ("GUI_Options_Dialog();")
//   GuiRetreatButton      asks the root frame to retreat
//                         ("GUI_Combat.retreat();")
//   GuiObjectivesButton   fades the objectives box "GUI_C_Objectives" in
//                         while pressed, out when released again
//   GuiCombatHelpButton   toggles the root frame's help window on the
//                         page of the match's kind; nothing without a match
//
// The panel makes them; the objectives and help buttons are named
// "GUI_C_ObjectivesButton" and "GUI_C_HelpButton". A script run by any step
// may delete the button: nothing of it is touched after that. Main thread
// only.
#pragma once

#include "stormgild/gui/buttons/guiPressableButton.h"

namespace Thaumarchs
{
class GuiOpenOptionsButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiOpenOptionsButton);
   void onAction() override;
};

class GuiRetreatButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiRetreatButton);
   void onAction() override;
};

class GuiObjectivesButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiObjectivesButton);
   void onAction() override;
};

class GuiCombatHelpButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiCombatHelpButton);
   void onAction() override;
};
} // namespace Thaumarchs
