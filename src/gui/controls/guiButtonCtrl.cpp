// Drawing of the plain buttons.
#include "gui/controls/guiButtonCtrl.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiButtonCtrl);
IMPLEMENT_CONOBJECT(GuiCheckBoxCtrl);
IMPLEMENT_CONOBJECT(GuiRadioCtrl);
IMPLEMENT_CONOBJECT(GuiBorderButtonCtrl);

// --- GuiButtonCtrl -------------------------------------------------------------------------------

GuiButtonCtrl::GuiButtonCtrl()
{
   mBounds.extent.set(140, 30);
   setText("Button");
}

void GuiButtonCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile)
      return;
   const GuiControlProfile& profile = *mProfile;
   const ColorI& fontColor = !mActive     ? profile.mFontColorNA
                             : mMouseOver ? profile.mFontColorHL
                                          : profile.mFontColor;
   const ColorI& fillColor = mActive ? profile.mFillColor : profile.mFillColorNA;
   const ColorI& borderColor = mActive ? profile.mBorderColor : profile.mBorderColorNA;
   const RectI bounds(offset, mBounds.extent);
   // A button that is on keeps the highlight colours after release, even when inactive, because
   // they replace the border and fill colours picked above.
   const bool pressed = mDepressed || mStateOn;
   if (profile.mBorder)
      drawFilledFrame(bounds, pressed ? profile.mBorderColorHL : borderColor,
                      pressed ? profile.mFillColorHL : fillColor);
   else
      device->drawRectOutlineI(bounds, pressed ? profile.mFillColorHL : fillColor);

   device->mBitmapModulation = fontColor;
   // Only a held button shifts its caption, one pixel right and down; one that is merely on does
   // not. The children keep the unshifted offset.
   const Point2I textOffset = mDepressed ? offset + Point2I(1, 1) : offset;
   drawAlignedText(textOffset, mBounds.extent, mButtonText);
   drawChildren(offset, updateRect);
}

// --- GuiCheckBoxCtrl -----------------------------------------------------------------------------

GuiCheckBoxCtrl::GuiCheckBoxCtrl()
{
   mBounds.extent.set(140, 30);
   mButtonType = ButtonTypeCheck;
   mStateOn = false;
}

bool GuiCheckBoxCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // onRender draws a check image only when mBitmapArrayRects holds CheckImageCount rectangles, so
   // the profile's bitmap is split here, before any drawing.
   if (mProfile)
      mProfile->splitBitmapArray();
   return true;
}

void GuiCheckBoxCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile)
      return;
   const GuiControlProfile& profile = *mProfile;
   const ColorI& fontColor = mMouseOver ? profile.mFontColorHL : profile.mFontColor;
   device->mBitmapModulation = kWhite;
   S32 textX = 0;
   // The index below reaches 3, so four rectangles are required; with fewer, the image is skipped
   // and the caption area starts at the left edge.
   if (profile.mBitmapArrayRects.size() >= U32(CheckImageCount))
   {
      // On adds 1 and held adds 2, so on and held gives 3, on and released gives 1. Inactive gives
      // 2 whether on or off.
      const S32 index = !mActive ? 2 : S32(mStateOn) + (mDepressed ? 2 : 0);
      const RectI& image = profile.mBitmapArrayRects[index];
      // Centred by the first image's height, so the image keeps its top edge in every state: a
      // control 30 high with an image 14 high gives y = 8.
      const S32 y = (mBounds.extent.y - profile.mBitmapArrayRects[0].extent.y) / 2;
      device->drawBitmapSR(profile.mTextureHandle, Point2I(offset.x + mIndent, offset.y + y),
                           image);
      // Also measured from the first image, so the caption does not move between states: a width
      // of 14 with no indent puts it at 16.
      textX = profile.mBitmapArrayRects[0].extent.x + mIndent + 2;
   }
   if (mButtonText && *mButtonText)
   {
      device->mBitmapModulation = fontColor;
      drawAlignedText(Point2I(offset.x + textX, offset.y),
                      Point2I(mBounds.extent.x - mBounds.extent.y, mBounds.extent.y), mButtonText);
   }
   drawChildren(offset, updateRect);
}

// --- GuiRadioCtrl --------------------------------------------------------------------------------

GuiRadioCtrl::GuiRadioCtrl()
{
   // Runs after the GuiCheckBoxCtrl constructor and replaces the ButtonTypeCheck set there; size
   // and drawing stay those of the check box.
   mButtonType = ButtonTypeRadio;
}

// --- GuiBorderButtonCtrl -------------------------------------------------------------------------

void GuiBorderButtonCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mProfile && mActive)
   {
      const ColorI& color = mProfile->mFontColorHL;
      const RectI bounds(offset, mBounds.extent);
      if (mMouseOver)
         device->drawRectOutlineI(RectI(offset + Point2I(2, 2), mBounds.extent - Point2I(4, 4)),
                                  color);
      // These outlines lie at insets 0 and 1 and the hover outline at 2, so they nest without
      // overlapping: at 140 by 30 they measure 140 by 30, 138 by 28 and 136 by 26.
      if (mStateOn || mDepressed)
      {
         device->drawRectOutlineI(bounds, color);
         device->drawRectOutlineI(RectI(offset + Point2I(1, 1), mBounds.extent - Point2I(2, 2)),
                                  color);
      }
   }
   drawChildren(offset, updateRect);
}
