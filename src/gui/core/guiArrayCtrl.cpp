// GuiArrayCtrl: drawing the visible cells, the mouse and the keyboard.
#include "gui/core/guiArrayCtrl.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"
#include "platform/platformInput.h"

#include <algorithm>
#include <cstdio>

// Turns mouse positions and key presses into cells of a fixed-size grid and paints the cells that
// fall inside the update rectangle. Mouse handlers map a screen point through cellAt and check it
// with isValidCell; clicks and keys then go through selectCell, which stores the selection,
// scrolls to it and raises onCellChosen. Hovering keeps its own cell and repaints only the cells
// it touches. Script callbacks can delete the control, so a SimObjectPtr to this is tested before
// members are used after such calls.
IMPLEMENT_CONOBJECT(GuiArrayCtrl);

namespace
{
// The base painters' colours, for checking layouts.
const ColorI kRed(255, 0, 0, 255);
const ColorI kGreen(0, 255, 0, 255);
const ColorI kBlue(0, 0, 255, 255);
} // namespace

GuiArrayCtrl::GuiArrayCtrl()
{
   // Clicks and keys are ignored while this is false.
   mActive = true;
}

bool GuiArrayCtrl::onWake()
{
   // Waking can run scripts that delete this control, so members are read only if the pointer
   // still holds.
   SimObjectPtr<GuiArrayCtrl> self = this;
   if (!Parent::onWake())
      return false;
   if (self && mProfile)
      mFont = mProfile->mFont;
   return true;
}

void GuiArrayCtrl::onSleep()
{
   SimObjectPtr<GuiArrayCtrl> self = this;
   Parent::onSleep();
   // The font taken in onWake is released last, and only if the parent's sleep work left the
   // control alive.
   if (self)
      mFont.unlock();
}

void GuiArrayCtrl::runCommand(const char* script)
{
   // The variable is global and isn't restored afterwards, so a command that triggers another
   // control's command finds it changed.
   Con::setIntVariable("$ThisControl", S32(getId()));
   Con::evaluate(script, false);
}

// --- cells -------------------------------------------------------------------------------------

bool GuiArrayCtrl::isValidCell(const Point2I& cell) const
{
   return cell.x >= 0 && cell.x < mSize.x && cell.y >= 0 && cell.y < mSize.y;
}

Point2I GuiArrayCtrl::cellAt(const Point2I& screenPoint) const
{
   // With a header of 20 by 10 and cells of 80 by 30, local point (190, 75) becomes (170, 65),
   // which is cell (2, 2). Negative values are tested before dividing because integer division
   // rounds toward zero and would put -5 in cell 0. The upper side isn't limited here, so callers
   // still need isValidCell.
   const Point2I p = globalToLocalCoord(screenPoint) - mHeaderDim;
   return Point2I(p.x < 0 || mCellSize.x < 1 ? -1 : p.x / mCellSize.x,
                  p.y < 0 || mCellSize.y < 1 ? -1 : p.y / mCellSize.y);
}

void GuiArrayCtrl::invalidateCell(const Point2I& cell)
{
   // The reverse of cellAt, in local coordinates: with that same header and cell size, cell (2, 2)
   // starts at (180, 70).
   invalidateRegion(Point2I(cell.x * mCellSize.x + mHeaderDim.x, cell.y * mCellSize.y + mHeaderDim.y),
                    mCellSize);
}

void GuiArrayCtrl::setSize(const Point2I& size)
{
   mSize = size;
   resize(mBounds.point, Point2I(size.x * mCellSize.x + mHeaderDim.x,
                                 size.y * mCellSize.y + mHeaderDim.y));
}

bool GuiArrayCtrl::selectCell(const Point2I& cell)
{
   if (!isValidCell(cell))
   {
      mSelectedCell.set(-1, -1);
      return false;
   }
   mSelectedCell = cell;
   scrollToSelection();
   // onCellChosen runs scripts, so the redraw needs the guard; the return value uses no member and
   // is good either way.
   SimObjectPtr<GuiArrayCtrl> self = this;
   onCellChosen(cell);
   if (self)
      invalidate();
   return true;
}

void GuiArrayCtrl::scrollToCell(const Point2I& cell)
{
   auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   if (scroll && cell.x >= 0 && cell.y >= 0)
      scroll->scrollToRect(cell.x * mCellSize.x, cell.y * mCellSize.y, mCellSize.x, mCellSize.y);
}

void GuiArrayCtrl::onCellChosen(const Point2I& cell)
{
   char column[32], row[32];
   std::snprintf(column, sizeof(column), "%g", double(cell.x));
   std::snprintf(row, sizeof(row), "%g", double(cell.y));
   // The onSelect handler runs before Command and may delete the control that holds the command
   // text.
   SimObjectPtr<GuiArrayCtrl> self = this;
   Con::executefObject(this, 3, "onSelect", column, row);
   if (self && isSet(mConsoleCommand))
      runCommand(mConsoleCommand);
}

