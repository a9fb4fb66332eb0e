/*
 * Registers the three tooltip carriers as console classes.
 */
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCtrlWithTooltip);
IMPLEMENT_CONOBJECT(GuiBitmapWithTooltip);
IMPLEMENT_CONOBJECT(GuiMLTextTooltipCtrl);
} // namespace Thaumarchs
