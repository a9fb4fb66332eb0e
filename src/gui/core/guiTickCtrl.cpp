/*
 * Gives subclasses empty tick handlers to override and scripts a switch for ticking.
 */
#include "gui/core/guiTickCtrl.h"

#include "console/consoleTypes.h"
#include "platform/platformString.h"

IMPLEMENT_CONOBJECT(GuiTickCtrl);

void GuiTickCtrl::interpolate(F32) {}
void GuiTickCtrl::tick() {}
void GuiTickCtrl::advanceFrame(F32) {}

ConsoleMethod(GuiTickCtrl, setProcessTicks, void, 2, 3, "([bool ticking = true])")
{
   // A call without the argument switches ticking on.
   object->setTicking(argc < 3 || strToBool(argv[2]));
}
