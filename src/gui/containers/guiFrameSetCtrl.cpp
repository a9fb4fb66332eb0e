// GuiFrameSetCtrl: balancing and placing the cells, the borders' hit test,
// dragging within the cells' minimum sizes, drawing and the script methods.
#include "gui/containers/guiFrameSetCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiFrameSetCtrl);

namespace
{
const EnumTable::Enums kFrameStateEnums[] = {
   {GuiFrameSetCtrl::FrameStateOn, "alwaysOn"},
   {GuiFrameSetCtrl::FrameStateOff, "alwaysOff"},
   {GuiFrameSetCtrl::FrameStateAuto, "dynamic"},
};
const EnumTable kFrameStateTable = {3, kFrameStateEnums};

// The pointer starts null, so a name that finds no cursor gives null and getCursor can test for
// it.
GuiCursor* findFrameCursor(const char* name)
{
   GuiCursor* cursor = nullptr;
   Sim::findObject(name, cursor);
   return cursor;
}

// The state of that exact name (letter case counts), or -1.
S32 frameStateNamed(const char* name)
{
   for (const EnumTable::Enums& entry : kFrameStateEnums)
      if (std::strcmp(entry.label, name) == 0)
         return entry.index;
   return -1;
}
} // namespace

// Starts with one column and one row at offset 0: a single cell that fills the control.
GuiFrameSetCtrl::GuiFrameSetCtrl()
{
   mColumnOffsets.push_back(0);
   mRowOffsets.push_back(0);
}

GuiFrameSetCtrl::~GuiFrameSetCtrl() = default;

void GuiFrameSetCtrl::registerFields()
{
   Parent::registerFields();
   // Both vectors hold where cells start (left edges for columns, top edges for rows), not how
   // wide or high they are. Offset 0 belongs to the first cell and has no border before it.
   addField("columns", TypeS32Vector, Offset(mColumnOffsets, GuiFrameSetCtrl));
   addField("rows", TypeS32Vector, Offset(mRowOffsets, GuiFrameSetCtrl));
   addField("borderWidth", TypeS32, Offset(mOwnSettings.mBorderWidth, GuiFrameSetCtrl));
   addField("borderColor", TypeColorI, Offset(mOwnSettings.mBorderColor, GuiFrameSetCtrl));
   addField("borderEnable", TypeEnum, Offset(mOwnSettings.mBorderEnable, GuiFrameSetCtrl), 1,
            &kFrameStateTable);
   addField("borderMovable", TypeEnum, Offset(mOwnSettings.mBorderMovable, GuiFrameSetCtrl), 1,
            &kFrameStateTable);
   addField("autoBalance", TypeBool, Offset(mAutoBalance, GuiFrameSetCtrl));
   addField("fudgeFactor", TypeS32, Offset(mFudgeFactor, GuiFrameSetCtrl));
}

// Null has two meanings here: the index is out of range, or the child at that index is not a
// GuiControl and so has an empty record. Callers must test for it.
GuiFrameSetCtrl::CellSettings* GuiFrameSetCtrl::cellSettings(S32 index) const
{
   if (index < 0 || index >= S32(mCellSettings.size()))
      return nullptr;
   return mCellSettings[size_t(index)].get();
}

// --- children ----------------------------------------------------------------------------

void GuiFrameSetCtrl::addObject(SimObject* object)
{
   SimObjectPtr<GuiFrameSetCtrl> self = this;
   SimObjectPtr<SimObject> held = object;
   Parent::addObject(object); // waking the child runs scripts
   // The scripts may have deleted either object or moved the child to another group; a record
   // added then would match no child.
   if (!self || !held || object->getGroup() != this)
      return;
   std::unique_ptr<CellSettings> record;
   if (auto* control = dynamic_cast<GuiControl*>(object))
   {
      record = std::make_unique<CellSettings>();
      // The minimum is copied once, at adding. Afterwards the cell's minimum is changed through
      // frameMinExtent, which leaves the child's own minimum alone.
      record->mMinExtent = control->getMinExtent();
   }
   // Pushed even when empty, so that record k keeps describing child k.
   mCellSettings.push_back(std::move(record));
   // While asleep nothing is placed; onWake does the layout for children added before it.
   if (mAwake)
      layoutFrames(false);
}

