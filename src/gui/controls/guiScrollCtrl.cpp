// GuiScrollCtrl: layout of the content area and the bars, scrolling,
// mouse and key input with auto-repeat, drawing, and the script interface.
#include "gui/controls/guiScrollCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "math/mathTypes.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <climits>
#include <cstdio>

IMPLEMENT_CONOBJECT(GuiScrollCtrl);

namespace
{
const EnumTable::Enums kBarPolicyEnums[] = {
   {GuiScrollCtrl::AlwaysOn, "alwaysOn"},
   {GuiScrollCtrl::AlwaysOff, "alwaysOff"},
   {GuiScrollCtrl::Dynamic, "dynamic"},
};
// The count must match the number of rows in the array above.
const EnumTable kBarPolicyTable = {3, kBarPolicyEnums};

// Along one axis: how far the child must move so that no gap shows at the
// content's far edge, yet never past the content's origin.
S32 pullIntoPlace(S32 childPos, S32 childExt, S32 contentPos, S32 contentExt)
{
   // A child that starts past the content's origin goes back the whole way: at 10 with the origin
   // at 2 it moves by -8.
   if (childPos > contentPos)
      return contentPos - childPos;
   const S32 gap = (contentPos + contentExt) - (childPos + childExt);
   // The second limit stops the child at the origin. With content from 2 to 102, a child at -50
   // and 120 long ends at 70 and moves 32; one only 40 long leaves a gap of 112 but moves 52,
   // which puts it at 2.
   if (gap > 0)
      return std::min(gap, contentPos - childPos);
   return 0;
}

// Along one axis: the least step that brings [at, at + size) into
// [offset, offset + view).
S32 stepIntoView(S32 at, S32 size, S32 offset, S32 view)
{
   // The near edge is tested first and gives a negative step; the far edge gives a positive one.
   // An item at 90 of size 30 in a view of 0 to 100 needs a step of 20.
   if (at < offset)
      return at - offset;
   if (at + size > offset + view)
      return at + size - (offset + view);
   return 0;
}

S32 along(const Point2I& point, bool vertical)
{
   return vertical ? point.y : point.x;
}

// A thumb along a track: its length and start.
void placeThumb(S32 track, S32 trackStart, S32 content, S32 child, S32 offset, S32 minSize,
                bool constantSize, S32& size, S32& pos)
{
   // A child with no extent (a bar shown whatever the child's size) gets a
   // thumb as long as the track.
   const S32 length = child > 0 ? S32(S64(track) * content / child) : track;
   // A 100-pixel track showing 50 pixels of a 200-pixel child gives a length of 25, unless the
   // minimum is larger.
   size = constantSize ? minSize : std::max<S32>(minSize, length);
   // A track shorter than the thumb, or a child no longer than the content
   // (nothing to scroll), leaves it at the track's start.
   const S64 room = std::max<S32>(0, track - size);
   // The offset's share of the scroll range becomes the same share of the free track: with 75
   // pixels free and a range of 150, offset 150 puts the thumb at 75, flush with the track's end.
   // The product is taken in 64 bits before dividing.
   pos = trackStart + (child != content ? S32(room * offset / (child - content)) : 0);
}
} // namespace

GuiScrollCtrl::GuiScrollCtrl()
{
   mBounds.extent.set(200, 200);
}

GuiScrollCtrl::~GuiScrollCtrl() = default;

void GuiScrollCtrl::registerFields()
{
   Parent::registerFields();
   addField("willFirstRespond", TypeBool, Offset(mWillFirstRespond, GuiScrollCtrl));
   addField("hScrollBar", TypeEnum, Offset(mHScrollBar, GuiScrollCtrl), 1, &kBarPolicyTable);
   addField("vScrollBar", TypeEnum, Offset(mVScrollBar, GuiScrollCtrl), 1, &kBarPolicyTable);
   addField("constantThumbHeight", TypeBool, Offset(mConstantThumbHeight, GuiScrollCtrl));
   addField("childMargin", TypePoint2I, Offset(mChildMargin, GuiScrollCtrl));
}

