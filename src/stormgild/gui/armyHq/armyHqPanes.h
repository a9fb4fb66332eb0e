// The panes the management frame lays out whose own screens come later:
// the assembly's battle map (the deployed army, the assembly and
// customisation buttons live in gui/assembly/; the army list, stockpile,
// market, squad pane, hero equipment pane, hero window and customisation
// frame have their own headers). It is registered for scripts under its
// class name; beyond that it is a framed box of the widget kit.
#pragma once

#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/armyHq/customizeFrame.h"
#include "stormgild/gui/armyHq/thaumarchEquipFrame.h"
#include "stormgild/gui/armyHq/thaumarchWindow.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/assembly/assemblyButtons.h"
#include "stormgild/gui/assembly/guiAssemblyDeployedFrame.h"

#include <memory>

namespace Thaumarchs
{
// The assembly's battle map of any other match, "AssemblyMapFrame".
class GuiAssemblyMap : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyMap);
};

} // namespace Thaumarchs
