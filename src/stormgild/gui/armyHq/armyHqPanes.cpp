#include "stormgild/gui/armyHq/armyHqPanes.h"

#include "stormgild/gui/armyHq/managementFrame.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(ThaumarchWindow);
IMPLEMENT_CONOBJECT(ThaumarchEquipFrame);
IMPLEMENT_CONOBJECT(GuiAssemblyDeployedFrame);
IMPLEMENT_CONOBJECT(GuiAssemblyMap);
IMPLEMENT_CONOBJECT(CustomizeFrame);
IMPLEMENT_CONOBJECT(ForwardFrame);
IMPLEMENT_CONOBJECT(StartGameButton);
IMPLEMENT_CONOBJECT(RetreatButton);
IMPLEMENT_CONOBJECT(BackButton);

} // namespace Thaumarchs
