// GuiPaneControl: the header's size and drawing, collapsing and expanding.
#include "gui/containers/guiPaneCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"

#include <algorithm>

// Draws a header above one content child and folds the pane down to that header when it is
// clicked. Waking measures the header into mThumbSize, which layout, hit testing and drawing then
// share. A press on the header captures the mouse, and a release there calls setCollapsed, which
// flips mCollapsed and goes through resize to tell the parent and place the content. Since
// resizing can reach other controls, the pane checks afterwards that it still exists.
IMPLEMENT_CONOBJECT(GuiPaneControl);

namespace
{
// Indices into the profile's bitmap array, so their order must follow the pieces. Count tests use
// them too: more than PaneBarRight (4) pieces means all five are there.
enum PanePiece
{
   PaneCollapsed = 0,
   PaneExpanded = 1,
   PaneBarLeft = 2,
   PaneBarMiddle = 3,
   PaneBarRight = 4,
};
} // namespace

GuiPaneControl::GuiPaneControl()
    : mCaption(StringTable::insert("A Pane")), mCaptionID(StringTable::insert(""))
{
   mMinExtent.set(10, 10);
   mActive = true;
}

GuiPaneControl::~GuiPaneControl() = default;

void GuiPaneControl::registerFields()
{
   Parent::registerFields();
   addField("caption", TypeString, Offset(mCaption, GuiPaneControl));
   addField("captionID", TypeString, Offset(mCaptionID, GuiPaneControl));
   addField("collapsable", TypeBool, Offset(mCollapsable, GuiPaneControl));
   addField("barBehindText", TypeBool, Offset(mBarBehindText, GuiPaneControl));
}

void GuiPaneControl::setCaptionID(const char* variableName)
{
   // -1 stands for an unset variable; the old caption and variable name then stay.
   const S32 id = Con::getIntVariable(variableName, -1);
   if (id == -1)
      return;
   mCaptionID = StringTable::insert(variableName);
   setCaptionID(id);
}

void GuiPaneControl::setCaptionID(S32 id)
{
   if (const char* text = lookupLangString(id))
      mCaption = StringTable::insert(text);
}

// --- life ------------------------------------------------------------------------------------

bool GuiPaneControl::onWake()
{
   SimObjectPtr<GuiPaneControl> self = this;
   if (!Parent::onWake() || !self)
      return false;
   mFont = mProfile ? mProfile->mFont : Resource<GFont>();
   if (mCaptionID && *mCaptionID)
      setCaptionID(mCaptionID);
   const bool hasPicture = mProfile && mProfile->mBitmapName && *mProfile->mBitmapName;
   const S32 pieces = hasPicture ? mProfile->splitBitmapArray() : 0;
   if (pieces == 0)
   {
      mThumbSize.set(20, 20);
      return true;
   }
   // The larger of the two pictures (a one-piece array has only the first).
   const RectI* r = mProfile->mBitmapArrayRects.address();
   const RectI second = pieces > PaneExpanded ? r[PaneExpanded] : RectI();
   mThumbSize.set(std::max(r[PaneCollapsed].extent.x, second.extent.x),
                  std::max(r[PaneCollapsed].extent.y, second.extent.y));
   // Pictures of 16 by 16 and 18 by 14 give 18 by 16; a font 20 high then raises the header to 20
   // so that the caption fits.
   if (GFont* font = mFont.getObject())
      mThumbSize.y = std::max(mThumbSize.y, S32(font->getHeight()));
   return true;
}

void GuiPaneControl::onSleep()
{
   SimObjectPtr<GuiPaneControl> self = this;
   Parent::onSleep();
   if (self)
      mFont.unlock();
}

// --- layout ------------------------------------------------------------------------------

void GuiPaneControl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   SimObjectPtr<GuiPaneControl> self = this;
   invalidate();
   const Point2I extent(std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y));
   // As with any control, only a change of size is the parent's business (a
   // parent that places its children would otherwise be told again and again).
   const bool resized = extent != mBounds.extent;
   // setCollapsed passes mBounds.point and mExpandedExtent by reference, so the writes below can
   // change the arguments as well. The bounds are set before the parent is told, so that it finds
   // the new size.
   mBounds.point = newPosition;
   mBounds.extent = extent;
   // Just the width follows here; setCollapsed saves the height. A 200 by 150 pane that is
   // collapsed and then widened to 300 expands to 300 by 150.
   mExpandedExtent.x = extent.x;
   if (GuiControl* parent = getParent(); parent && resized)
      parent->onChildResized(this);
   if (!self)
      return;
   invalidate();
   // A content that resizes the pane while it is being placed (growing it to
   // fit itself) changes the pane's bounds only: placing it again from there
   // could go on without end.
   if (size() == 0 || mCollapsed || mPlacingContent)
      return;
   mPlacingContent = true;
   getChild(0)->resize(Point2I(0, mThumbSize.y), Point2I(newExtent.x, newExtent.y - mThumbSize.y));
   if (self)
      mPlacingContent = false;
}

