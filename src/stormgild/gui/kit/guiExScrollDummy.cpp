/*
 * Keeps a pane exactly as high as its stacked children by adjusting the height on each add or
 * remove, and by a full restack when one changes size.
 */
#include "stormgild/gui/kit/guiExScrollDummy.h"

namespace Thaumarchs
{
void GuiExScrollDummy::restack()
{
   S32 total = 0;
   Point2I next(0, 0);
   for (const auto& child : childSnapshot())
   {
      // Hidden children take room too. Heights of 20 and 30 give y 0 and 20 and a total of 50.
      if (!child)
         continue;
      child->setPosition(next);
      next = Point2I(child->getPosition().x, child->getPosition().y + child->getExtent().y);
      total += child->getExtent().y;
   }
   setHeight(total);
}

void GuiExScrollDummy::onChildResized(GuiControl*)
{
   restack();
}

void GuiExScrollDummy::onChildAdded(GuiControl* child)
{
   const S32 height = getExtent().y;
   child->setPosition(Point2I(0, height));
   setHeight(height + child->getExtent().y);
}

void GuiExScrollDummy::onChildRemoved(GuiControl* child)
{
   setHeight(getExtent().y - child->getExtent().y);
}
} // namespace Thaumarchs
