// GuiControlArrayControl: the grid's columns and the children placed in it.
#include "gui/containers/guiControlArrayControl.h"

#include "console/consoleTypes.h"

#include <algorithm>
#include <vector>

IMPLEMENT_CONOBJECT(GuiControlArrayControl);

void GuiControlArrayControl::registerFields()
{
   Parent::registerFields();
   addField("colCount", TypeS32, Offset(mColCount, GuiControlArrayControl));
   addField("colSizes", TypeS32Vector, Offset(mColSizes, GuiControlArrayControl));
   addField("rowSize", TypeS32, Offset(mRowSize, GuiControlArrayControl));
   addField("rowSpacing", TypeS32, Offset(mRowSpacing, GuiControlArrayControl));
   addField("colSpacing", TypeS32, Offset(mColSpacing, GuiControlArrayControl));
}

// A field edit lays the grid out again (after the usual re-wake).
void GuiControlArrayControl::afterFieldEdit()
{
   SimObjectPtr<GuiControlArrayControl> self = this;
   Parent::afterFieldEdit();
   if (self)
      resize(mBounds.point, mBounds.extent);
}

void GuiControlArrayControl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   SimObjectPtr<GuiControlArrayControl> self = this;
   Parent::resize(newPosition, newExtent);
   if (!self || mColCount < 1 || size() == 0)
      return;
   // Column starts and widths; a width missing from colSizes counts as 0.
   // Only columns that hold a child are needed.
   const S32 used = std::min(mColCount, S32(size()));
   std::vector<S32> starts(static_cast<size_t>(used)), widths(static_cast<size_t>(used));
   S32 start = 0;
   for (S32 i = 0; i < used; ++i)
   {
      S32 width = i < S32(mColSizes.size()) ? mColSizes[U32(i)] : 0;
      if (width == -1)
         width = mBounds.extent.x - start;
      starts[size_t(i)] = start;
      widths[size_t(i)] = width;
      start += width + mColSpacing;
   }
   S32 k = 0;
   for (const Held& child : childSnapshot())
   {
      if (!self)
         return;
      if (child)
      {
         const size_t column = size_t(k % mColCount);
         const S32 row = k / mColCount;
         child->resize(Point2I(starts[column], row * (mRowSize + mRowSpacing)),
                       Point2I(widths[column], mRowSize));
      }
      ++k;
   }
}