// --- layout ------------------------------------------------------------------------------------

S32 GuiScrollCtrl::borderThickness() const
{
   return mProfile ? mProfile->mBorderThickness : 1;
}

// Only the first child counts as the scrolled content. Without one, the stored extent and position
// stay as they were and the caller must not rely on them.
bool GuiScrollCtrl::measureChild()
{
   GuiControl* child = getChild(0);
   if (!child)
      return false;
   mChildExt = child->getExtent();
   mChildPos = child->getPosition();
   return true;
}

// Shifts all the children by the same amount, so the others keep their place relative to the
// first, which is the one measured.
void GuiScrollCtrl::moveChildren(const Point2I& delta)
{
   for (U32 i = 0; GuiControl* child = getChild(i); ++i)
      child->storePosition(child->getPosition() + delta);
}

// Rebuilds the whole layout from the bounds, margins, bar policies and first child. It runs again
// whenever one of these sizes may have changed, and leaves the content area, scroll offset, bar
// parts and thumbs in agreement.
void GuiScrollCtrl::measureLayout()
{
   const S32 bt = borderThickness(), t = mScrollBarThickness;
   mContentPos.set(bt + mChildMargin.x, bt + mChildMargin.y);
   mContentExt.set(mBounds.extent.x - 2 * mChildMargin.x - 2 * bt,
                   mBounds.extent.y - 2 * mChildMargin.y - 2 * bt);
   mShowsVertBar = mVScrollBar == AlwaysOn;
   mShowsHorizBar = mHScrollBar == AlwaysOn;
   mHorizBarEnabled = mVertBarEnabled = false;
   invalidate();
   if (measureChild())
   {
      if (mShowsVertBar)
         mContentExt.x -= t;
      if (mShowsHorizBar)
         mContentExt.y -= t;
      // The width is tested before the height, so a horizontal bar added here already lowers the
      // content height that the vertical test uses.
      if (mChildExt.x > mContentExt.x && mHScrollBar == Dynamic)
      {
         mShowsHorizBar = true;
         mContentExt.y -= t;
      }
      if (mChildExt.y > mContentExt.y && mVScrollBar == Dynamic)
      {
         mShowsVertBar = true;
         mContentExt.x -= t;
         // The new vertical bar took width, so the horizontal fit is tested again. In a 100 by 100
         // area with 16-pixel bars, a 95 by 150 child fits across at first, but not in the
         // remaining 84. No further test of the height is needed, as the vertical bar already
         // shows.
         if (mChildExt.x > mContentExt.x && !mShowsHorizBar && mHScrollBar == Dynamic)
         {
            mShowsHorizBar = true;
            mContentExt.y -= t;
         }
      }
      const Point2I pull(pullIntoPlace(mChildPos.x, mChildExt.x, mContentPos.x, mContentExt.x),
                         pullIntoPlace(mChildPos.y, mChildExt.y, mContentPos.y, mContentExt.y));
      // After a resize the old position may leave a gap at the far edge. The children are moved
      // before the offset is taken from their position below.
      if (pull.x || pull.y)
      {
         moveChildren(pull);
         mChildPos = mChildPos + pull;
      }
      // Enabled means there is something to scroll, which is separate from being shown: an
      // alwaysOn bar can show disabled, and an alwaysOff one can be enabled while hidden, so keys
      // and the wheel still scroll.
      mHorizBarEnabled = mChildExt.x > mContentExt.x;
      mVertBarEnabled = mChildExt.y > mContentExt.y;
      // The offset is how far the child lies before the content's origin: origin 2 and child
      // position -28 give 30. scrollToPoint keeps this relation.
      mScrollOffset = mContentPos - mChildPos;
   }
   // The tracks must be placed first, since the thumbs are measured along them.
   layoutScrollBars();
   updateThumbs();
}

