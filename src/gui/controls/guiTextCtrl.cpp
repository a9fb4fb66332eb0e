// GuiTextCtrl: the caption's sources (field, language table, bound
// variable), sizing to the text, drawing and the script interface.
#include "gui/controls/guiTextCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "core/unicode.h"
#include "gfx/gfxDevice.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiTextCtrl);

namespace
{
// Copies at most maxBytes bytes of the text, cut on a character boundary,
// and terminates the copy; the buffer holds maxBytes + 1 bytes.
void copyCut(char* buffer, const char* text, U32 maxBytes)
{
   const U32 length = utf8PrefixLength(text, maxBytes);
   std::memcpy(buffer, text, length);
   buffer[length] = 0;
}
} // namespace

GuiTextCtrl::GuiTextCtrl()
    : mInitialText(StringTable::insert("")), mInitialTextID(StringTable::insert(""))
{
}

void GuiTextCtrl::registerFields()
{
   Parent::registerFields();
   addField("text", TypeCaseString, Offset(mInitialText, GuiTextCtrl));
   addField("textID", TypeString, Offset(mInitialTextID, GuiTextCtrl));
   addField("maxLength", TypeS32, Offset(mMaxStrLen, GuiTextCtrl));
}

bool GuiTextCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   copyCut(mText, mInitialText ? mInitialText : "", TextBufferSize - 1);
   return true;
}

void GuiTextCtrl::afterFieldEdit()
{
   SimObjectPtr<GuiTextCtrl> self = this;
   Parent::afterFieldEdit();
   if (!self)
      return;
   if (mInitialTextID && *mInitialTextID)
      setTextID(mInitialTextID);
   else
      setText(mInitialText);
}

// --- the text ------------------------------------------------------------------------------

void GuiTextCtrl::takeProfileFont()
{
   if (mProfile)
      mFont = mProfile->mFont;
   else
      mFont.unlock();
}

void GuiTextCtrl::sizeToText()
{
   GFont* font = mFont.getObject();
   if (!font || !mProfile)
      return;
   const S32 textHeight = S32(font->getHeight()) + 4;
   if (mProfile->mAutoSizeWidth)
      resize(mBounds.point, Point2I(S32(font->getStrWidth(mText)),
                                    mProfile->mAutoSizeHeight ? textHeight : mBounds.extent.y));
   else if (mProfile->mAutoSizeHeight)
      resize(mBounds.point, Point2I(mBounds.extent.x, textHeight));
}

void GuiTextCtrl::setText(const char* text)
{
   if (!mProfile)
      return;
   if (text)
      copyCut(mText, text, TextBufferSize - 1);
   // A use of the profile loads its font while the control is asleep.
   GuiControlProfile* profile = mProfile;
   profile->addUse();
   takeProfileFont();
   sizeToText();
   writeVariable(mText);
   invalidate();
   profile->dropUse();
}

void GuiTextCtrl::setTextID(const char* variableName)
{
   const S32 id = Con::getIntVariable(variableName, -1);
   if (id == -1)
      return;
   mInitialTextID = StringTable::insert(variableName);
   setTextID(id);
}

void GuiTextCtrl::setTextID(S32 id)
{
   if (const char* text = lookupLangString(id))
      setText(text);
}

const char* GuiTextCtrl::getScriptValue()
{
   return mText;
}

void GuiTextCtrl::setScriptValue(const char* value)
{
   setText(value);
}

// --- life ------------------------------------------------------------------------------------

bool GuiTextCtrl::onWake()
{
   SimObjectPtr<GuiTextCtrl> self = this;
   if (!Parent::onWake())
      return false;
   if (!self)
      return true;
   takeProfileFont();
   if (*mInitialTextID)
      setTextID(mInitialTextID);
   // A long bound value is cut to maxLength bytes, on a character boundary.
   const char* value = readVariable();
   if (value && *value)
   {
      char cut[TextBufferSize];
      const U32 limit = U32(std::clamp<S32>(mMaxStrLen, 0, TextBufferSize - 1));
      copyCut(cut, value, limit);
      setScriptValue(cut);
   }
   sizeToText();
   return true;
}

void GuiTextCtrl::onSleep()
{
   SimObjectPtr<GuiTextCtrl> self = this;
   Parent::onSleep();
   if (self)
      mFont.unlock();
}

// The caption follows its bound variable; an empty value or one that
// differs only in letter case leaves it as it is.
void GuiTextCtrl::onPreRender()
{
   const char* value = readVariable();
   if (value && *value && strcasecmp(value, mText) != 0)
      setText(value);
}

void GuiTextCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXDevice* device = GFXDevice::getActive(); device && mProfile)
   {
      device->mBitmapModulation = GFXVertexColor(mProfile->mFontColor);
      drawAlignedText(offset, mBounds.extent, mText);
   }
   drawChildren(offset, updateRect);
}

// --- script methods ------------------------------------------------------------------------

ConsoleMethod(GuiTextCtrl, setText, void, 3, 3, "(text)")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiTextCtrl, setTextID, void, 3, 3, "(variable name)")
{
   object->setTextID(argv[2]);
}
