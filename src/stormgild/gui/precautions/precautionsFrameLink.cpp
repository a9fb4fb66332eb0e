/*
 * Reaches the screen's root frame through two dynamic casts, so a missing object or one of another
 * type gives null.
 */
#include "stormgild/gui/precautions/precautionsFrameLink.h"

#include "console/sim.h"
#include "gui/core/guiControl.h"

namespace Thaumarchs
{
PrecautionsFrameLink* precautionsFrameOf(GuiControl* control)
{
   return dynamic_cast<PrecautionsFrameLink*>(control);
}

PrecautionsFrameLink* findPrecautionsFrame()
{
   return precautionsFrameOf(dynamic_cast<GuiControl*>(Sim::findObject("GUI_Precautions")));
}
} // namespace Thaumarchs
