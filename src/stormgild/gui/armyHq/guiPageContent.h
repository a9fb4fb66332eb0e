// GuiPageContent: the control inside a stockpile or market page's scroll
// that holds the item cells. Its height is whatever the page's layout
// gives it, down to 0 for a page without a visible cell.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
class GuiPageContent : public GuiControl
{
public:
   typedef GuiControl Parent;
   GuiPageContent() { mMinExtent.set(0, 0); }
   DECLARE_CONOBJECT(GuiPageContent);
};
} // namespace Thaumarchs