void GuiArrayCtrl::onCellHovered(const Point2I&) {}

// --- the base painters -----------------------------------------------------------------------

void GuiArrayCtrl::drawColumnHeader(Point2I offset, Point2I parentOffset, Point2I headerDim)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile || !mProfile->mBorder)
      return;
   // The vertical position comes from the parent and stays fixed, while the horizontal one comes
   // from the grid's offset and scrolls with the columns.
   device->fillRectI(RectI(offset.x + headerDim.x, parentOffset.y, mBounds.extent.x - headerDim.x,
                           headerDim.y),
                     mProfile->mBorderColor);
}

void GuiArrayCtrl::drawRowHeader(Point2I offset, Point2I parentOffset, Point2I headerDim, Point2I cell)
{
   if (GFXDevice* device = GFXDevice::getActive())
      device->fillRectI(RectI(parentOffset.x, offset.y, headerDim.x, mCellSize.y),
                        cell.x & 1 ? kRed : kGreen);
}

void GuiArrayCtrl::onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // Parity of column, row and their sum sets red, green and blue: cell (0, 0) is black, (1, 0)
   // magenta and (1, 1) yellow. Selection wins over hover.
   ColorI color(cell.x & 1 ? 255 : 0, cell.y & 1 ? 255 : 0, (cell.x + cell.y) & 1 ? 255 : 0, 255);
   if (selected)
      color = kRed;
   else if (mouseOver)
      color = kBlue;
   device->fillRectI(RectI(offset, mCellSize), color);
}

// --- drawing -------------------------------------------------------------------------------------

// The visible rows and columns only; the column header band at the parent's
// top and the row headers at its left stay put while the grid scrolls.
void GuiArrayCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GuiControl* parent = getParent();
   GFXDevice* device = GFXDevice::getActive();
   if (!parent || !device || mCellSize.x < 1 || mCellSize.y < 1)
      return;
   const Point2I parentOffset = parent->localToGlobalCoord(Point2I(0, 0));
   RectI clip = updateRect;
   if (mHeaderDim.y > 0)
   {
      RectI band(parentOffset.x + mHeaderDim.x, parentOffset.y, updateRect.extent.x, mHeaderDim.y);
      if (band.intersect(clip))
      {
         device->setClipRect(band);
         drawColumnHeader(offset, parentOffset, mHeaderDim);
         // Moving the top down and shrinking the height by the same amount keeps the bottom edge:
         // a clip from 100 to 400 with a band 20 high becomes 119 to 400.
         const S32 top = band.point.y + band.extent.y - 1;
         clip.extent.y -= top - clip.point.y;
         clip.point.y = top;
      }
      // Moved only after drawColumnHeader, which expects the control's own corner, and moved even
      // when the band needs no drawing.
      offset.y += mHeaderDim.y;
   }
   if (mHeaderDim.x > 0)
   {
      const S32 left = std::max(clip.point.x, parentOffset.x + mHeaderDim.x);
      clip.extent.x -= left - clip.point.x;
      clip.point.x = left;
      offset.x += mHeaderDim.x;
   }
   const S32 updateBottom = updateRect.point.y + updateRect.extent.y;
   const S32 updateRight = updateRect.point.x + updateRect.extent.x;
   for (S32 row = 0; row < mSize.y; ++row)
   {
      // Tops grow with the row, so the first one past the bottom ends the loop. With offset -95,
      // height 30 and an update area from 0 to 300, rows 0 to 2 are skipped, 3 to 13 are drawn and
      // 14 stops it.
      const S32 top = offset.y + row * mCellSize.y;
      if (top + mCellSize.y < updateRect.point.y)
         continue;
      if (top >= updateBottom)
         break;
      if (mHeaderDim.x > 0)
      {
         RectI header(parentOffset.x, top, mHeaderDim.x, mCellSize.y);
         if (header.intersect(clip))
         {
            device->setClipRect(header);
            drawRowHeader(Point2I(parentOffset.x, top), parentOffset, mHeaderDim, Point2I(0, row));
         }
      }
      for (S32 column = 0; column < mSize.x; ++column)
      {
         const S32 left = offset.x + column * mCellSize.x;
         if (left + mCellSize.x < updateRect.point.x)
            continue;
         if (left >= updateRight)
            break;
         RectI cellRect(left, top, mCellSize.x, mCellSize.y);
         if (!cellRect.intersect(clip))
            continue;
         // The clip is the visible part, but the painter gets the cell's full corner, so a partly
         // hidden cell keeps its content in place.
         device->setClipRect(cellRect);
         const Point2I cell(column, row);
         onRenderCell(Point2I(left, top), cell, cell == mSelectedCell, cell == mMouseOverCell);
      }
   }
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiArrayCtrl::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive || !mAwake || !mVisible)
      return;
   const Point2I cell = cellAt(event.mousePoint);
   if (cell.x < 0 || !isValidCell(cell))
      return;
   // Taken before selectCell overwrites it: the double-click command runs only if the cell was
   // selected already, so two quick clicks on different cells don't trigger it.
   const Point2I previous = mSelectedCell;
   SimObjectPtr<GuiArrayCtrl> self = this;
   selectCell(cell);
   if (self && event.mouseClickCount >= 2 && mSelectedCell == previous && isSet(mAltConsoleCommand))
      runCommand(mAltConsoleCommand);
}

