// GuiScrollCtrl: a window onto its first child, which may be larger than
// the control. Up to two scroll bars (arrows, track, three-piece thumb) are
// drawn from the profile's bitmap array; scrolling moves the children. An
// arrow or the track scrolls once when pressed and repeats while held, a
// thumb drags, and the keyboard and the mouse wheel scroll too. Lists,
// trees and markup text live inside it and ask it to bring a rectangle
// into view (scrollToRect).
//
// Geometry, in the control's own coordinates: the content area lies inside
// the border (the profile's borderThickness) and childMargin, less the
// bars' thickness; scrollOffset is the content area's origin minus the
// first child's position, 0 .. (child size - content size) on each axis.
//
// Profile bitmap array: 37 rectangles (the indices below). A profile with
// fewer leaves the bars undrawn; scrolling works all the same.
// Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

#include <vector>

class GuiScrollCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   // What a point of the control hits (hitRegion).
   enum Region
   {
      UpArrow = 0,
      DownArrow = 1,
      LeftArrow = 2,
      RightArrow = 3,
      UpPage = 4,    // the vertical track above the thumb
      DownPage = 5,  // ... below it
      LeftPage = 6,  // the horizontal track left of the thumb
      RightPage = 7, // ... right of it
      VertThumb = 8,
      HorizThumb = 9,
      None = 10,
   };
   // Bar policies (hScrollBar, vScrollBar).
   enum BarPolicy
   {
      AlwaysOn = 0,
      AlwaysOff = 1,
      Dynamic = 2,
   };
   // Rectangles of the profile's bitmap array. The arrows and tracks have
   // three looks (normal, pressed, disabled), the thumb pieces two.
   enum BitmapIndex
   {
      BmpUp = 0,
      BmpDown = 3,
      BmpVThumbTop = 6,
      BmpVThumbMiddle = 9,
      BmpVThumbBottom = 12,
      BmpVTrack = 15,
      BmpLeft = 18,
      BmpRight = 21,
      BmpHThumbLeft = 24,
      BmpHThumbMiddle = 27,
      BmpHThumbRight = 30,
      BmpHTrack = 33,
      BmpCorner = 36,
      BmpCount = 37,
   };
   // Auto-repeat: the first repeat waits FirstRepeatDelay, later ones wait
   // more than the region's delay since the last step.
   static constexpr U32 FirstRepeatDelay = 500;
   static constexpr U32 ArrowRepeatDelay = 20;
   static constexpr U32 PageRepeatDelay = 200;

   GuiScrollCtrl();
   ~GuiScrollCtrl() override;
   DECLARE_CONOBJECT(GuiScrollCtrl);
   static void registerFields();

   // --- GuiControl --------------------------------------------------------------------
   void addObject(SimObject* object) override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onChildResized(GuiControl* child) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   GuiControl* findHitControl(const Point2I& point, S32 initialLayer = -1) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   bool onMouseWheelUp(const GuiEventInfo& event) override;
   bool onMouseWheelDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   // --- layout (virtual) ---------------------------------------------------------------
   // The first child's extent and position into childExt / childPos; false
   // without children.
   virtual bool measureChild();
   virtual void layoutScrollBars();
   virtual void drawVerticalBar(Point2I offset);
   virtual void drawHorizontalBar(Point2I offset);
   virtual void drawBarCorner(Point2I offset);

   // --- scrolling ----------------------------------------------------------------------
   // Recomputes the content area, the bars and the thumbs.
   void measureLayout();
   // Makes child pixel (x, y) the content area's top-left, clamped to the range.
   void scrollToPoint(S32 x, S32 y);
   void scrollDelta(S32 dx, S32 dy);
   // Scrolls the least that brings the rectangle (child coordinates) into view.
   void scrollToRect(S32 x, S32 y, S32 width, S32 height);
   // One step of an arrow or page region; thumbs and None do nothing.
   void stepRegion(S32 region);
   // What the point (control coordinates) hits.
   Region regionAt(const Point2I& point) const;

   // --- state --------------------------------------------------------------------------
   const Point2I& getContentPos() const { return mContentPos; }
   const Point2I& getContentExt() const { return mContentExt; }
   const Point2I& getChildPos() const { return mChildPos; }
   const Point2I& getChildExt() const { return mChildExt; }
   const Point2I& getScrollOffset() const { return mScrollOffset; }
   S32 getScrollBarThickness() const { return mScrollBarThickness; }
   bool showsHorizBar() const { return mShowsHorizBar; }
   bool showsVertBar() const { return mShowsVertBar; }
   bool isHorizBarEnabled() const { return mHorizBarEnabled; }
   bool isVertBarEnabled() const { return mVertBarEnabled; }
   S32 getHitRegion() const { return mHitRegion; }
   bool isDepressed() const { return mDepressed; }
   S32 getVertThumbPos() const { return mVertThumbPos; }
   S32 getVertThumbSize() const { return mVertThumbSize; }
   S32 getHorizThumbPos() const { return mHorizThumbPos; }
   S32 getHorizThumbSize() const { return mHorizThumbSize; }
   const RectI& getUpArrowBox() const { return mUpArrowBox; }
   const RectI& getDownArrowBox() const { return mDownArrowBox; }
   const RectI& getLeftArrowBox() const { return mLeftArrowBox; }
   const RectI& getRightArrowBox() const { return mRightArrowBox; }
   const RectI& getVertTrackRect() const { return mVertTrackRect; }
   const RectI& getHorizTrackRect() const { return mHorizTrackRect; }

