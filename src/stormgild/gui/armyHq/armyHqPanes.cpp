/*
 * Registers GuiAssemblyMap with the console, so scripts can create it by name.
 */
#include "stormgild/gui/armyHq/armyHqPanes.h"

#include "stormgild/gui/armyHq/managementFrame.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAssemblyMap);

} // namespace Thaumarchs
