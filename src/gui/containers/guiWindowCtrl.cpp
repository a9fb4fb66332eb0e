// GuiWindowCtrl: the frame's pieces, the title buttons, dragging, resizing,
// minimize slots, maximizing and the focus kept inside the window.
#include "gui/containers/guiWindowCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiCursor.h"
#include "gui/core/guiDefaultControlRender.h"
#include "math/mathTypes.h"

#include <algorithm>

// Draws a framed window from the pieces of its profile's bitmap array, whose sizes also set the
// title height, the button places and the resize zones. Waking must split that array first,
// because placing the buttons and drawing the frame read mBitmapBounds and are skipped while it is
// null. A press records the bounds and the mouse point and decides what the drag means; drags work
// from that record, and the release performs a button's action if the mouse is still over it.
// Minimizing and maximizing share mRestoreBounds, so passing from one to the other keeps the
// bounds from before both.
IMPLEMENT_CONOBJECT(GuiWindowCtrl);

namespace
{
enum WindowPiece
{
   // Each button state starts a group of three pieces; the drawing uses the first as the normal
   // picture and the next as the pressed one, so a pressed close button is piece 1.
   CloseNormal = 0,
   MaximizeNormal = 3,
   RestoreNormal = 6,
   MinimizeNormal = 9,
   TitleFocused = 12,   // left end; +1 right end, +2 middle
   TitleUnfocused = 15, // the same
   EdgeLeft = 18,
   EdgeRight = 19,
   CornerBottomLeft = 20,
   EdgeBottom = 21,
   CornerBottomRight = 22,
};

GuiCursor* findWindowCursor(const char* name)
{
   GuiCursor* cursor = nullptr;
   Sim::findObject(name, cursor);
   return cursor;
}
} // namespace

GuiWindowCtrl::GuiWindowCtrl() : mCloseCommand(StringTable::insert(""))
{
   mBounds.extent.set(100, 200);
   mActive = true;
}

GuiWindowCtrl::~GuiWindowCtrl() = default;

void GuiWindowCtrl::registerFields()
{
   Parent::registerFields();
   addField("resizeWidth", TypeBool, Offset(mResizeWidth, GuiWindowCtrl));
   addField("resizeHeight", TypeBool, Offset(mResizeHeight, GuiWindowCtrl));
   addField("canMove", TypeBool, Offset(mCanMove, GuiWindowCtrl));
   addField("canClose", TypeBool, Offset(mCanClose, GuiWindowCtrl));
   addField("canMinimize", TypeBool, Offset(mCanMinimize, GuiWindowCtrl));
   addField("canMaximize", TypeBool, Offset(mCanMaximize, GuiWindowCtrl));
   addField("minSize", TypePoint2I, Offset(mMinSize, GuiWindowCtrl));
   addField("closeCommand", TypeString, Offset(mCloseCommand, GuiWindowCtrl));
}

// --- life ------------------------------------------------------------------------------------

bool GuiWindowCtrl::onWake()
{
   SimObjectPtr<GuiWindowCtrl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   mTextureObject = mProfile ? mProfile->mTextureHandle : GFXTexHandle();
   // With fewer pieces the frame drawing would index past the end of the array, so such a profile
   // makes the wake fail.
   if (!mProfile || mProfile->splitBitmapArray() < PieceCount)
   {
      onSleep(); // undone, so that the wake counts as failed
      return false;
   }
   mBitmapBounds = mProfile->mBitmapArrayRects.address();
   // A close picture 16 high gives a title height of 20 and resize zones 10 pixels wide and high.
   mTitleHeight = mBitmapBounds[CloseNormal].extent.y + 4;
   mResizeRightWidth = mResizeBottomHeight = mTitleHeight / 2;
   placeTitleButtons();

   // Ctrl+Tab order: the windows before this one that remember a focus.
   mTabIndex = -1;
   GuiControl* parent = getParent();
   if (parent && mFirstResponder)
   {
      // The index counts from 0: if three sibling windows all remember a focus, the third gets 2.
      // A window that remembers none keeps -1.
      mTabIndex = 0;
      for (U32 i = 0; i < parent->size() && parent->getChild(i) != this; ++i)
      {
         auto* sibling = dynamic_cast<GuiWindowCtrl*>(parent->getChild(i));
         if (sibling && sibling->getFirstResponder())
            ++mTabIndex;
      }
   }
   return true;
}

void GuiWindowCtrl::onSleep()
{
   mTextureObject = nullptr;
   // Null marks the window as asleep: placeTitleButtons then returns early and onRender draws no
   // frame.
   mBitmapBounds = nullptr;
   Parent::onSleep();
}

