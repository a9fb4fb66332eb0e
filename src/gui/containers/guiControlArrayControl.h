// GuiControlArrayControl: places its children in a grid of rows rowSize
// high (rowSpacing between them) and colCount columns whose widths colSizes
// gives, colSpacing apart; a width of -1 takes the rest of the control's
// width. Child k sits in column k modulo colCount of row k / colCount.
// Columns beyond the widths given are 0 wide. The grid is laid out on every
// resize and field edit; adding a child does not lay it out.
#pragma once

#include "gui/core/guiControl.h"

class GuiControlArrayControl : public GuiControl
{
public:
   typedef GuiControl Parent;

   DECLARE_CONOBJECT(GuiControlArrayControl);
   static void registerFields();

   void afterFieldEdit() override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;

private:
   S32 mColCount = 0;
   Vector<S32> mColSizes;
   S32 mRowSize = 30;
   S32 mRowSpacing = 2;
   S32 mColSpacing = 0;
};