// Sets the parts in local coordinates, for shown bars only; a hidden bar keeps its old rectangles,
// which is why regionAt also checks that a bar shows.
void GuiScrollCtrl::layoutScrollBars()
{
   const S32 w = mBounds.extent.x, h = mBounds.extent.y;
   const S32 t = mScrollBarThickness, a = mArrowLength, bt = borderThickness();
   if (mShowsHorizBar)
   {
      const S32 y = h - t - bt - 1;
      mLeftArrowBox.set(bt, y, a, t);
      mRightArrowBox.set(w - a - (mShowsVertBar ? t : 0) - bt, y, a, t);
      // The track fills the space between the arrows. For width 200, border 1, arrows and bars of
      // 16 and both bars shown, the right arrow starts at 167 and the track runs from 17 for 150
      // pixels.
      mHorizTrackRect.set(bt + a, y, mRightArrowBox.point.x - bt - a, t);
   }
   if (mShowsVertBar)
   {
      const S32 x = w - t - bt;
      mUpArrowBox.set(x, bt, t, a);
      // The extra pixel matches the horizontal bar, which sits one pixel above the border. With
      // height 200, border 1 and sizes of 16, the down arrow starts at 166 and ends at 182, where
      // the horizontal bar begins.
      mDownArrowBox.set(x, h - a - (mShowsHorizBar ? t + 1 : 0) - bt, t, a);
      mVertTrackRect.set(x, bt + a, t, mDownArrowBox.point.y - bt - a);
   }
}

// Must follow every change of offset, track or child size. A disabled bar keeps stale thumb
// values, which neither hit testing nor drawing reads.
void GuiScrollCtrl::updateThumbs()
{
   if (mHorizBarEnabled)
      placeThumb(mHorizTrackRect.extent.x, mHorizTrackRect.point.x, mContentExt.x, mChildExt.x,
                 mScrollOffset.x, mMinThumbSize, mConstantThumbHeight, mHorizThumbSize,
                 mHorizThumbPos);
   if (mVertBarEnabled)
      placeThumb(mVertTrackRect.extent.y, mVertTrackRect.point.y, mContentExt.y, mChildExt.y,
                 mScrollOffset.y, mMinThumbSize, mConstantThumbHeight, mVertThumbSize,
                 mVertThumbPos);
}

void GuiScrollCtrl::addObject(SimObject* object)
{
   // The weak pointer turns null if this control is deleted during the parent's call, so no member
   // is touched after that.
   SimObjectPtr<GuiScrollCtrl> self = this;
   Parent::addObject(object);
   if (self)
      measureLayout();
}

void GuiScrollCtrl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   Parent::resize(newPosition, newExtent);
   measureLayout();
}

void GuiScrollCtrl::onChildResized(GuiControl* child)
{
   Parent::onChildResized(child);
   measureLayout();
}

// --- scrolling -----------------------------------------------------------------------------------

void GuiScrollCtrl::scrollToPoint(S32 x, S32 y)
{
   if (empty())
      return;
   invalidate();
   // The upper limit goes first and zero last, so a child smaller than the content, whose limit is
   // negative, ends at 0. A 300-pixel child in 100 pixels of content stops at 200 however large
   // the request.
   x = std::max(std::min(x, mChildExt.x - mContentExt.x), 0);
   y = std::max(std::min(y, mChildExt.y - mContentExt.y), 0);
   // The step is taken after clamping, and the offset, the remembered child position and the
   // children themselves all change by it. Changing one alone would make the thumbs disagree with
   // what is seen.
   const Point2I delta(x - mScrollOffset.x, y - mScrollOffset.y);
   mScrollOffset = mScrollOffset + delta;
   mChildPos = mChildPos - delta;
   moveChildren(Point2I(-delta.x, -delta.y));
   updateThumbs();
}

void GuiScrollCtrl::scrollDelta(S32 dx, S32 dy)
{
   // Overshoot is harmless, as the target is clamped there.
   scrollToPoint(mScrollOffset.x + dx, mScrollOffset.y + dy);
}