void GuiWindowCtrl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   SimObjectPtr<GuiWindowCtrl> self = this; // children's and the parent's handlers run scripts
   Parent::resize(newPosition, newExtent);
   // The buttons may be measured from the right edge, so a new width moves them.
   if (self)
      placeTitleButtons();
}

// The buttons' rectangles take the close picture's height as their width
// and its width as their height (the pictures are square in practice).
void GuiWindowCtrl::placeTitleButtons()
{
   if (!mBitmapBounds || !mProfile)
      return;
   const S32 bw = mBitmapBounds[CloseNormal].extent.x;
   const S32 bh = mBitmapBounds[CloseNormal].extent.y;
   const Point2I origin = mProfile->mTextOffset;
   S32 x0 = origin.x, step = bw + 2;
   if (mProfile->mAlignment == GuiControlProfile::LeftJustify)
   {
      // A left-justified title puts the buttons at the right end. Width 200, text offset 4 and a
      // picture 16 wide give close at x 180, maximize at 162 and minimize at 144; otherwise they
      // run from the left as close 4, minimize 22, maximize 40.
      x0 = mBounds.extent.x - origin.x - bw;
      step = -(bw + 2);
   }
   mCloseButton.set(x0, origin.y, bh, bw);
   // Going right: minimize then maximize; going left: maximize then minimize.
   const S32 near = x0 + step, far = x0 + 2 * step;
   mMinimizeButton.set(step > 0 ? near : far, origin.y, bh, bw);
   mMaximizeButton.set(step > 0 ? far : near, origin.y, bh, bw);
}

bool GuiWindowCtrl::isMinimized(S32& slot) const
{
   // The slot is written even when the answer is false, so callers must test the result first. A
   // hidden window answers false, which leaves its slot open to others.
   slot = mMinimizeIndex;
   return mMinimized && mVisible;
}

GuiControl* GuiWindowCtrl::findHitControl(const Point2I& point, S32 initialLayer)
{
   // A minimized window does not draw its children, so it takes every hit itself.
   if (mMinimized)
      return this;
   return Parent::findHitControl(point, initialLayer);
}

// --- cursors -----------------------------------------------------------------------------

void GuiWindowCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent)
{
   showCursor = true;
   GuiCursor* upDown = findWindowCursor("UpDownCursor");
   GuiCursor* leftRight = findWindowCursor("LeftRightCursor");
   GuiCursor* nwse = findWindowCursor("NWSECursor");
   // All five cursors must exist, including the two that are not used below; otherwise the
   // caller's cursor stays unchanged.
   if (!upDown || !leftRight || !findWindowCursor("DefaultCursor") ||
       !findWindowCursor("NESWCursor") || !nwse)
      return;
   const Point2I local = globalToLocalCoord(lastEvent.mousePoint);
   const bool inside = local.x >= 0 && local.y >= 0 && local.x < mBounds.extent.x &&
                       local.y < mBounds.extent.y;
   const bool onRight = inside && local.x >= mBounds.extent.x - mResizeRightWidth;
   const bool onBottom = inside && local.y >= mBounds.extent.y - mResizeBottomHeight;
   // The corner comes first because a point there also passes both edge tests.
   if (onRight && onBottom && mResizeWidth && mResizeHeight)
      cursor = nwse;
   else if (onBottom && mResizeHeight)
      cursor = upDown;
   else if (onRight && mResizeWidth)
      cursor = leftRight;
}

// --- mouse -------------------------------------------------------------------------------

void GuiWindowCtrl::bringToFront(GuiControl* control)
{
   if (GuiControl* parent = control->getParent())
      parent->reorderChild(control, nullptr);
   // Handing the control its own remembered responder returns the focus to where it last was
   // inside it.
   control->setFirstResponder(control->getFirstResponder());
}

