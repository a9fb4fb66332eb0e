// GuiConsoleEditCtrl: the console's input line as the GUI shows it. It
// sinks every key and acts on none: nothing can be typed into it, and it
// keeps no history and submits nothing. `useSiblingScroller` is kept for
// the screens that set it. Main thread only.
#pragma once

#include "gui/controls/guiTextEditCtrl.h"

class GuiConsoleEditCtrl : public GuiTextEditCtrl
{
public:
   typedef GuiTextEditCtrl Parent;

   GuiConsoleEditCtrl();
   DECLARE_CONOBJECT(GuiConsoleEditCtrl);
   static void registerFields();

   // Every key is consumed and does nothing.
   bool onKeyDown(const GuiEventInfo& event) override;

protected:
   bool mUseSiblingScroller = true;
};