// Takes a rectangle in the child's coordinates and scrolls by the least amount that shows it, or
// not at all when it is already in view.
void GuiScrollCtrl::scrollToRect(S32 x, S32 y, S32 width, S32 height)
{
   // A rectangle larger than the view is cut to the view's size, so its start is what gets shown:
   // at 90, 300 wide, in a view of 100 at offset 0, the step is 90.
   width = std::min(width, mContentExt.x);
   height = std::min(height, mContentExt.y);
   const S32 dx = stepIntoView(x, width, mScrollOffset.x, mContentExt.x);
   const S32 dy = stepIntoView(y, height, mScrollOffset.y, mContentExt.y);
   if (dx || dy)
      scrollDelta(dx, dy);
}

// One scroll bar along its axis: its parts, thumb, bitmap pieces and regions.
struct GuiScrollCtrl::Bar
{
   bool vertical;
   bool enabled;
   // These refer to the control's own rectangles, while the thumb's numbers are copies, so a Bar
   // kept across a scroll would hold an old thumb.
   const RectI& startArrow; // up or left
   const RectI& endArrow;   // down or right
   const RectI& track;
   S32 thumbPos, thumbSize;
   U32 bmpStartArrow, bmpEndArrow, bmpThumbStart, bmpThumbMiddle, bmpThumbEnd, bmpTrack;
   Region startArrowRegion, endArrowRegion, startPage, endPage, thumb;
};

// The values are matched to Bar's fields by position, so a change in the order of the fields must
// be repeated in both lists.
GuiScrollCtrl::Bar GuiScrollCtrl::bar(bool vertical) const
{
   if (vertical)
      return {true, mVertBarEnabled, mUpArrowBox, mDownArrowBox, mVertTrackRect, mVertThumbPos,
              mVertThumbSize, BmpUp, BmpDown, BmpVThumbTop, BmpVThumbMiddle, BmpVThumbBottom,
              BmpVTrack, UpArrow, DownArrow, UpPage, DownPage, VertThumb};
   return {false, mHorizBarEnabled, mLeftArrowBox, mRightArrowBox, mHorizTrackRect,
           mHorizThumbPos, mHorizThumbSize, BmpLeft, BmpRight, BmpHThumbLeft, BmpHThumbMiddle,
           BmpHThumbRight, BmpHTrack, LeftArrow, RightArrow, LeftPage, RightPage, HorizThumb};
}

GuiScrollCtrl::Region GuiScrollCtrl::regionOnBar(const Bar& b, const Point2I& point) const
{
   if (b.startArrow.pointInRect(point))
      return b.startArrowRegion;
   if (b.endArrow.pointInRect(point))
      return b.endArrowRegion;
   if (!b.track.pointInRect(point))
      return None;
   const S32 at = along(point, b.vertical);
   // The thumb splits the track: with a thumb at 40 of size 20, 39 is the page before it, 40 to 59
   // the thumb, and 60 the page after it.
   return at < b.thumbPos ? b.startPage : at < b.thumbPos + b.thumbSize ? b.thumb : b.endPage;
}

// Takes a point in local coordinates. A bar that is hidden or has nothing to scroll gives None,
// and the vertical bar is asked first.
GuiScrollCtrl::Region GuiScrollCtrl::regionAt(const Point2I& point) const
{
   Region region = None;
   if (mVertBarEnabled && mShowsVertBar)
      region = regionOnBar(bar(true), point);
   if (region == None && mHorizBarEnabled && mShowsHorizBar)
      region = regionOnBar(bar(false), point);
   return region;
}

// The single step behind presses, auto-repeat, the wheel and keys. Thumb regions and None match no
// case and move nothing.
void GuiScrollCtrl::stepRegion(S32 region)
{
   invalidate();
   GuiControl* child = getChild(0);
   if (!child)
      return;
   // These go in as starting values, so a child that leaves them alone scrolls by 30 pixels.
   S32 row = 30, column = 30;
   child->getScrollStep(row, column);
   // A page is one row short of the view, which keeps a row of the old view visible: 200 pixels
   // with rows of 20 move 180. If a row fills the view, the step is 1 pixel, so it still moves in
   // the right direction.
   const S32 page = row < mContentExt.y ? mContentExt.y - row : 1;
   const S32 pageWidth = column < mContentExt.x ? mContentExt.x - column : 1;
   // Tests whether the axis can scroll, not whether its bar shows, so a hidden bar does not block
   // keys or the wheel.
   if (mVertBarEnabled)
      switch (region)
      {
      case UpArrow: scrollDelta(0, -row); return;
      case DownArrow: scrollDelta(0, row); return;
      case UpPage: scrollDelta(0, -page); return;
      case DownPage: scrollDelta(0, page); return;
      default: break;
      }
   if (mHorizBarEnabled)
      switch (region)
      {
      case LeftArrow: scrollDelta(-column, 0); return;
      case RightArrow: scrollDelta(column, 0); return;
      case LeftPage: scrollDelta(-pageWidth, 0); return;
      case RightPage: scrollDelta(pageWidth, 0); return;
      default: break;
      }
}

