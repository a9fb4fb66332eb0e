// Building control trees in code, as the kit's controls do for their own
// parts: registering a new child and adding it runs scripts (onAdd, onWake)
// that may delete the child or its parent. And what the two tab books
// share: their tab buttons go to the end of the child list (drawn last, hit
// first), every other child to its front.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
// Registers a control made in code and adds it to parent; the child while
// both still exist afterwards, else null. A child that fails to register
// is freed.
template <class T> T* adoptNewChild(GuiControl* parent, T* child)
{
   SimObjectPtr<GuiControl> holder = parent;
   SimObjectPtr<T> held = child; // its onAdd script may delete it
   if (!child->registerObject())
   {
      delete child;
      return nullptr;
   }
   if (holder && held)
      holder->addObject(held);
   return holder && held ? held.getObject() : nullptr;
}

// GuiControl::addObject on the book, then, unless the object is a tab
// button (or was already a child), moves it to the front of the children.
void addTabBookChild(GuiControl& book, SimObject* object, bool isTabButton);
} // namespace Thaumarchs
