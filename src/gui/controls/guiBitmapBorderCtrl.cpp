/*
 * Draws a frame from eight pieces of the profile's picture over the control's children. Waking
 * takes the picture and a pointer to the profile's piece rectangles, drawing uses both, and
 * sleeping drops them. The wake fails when the profile has too few pieces, so drawing can index
 * the rectangles without checking the count. A second, plain container draws just its children.
 */
#include "gui/controls/guiBitmapBorderCtrl.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiBitmapBorderCtrl);
IMPLEMENT_CONOBJECT(GuiBackgroundCtrl);

namespace
{
// The values index mBitmapBounds directly, so their order must match the order of the pieces in
// the profile's array.
enum Piece
{
   TopLeft,
   TopRight,
   Top,
   Left,
   Right,
   BottomLeft,
   Bottom,
   BottomRight,
};
} // namespace

GuiBitmapBorderCtrl::~GuiBitmapBorderCtrl() = default;

bool GuiBitmapBorderCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   mTextureObject = mProfile ? mProfile->mTextureHandle : GFXTexHandle();
   if (!mProfile || mProfile->splitBitmapArray() < S32(PieceCount))
   {
      onSleep(); // undone, so that the wake counts as failed
      return false;
   }
   // Borrowed, not copied: the array belongs to the profile, so the pointer is good only while the
   // profile leaves that array in place.
   mBitmapBounds = mProfile->mBitmapArrayRects.address();
   return true;
}

void GuiBitmapBorderCtrl::onSleep()
{
   mTextureObject = nullptr;
   mBitmapBounds = nullptr;
   Parent::onSleep();
}

void GuiBitmapBorderCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiBitmapBorderCtrl> self = this; // a child's drawing may run a script that deletes it
   drawChildren(offset, updateRect);
   if (!self)
      return;
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mBitmapBounds || !mProfile)
      return;
   // Set again because drawing the children may have left another clip rectangle.
   device->setClipRect(updateRect);
   const RectI* r = mBitmapBounds;
   const S32 x = offset.x, y = offset.y, W = mBounds.extent.x, H = mBounds.extent.y;
   auto w = [r](Piece piece) { return r[piece].extent.x; };
   auto h = [r](Piece piece) { return r[piece].extent.y; };
   if (mProfile->mOpaque)
      device->fillRectI(
          RectI(x + w(Left), y + h(Top), W - w(Right) - w(Left), H - h(Bottom) - h(Top)),
          mProfile->mFillColor);
   device->mBitmapModulation = kWhite;
   GFXTextureObject* texture = mTextureObject;
   device->drawBitmapSR(texture, Point2I(x, y), r[TopLeft]);
   device->drawBitmapSR(texture, Point2I(x + W - w(TopRight), y), r[TopRight]);
   // The edge fills what the corners leave: a control 100 wide with corners 12 and 8 wide gets a
   // top edge of 80, starting 12 in.
   device->drawBitmapSubRect(
       texture, RectI(x + w(TopLeft), y, W - w(TopRight) - w(TopLeft), h(Top)), insetSourceX(r[Top]));
   device->drawBitmapSubRect(texture,
                             RectI(x, y + h(TopLeft), w(Left), H - h(BottomLeft) - h(TopLeft)),
                             insetSourceY(r[Left]));
   device->drawBitmapSubRect(
       texture,
       RectI(x + W - w(Right), y + h(TopRight), w(Right), H - h(BottomRight) - h(TopRight)),
       insetSourceY(r[Right]));
   device->drawBitmapSR(texture, Point2I(x, y + H - h(BottomLeft)), r[BottomLeft]);
   device->drawBitmapSR(texture, Point2I(x + W - w(BottomRight), y + H - h(BottomRight)),
                        r[BottomRight]);
   device->drawBitmapSubRect(
       texture,
       RectI(x + w(BottomLeft), y + H - h(Bottom), W - w(BottomRight) - w(BottomLeft), h(Bottom)),
       insetSourceX(r[Bottom]));
}

void GuiBackgroundCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   drawChildren(offset, updateRect);
}