void GuiFrameSetCtrl::removeObject(SimObject* object)
{
   // The index has to be found before the parent takes the object out of the group. Erasing the
   // record moves the later ones down by one, as the later children move.
   const S32 index = indexOf(object);
   if (index >= 0 && index < S32(mCellSettings.size()))
      mCellSettings.erase(mCellSettings.begin() + index);
   Parent::removeObject(object);
}

// --- layout ------------------------------------------------------------------------------

// Offsets i x (room / count + border), the room being the extent less the
// borders between the cells. A frame set narrower than its borders has no
// room (not a negative one), and no offset lies beyond its extent.
void GuiFrameSetCtrl::balance(Vector<S32>& offsets, S32 extent) const
{
   const S32 count = S32(offsets.size());
   const S32 border = mOwnSettings.mBorderWidth;
   const F64 room = std::max<F64>(0.0, F64(extent) - F64(count - 1) * border);
   // With 3 columns, an extent of 320 and a border of 4, the room is 312 and the step 108, giving
   // offsets 0, 108 and 216 and three cells 104 wide. The caller must pass at least one offset,
   // since count is the divisor.
   const F64 step = room / count + border;
   for (S32 i = 0; i < count; ++i)
      offsets[U32(i)] = S32(std::clamp(std::trunc(i * step), 0.0, F64(std::max(extent, 0))));
}

// Cells are numbered row by row, so the index is row x columns + column. A cell without a record
// has minimum 0 and thus restricts nothing.
S32 GuiFrameSetCtrl::cellMinimum(S32 column, S32 row, bool width) const
{
   const CellSettings* record = cellSettings(row * S32(mColumnOffsets.size()) + column);
   if (!record)
      return 0;
   return width ? record->mMinExtent.x : record->mMinExtent.y;
}

// Moves borders left (or up) until the last cells have their minimum size, working from the last
// offset to the first. With extent 200, offsets 0, 100, 180 and minimums of 60, the last offset
// moves by 40 to 140, the middle one by 20 to 80, and the first cell then fits. Column minimums
// are read from the first row, row minimums from the first column. The offsets must not be empty.
void GuiFrameSetCtrl::pushBackBorders(Vector<S32>& offsets, S32 extent, bool columns) const
{
   auto minimum = [&](S32 i) { return columns ? cellMinimum(i, 0, true) : cellMinimum(0, i, false); };
   S32 j = S32(offsets.size()) - 1;
   S32 excess = minimum(j) + offsets[U32(j)] - extent;
   while (excess > 0)
   {
      offsets[U32(j)] -= excess;
      // No earlier cell exists to take up more of the excess, and reading index j - 1 would leave
      // the vector.
      if (j == 0)
         break;
      // Measured against the offset just moved, so one shift carries on to the cell before it as
      // far as needed.
      excess = minimum(j - 1) + offsets[U32(j - 1)] - offsets[U32(j)];
      --j;
   }
}

// With true, the offsets are spread evenly and earlier positions are lost. With false, they are
// kept and pushed back just enough for the minimum sizes, and that only if the records exactly
// fill the grid. Either way the children are then placed from the resulting offsets.
void GuiFrameSetCtrl::layoutFrames(bool balanceCells)
{
   const S32 columns = S32(mColumnOffsets.size()), rows = S32(mRowOffsets.size());
   const Point2I extent = mBounds.extent;
   if (balanceCells && columns > 0 && rows > 0)
   {
      balance(mColumnOffsets, extent.x);
      balance(mRowOffsets, extent.y);
   }
   else if (!balanceCells && S32(mCellSettings.size()) == columns * rows)
   {
      if (columns > 1)
         pushBackBorders(mColumnOffsets, extent.x, true);
      if (rows > 1)
         pushBackBorders(mRowOffsets, extent.y, false);
   }

   SimObjectPtr<GuiFrameSetCtrl> self = this; // a child's resize may run scripts
   S32 k = 0;
   for (const Held& child : childSnapshot())
   {
      if (!self)
         return;
      if (child)
         placeChild(child, k);
      // Counts a child that has gone during the loop too, so that the ones after it still get
      // their own cells.
      ++k;
   }
}

