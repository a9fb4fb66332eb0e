// GuiArrayCtrl: a grid of equally sized cells with an optional row-header
// column and column-header row, the base of text lists, the console log,
// tree views and the game's lists. It draws the visible cells through
// overridable painters, tracks the cell under the mouse and the selected
// cell, selects by mouse and keyboard and keeps the selection in view
// inside a scroll container. Its headers are drawn at the parent's origin,
// so they stay put while the grid scrolls under them. Cells are (column,
// row); -1 -1 is none. Main thread only.
#pragma once

#include "gui/core/guiControl.h"

class GuiArrayCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiArrayCtrl();
   DECLARE_CONOBJECT(GuiArrayCtrl);

   bool onWake() override;
   void onSleep() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   // Raises "onSelect" (column, row) and runs Command.
   virtual void onCellChosen(const Point2I& cell);
   virtual void onCellHovered(const Point2I& cell);
   // Stores the grid size (columns, rows) and sizes the control to it.
   virtual void setSize(const Point2I& size);
   virtual void drawColumnHeader(Point2I offset, Point2I parentOffset, Point2I headerDim);
   virtual void drawRowHeader(Point2I offset, Point2I parentOffset, Point2I headerDim, Point2I cell);
   virtual void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver);

   const Point2I& getSelectedCell() const { return mSelectedCell; }
   const Point2I& getMouseOverCell() const { return mMouseOverCell; }
   const Point2I& getGridSize() const { return mSize; }
   const Point2I& getCellSize() const { return mCellSize; }
   const Point2I& getHeaderDim() const { return mHeaderDim; }
   void setHeaderDim(const Point2I& headerDim) { mHeaderDim = headerDim; }
   // Selects a valid cell (and raises onCellChosen, even when it was
   // selected already); an invalid one clears the selection. False then.
   bool selectCell(const Point2I& cell);
   void scrollToCell(const Point2I& cell);
   void scrollToSelection() { scrollToCell(mSelectedCell); }

protected:
   bool isValidCell(const Point2I& cell) const;
   // The cell under a screen point: -1 on an axis before the grid.
   Point2I cellAt(const Point2I& screenPoint) const;
   void invalidateCell(const Point2I& cell);
   // Moves the mouse-over cell to the cell (or none) and tells onCellHovered.
   void hoverCell(const Point2I& cell);
   // Runs script text with $ThisControl set.
   void runCommand(const char* script);

   Point2I mHeaderDim{0, 0};
   Point2I mSize{5, 30};
   Point2I mCellSize{80, 30};
   Point2I mSelectedCell{-1, -1};
   Point2I mMouseOverCell{-1, -1};
   Resource<GFont> mFont; // the profile's, while awake
};
