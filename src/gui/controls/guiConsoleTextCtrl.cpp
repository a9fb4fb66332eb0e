// GuiConsoleTextCtrl: the expression, its result every frame, the box.
#include "gui/controls/guiConsoleTextCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "platform/platformString.h"

#include <cstring>

IMPLEMENT_CONOBJECT(GuiConsoleTextCtrl);

namespace
{
// Text lies this far inside the box's left or right edge.
constexpr S32 ConsoleTextMargin = 2;
} // namespace

void GuiConsoleTextCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("expression", TypeCaseString, Offset(mExpression, GuiConsoleTextCtrl));
   endGroup("Misc");
}

// Stores an interned copy, so the caller's buffer need not outlive the call. The result itself
// changes at the next onPreRender, not here.
void GuiConsoleTextCtrl::setExpression(const char* text)
{
   mExpression = text ? StringTable::insert(text, true) : nullptr;
   if (!mProfile)
      return;
   GuiControlProfile* profile = mProfile;
   profile->addUse(); // loads the font while the control sleeps
   // Must be taken between addUse and dropUse: mFont is the control's own hold on the font and
   // outlasts the temporary use.
   mFont = profile->mFont;
   invalidate();
   profile->dropUse();
}

const char* GuiConsoleTextCtrl::getScriptValue()
{
   // Points into the control: the next onPreRender may overwrite the text, so a caller that wants
   // to keep it must copy it.
   return mResult;
}

void GuiConsoleTextCtrl::setScriptValue(const char* value)
{
   setExpression(value);
}

bool GuiConsoleTextCtrl::onWake()
{
   SimObjectPtr<GuiConsoleTextCtrl> self = this; // the onWake script may delete it
   if (!Parent::onWake())
      return false;
   if (self && mProfile)
      mFont = mProfile->mFont;
   return true;
}

void GuiConsoleTextCtrl::onSleep()
{
   SimObjectPtr<GuiConsoleTextCtrl> self = this;
   Parent::onSleep();
   // The parent's sleep may have deleted the control; mFont is then gone with it and must not be
   // touched.
   if (self)
      mFont.unlock();
}

void GuiConsoleTextCtrl::onPreRender()
{
   if (isSet(mExpression))
   {
      SimObjectPtr<GuiConsoleTextCtrl> self = this;
      // A block's value is what it returns: the expression is returned.
      const char* result = Con::evaluatef("return %s;", mExpression);
      // The expression may have deleted this control, so neither mResult nor sizeToText may be
      // reached.
      if (!self)
         return;
      // strncpy writes no terminator when the source fills the count, hence the next line: a
      // result of 300 characters keeps its first 255.
      std::strncpy(mResult, result ? result : "", ResultSize - 1);
      mResult[ResultSize - 1] = 0;
   }
   sizeToText();
}

void GuiConsoleTextCtrl::sizeToText()
{
   GFont* font = mFont.getObject();
   if (!font || !mProfile)
      return;
   // The 4 is ConsoleTextMargin on both sides: text 60 pixels wide gives a box of 64.
   const S32 width = S32(font->getStrWidth(mResult)) + 4;
   const S32 height = S32(font->getHeight()) + 4;
   if (mProfile->mAutoSizeWidth)
      resize(mBounds.point, Point2I(width, mProfile->mAutoSizeHeight ? height : mBounds.extent.y));
   else if (mProfile->mAutoSizeHeight)
      resize(mBounds.point, Point2I(mBounds.extent.x, height));
}

void GuiConsoleTextCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mFont.getObject();
   if (device && mProfile)
   {
      const RectI box(offset, mBounds.extent);
      device->fillRectI(box, ColorI(255, 255, 255, 255));
      device->drawRectOutlineI(box, ColorI(0, 0, 0, 255));
   }
   if (device && mProfile && font)
   {
      const S32 textWidth = S32(font->getStrWidth(mResult));
      S32 x = ConsoleTextMargin;
      // In a box 100 wide, text of 40 starts at 2 by default, at 100 - 40 - 2 = 58 right-justified
      // and at 30 centred.
      if (mProfile->mAlignment == GuiControlProfile::RightJustify)
         x = mBounds.extent.x - textWidth - ConsoleTextMargin;
      else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
         x = (mBounds.extent.x - textWidth) / 2;
      device->mBitmapModulation = mProfile->mFontColor;
      device->drawText(font, localToGlobalCoord(Point2I(x, 0)), mResult, mProfile->mFontColors,
                       GuiControlProfile::NumFontColors - 1);
   }
   drawChildren(offset, updateRect);
}