// Child k in cell (k / columns, k % columns); the grid is read afresh for
// each child, as an earlier child's resize may have run a script that
// changed it.
void GuiFrameSetCtrl::placeChild(GuiControl* child, S32 k)
{
   const S32 columns = S32(mColumnOffsets.size()), rows = S32(mRowOffsets.size());
   const Point2I extent = mBounds.extent;
   const S32 border = mOwnSettings.mBorderWidth;
   // A child beyond the last cell is parked at the lower right corner, just outside the control's
   // area. With no columns or no rows this takes every child, which also keeps the division below
   // from dividing by zero.
   if (k >= columns * rows)
   {
      child->resize(extent, Point2I(20, 20));
      return;
   }
   const S32 c = k % columns, r = k / columns;
   const Point2I start(mColumnOffsets[U32(c)], mRowOffsets[U32(r)]);
   // A border occupies the pixels just before the next cell's offset, so a cell ends there; the
   // last column and row run to the control's edge. With column offsets 0 and 108, border 4 and
   // extent 212, the cells span 0 to 104 and 108 to 212.
   const Point2I end(c + 1 < columns ? mColumnOffsets[U32(c + 1)] - border : extent.x,
                     r + 1 < rows ? mRowOffsets[U32(r + 1)] - border : extent.y);
   child->resize(start, end - start);
}

void GuiFrameSetCtrl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   SimObjectPtr<GuiFrameSetCtrl> self = this;
   Parent::resize(newPosition, newExtent);
   // With autoBalance set, each resize spreads the cells evenly again and so discards dragged or
   // scripted offsets; without it they are kept.
   if (self)
      layoutFrames(mAutoBalance);
}

bool GuiFrameSetCtrl::onWake()
{
   SimObjectPtr<GuiFrameSetCtrl> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // Passes false even with autoBalance set, so waking keeps the offsets as they are.
   layoutFrames(false);
   return true;
}

// --- borders under the mouse ---------------------------------------------------------------

GuiFrameSetCtrl::Region GuiFrameSetCtrl::borderAt(const Point2I& point, S32& column,
                                                  S32& row) const
{
   const S32 border = mOwnSettings.mBorderWidth;
   // Index i names the border before cell i, hence the loops start at 1, and -1 means no border on
   // that axis. The range is half open: offset 108 with border 4 is hit at 104 to 107, while 108
   // already belongs to the cell.
   column = row = -1;
   if (point.y >= 0 && point.y < mBounds.extent.y)
      for (U32 i = 1; i < mColumnOffsets.size() && column < 0; ++i)
         if (point.x >= mColumnOffsets[i] - border && point.x < mColumnOffsets[i])
            column = S32(i);
   if (point.x >= 0 && point.x < mBounds.extent.x)
      for (U32 j = 1; j < mRowOffsets.size() && row < 0; ++j)
         if (point.y >= mRowOffsets[j] - border && point.y < mRowOffsets[j])
            row = S32(j);
   if (column >= 0 && row >= 0)
      return BorderCrossing;
   if (column >= 0)
      return VerticalBorder;
   return row >= 0 ? HorizontalBorder : NoBorder;
}

// These are the settings of the whole control; a single cell's setting is looked at during the
// drag, in checkDragAllowed.
bool GuiFrameSetCtrl::bordersOff() const
{
   return mOwnSettings.mBorderEnable == FrameStateOff ||
          mOwnSettings.mBorderMovable == FrameStateOff;
}

void GuiFrameSetCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent)
{
   showCursor = true;
   if (bordersOff())
      return;
   GuiCursor* move = findFrameCursor("MoveCursor");
   GuiCursor* upDown = findFrameCursor("UpDownCursor");
   GuiCursor* leftRight = findFrameCursor("LeftRightCursor");
   // All four cursors must exist, DefaultCursor included, or the caller's cursor is left
   // unchanged.
   if (!move || !upDown || !leftRight || !findFrameCursor("DefaultCursor"))
      return;
   S32 column, row;
   switch (borderAt(globalToLocalCoord(lastEvent.mousePoint), column, row))
   {
   case VerticalBorder: cursor = leftRight; break;
   case HorizontalBorder: cursor = upDown; break;
   case BorderCrossing: cursor = move; break;
   default: break;
   }
}

