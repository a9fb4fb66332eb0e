// GuiScrollCtrl: a window onto its first child, which may be larger than
// the control; scrolling moves the child. Lists, trees and markup text live
// inside it and ask it to bring a rectangle into view (scrollToRect).
// The content area is the whole control (this form draws no bars).
// Main thread only.
#pragma once

#include "gui/core/guiControl.h"

class GuiScrollCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   // Bar policies (hScrollBar, vScrollBar).
   enum BarPolicy
   {
      AlwaysOn = 0,
      AlwaysOff = 1,
      Dynamic = 2,
   };

   DECLARE_CONOBJECT(GuiScrollCtrl);
   static void registerFields();

   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onChildResized(GuiControl* child) override;

   // Makes child pixel (x, y) the content area's top-left, clamped to the range.
   void scrollToPoint(S32 x, S32 y);
   void scrollDelta(S32 dx, S32 dy);
   // Scrolls the least that brings the rectangle (child coordinates) into view.
   void scrollToRect(S32 x, S32 y, S32 width, S32 height);

   const Point2I& getContentExt() const { return mBounds.extent; }
   const Point2I& getScrollOffset() const { return mScrollOffset; }

protected:
   S32 mHScrollBar = AlwaysOn;
   S32 mVScrollBar = AlwaysOn;
   Point2I mScrollOffset{0, 0};
};
