// The panes the management frame lays out, each in a header of its own:
// the army list, stockpile, market, squad pane, hero equipment pane, hero
// window and customisation frame here in armyHq/; the deployed army, the
// battle map and the assembly and customisation buttons in gui/assembly/.
// This header gathers them for the frame.
#pragma once

#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gui/armyHq/customizeFrame.h"
#include "stormgild/gui/armyHq/thaumarchEquipFrame.h"
#include "stormgild/gui/armyHq/thaumarchWindow.h"
#include "stormgild/gui/assembly/assemblyButtons.h"
#include "stormgild/gui/assembly/guiAssemblyDeployedFrame.h"
#include "stormgild/gui/assembly/guiAssemblyMap.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/kit/guiResizableBox.h"