void GuiFrameSetCtrl::onMouseDown(const GuiEventInfo& event)
{
   if (bordersOff())
      return;
   const Point2I local = globalToLocalCoord(event.mousePoint);
   mGrabbedBorderKind = borderAt(local, mGrabbedColumnBorder, mGrabbedRowBorder);
   if (mGrabbedBorderKind == NoBorder)
      return;
   // Keeps the distance from the border's offset to the mouse, so the border does not jump when
   // the drag starts. Pressing at x 105 on offset 108 stores -3; a move to 150 then asks for
   // offset 153.
   mGrabOffset = local - Point2I(mGrabbedColumnBorder > 0 ? mColumnOffsets[U32(mGrabbedColumnBorder)] : 0,
                                 mGrabbedRowBorder > 0 ? mRowOffsets[U32(mGrabbedRowBorder)] : 0);
   // Taking the mouse and the focus can reach other code, so the control is checked before it is
   // touched again.
   SimObjectPtr<GuiFrameSetCtrl> self = this;
   captureMouse();
   setFirstResponder();
   if (self)
      invalidate();
}

// Ends a drag on release and also when checkDragAllowed refuses it. Offsets reached so far stay;
// the grab is cleared before the mouse is let go.
void GuiFrameSetCtrl::endDrag()
{
   mGrabbedBorderKind = NoBorder;
   mGrabbedColumnBorder = mGrabbedRowBorder = -1;
   releaseMouse();
   invalidate();
}

// Run on every drag move, so a cell made immovable in the middle of a drag takes effect at once. A
// cell blocks a border when it lies directly on either side of it, in whichever row or column. A
// refusal ends the whole drag.
bool GuiFrameSetCtrl::checkDragAllowed()
{
   const S32 columns = S32(mColumnOffsets.size()), rows = S32(mRowOffsets.size());
   const S32 col = mGrabbedColumnBorder, row = mGrabbedRowBorder;
   bool columnBlocked = false, rowBlocked = false, bothBlocked = false;
   // The grid may have more cells than children, or fewer; only cells that have both a place and a
   // record are checked.
   const S32 cells = std::min(columns * rows, S32(mCellSettings.size()));
   for (S32 k = 0; k < cells; ++k)
   {
      const CellSettings* record = mCellSettings[size_t(k)].get();
      if (!record || record->mBorderMovable != FrameStateOff)
         continue;
      const S32 c = k % columns, r = k / columns;
      const bool inColumns = col > 0 && (c == col - 1 || c == col);
      const bool inRows = row > 0 && (r == row - 1 || r == row);
      columnBlocked |= inColumns;
      rowBlocked |= inRows;
      bothBlocked |= inColumns && inRows;
   }
   switch (mGrabbedBorderKind)
   {
   case VerticalBorder:
      if (columnBlocked)
         return endDrag(), false;
      break;
   case HorizontalBorder:
      if (rowBlocked)
         return endDrag(), false;
      break;
   case BorderCrossing:
      if (bothBlocked || (columnBlocked && rowBlocked))
         return endDrag(), false;
      // A crossing blocked in one direction goes on as a plain border drag in the other. The grab
      // itself is changed, so the blocked direction stays out until the next press.
      if (columnBlocked)
      {
         mGrabbedBorderKind = HorizontalBorder;
         mGrabbedColumnBorder = -1;
      }
      else if (rowBlocked)
      {
         mGrabbedBorderKind = VerticalBorder;
         mGrabbedRowBorder = -1;
      }
      break;
   default: return false;
   }
   return true;
}

// Finds how far border index (1 or more) may move: the cells before and after it must keep the
// largest minimum found along the border. With offsets 0, 108, 216, border 4 and minimums of 50,
// border 1 may lie from 0 + 4 + 50 = 54 to 216 - 4 - 50 = 162. The first cell is taken to start at
// 0.
void GuiFrameSetCtrl::dragLimits(const Vector<S32>& offsets, S32 index, S32 extent, bool columns,
                                 S32& low, S32& high) const
{
   const S32 border = mOwnSettings.mBorderWidth;
   const S32 count = S32(offsets.size());
   const S32 baseLow = index == 1 ? border : offsets[U32(index - 1)] + border;
   const S32 baseHigh = index == count - 1 ? extent : offsets[U32(index + 1)] - border;
   low = baseLow;
   high = baseHigh;
   const S32 across = columns ? S32(mRowOffsets.size()) : S32(mColumnOffsets.size());
   for (S32 other = 0; other < across; ++other)
   {
      const S32 before = columns ? cellMinimum(index - 1, other, true)
                                 : cellMinimum(other, index - 1, false);
      const S32 after = columns ? cellMinimum(index, other, true) : cellMinimum(other, index, false);
      low = std::max(low, baseLow + before);
      high = std::min(high, baseHigh - after);
   }
}