void GuiPaneControl::setCollapsed(bool collapsed)
{
   if (size() == 0 || !mCollapsable || collapsed == mCollapsed)
      return;
   SimObjectPtr<GuiPaneControl> self = this;
   SimObjectPtr<GuiControl> content = getChild(0);
   if (collapsed)
   {
      // Must be saved before resize shrinks the bounds to the header.
      mExpandedExtent = mBounds.extent;
      // Set before resize, which then skips placing the content in a pane with no room for it.
      mCollapsed = true;
      resize(mBounds.point, Point2I(mBounds.extent.x, mThumbSize.y));
   }
   else
   {
      mCollapsed = false;
      resize(mBounds.point, mExpandedExtent);
   }
   // Either may have been deleted by handlers that resize reached.
   if (self && content)
      content->setVisible(!collapsed);
}

// --- mouse -------------------------------------------------------------------------------

bool GuiPaneControl::onHeader(const GuiEventInfo& event) const
{
   // With a header 20 high, local row 19 still hits and row 20 belongs to the content.
   return globalToLocalCoord(event.mousePoint).y < mThumbSize.y;
}

void GuiPaneControl::onMouseMove(const GuiEventInfo& event)
{
   mMouseOver = onHeader(event);
   // While the press is held, sliding off the header disarms the toggle and sliding back arms it
   // again.
   if (holdsMouseCapture())
      mDepressed = mMouseOver;
}

void GuiPaneControl::onMouseEnter(const GuiEventInfo&)
{
   invalidate();
   if (holdsMouseCapture())
      mDepressed = true;
   mMouseOver = true;
}

void GuiPaneControl::onMouseLeave(const GuiEventInfo&)
{
   invalidate();
   if (holdsMouseCapture())
      mDepressed = false;
   mMouseOver = false;
}

void GuiPaneControl::onMouseDown(const GuiEventInfo& event)
{
   if (!mCollapsable || !onHeader(event))
      return;
   captureMouse();
   mDepressed = true;
   invalidate();
}

void GuiPaneControl::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive || !mCollapsable)
      return;
   releaseMouse();
   invalidate();
   // A click counts when the press is still armed and the release is on the header too; releasing
   // over the content changes nothing.
   if (onHeader(event) && mDepressed)
      setCollapsed(!mCollapsed);
}

// --- drawing -----------------------------------------------------------------------------

void GuiPaneControl::renderBar(const Point2I& offset, S32 x)
{
   GFXDevice* device = GFXDevice::getActive();
   const RectI* r = mProfile->mBitmapArrayRects.address();
   GFXTextureObject* texture = mProfile->mTextureHandle;
   const S32 y = offset.y + mThumbSize.y / 2 - r[PaneBarMiddle].extent.y / 2;
   const S32 right = offset.x + mBounds.extent.x - r[PaneBarRight].extent.x;
   device->mBitmapModulation = kWhite;
   device->drawBitmapSR(texture, Point2I(x, y), r[PaneBarLeft]);
   const S32 middle = x + r[PaneBarLeft].extent.x;
   // With the pane at 0 and 200 wide, x at 60 and ends 4 and 6 wide, the middle piece stretches
   // from 64 to 194, 130 pixels. A long caption can leave no room, and the middle is then left
   // out.
   if (right - middle > 0)
   {
      device->drawBitmapSubRect(texture, RectI(middle, y, right - middle, r[PaneBarMiddle].extent.y),
                                insetSourceX(r[PaneBarMiddle]));
   }
   device->drawBitmapSR(texture, Point2I(right, y), r[PaneBarRight]);
}

void GuiPaneControl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mProfile)
   {
      const S32 pieces = S32(mProfile->mBitmapArrayRects.size());
      const RectI* r = mProfile->mBitmapArrayRects.address();
      if (mCollapsable && pieces > 1)
      {
         device->mBitmapModulation = kWhite;
         device->drawBitmapSR(mProfile->mTextureHandle, offset,
                              r[mCollapsed ? PaneCollapsed : PaneExpanded]);
      }
      GFont* font = mFont.getObject();
      const Point2I textAt(offset.x + mThumbSize.x, offset.y);
      const ColorI& colour = mMouseOver ? mProfile->mFontColorHL : mProfile->mFontColor;
      auto drawCaption = [&]() -> S32 {
         if (!font)
            return 0;
         device->mBitmapModulation = GFXVertexColor(colour);
         return S32(device->drawText(font, textAt, mCaption, mProfile->mFontColors));
      };
      S32 barStart = textAt.x;
      // A caption beside the bar is drawn first, because the bar starts where the text ends. With
      // mBarBehindText the bar starts at the caption's left edge and the caption goes on top
      // afterwards.
      if (!mBarBehindText)
         barStart += drawCaption();
      if (pieces > PaneBarRight)
         renderBar(offset, barStart);
      if (mBarBehindText)
         drawCaption();
   }
   if (!mCollapsed)
      drawChildren(offset, updateRect);
}

ConsoleMethod(GuiPaneControl, setCollapsed, void, 3, 3, "(collapsed)")
{
   object->setCollapsed(strToBool(argv[2]));
}