void GuiWindowCtrl::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiWindowCtrl> self = this; // a focus change may run a script
   invalidate();
   // Drags are measured from these two values rather than from the previous event, so a window
   // held at the parent's edge does not drift away from the mouse.
   mBoundsAtPress = mBounds;
   mPressPoint = event.mousePoint;
   bringToFront(this);
   if (!self)
      return;

   const Point2I local = globalToLocalCoord(event.mousePoint);
   mDraggingWindow = mMouseResizeWidth = mMouseResizeHeight = false;
   // Buttons and moving belong to the title rows and resizing to the rows below, so a press in the
   // title does not start a resize.
   if (local.y < mTitleHeight)
   {
      if (mCanClose && mCloseButton.pointInRect(local))
         mClosePressed = true;
      else if (mCanMaximize && mMaximizeButton.pointInRect(local))
         mMaximizePressed = true;
      else if (mCanMinimize && mMinimizeButton.pointInRect(local))
         mMinimizePressed = true;
      else
         mDraggingWindow = mCanMove;
   }
   else
   {
      mMouseResizeWidth = mResizeWidth && local.x > mBounds.extent.x - mResizeRightWidth;
      mMouseResizeHeight = mResizeHeight && local.y > mBounds.extent.y - mResizeBottomHeight;
   }

   if (mDraggingWindow || mMouseResizeWidth || mMouseResizeHeight || mClosePressed ||
       mMaximizePressed || mMinimizePressed)
   {
      // With the mouse captured, the drag and the release arrive here even when the cursor leaves
      // the window.
      captureMouse();
      return;
   }
   // The press started nothing on the frame, so it is passed on to the child under it; the test
   // against this avoids endless recursion.
   GuiControl* hit = findHitControl(local, -1);
   if (hit && hit != this)
      hit->onMouseDown(event);
}

void GuiWindowCtrl::onMouseDragged(const GuiEventInfo& event)
{
   GuiControl* parent = getParent();
   if (!findCanvas())
      return;
   const Point2I delta = event.mousePoint - mPressPoint;
   Point2I position = mBounds.point, extent = mBounds.extent;
   if (mDraggingWindow)
   {
      if (!parent)
         return;
      const Point2I room = parent->getExtent() - extent;
      // In a parent 800 wide, a window 300 wide may have an x from 0 to 500. If the window is
      // larger than the parent, room is negative and the outer max holds it at 0.
      position.x = std::max(0, std::min(mBoundsAtPress.point.x + delta.x, room.x));
      position.y = std::max(0, std::min(mBoundsAtPress.point.y + delta.y, room.y));
   }
   else if (mClosePressed || mMaximizePressed || mMinimizePressed)
   {
      // Holding a button only asks for a redraw, so that its pressed picture follows the cursor on
      // and off it.
      invalidate();
      return;
   }
   else if (mMouseResizeWidth || mMouseResizeHeight)
   {
      if (!parent)
         return;
      const Point2I limit = parent->getExtent();
      // The minimum size wins over the parent's: with a parent 100 wide and mMinSize.x of 150 the
      // width becomes 150.
      if (mMouseResizeWidth)
         extent.x = std::max({std::min(mBoundsAtPress.extent.x + delta.x, limit.x), mMinSize.x, 0});
      if (mMouseResizeHeight)
         extent.y = std::max({std::min(mBoundsAtPress.extent.y + delta.y, limit.y), mMinSize.y, 0});
   }
   else
      return;
   // The old place is drawn again too.
   invalidateRegion(Point2I(0, 0), mBounds.extent);
   resize(position, extent);
}

void GuiWindowCtrl::onMouseUp(const GuiEventInfo& event)
{
   // The pressed flags are copied and cleared before any action, so every path out of here, early
   // returns included, leaves the window with no button held.
   const bool closing = mClosePressed, maximizing = mMaximizePressed,
              minimizing = mMinimizePressed;
   mClosePressed = mMaximizePressed = mMinimizePressed = false;
   releaseMouse();
   mDraggingWindow = mMouseResizeWidth = mMouseResizeHeight = false;
   GuiControl* parent = getParent();
   if (!parent)
      return;
   const Point2I local = globalToLocalCoord(event.mousePoint);
   if (closing && mCloseButton.pointInRect(local))
   {
      Con::evaluate(mCloseCommand, false);
      // The command may have deleted the window, so no member is touched after it.
      return;
   }
   if (maximizing && mMaximizeButton.pointInRect(local))
   {
      if (mMaximized)
         restore(parent);
      else
         maximize(parent);
   }
   else if (minimizing && mMinimizeButton.pointInRect(local))
   {
      if (mMinimized)
         restore(parent);
      else
         minimize(parent);
   }
}

void GuiWindowCtrl::restore(GuiControl* parent)
{
   // The parent may have shrunk since the bounds were saved, so the position is clamped again: a
   // saved x of 600 with width 300 in a parent now 700 wide becomes 400.
   const Point2I room = parent->getExtent() - mRestoreBounds.extent;
   const Point2I position(std::max(0, std::min(mRestoreBounds.point.x, room.x)),
                          std::max(0, std::min(mRestoreBounds.point.y, room.y)));
   // The flags change before the resize, so handlers it runs already see the window as restored.
   mMinimized = mMaximized = false;
   resize(position, mRestoreBounds.extent);
}

