/*
 * Draws a bar of two adjoining coloured stretches, a framed border over them and a caption on top.
 * onAdd loads the three frame pictures first, because the caption's size and position are worked
 * out from them. Each render recomputes the stretches from the public amounts, so a screen that
 * changes an amount need not notify the bar. onRemove deletes the caption and releases the
 * pictures.
 */
#include "stormgild/gui/kit/guiFramedProgressBar.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/kit/kitDraw.h"

#include <algorithm>

#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiFramedProgressBar);

// These are defaults: the image fields can replace the names until onAdd loads the pictures. A
// name changed later does not reload its picture.
GuiFramedProgressBar::GuiFramedProgressBar()
    : mLeftBitmapName(StringTable::insert("vexa/client/gui/lobby/images/ranking_left")),
      mMiddleBitmapName(StringTable::insert("vexa/client/gui/lobby/images/ranking_middle")),
      mRightBitmapName(StringTable::insert("vexa/client/gui/lobby/images/ranking_right"))
{
}

GuiFramedProgressBar::~GuiFramedProgressBar() = default;

void GuiFramedProgressBar::registerFields()
{
   Parent::registerFields();
   addField("reversed", TypeBool, Offset(mReversed, GuiFramedProgressBar));
   addField("leftImage", TypeString, Offset(mLeftBitmapName, GuiFramedProgressBar));
   addField("middleImage", TypeString, Offset(mMiddleBitmapName, GuiFramedProgressBar));
   addField("rightImage", TypeString, Offset(mRightBitmapName, GuiFramedProgressBar));
   addField("color", TypeColorI, Offset(mColor, GuiFramedProgressBar));
   addField("hoverColor", TypeColorI, Offset(mHoverColor, GuiFramedProgressBar));
   addField("errorColor", TypeColorI, Offset(mErrorColor, GuiFramedProgressBar));
}

Point2I GuiFramedProgressBar::captionExtent() const
{
   if (mLeftTexture && mMiddleTexture && mRightTexture)
      return Point2I(S32(mLeftTexture.getWidth() + mRightTexture.getWidth()) + getExtent().x,
                     S32(mLeftTexture.getHeight()));
   return getExtent();
}

bool GuiFramedProgressBar::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mLeftTexture.setFromFile(mLeftBitmapName, &GFXDefaultGUIProfile);
   mMiddleTexture.setFromFile(mMiddleBitmapName, &GFXDefaultGUIProfile);
   mRightTexture.setFromFile(mRightBitmapName, &GFXDefaultGUIProfile);

   auto* caption = new GuiMLTextCtrl;
   caption->setStaticField("profile", "gui_profile_progressbar_ml_text");
   caption->setExtent(captionExtent());
   // The caption's top sits 8 pixels above the middle of the frame: a height of 30 gives y 7, and
   // 31 gives 7 as well, the fraction being cut off. Without a middle picture the bar's own height
   // is used.
   const S32 height = mMiddleTexture ? S32(mMiddleTexture.getHeight()) : getExtent().y;
   caption->setPosition(Point2I(0, S32(F32(height) * 0.5f - 8.0f)));
   mTextCtrl = adoptChild(this, caption);
   return !self || mTextCtrl;
}

void GuiFramedProgressBar::onRemove()
{
   if (mTextCtrl)
      mTextCtrl->deleteObject();
   mLeftTexture = nullptr;
   mMiddleTexture = nullptr;
   mRightTexture = nullptr;
   Parent::onRemove();
}

void GuiFramedProgressBar::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   // Only the size follows; the caption keeps the y that onAdd chose.
   if (mTextCtrl)
      mTextCtrl->setExtent(captionExtent());
}

void GuiFramedProgressBar::setText(const std::string& text)
{
   if (mTextCtrl)
      mTextCtrl->setText(text.c_str(), U32(text.size()));
}

void GuiFramedProgressBar::drawFill(const Point2I& offset)
{
   const S32 left = S32(mLeftTexture.getWidth()), right = S32(mRightTexture.getWidth());
   const F32 inner = F32(getExtent().x - left - right);
   const F32 start = F32(offset.x + left);
   auto share = [this](S32 amount) {
      return mMaxValue == 0 ? 1.0f : std::clamp(F32(amount) / F32(mMaxValue), 0.0f, 1.0f);
   };
   // Pending amounts move from the first stretch to the second. With a maximum of 100, value 60,
   // pending 10 and preview 20, r is 0.5 and p is 0.3, so the second stretch ends at 80 percent.
   F32 r = share(mValue - mPendingValue);
   F32 p = share(mPreviewValue + mPendingValue);
   ColorI valueColor = mColor, previewColor = mHoverColor;
   // Each share is limited to 1 by itself, but their sum is not. With the preview raised to 60, p
   // is 0.7 and the sum 1.2, so p is cut to 0.5 to end at the frame. A maximum of 0 makes both
   // shares 1, which fills the bar with the error colour.
   if (!mReversed && r + p > 1.0f)
   {
      valueColor = previewColor = mErrorColor;
      p = 1.0f - r;
   }
   else if (mReversed && mValue - mPendingValue <= 0)
   {
      // Nothing is left: the second stretch alone fills the bar from its start.
      valueColor = previewColor = mErrorColor;
      r = 0.0f;
      p = 1.0f;
   }
   // The fill keeps 7 pixels clear of the top and bottom: a bar 30 high has a fill 16 high.
   const F32 top = F32(offset.y + 7), bottom = F32(offset.y + getExtent().y - 7);
   const F32 end = start + inner * r;
   GFXDevice* device = GFXDevice::getActive();
   device->setupFixedFunction2D();
   // No texture, since the quads are plain colour. Blending is on so that the alpha of the colour
   // fields counts, and is turned off again below.
   device->setTexture(0, nullptr);
   setAlphaBlend(true);
   drawColorQuad(start, top, end, bottom, valueColor.toColorF());
   drawColorQuad(end, top, end + inner * p, bottom, previewColor.toColorF());
   setAlphaBlend(false);
}

void GuiFramedProgressBar::onRender(Point2I offset, const RectI& updateRect)
{
   // The fill goes first so that the frame pictures cover its ends; the caption, a child, comes
   // last.
   drawFill(offset);
   const S32 left = S32(mLeftTexture.getWidth()), right = S32(mRightTexture.getWidth());
   drawWholeBitmap(mLeftTexture, RectI(offset, getBitmapExtent(mLeftTexture)));
   drawWholeBitmap(mRightTexture, RectI(Point2I(offset.x + getExtent().x - right, offset.y),
                                        getBitmapExtent(mRightTexture)));
   drawWholeBitmap(mMiddleTexture, RectI(offset.x + left, offset.y, getExtent().x - left - right,
                                         S32(mMiddleTexture.getHeight())));
   drawChildren(offset, updateRect);
}
} // namespace Thaumarchs
