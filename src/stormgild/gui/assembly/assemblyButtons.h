// The buttons under the management frame's panes: start and retreat in its
// assembly mode, back (log-off) and forward in its customisation mode, and
// the forward button's box. None holds a pane: each looks its pane up by
// name when it acts and takes it only with the expected class, so a pane
// deleted meanwhile is simply not found. Every action may run scripts that
// delete the button; nothing of it is touched afterwards.
#pragma once

#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/kit/guiResizableBox.h"

namespace Thaumarchs
{
// Active while "AssemblyDeployedFrame" may start (units deployed or none
// required, not yet sent); always active beside "AssemblyMapFrame". A
// start that sent the set-up calls the script function "onAssemblyStart".
class StartGameButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(StartGameButton);
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   // Follows the deployed frame's state (run on every rendered frame).
   void followDeployedFrame();
};

class RetreatButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(RetreatButton);
   void onMouseUp(const GuiEventInfo& event) override;
};

// Logs off from the customisation screen.
class BackButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(BackButton);
   void onMouseUp(const GuiEventInfo& event) override;
};

// Ends the customisation: the hero's look goes to the game server.
class ForwardButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(ForwardButton);
   void onMouseUp(const GuiEventInfo& event) override;
};

// The box of the forward button, which it builds and deletes.
class ForwardFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ForwardFrame);
   bool onAdd() override;
   void onRemove() override;
   ForwardButton* getButton() const { return mButton; }

private:
   SimObjectPtr<ForwardButton> mButton;
};
} // namespace Thaumarchs