void GuiWindowCtrl::maximize(GuiControl* parent)
{
   // The current bounds of a minimized window are only its small title bar; saving them would lose
   // the size to restore.
   if (mMinimized)
      mMinimized = false; // the saved bounds stay
   else
      mRestoreBounds = mBounds;
   mMaximized = true;
   resize(Point2I(0, 0), parent->getExtent());
}

void GuiWindowCtrl::minimize(GuiControl* parent)
{
   const Point2I room = parent->getExtent();
   // A parent too small for a slot leaves the window as it was. The first slot starts at x 2 and
   // is 98 wide, hence the 100.
   if (room.x < 100 || room.y < mTitleHeight + 3)
      return;
   if (mMaximized)
      mMaximized = false; // the saved bounds stay
   else
      mRestoreBounds = mBounds;

   // One bit stands for each occupied slot: siblings in slots 0 and 2 make 5, and the search below
   // then picks slot 1.
   U32 taken = 0;
   for (U32 i = 0; i < parent->size() && i < U32(MinimizeSlots); ++i)
   {
      auto* window = dynamic_cast<GuiWindowCtrl*>(parent->getChild(i));
      S32 index = 0;
      // The remainder keeps the shift below the mask's 32 bits, since a larger shift is undefined.
      if (window && window != this && window->isMinimized(index))
         taken |= 1u << (U32(index) % 32);
   }
   S32 slot = 0;
   while (slot < MinimizeSlots && (taken & (1u << slot)))
      ++slot;
   const S32 columns = std::max(1, room.x / 98 + 2);
   const Point2I position((slot % columns) * 100 + 2,
                          room.y - (mTitleHeight + 2) * (slot / columns + 1) - 2);
   // The slot is stored along with the flag before the resize, because other windows read both
   // through isMinimized when they look for a free place.
   mMinimizeIndex = slot;
   mMinimized = true;
   resize(position, Point2I(98, mTitleHeight));
}

// --- keys and focus ----------------------------------------------------------------------

bool GuiWindowCtrl::onKeyDown(const GuiEventInfo& event)
{
   // Returning true ends the key's handling, so a hidden, inactive or sleeping window swallows it.
   if (!mVisible || !mActive || !mAwake)
      return true;
   if (cycleSiblings(this, event))
      return true;
   // This names GuiControl's handler directly, so an override in a class between the two would be
   // passed over.
   return GuiControl::onKeyDown(event);
}

GuiControl* GuiWindowCtrl::tabStopWithin(GuiControl* container, GuiControl* currentResponder,
                                         bool forward, SimObjectPtr<GuiControl>& remembered)
{
   // With the focus outside the container the answer is null and remembered keeps its value.
   if (!container->containsControl(currentResponder))
      return nullptr;
   // The traversal starts afresh inside the container.
   smCurResponder = smPrevResponder = nullptr;
   GuiControl* found = nullptr;
   for (U32 i = 0; i < container->size() && !found; ++i)
   {
      GuiControl* child = container->getChild(i);
      // The first child to return a stop ends the loop. The false is the firstCall argument: the
      // children continue the traversal begun above.
      found = forward ? child->nextTabStop(currentResponder, false)
                      : child->prevTabStop(currentResponder, false);
   }
   if (!found) // wraps round to the container's first (last) stop
      found = forward ? container->firstTabStop() : container->lastTabStop(true);
   // Callers pass their mFirstResponder here, which is the stop bringToFront later gives the focus
   // back to; it becomes null when the container has no stop.
   remembered = found;
   return found;
}

GuiControl* GuiWindowCtrl::nextTabStop(GuiControl* currentResponder, bool)
{
   return tabStopWithin(this, currentResponder, true, mFirstResponder);
}

GuiControl* GuiWindowCtrl::prevTabStop(GuiControl* currentResponder, bool)
{
   return tabStopWithin(this, currentResponder, false, mFirstResponder);
}

// --- drawing -----------------------------------------------------------------------------

bool GuiWindowCtrl::isFocused() const
{
   GuiCanvas* canvas = findCanvas();
   GuiControl* focus = canvas ? canvas->getFirstResponder() : nullptr;
   // Without a canvas or a focused control the window counts as focused and gets the focused title
   // pieces.
   return !focus || const_cast<GuiWindowCtrl*>(this)->containsControl(focus);
}

