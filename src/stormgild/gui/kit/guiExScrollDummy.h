// GuiExScrollDummy: the content pane of a game scroll container. It stacks
// its children from top to bottom and keeps its height equal to theirs:
// a new child goes below the others, a removed one takes its height away
// (the others stay until the next restack), and a child that changes size
// restacks them all. Collapsible sections in such a pane thus push the
// ones below them up or down, and the scroll container follows the pane's
// height. The city information panel, the hero medals view and the island
// control panel derive from it.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
class GuiExScrollDummy : public GuiControl
{
public:
   typedef GuiControl Parent;

   // An empty pane is 0 high.
   GuiExScrollDummy() { mMinExtent.set(0, 0); }

   void onChildResized(GuiControl* child) override;
   void onChildRemoved(GuiControl* child) override;
   void onChildAdded(GuiControl* child) override;

   // Places the children one below the other from (0, 0) and takes their
   // total height.
   void restack();
};
} // namespace Thaumarchs