// --- input ---------------------------------------------------------------------------------------

void GuiScrollCtrl::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiScrollCtrl> self = this;
   captureMouse();
   setFirstResponder(); // tells the old focus holder, whose script may delete this
   if (!self)
      return;
   invalidate();
   const Point2I local = globalToLocalCoord(event.mousePoint);
   mHitRegion = regionAt(local);
   mDepressed = true;
   // Set in the future, so the first repeat waits for this delay plus the normal repeat delay that
   // onPreRender adds.
   mNextAutoScrollTime = Platform::getVirtualTime() + FirstRepeatDelay;
   stepRegion(mHitRegion);
   // Remembers where on the thumb the press fell, so the thumb does not jump to the cursor: a
   // press at 50 on a thumb at 42 keeps 8.
   if (mHitRegion == VertThumb)
      mThumbGrabOffset = local.y - mVertThumbPos;
   else if (mHitRegion == HorizThumb)
      mThumbGrabOffset = local.x - mHorizThumbPos;
   // The offset at the press is where the view returns if the drag strays, and it holds the other
   // axis still meanwhile.
   if (mHitRegion == VertThumb || mHitRegion == HorizThumb)
      mDragAnchor = mScrollOffset;
}

void GuiScrollCtrl::onMouseDragged(const GuiEventInfo& event)
{
   const Point2I local = globalToLocalCoord(event.mousePoint);
   invalidate();
   if (mHitRegion == VertThumb || mHitRegion == HorizThumb)
      dragThumb(local, mHitRegion == VertThumb);
   else
      mDepressed = regionAt(local) == mHitRegion; // off the held part, repeating pauses
}

void GuiScrollCtrl::dragThumb(const Point2I& local, bool vertical)
{
   const RectI& track = vertical ? mVertTrackRect : mHorizTrackRect;
   const S32 t = mScrollBarThickness;
   // The cursor may leave the track by one bar thickness on each side before the drag counts as
   // strayed.
   const bool near = local.x >= track.point.x - t && local.x <= track.point.x + track.extent.x + t &&
                     local.y >= track.point.y - t && local.y <= track.point.y + track.extent.y + t;
   if (!near)
   {
      // Only the position is restored; the thumb stays held, so coming back near the track resumes
      // the drag.
      scrollToPoint(mDragAnchor.x, mDragAnchor.y);
      return;
   }
   const S32 thumbPos = vertical ? mVertThumbPos : mHorizThumbPos;
   const S32 thumbSize = vertical ? mVertThumbSize : mHorizThumbSize;
   const S32 start = along(local, vertical) - mThumbGrabOffset;
   // A thumb as long as its track cannot move (and would divide by zero).
   const S32 room = along(track.extent, vertical) - thumbSize;
   if (start == thumbPos || room <= 0)
      return;
   const S64 range = along(mChildExt, vertical) - along(mContentExt, vertical);
   // The reverse of placeThumb. For a track from 17, 100 pixels of room and a range of 200, a
   // thumb start of 42 gives 200 * 25 / 100 = 50. The range is 64-bit, so the product is too, and
   // results outside the range are clamped by scrollToPoint.
   const S32 to = S32(range * (start - along(track.point, vertical)) / room);
   if (vertical)
      scrollToPoint(mDragAnchor.x, to);
   else
      scrollToPoint(to, mDragAnchor.y);
}