void GuiFrameSetCtrl::onMouseDragged(const GuiEventInfo& event)
{
   if (mGrabbedBorderKind == NoBorder || !checkDragAllowed())
      return;
   const Point2I local = globalToLocalCoord(event.mousePoint);
   S32 low, high;
   // The index is checked again because a script may have removed columns since the press.
   if (mGrabbedColumnBorder > 0 && mGrabbedColumnBorder < S32(mColumnOffsets.size()))
   {
      dragLimits(mColumnOffsets, mGrabbedColumnBorder, mBounds.extent.x, true, low, high);
      // When the minimums leave no room, low exceeds high and low wins. std::clamp would be
      // undefined for such limits.
      mColumnOffsets[U32(mGrabbedColumnBorder)] =
          std::max(low, std::min(local.x - mGrabOffset.x, high));
   }
   if (mGrabbedRowBorder > 0 && mGrabbedRowBorder < S32(mRowOffsets.size()))
   {
      dragLimits(mRowOffsets, mGrabbedRowBorder, mBounds.extent.y, false, low, high);
      mRowOffsets[U32(mGrabbedRowBorder)] = std::max(low, std::min(local.y - mGrabOffset.y, high));
   }
   // Must pass false: balancing would overwrite the offset just dragged.
   layoutFrames(false);
}

void GuiFrameSetCtrl::onMouseUp(const GuiEventInfo&)
{
   if (mGrabbedBorderKind != NoBorder)
      endDrag();
}

void GuiFrameSetCtrl::onMouseEnter(const GuiEventInfo& event)
{
   onMouseMove(event);
}

void GuiFrameSetCtrl::onMouseLeave(const GuiEventInfo& event)
{
   onMouseMove(event);
}

// --- drawing -----------------------------------------------------------------------------

void GuiFrameSetCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mProfile)
   {
      const Point2I extent = mBounds.extent;
      if (mProfile->mOpaque)
         device->fillRectI(RectI(offset, extent), mProfile->mFillColor);
      if (mOwnSettings.mBorderEnable != FrameStateOff)
      {
         const S32 b = mOwnSettings.mBorderWidth, f = mFudgeFactor;
         const ColorI& color = mOwnSettings.mBorderColor;
         // The fudge factor shortens a border at both ends: with height 200 and factor 3 it starts
         // at 3 and is 194 long.
         for (U32 i = 1; i < mColumnOffsets.size(); ++i)
            device->fillRectI(RectI(offset.x + mColumnOffsets[i] - b, offset.y + f, b, extent.y - 2 * f),
                              color);
         for (U32 j = 1; j < mRowOffsets.size(); ++j)
            device->fillRectI(RectI(offset.x + f, offset.y + mRowOffsets[j] - b, extent.x - 2 * f, b),
                              color);
      }
      if (mProfile->mBorder)
         device->drawRectOutlineI(RectI(offset, extent), mProfile->mBorderColor);
   }
   // Outside the test above, so children are drawn even without a device or profile here, and over
   // the borders.
   drawChildren(offset, updateRect);
}

// --- script methods ------------------------------------------------------------------------

namespace
{
// Without a state argument the cell is set to dynamic. An unknown state name or a cell without a
// record changes nothing and reports nothing.
void setFrameState(GuiFrameSetCtrl* object, S32 argc, const char** argv, bool movable)
{
   GuiFrameSetCtrl::CellSettings* record = object->cellSettings(strToInt(argv[2]));
   const S32 state = argc > 3 ? frameStateNamed(argv[3]) : GuiFrameSetCtrl::FrameStateAuto;
   if (!record || state < 0)
      return;
   (movable ? record->mBorderMovable : record->mBorderEnable) = state;
}

S32 frameOffsetAt(const Vector<S32>& offsets, const char* index, const char* error)
{
   const S32 i = strToInt(index);
   if (i < 0 || i >= S32(offsets.size()))
   {
      Con::errorf("%s", error);
      // Also the usual offset of the first cell, so a script can tell the failure only by the
      // console error.
      return 0;
   }
   return offsets[U32(i)];
}

// Stores an offset that keeps the order of its neighbours.
bool setFrameOffset(Vector<S32>& offsets, const char* index, const char* value,
                    const char* rangeError, const char* valueError)
{
   const S32 i = strToInt(index), offset = strToInt(value);
   if (i < 0 || i >= S32(offsets.size()))
   {
      Con::errorf("%s", rangeError);
      return false;
   }
   // Equal offsets are allowed: among 0, 108 and 216 the middle one accepts 0 to 216. The last has
   // no upper limit here; the layout that follows may push it back.
   if ((i > 0 && offset < offsets[U32(i - 1)]) ||
       (i + 1 < S32(offsets.size()) && offset > offsets[U32(i + 1)]))
   {
      Con::errorf("%s", valueError);
      return false;
   }
   offsets[U32(i)] = offset;
   return true;
}

void removeLastFrame(GuiFrameSetCtrl* object, Vector<S32>& offsets, const char* error)
{
   if (offsets.empty())
   {
      Con::errorf("%s", error);
      return;
   }
   offsets.pop_back();
   // Balances the cells that are left. If none are left, the balancing is skipped and the children
   // are parked outside.
   object->layoutFrames(true);
}
} // namespace

