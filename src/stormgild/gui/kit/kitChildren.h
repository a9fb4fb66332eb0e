// The game's widget kit (stormgild/gui/kit/): the reusable controls the
// screens are built from (framed boxes, tab books, scroll panes and row
// lists, collapsible sections, texts, edit fields, drop-downs, bars, sliders)
// and the tick, fade and drawing helpers they share. A control belongs to
// its parent control and goes with it; the pictures it loads are its own.
// Main thread only. A newcomer starts with guiResizableBox.h, the framed
// panel most screens are made of, then with this header.
//
// Building control trees in code, as the kit's controls do for their own
// parts: registering a new child and adding it runs scripts (onAdd, onWake)
// that may delete the child or its parent. And what the two tab books
// share: their tab buttons go to the end of the child list (drawn last, hit
// first), every other child to its front.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
// Registers a new object (the engine's registerOrDelete).
using ::registerOrDelete;

// Registers the child and adds it to the parent. Null when it cannot be
// registered (it is deleted then), when its scripts deleted it, or when
// they deleted the parent (the child stays with the GUI group).
template <class T> T* adoptChild(GuiControl* parent, T* child)
{
   SimObjectPtr<GuiControl> keepParent = parent;
   SimObjectPtr<GuiControl> keepChild = registerOrDelete(child);
   if (!keepChild || !keepParent)
      return nullptr;
   parent->addObject(child);
   return keepChild ? child : nullptr;
}

// The same for a child first given its profile (none for null) and
// rectangle.
template <class T>
T* adoptChildAt(GuiControl* parent, T* child, const char* profile, const Point2I& position,
                const Point2I& extent)
{
   if (profile)
      child->setStaticField("profile", profile);
   child->setPosition(position);
   child->setExtent(extent);
   return adoptChild(parent, child);
}

// Deletes the parts a control made for itself, in the order given. A part's
// onRemove script may delete a sibling part (or the control): each part is
// read from its safe pointer only when its turn comes, so a part already
// gone is passed over and nothing is freed twice.
template <class T> void deleteIfSet(SimObjectPtr<T>& part)
{
   if (T* held = part)
      held->deleteObject();
   part = nullptr;
}
template <class... T> void deleteParts(SimObjectPtr<T>&... parts)
{
   (deleteIfSet(parts), ...);
}

// GuiControl::addObject on the book, then, unless the object is a tab
// button (or was already a child), moves it to the front of the children.
void addTabBookChild(GuiControl& book, SimObject* object, bool isTabButton);
} // namespace Thaumarchs