void GuiScrollCtrl::onMouseUp(const GuiEventInfo&)
{
   SimObjectPtr<GuiScrollCtrl> self = this;
   releaseMouse();
   if (!self)
      return;
   invalidate();
   mHitRegion = None;
   mDepressed = false;
}

// A held arrow or page repeats once per frame when its delay has passed.
void GuiScrollCtrl::onPreRender()
{
   // The range tests here and below rely on the order of the Region values: the arrows, then the
   // pages, with None and the thumbs outside.
   if (!mDepressed || mHitRegion < UpArrow || mHitRegion > RightPage)
      return;
   const U32 delay = mHitRegion <= RightArrow ? ArrowRepeatDelay : PageRepeatDelay;
   const U32 now = Platform::getVirtualTime();
   // The signed difference is negative while the first delay is still running and stays right when
   // the unsigned clock wraps round.
   const S32 since = S32(now - mNextAutoScrollTime);
   if (since > 0 && U32(since) > delay)
   {
      // Counting restarts from now, so a slow frame causes one step rather than a burst to catch
      // up.
      mNextAutoScrollTime = now;
      stepRegion(mHitRegion);
   }
}

bool GuiScrollCtrl::wheel(const GuiEventInfo& event, Region page, Region arrow)
{
   // An asleep or hidden control leaves the event unhandled. Otherwise the wheel is used up here
   // even when the content is already at its edge.
   if (!mAwake || !mVisible)
      return false;
   stepRegion((event.modifier & SI_CTRL) ? page : arrow);
   // The content moved under the cursor: hover follows it.
   SimObjectPtr<GuiScrollCtrl> self = this;
   // Walks a snapshot, because a child's handler may delete children or this control; both are
   // checked as the loop goes.
   for (const Held& child : childSnapshot())
   {
      if (child)
         child->onMouseMove(event);
      if (!self)
         break;
   }
   return true;
}

bool GuiScrollCtrl::onMouseWheelUp(const GuiEventInfo& event)
{
   return wheel(event, UpPage, UpArrow);
}

bool GuiScrollCtrl::onMouseWheelDown(const GuiEventInfo& event)
{
   return wheel(event, DownPage, DownArrow);
}

GuiControl* GuiScrollCtrl::findHitControl(const Point2I& point, S32 initialLayer)
{
   const S32 bt = borderThickness(), t = mScrollBarThickness;
   const S32 right = mBounds.extent.x - bt - (mShowsVertBar ? t : 0);
   const S32 bottom = mBounds.extent.y - bt - (mShowsHorizBar ? t : 0);
   // Children are asked only inside the border and bars. Elsewhere this control takes the hit, so
   // a child scrolled beneath a bar cannot take a press meant for the bar.
   if (point.x >= bt && point.y >= bt && point.x < right && point.y < bottom)
      return Parent::findHitControl(point, initialLayer);
   return this;
}

bool GuiScrollCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (mWillFirstRespond)
   {
      static const struct
      {
         U8 key;
         Region region;
      } kKeys[] = {{KEY_PAGE_DOWN, DownPage}, {KEY_PAGE_UP, UpPage}, {KEY_LEFT, LeftArrow},
                   {KEY_UP, UpArrow},         {KEY_RIGHT, RightArrow}, {KEY_DOWN, DownArrow}};
      for (const auto& entry : kKeys)
         if (event.keyCode == entry.key)
         {
            // The key counts as handled even if that axis cannot scroll, so it does not go on to
            // the parent.
            stepRegion(entry.region);
            return true;
         }
   }
   return Parent::onKeyDown(event);
}

// --- life ------------------------------------------------------------------------------------------

