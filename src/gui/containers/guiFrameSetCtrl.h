// GuiFrameSetCtrl: divides its area into a grid of columns and rows apart
// by borders borderWidth wide and places one child in each cell, row by
// row in child order (children beyond the cells sit outside the area, at
// its bottom-right corner). Column c spans from its offset to the next
// column's offset less the border (the last to the control's width); the
// border before column i >= 1 is the borderWidth pixels just before its
// offset. Rows likewise.
//
// The user drags borders (and their crossings) with the mouse, within the
// minimum sizes of the cells beside them; a cell whose record says
// borderMovable "alwaysOff" pins the borders beside it. Adding or removing
// a column or row spreads them evenly ("balancing"); autoBalance does so on
// every resize. Every child has a frame record (border settings and a
// minimum extent) that the script methods set by child index.
#pragma once

#include "core/color.h"
#include "gui/core/guiControl.h"

#include <memory>
#include <vector>

class GuiFrameSetCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   // Border states of "borderEnable" and "borderMovable".
   enum FrameState
   {
      FrameStateOn = 0,
      FrameStateOff = 1,
      FrameStateAuto = 2,
   };
   // What a point lies on.
   enum Region
   {
      VerticalBorder = 0,
      HorizontalBorder = 1,
      BorderCrossing = 2,
      NoBorder = 3,
   };
   struct CellSettings
   {
      S32 mBorderWidth = 4;
      ColorI mBorderColor{128, 128, 128, 255};
      S32 mBorderEnable = FrameStateAuto;
      S32 mBorderMovable = FrameStateAuto;
      Point2I mMinExtent{20, 20};
   };

   GuiFrameSetCtrl();
   ~GuiFrameSetCtrl() override;
   DECLARE_CONOBJECT(GuiFrameSetCtrl);
   static void registerFields();

   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent) override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;

   // Places the children; with balance the columns and rows first share
   // the area evenly.
   void layoutFrames(bool balance);
   // What a local point lies on, and the borders hit (-1 for none).
   Region borderAt(const Point2I& point, S32& column, S32& row) const;

   const Vector<S32>& getColumnOffsets() const { return mColumnOffsets; }
   const Vector<S32>& getRowOffsets() const { return mRowOffsets; }
   Vector<S32>& columnOffsets() { return mColumnOffsets; }
   Vector<S32>& rowOffsets() { return mRowOffsets; }
   // The frame record of the child at that index, or null.
   CellSettings* cellSettings(S32 index) const;

private:
   void balance(Vector<S32>& offsets, S32 extent) const;
   // The borders of the last column (row) pushed back until it keeps its
   // minimum size; stride steps from one cell's record to the next cell's
   // along the axis.
   void pushBackBorders(Vector<S32>& offsets, S32 extent, bool columns) const;
   S32 cellMinimum(S32 column, S32 row, bool width) const;
   void placeChild(GuiControl* child, S32 k);
   // Cancels a drag that would move a pinned cell, or narrows it to one axis.
   bool checkDragAllowed();
   // The limits of a dragged border from its neighbours' minimum sizes.
   void dragLimits(const Vector<S32>& offsets, S32 index, S32 extent, bool columns, S32& low,
                   S32& high) const;
   void endDrag();
   bool bordersOff() const;

   Vector<S32> mColumnOffsets;
   Vector<S32> mRowOffsets;
   CellSettings mOwnSettings;
   std::vector<std::unique_ptr<CellSettings>> mCellSettings;
   bool mAutoBalance = false;
   S32 mFudgeFactor = 0;
   S32 mGrabbedBorderKind = NoBorder;
   Point2I mGrabOffset;
   S32 mGrabbedColumnBorder = -1;
   S32 mGrabbedRowBorder = -1;
};
