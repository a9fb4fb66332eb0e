// Children that the kit's controls make in code: registered, then adopted.
// Any script may run meanwhile (the child's onAdd, its waking), and may
// delete the child or the parent.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
// Registers the child and adds it to the parent. Null when it cannot be
// registered (it is deleted then), when its scripts deleted it, or when
// they deleted the parent (the child stays with the GUI group).
template <class T> T* adoptChild(GuiControl* parent, T* child)
{
   SimObjectPtr<GuiControl> keepParent = parent;
   SimObjectPtr<GuiControl> keepChild = child;
   if (!child->registerObject())
   {
      if (keepChild)
         delete child;
      return nullptr;
   }
   if (!keepChild || !keepParent)
      return nullptr;
   parent->addObject(child);
   return keepChild ? child : nullptr;
}
} // namespace Thaumarchs
