/*
 * Ends key presses here: onKeyDown reports each one handled without calling the parent, so the
 * inherited key handling is not reached; one field is exposed to scripts.
 */
#include "gui/controls/guiConsoleEditCtrl.h"

#include "console/consoleTypes.h"
#include "gui/core/guiCursor.h" // the edit's cursor link needs the whole type

IMPLEMENT_CONOBJECT(GuiConsoleEditCtrl);

GuiConsoleEditCtrl::GuiConsoleEditCtrl()
{
   mSinkAllKeyEvents = true;
}

void GuiConsoleEditCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("useSiblingScroller", TypeBool, Offset(mUseSiblingScroller, GuiConsoleEditCtrl));
   endGroup("Misc");
}

bool GuiConsoleEditCtrl::onKeyDown(const GuiEventInfo&)
{
   return true;
}