ConsoleMethod(GuiFrameSetCtrl, frameBorder, void, 3, 4, "(index, [state])")
{
   setFrameState(object, argc, argv, false);
}

ConsoleMethod(GuiFrameSetCtrl, frameMovable, void, 3, 4, "(index, [state])")
{
   setFrameState(object, argc, argv, true);
}

ConsoleMethod(GuiFrameSetCtrl, frameMinExtent, void, 5, 5, "(index, width, height)")
{
   // Negative sizes become 0. Nothing is laid out here, so the new minimum counts from the next
   // layout or drag.
   if (GuiFrameSetCtrl::CellSettings* record = object->cellSettings(strToInt(argv[2])))
      record->mMinExtent.set(std::max(0, strToInt(argv[3])), std::max(0, strToInt(argv[4])));
}

ConsoleMethod(GuiFrameSetCtrl, addColumn, void, 2, 2, "()")
{
   // The 0 is a placeholder that balancing replaces once there is a row as well. Cells are
   // numbered by row, so children change places: child 2 goes from row 1, column 0 of two columns
   // to row 0, column 2 of three.
   object->columnOffsets().push_back(0);
   object->layoutFrames(true);
}

ConsoleMethod(GuiFrameSetCtrl, addRow, void, 2, 2, "()")
{
   // The column count is unchanged, so children keep their cells and the new row takes the next
   // ones.
   object->rowOffsets().push_back(0);
   object->layoutFrames(true);
}

ConsoleMethod(GuiFrameSetCtrl, removeColumn, void, 2, 2, "()")
{
   removeLastFrame(object, object->columnOffsets(), "No columns exist to remove");
}

ConsoleMethod(GuiFrameSetCtrl, removeRow, void, 2, 2, "()")
{
   removeLastFrame(object, object->rowOffsets(), "No rows exist to remove");
}

ConsoleMethod(GuiFrameSetCtrl, getColumnCount, S32, 2, 2, "()")
{
   return S32(object->getColumnOffsets().size());
}

ConsoleMethod(GuiFrameSetCtrl, getRowCount, S32, 2, 2, "()")
{
   return S32(object->getRowOffsets().size());
}

ConsoleMethod(GuiFrameSetCtrl, getColumnOffset, S32, 3, 3, "(index)")
{
   return frameOffsetAt(object->getColumnOffsets(), argv[2], "Column index out of range");
}

ConsoleMethod(GuiFrameSetCtrl, getRowOffset, S32, 3, 3, "(index)")
{
   return frameOffsetAt(object->getRowOffsets(), argv[2], "Row index out of range");
}

ConsoleMethod(GuiFrameSetCtrl, setColumnOffset, void, 4, 4, "(index, offset)")
{
   // Laid out without balancing, which would undo the offset just set; a refused value leaves the
   // layout untouched.
   if (setFrameOffset(object->columnOffsets(), argv[2], argv[3], "Column index out of range",
                      "Invalid column offset"))
      object->layoutFrames(false);
}

ConsoleMethod(GuiFrameSetCtrl, setRowOffset, void, 4, 4, "(index, offset)")
{
   if (setFrameOffset(object->rowOffsets(), argv[2], argv[3], "Row index out of range",
                      "Invalid row offset"))
      object->layoutFrames(false);
}