bool GuiScrollCtrl::onWake()
{
   SimObjectPtr<GuiScrollCtrl> self = this;
   if (!Parent::onWake())
      return false;
   if (!self)
      return true;
   mTextureObject = mProfile ? mProfile->mTextureHandle.get() : nullptr;
   // Emptied first, so that when the texture or its pieces are lacking the list stays empty, which
   // onRender takes as no bars to draw.
   mBitmapBounds.clear();
   const char* name = getName() ? getName() : "";
   const char* profileName = mProfile && mProfile->getName() ? mProfile->getName() : "";
   if (!mTextureObject)
      Con::warnf("No texture loaded for scroll control named %s with profile %s", name,
                 profileName);
   else if (const S32 count = mProfile->splitBitmapArray(); count < BmpCount)
      Con::warnf("Scroll control named %s: profile %s has %d of the %d bitmap rectangles of the "
                 "scroll bars; none are drawn",
                 name, profileName, count, S32(BmpCount));
   else
   {
      const RectI* rects = mProfile->mBitmapArrayRects.address();
      mBitmapBounds.assign(rects, rects + BmpCount);
      // The bar's measures come from its bitmap. The shortest thumb is its two end pieces
      // together, so they never overlap, and the horizontal bar uses these same vertical measures.
      mMinThumbSize = piece(BmpVThumbBottom).extent.y + piece(BmpVThumbTop).extent.y;
      mScrollBarThickness = piece(BmpVTrack).extent.x;
      mArrowLength = piece(BmpUp).extent.y;
   }
   // Comes last because the thickness and arrow length may just have changed. It also runs without
   // a bitmap, so the content still scrolls.
   measureLayout();
   return true;
}

void GuiScrollCtrl::onSleep()
{
   SimObjectPtr<GuiScrollCtrl> self = this;
   Parent::onSleep();
   if (!self)
      return;
   mTextureObject = nullptr;
   mBitmapBounds.clear();
}

// --- drawing ---------------------------------------------------------------------------------------

void GuiScrollCtrl::drawPiece(U32 index, const Point2I& at)
{
   // Checks nothing: the device, texture and piece list must be present, as onRender makes sure
   // before it draws a bar.
   GFXDevice::getActive()->drawBitmapSR(mTextureObject, at, piece(index));
}

void GuiScrollCtrl::drawPieceStretched(U32 index, const RectI& destination)
{
   GFXDevice::getActive()->drawBitmapSubRect(mTextureObject, destination, piece(index));
}

void GuiScrollCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // Nearest-pixel sampling keeps neighbouring pieces of the shared bitmap from bleeding into a
   // stretched one.
   device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterPoint);
   if (mProfile && mProfile->mOpaque)
      device->fillRectI(RectI(offset, mBounds.extent), mProfile->mFillColor);
   if (mProfile && mProfile->mBorder)
      drawProfileBorder(RectI(offset, mBounds.extent), mProfile);
   if (!mBitmapBounds.empty() && mTextureObject)
   {
      device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
      if (mShowsVertBar)
         drawVerticalBar(offset);
      if (mShowsHorizBar)
         drawHorizontalBar(offset);
      if (mShowsVertBar && mShowsHorizBar)
         drawBarCorner(offset);
   }
   RectI content(offset + mContentPos, mContentExt);
   // Cuts the rectangle down to the part that needs drawing; with no overlap the children are
   // skipped. Clipping to it keeps scrolled children off the border and bars.
   if (content.intersect(updateRect))
   {
      device->setClipRect(content);
      drawChildren(offset, content);
   }
}

void GuiScrollCtrl::drawVerticalBar(Point2I offset)
{
   drawBar(offset, bar(true));
}

void GuiScrollCtrl::drawHorizontalBar(Point2I offset)
{
   drawBar(offset, bar(false));
}

