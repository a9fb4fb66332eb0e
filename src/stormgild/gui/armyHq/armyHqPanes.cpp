#include "stormgild/gui/armyHq/armyHqPanes.h"

#include "stormgild/gui/armyHq/managementFrame.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAssemblyDeployedFrame);
IMPLEMENT_CONOBJECT(ForwardFrame);
IMPLEMENT_CONOBJECT(StartGameButton);
IMPLEMENT_CONOBJECT(RetreatButton);
IMPLEMENT_CONOBJECT(BackButton);

} // namespace Thaumarchs
