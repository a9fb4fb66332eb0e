// What the kit's two tab books share: their tab buttons go to the end of
// the child list (drawn last, hit first), every other child to its front.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
// GuiControl::addObject on the book, then, unless the object is a tab
// button (or was already a child), moves it to the front of the children.
void addTabBookChild(GuiControl& book, SimObject* object, bool isTabButton);
} // namespace Thaumarchs
