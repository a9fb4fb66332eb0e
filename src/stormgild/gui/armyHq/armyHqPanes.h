// The panes the management frame lays out whose own screens come later:
// the two assembly panes and the assembly and customisation buttons (the
// army list, stockpile, market, squad pane, hero equipment pane, hero window
// and customisation frame have their own headers). Each is registered for scripts
// under its class name and offers the operations the management frame
// calls; beyond that each is a framed box (or a text button) of the widget
// kit that keeps what it was given.
#pragma once

#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/armyHq/customizeFrame.h"
#include "stormgild/gui/armyHq/thaumarchEquipFrame.h"
#include "stormgild/gui/armyHq/thaumarchWindow.h"
#include "stormgild/gui/assembly/guiAssemblyMap.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>

namespace Thaumarchs
{
// The deployed army of a single-player mission, "AssemblyDeployedFrame".
class GuiAssemblyDeployedFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyDeployedFrame);

   // The army list's hooks: it takes no unit yet and fills no expedition.
   void loadDefaultExpedition() {}
   bool addUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& /*unit*/) { return false; }
   void updateSize() {}
   void setPendingCost(S32 cost) { mPendingCost = cost; }
   S32 getPendingCost() const { return mPendingCost; }
   // Set when the assembly shows the squads with their deployed units.
   void setDeployed(bool deployed) { mDeployed = deployed; }
   bool isDeployed() const { return mDeployed; }

private:
   S32 mPendingCost = 0;
   bool mDeployed = false;
};

// The box of the customisation's forward button.
class ForwardFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ForwardFrame);
};

// The assembly's start and retreat buttons, the customisation's back button.
class StartGameButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(StartGameButton);
};

class RetreatButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(RetreatButton);
};

class BackButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(BackButton);
};
} // namespace Thaumarchs