void GuiWindowCtrl::renderFrame(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   const RectI* r = mBitmapBounds;
   // The title pieces are read relative to s: s is the left end, s + 1 the right end and s + 2 the
   // middle.
   const S32 s = isFocused() ? TitleFocused : TitleUnfocused;
   const S32 x = offset.x, y = offset.y, W = mBounds.extent.x, H = mBounds.extent.y;
   auto w = [r](S32 i) { return r[i].extent.x; };
   auto h = [r](S32 i) { return r[i].extent.y; };
   device->fillRectI(RectI(x + w(EdgeLeft), y + h(s + 2), W - w(EdgeRight) - w(EdgeLeft),
                           H - h(EdgeBottom) - h(s + 2)),
                     mProfile->mFillColor);
   device->mBitmapModulation = kWhite;
   GFXTextureObject* texture = mTextureObject;
   device->drawBitmapSR(texture, Point2I(x, y), r[s]);
   device->drawBitmapSR(texture, Point2I(x + W - w(s + 1), y), r[s + 1]);
   // The ends keep their own size and the middle is stretched between them: a window 200 wide with
   // ends of 20 and 60 leaves 120 to fill. The side and bottom edges are stretched between their
   // corners in the same way.
   device->drawBitmapSubRect(texture, RectI(x + w(s), y, W - w(s + 1) - w(s), h(s + 2)),
                             insetSourceX(r[s + 2]));
   device->drawBitmapSubRect(
       texture, RectI(x, y + h(s), w(EdgeLeft), H - h(CornerBottomLeft) - h(s)),
       insetSourceY(r[EdgeLeft]));
   device->drawBitmapSubRect(texture,
                             RectI(x + W - w(EdgeRight), y + h(s + 1), w(EdgeRight),
                                   H - h(CornerBottomRight) - h(s + 1)),
                             insetSourceY(r[EdgeRight]));
   device->drawBitmapSR(texture, Point2I(x, y + H - h(CornerBottomLeft)), r[CornerBottomLeft]);
   device->drawBitmapSR(texture, Point2I(x + W - w(CornerBottomRight), y + H - h(CornerBottomRight)),
                        r[CornerBottomRight]);
   device->drawBitmapSubRect(texture,
                             RectI(x + w(CornerBottomLeft), y + H - h(EdgeBottom),
                                   W - w(CornerBottomRight) - w(CornerBottomLeft), h(EdgeBottom)),
                             insetSourceX(r[EdgeBottom]));

   // The title, placed by the profile's justification within the content width.
   if (GFont* font = mFont.getObject())
   {
      const S32 contentWidth = W - w(EdgeRight) - w(EdgeLeft);
      const S32 textWidth = S32(font->getStrWidth(mText));
      S32 shift = 0;
      // A title wider than the content keeps a shift of 0, because a negative one would push its
      // start off the left. With a content width of 192 and text 100 wide, right gives 92 and
      // centre 46.
      if (textWidth <= contentWidth && mProfile->mAlignment == GuiControlProfile::RightJustify)
         shift = contentWidth - textWidth;
      else if (textWidth <= contentWidth && mProfile->mAlignment == GuiControlProfile::CenterJustify)
         shift = (contentWidth - textWidth) / 2;
      device->mBitmapModulation = GFXVertexColor(mProfile->mFontColor);
      device->drawText(font, offset + Point2I(shift, 0) + mProfile->mTextOffset, mText,
                       mProfile->mFontColors);
   }
}

void GuiWindowCtrl::renderTitleButtons(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   GuiCanvas* canvas = findCanvas();
   Point2I cursor(-1, -1);
   if (canvas)
      cursor = globalToLocalCoord(
          Point2I(S32(canvas->getCursorPos().x), S32(canvas->getCursorPos().y)));
   device->mBitmapModulation = kWhite;
   auto draw = [&](const RectI& button, S32 piece, bool pressed) {
      // The pressed picture shows only while the cursor is on the held button, the same condition
      // under which onMouseUp performs its action.
      const S32 index = piece + (pressed && button.pointInRect(cursor) ? 1 : 0);
      device->drawBitmapSR(mTextureObject, offset + button.point, mBitmapBounds[index]);
   };
   if (mCanClose)
      draw(mCloseButton, CloseNormal, mClosePressed);
   // Maximize and minimize share the restore pictures, since a second click on either button
   // brings the saved bounds back.
   if (mCanMaximize)
      draw(mMaximizeButton, mMaximized ? RestoreNormal : MaximizeNormal, mMaximizePressed);
   if (mCanMinimize)
      draw(mMinimizeButton, mMinimized ? RestoreNormal : MinimizeNormal, mMinimizePressed);
}

void GuiWindowCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mBitmapBounds && mProfile)
   {
      renderFrame(offset);
      renderTitleButtons(offset);
   }
   // The children lie outside the small minimized bar, so they are drawn only in the other states,
   // even if the frame itself was skipped.
   if (!mMinimized)
      drawChildren(offset, updateRect);
}