// From the start arrow along the axis: the start arrow, the track up to the
// thumb, the thumb's three pieces (the middle stretched), the track after
// it and the end arrow; a disabled bar has only its arrows and track, in
// their disabled look.
void GuiScrollCtrl::drawBar(const Point2I& offset, const Bar& b)
{
   const bool v = b.vertical;
   const S32 across = v ? offset.x + b.startArrow.point.x : offset.y + b.startArrow.point.y;
   const S32 base = along(offset, v);
   auto at = [&](S32 position) { return v ? Point2I(across, position) : Point2I(position, across); };
   auto span = [&](S32 from, S32 to, S32 thickness) {
      return RectI(at(from), v ? Point2I(thickness, to - from) : Point2I(to - from, thickness));
   };
   const S32 trackThickness = v ? b.track.extent.x : b.track.extent.y;

   // A part's look is an offset from its first piece: 2 when disabled, otherwise what pressed
   // gives for its region.
   drawPiece(!b.enabled ? b.bmpStartArrow + 2 : b.bmpStartArrow + pressed(b.startArrowRegion),
             offset + b.startArrow.point);
   const S32 firstStart = base + along(b.startArrow.point, v) + mArrowLength;
   // A disabled bar has no thumb, so its track runs in one stretch up to the end arrow.
   const S32 firstEnd = base + (b.enabled ? b.thumbPos : along(b.endArrow.point, v));
   if (firstEnd > firstStart)
      drawPieceStretched(!b.enabled ? b.bmpTrack + 2 : b.bmpTrack + pressed(b.startPage),
                         span(firstStart, firstEnd, trackThickness));
   if (!b.enabled)
   {
      drawPiece(b.bmpEndArrow + 2, at(base + along(b.endArrow.point, v)));
      return;
   }
   const U32 p = pressed(b.thumb);
   const S32 thumbStart = base + b.thumbPos, thumbEnd = thumbStart + b.thumbSize;
   drawPiece(b.bmpThumbStart + p, at(thumbStart));
   const S32 middleStart = thumbStart + along(piece(b.bmpThumbStart + p).extent, v);
   const S32 endStart = thumbEnd - along(piece(b.bmpThumbEnd + p).extent, v);
   const RectI& middle = piece(b.bmpThumbMiddle + p);
   // A thumb no longer than its two end pieces has no middle to stretch.
   if (endStart > middleStart)
      drawPieceStretched(b.bmpThumbMiddle + p,
                         span(middleStart, endStart, v ? middle.extent.x : middle.extent.y));
   drawPiece(b.bmpThumbEnd + p, at(endStart));

   const S32 trackEnd = base + along(b.track.point, v) + along(b.track.extent, v) - 1;
   if (trackEnd > thumbEnd)
      drawPieceStretched(b.bmpTrack + pressed(b.endPage), span(thumbEnd, trackEnd, trackThickness));
   drawPiece(b.bmpEndArrow + pressed(b.endArrowRegion), at(trackEnd));
}

void GuiScrollCtrl::drawBarCorner(Point2I offset)
{
   // Fills the square where the bars meet, starting at the right arrow's far edge and the
   // horizontal bar's top. It needs both bars shown, or the arrow's box may be out of date.
   drawPiece(BmpCorner, offset + Point2I(mRightArrowBox.point.x + mRightArrowBox.extent.x,
                                         mRightArrowBox.point.y));
}

// --- script methods --------------------------------------------------------------------------------

ConsoleMethod(GuiScrollCtrl, scrollToTop, void, 2, 2, "()")
{
   object->scrollToPoint(0, 0);
}

ConsoleMethod(GuiScrollCtrl, scrollToBottom, void, 2, 2, "()")
{
   // The huge value is clamped to the furthest offset. The horizontal offset goes back to 0 as
   // well.
   object->scrollToPoint(0, INT_MAX);
}

ConsoleMethod(GuiScrollCtrl, scrollDelta, bool, 4, 4, "(dx, dy)")
{
   // Comparing positions tells the script whether anything moved: at the edge the step is clamped
   // away and the result is false.
   const Point2I before = object->getChildPos();
   object->scrollDelta(strToInt(argv[2]), strToInt(argv[3]));
   return object->getChildPos() != before;
}

ConsoleMethod(GuiScrollCtrl, getScrollBarWidth, S32, 2, 2, "()")
{
   return object->getScrollBarThickness();
}

ConsoleMethod(GuiScrollCtrl, getChildPos, const char*, 2, 2, "()")
{
   char* text = Con::getReturnBuffer(64);
   // The position counts from the control's corner, with border and margin included, and falls as
   // the view scrolls: border 1, no margin and a vertical offset of 30 give "1 -29".
   std::snprintf(text, 64, "%d %d", object->getChildPos().x, object->getChildPos().y);
   return text;
}
