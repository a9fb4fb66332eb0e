/*
 * Connects clicks on the assembly and customisation screens to the panes and exits that do the
 * work. A click first goes to the base button's handler, and the pane is looked up by name only
 * after that, because the handler can run scripts that change the screen. The start button also
 * asks the deployed frame whenever it is drawn, so its active state follows canStart without the
 * frame knowing the button. The forward box owns its button from onAdd to onRemove.
 */
#include "stormgild/gui/assembly/assemblyButtons.h"

#include "stormgild/gui/armyHq/armyHqPanes.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/customizeFrame.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/assembly/assemblyExits.h"
#include "stormgild/gui/assembly/guiAssemblyDeployedFrame.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(StartGameButton);
IMPLEMENT_CONOBJECT(RetreatButton);
IMPLEMENT_CONOBJECT(BackButton);
IMPLEMENT_CONOBJECT(ForwardButton);
IMPLEMENT_CONOBJECT(ForwardFrame);

using ArmyHqPanes::findPane;

namespace
{
GuiAssemblyDeployedFrame* deployedFrame()
{
   return findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame");
}

GuiAssemblyMap* assemblyMap()
{
   return findPane<GuiAssemblyMap>("AssemblyMapFrame");
}

// The customisation's management frame leaves its parent and is deleted.
void closeManagementFrame()
{
   auto* frame = findPane<ManagementFrame>("ManagementFrame");
   if (!frame)
      return;
   // Leaving the parent may already delete the frame; the safe pointer then reads null and the
   // second deletion is skipped.
   SimObjectPtr<ManagementFrame> alive = frame;
   if (GuiControl* parent = frame->getParent())
      parent->removeObject(frame);
   if (alive)
      alive->deleteObject();
}
} // namespace

// --- start and retreat ----------------------------------------------------------------------------

void StartGameButton::followDeployedFrame()
{
   if (GuiAssemblyDeployedFrame* deployed = deployedFrame())
      if (deployed->canStart() != mActive)
         setActive(deployed->canStart());
}

void StartGameButton::onRender(Point2I offset, const RectI& updateRect)
{
   followDeployedFrame();
   Parent::onRender(offset, updateRect);
}

void StartGameButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<StartGameButton> self = this;
   // Read before the base handler, which may change mActive or delete the button; a click on an
   // inactive button starts nothing.
   const bool active = mActive;
   Parent::onMouseUp(event);
   if (!active)
      return;
   bool started = false;
   if (GuiAssemblyDeployedFrame* deployed = deployedFrame())
      started = deployed->startBattle();
   // A sent expedition makes canStart false, so the button goes inactive now instead of at the
   // next drawing.
   if (self)
      followDeployedFrame();
   // The map's call stands left of the || so that it runs even when the deployed frame has already
   // started.
   if (GuiAssemblyMap* map = assemblyMap())
      started = map->startBattle() || started;
   // The set-up went: the scripts close the assembly.
   if (started)
      Con::executef(1, "onAssemblyStart");
}

void RetreatButton::onMouseUp(const GuiEventInfo& event)
{
   Parent::onMouseUp(event);
   if (deployedFrame())
      retreatFromAssembly();
   if (assemblyMap())
      retreatFromAssembly();
}

// --- the customisation's two ----------------------------------------------------------------------

void BackButton::onMouseUp(const GuiEventInfo& event)
{
   Parent::onMouseUp(event);
   leaveGameServer();
   closeManagementFrame();
}

void ForwardButton::onMouseUp(const GuiEventInfo& event)
{
   Parent::onMouseUp(event);
   if (auto* customize = findPane<CustomizeFrame>("CustomizationFrame"))
      customize->sendCustomization();
   else
      closeManagementFrame();
}

bool ForwardFrame::onAdd()
{
   if (!Parent::onAdd())
      return false;
   auto* button = new ForwardButton;
   button->setPosition(Point2I(16, 16));
   button->setText(screenPhrase("gui_done").c_str());
   mButton = buildScreenChild(this, button, nullptr, {{"Bitmap", "vexa/client/gui/images/button"}});
   return true;
}

void ForwardFrame::onRemove()
{
   if (ForwardButton* button = mButton)
   {
      // Cleared first, so getButton answers null while the deletion runs.
      mButton = nullptr;
      button->deleteObject();
   }
   Parent::onRemove();
}
} // namespace Thaumarchs
