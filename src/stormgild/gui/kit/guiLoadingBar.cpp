#include "stormgild/gui/kit/guiLoadingBar.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformString.h"
#include "stormgild/gui/kit/kitDraw.h"

#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiLoadingBar);

GuiLoadingBar::GuiLoadingBar() = default;

GuiLoadingBar::~GuiLoadingBar()
{
   releasePieces();
}

void GuiLoadingBar::registerFields()
{
   Parent::registerFields();
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiLoadingBar));
   addField("totalWidth", TypeF32, Offset(mTotalWidth, GuiLoadingBar));
   addField("textOffset", TypeF32, Offset(mTextOffset, GuiLoadingBar));
   addField("centerText", TypeBool, Offset(mCenterText, GuiLoadingBar));
}

bool GuiLoadingBar::onWake()
{
   // Its onWake script, and the scripts its new size reaches (a parent or a
   // sibling laid out again), may delete it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onWake() || !self)
      return false;
   setActive(true);
   if (!self)
      return false;
   setBitmap(mBitmapName);
   return bool(self);
}

void GuiLoadingBar::onSleep()
{
   releasePieces();
   Parent::onSleep();
}

void GuiLoadingBar::releasePieces()
{
   mLeftTexture = nullptr;
   mMiddleTexture = nullptr;
   mRightTexture = nullptr;
}

void GuiLoadingBar::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   if (!isAwake())
      return;
   if (*mBitmapName)
   {
      const std::string base = mBitmapName;
      const std::pair<GFXTexHandle*, const char*> pieces[] = {
          {&mLeftTexture, "_l"}, {&mMiddleTexture, "_m"}, {&mRightTexture, "_r"}};
      for (const auto& [piece, suffix] : pieces)
         if (!*piece)
            piece->setFromFile((base + suffix).c_str(), &GFXDefaultGUIProfile);
      SimObjectPtr<SimObject> self = this; // the new size may run scripts that delete it
      GuiControl::setExtent(Point2I(S32(mTotalWidth), S32(mLeftTexture.getHeight())));
      if (!self)
         return;
   }
   else
      releasePieces();
   invalidate();
}

void GuiLoadingBar::onRender(Point2I offset, const RectI& updateRect)
{
   const S32 leftWidth = S32(mLeftTexture.getWidth());
   const S32 stretch = S32(mTotalWidth - F32(leftWidth) - F32(mRightTexture.getWidth()));
   GuiControl::setExtent(Point2I(S32(mTotalWidth), S32(mLeftTexture.getHeight())));

   // Clamped, as the text and the rest of the interface are drawn: the same
   // pipeline state for the first frame's pictures as for every later one
   // (a renderer compiles one per state), and the same pixels, since every
   // piece is drawn from its full source rectangle with point sampling.
   GFXDevice* device = GFXDevice::getActive();
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressClamp);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressClamp);

   const Point2I fillStart(offset.x + mFillInsetX, offset.y + mFillInsetY);
   const S32 fillWidth = S32(F32(getExtent().x - 2 * mFillInsetX) * mProgress);
   const S32 fillHeight = S32(mFillHeight);
   device->drawRectFill(
       fillStart, Point2I(fillStart.x + fillWidth - 1, fillStart.y + fillHeight - 1), mFillColor);

   drawPieces(offset, stretch);
   drawLabel(offset);
   drawChildren(offset, updateRect);
}

// The right piece starts after the stretched middle, so it ends the
// middle's width beyond the total width, as the dynamic button's does.
void GuiLoadingBar::drawPieces(const Point2I& offset, S32 middleStretch)
{
   const S32 left = S32(mLeftTexture.getWidth());
   const S32 middle = S32(mMiddleTexture.getWidth());
   drawWholeBitmap(mLeftTexture, RectI(offset, getBitmapExtent(mLeftTexture)));
   drawWholeBitmap(mMiddleTexture, RectI(offset.x + left, offset.y, middle + middleStretch,
                                         S32(mMiddleTexture.getHeight())));
   drawWholeBitmap(mRightTexture, RectI(Point2I(offset.x + left + middle + middleStretch, offset.y),
                                        getBitmapExtent(mRightTexture)));
}

void GuiLoadingBar::drawLabel(const Point2I& offset)
{
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   if (!font || mText.empty())
      return;
   const S32 textWidth = S32(font->getStrWidth(mText.c_str()));
   const S32 x = mCenterText ? offset.x + getExtent().x / 2 - textWidth / 2 + 4
                             : S32(F32(offset.x + 4) + mTextOffset);
   const S32 y = offset.y + getExtent().y / 2 - S32(font->getHeight()) / 2;
   GFXDevice* device = GFXDevice::getActive();
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawTextUtf8(font, Point2I(x, y), mText.c_str(), U32(mText.size()));
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiLoadingBar, setProgressValue, void, 3, 3, "(fraction)")
{
   object->mProgress = strToFloat(argv[2]);
   object->invalidate();
}

ConsoleMethod(GuiLoadingBar, setText, void, 3, 3, "(text)")
{
   object->mText = argv[2];
}

ConsoleMethod(GuiLoadingBar, setColor, void, 5, 5, "(red, green, blue)")
{
   object->mFillColor = ColorI(U8(strToInt(argv[2])), U8(strToInt(argv[3])),
                               U8(strToInt(argv[4])), 255);
}

ConsoleMethod(GuiLoadingBar, setFillOffset, void, 5, 5, "(inset x, inset y, height)")
{
   object->mFillInsetX = strToInt(argv[2]);
   object->mFillInsetY = strToInt(argv[3]);
   object->mFillHeight = F32(strToInt(argv[4]));
}
} // namespace Thaumarchs