protected:
   struct Bar;
   Bar bar(bool vertical) const;
   Region regionOnBar(const Bar& bar, const Point2I& point) const;
   void drawBar(const Point2I& offset, const Bar& bar);
   void updateThumbs();
   S32 borderThickness() const;
   bool pressed(S32 region) const { return mHitRegion == region && mDepressed; }
   // Region of the wheel: a page with a Ctrl key held, else an arrow.
   bool wheel(const GuiEventInfo& event, Region page, Region arrow);
   // Follows a thumb drag along one axis: away from the bar the content
   // snaps back to where the drag began.
   void dragThumb(const Point2I& local, bool vertical);
   // Moves every child by delta (no resize).
   void moveChildren(const Point2I& delta);
   // Draws bitmap rectangle index at its own size / stretched into dest.
   void drawPiece(U32 index, const Point2I& at);
   void drawPieceStretched(U32 index, const RectI& destination);
   const RectI& piece(U32 index) const { return mBitmapBounds[index]; }

   // A copy of the profile's 37 rectangles while awake with a full bitmap
   // array, else empty (no bars are drawn).
   std::vector<RectI> mBitmapBounds;
   GFXTexHandle mTextureObject;
   Point2I mChildMargin{0, 0};
   S32 mScrollBarThickness = 16;
   S32 mArrowLength = 16;
   bool mHorizBarEnabled = false;
   bool mVertBarEnabled = false;
   bool mShowsHorizBar = true;
   bool mShowsVertBar = true;
   Point2I mContentPos{0, 0};
   Point2I mContentExt{0, 0};
   Point2I mChildPos{0, 0};
   Point2I mChildExt{0, 0};
   Point2I mScrollOffset{0, 0};
   Point2I mDragAnchor{0, 0};
   S32 mThumbGrabOffset = 0;
   U32 mNextAutoScrollTime = 0;
   S32 mHorizThumbSize = 0;
   S32 mHorizThumbPos = 0;
   S32 mVertThumbSize = 0;
   S32 mVertThumbPos = 0;
   S32 mMinThumbSize = 0;
   RectI mUpArrowBox;
   RectI mDownArrowBox;
   RectI mLeftArrowBox;
   RectI mRightArrowBox;
   RectI mHorizTrackRect;
   RectI mVertTrackRect;
   bool mDepressed = false;
   S32 mHitRegion = None;
   S32 mHScrollBar = AlwaysOn;
   S32 mVScrollBar = AlwaysOn;
   bool mConstantThumbHeight = false;
   bool mWillFirstRespond = true;
};