void GuiArrayCtrl::onRightMouseDown(const GuiEventInfo& event)
{
   if (!mActive || !mAwake || !mVisible)
      return;
   const Point2I cell = cellAt(event.mousePoint);
   if (cell.x < 0 || !isValidCell(cell))
      return;
   char column[16], row[16], point[32];
   std::snprintf(column, sizeof(column), "%d", cell.x);
   std::snprintf(row, sizeof(row), "%d", cell.y);
   std::snprintf(point, sizeof(point), "%d %d", event.mousePoint.x, event.mousePoint.y);
   // The selection is left alone; the handler gets the cell and the click point in screen
   // coordinates.
   Con::executefObject(this, 4, "onRightMouseDown", column, row, point);
}

void GuiArrayCtrl::hoverCell(const Point2I& cell)
{
   // Movement within one cell causes no redraw. Otherwise the cell left and the cell entered are
   // both marked.
   if (cell == mMouseOverCell)
      return;
   if (mMouseOverCell.x != -1)
      invalidateCell(mMouseOverCell);
   if (isValidCell(cell))
   {
      invalidateCell(cell);
      mMouseOverCell = cell;
   }
   else
      mMouseOverCell.set(-1, -1);
}

void GuiArrayCtrl::onMouseEnter(const GuiEventInfo& event)
{
   const Point2I cell = cellAt(event.mousePoint);
   if (!isValidCell(cell))
      return;
   mMouseOverCell = cell;
   invalidateCell(cell);
   onCellHovered(cell);
}

void GuiArrayCtrl::onMouseMove(const GuiEventInfo& event)
{
   hoverCell(cellAt(event.mousePoint));
   // Called on each move, even within the same cell, and with -1 -1 when the mouse is off the
   // grid.
   onCellHovered(mMouseOverCell);
}

void GuiArrayCtrl::onMouseDragged(const GuiEventInfo& event)
{
   onMouseMove(event);
}

void GuiArrayCtrl::onMouseLeave(const GuiEventInfo&)
{
   invalidateCell(mMouseOverCell);
   // Cleared before the call, so onCellHovered receives -1 -1.
   mMouseOverCell.set(-1, -1);
   onCellHovered(mMouseOverCell);
}

// --- the keyboard --------------------------------------------------------------------------------

bool GuiArrayCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mVisible || !mActive || !mAwake)
      return true;
   GuiControl* parent = getParent();
   // One row less than fits, so a page step keeps a row of context: 300 / 30 - 1 is 9. The minimum
   // of 1 keeps the page keys moving in a very low parent.
   const S32 page =
      parent && mCellSize.y >= 1 ? std::max(1, parent->getExtent().y / mCellSize.y - 1) : 1;
   Point2I delta(0, 0);
   switch (event.keyCode)
   {
   case KEY_PAGE_DOWN: delta.y = page; break;
   case KEY_PAGE_UP: delta.y = -page; break;
   // In a grid without rows this asks for row -1, which selectCell rejects, clearing the
   // selection.
   case KEY_END: selectCell(Point2I(0, mSize.y - 1)); return true;
   case KEY_HOME: selectCell(Point2I(0, 0)); return true;
   case KEY_LEFT: delta.x = -1; break;
   case KEY_UP: delta.y = -1; break;
   case KEY_RIGHT: delta.x = 1; break;
   case KEY_DOWN: delta.y = 1; break;
   default: return Parent::onKeyDown(event);
   }
   // std::clamp needs a low bound no greater than the high one, which an empty grid would break
   // with 0 and -1.
   if (mSize.x < 1 || mSize.y < 1)
      return true;
   // With nothing selected, the first movement key picks the top left cell whatever its direction.
   if (mSelectedCell.x == -1 || mSelectedCell.y == -1)
      selectCell(Point2I(0, 0));
   else
      selectCell(Point2I(std::clamp(mSelectedCell.x + delta.x, 0, mSize.x - 1),
                         std::clamp(mSelectedCell.y + delta.y, 0, mSize.y - 1)));
   return true;
}
