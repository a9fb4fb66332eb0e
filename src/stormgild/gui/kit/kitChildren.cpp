/*
 * Adds an object to a tab book and keeps the pages ahead of the tab buttons in its child list.
 */
#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
void addTabBookChild(GuiControl& book, SimObject* object, bool isTabButton)
{
   auto* control = dynamic_cast<GuiControl*>(object);
   // Read before the add, after which an old child and a new one look alike.
   const bool wasChild = control && control->getGroup() == &book;
   SimObjectPtr<GuiControl> child = control;
   book.GuiControl::addObject(object);
   if (isTabButton || wasChild || !child || child->getGroup() != &book)
      return;
   if (GuiControl* first = book.getChild(0); first && first != child)
      book.reorderChild(child, first);
}
} // namespace Thaumarchs
