#include "gui/controls/guiMLTextEditCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "core/unicode.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"
#include "platform/event.h"
#include "platform/platformInput.h"

#include <algorithm>
#include <string>

IMPLEMENT_CONOBJECT(GuiMLTextEditCtrl);

namespace
{
constexpr U8 letterKeyCode(char letter)
{
   return U8(KEY_A + (letter - 'a'));
}

// What Ctrl makes of a letter, and the delete character, are not typed.
bool isTypedCharacter(UTF16 c)
{
   return c >= 0x20 && c != 0x7F;
}
} // namespace

GuiMLTextEditCtrl::GuiMLTextEditCtrl() : mEscapeCommand(StringTable::insert(""))
{
   mIsEditCtrl = true;
   mActive = true;
   mVertMoveAnchorValid = false;
}

void GuiMLTextEditCtrl::registerFields()
{
   Parent::registerFields();
   addField("escapeCommand", TypeString, Offset(mEscapeCommand, GuiMLTextEditCtrl));
}

// Never shorter than the area it sits in, so that clicks below the text
// land in it. In a scroll pane that area is the content area: the pane's
// whole height would reach past its frame and bars, and always leave a
// few pixels to scroll.
void GuiMLTextEditCtrl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   Point2I extent = newExtent;
   if (const auto* scroll = dynamic_cast<const GuiScrollCtrl*>(getParent()))
      extent.y = std::max(extent.y, scroll->getContentExt().y);
   else if (const GuiControl* parent = getParent())
      extent.y = std::max(extent.y, parent->getExtent().y);
   Parent::resize(newPosition, extent);
}

void GuiMLTextEditCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiMLTextEditCtrl> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   GFXDevice* device = GFXDevice::getActive();
   // A dirty layout was not drawn; its cursor is not either.
   if (!device || mDirty || !mProfile || !holdsFirstResponder())
      return;
   Point2I top, bottom;
   ColorI color;
   getCursorPositionAndColor(top, bottom, color);
   top = top + offset;
   bottom = bottom + offset;
   device->drawLine(F32(top.x), F32(top.y), F32(bottom.x), F32(bottom.y), mProfile->mCursorColor);
}

// --- keys ----------------------------------------------------------------------------------------

bool GuiMLTextEditCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mActive)
      return Parent::onKeyDown(event);
   invalidate();
   // The column is remembered only across consecutive up and down moves.
   if (event.keyCode != KEY_UP && event.keyCode != KEY_DOWN)
      mVertMoveAnchorValid = false;
   if (event.modifier & SI_CTRL)
   {
      if (handleCtrlKey(event.keyCode))
         return true;
   }
   else if (event.modifier & SI_SHIFT)
   {
      if (event.keyCode == KEY_TAB)
         return Parent::onKeyDown(event);
   }
   else
   {
      bool consumed = false;
      if (handlePlainKey(event, consumed))
         return consumed;
   }
   return typeCharacter(event);
}

bool GuiMLTextEditCtrl::handleCtrlKey(U8 keyCode)
{
   if (keyCode == letterKeyCode('c'))
   {
      if (mSelectionActive)
      {
         copyToClipboard(mSelectionStart, mSelectionEnd + 1);
         mCursorPosition = std::min(mSelectionEnd + 1, mTextBuffer.length());
      }
      return true;
   }
   if (keyCode == letterKeyCode('x'))
   {
      if (mSelectionActive)
      {
         copyToClipboard(mSelectionStart, mSelectionEnd + 1);
         deleteSelection();
      }
      return true;
   }
   if (keyCode == letterKeyCode('v'))
   {
      const std::string pasted = Input::getClipboard();
      if (!pasted.empty())
         replaceSelection(pasted.c_str());
      return true;
   }
   return false;
}

bool GuiMLTextEditCtrl::handlePlainKey(const GuiEventInfo& event, bool& consumed)
{
   consumed = true;
   switch (event.keyCode)
   {
   case KEY_BACKSPACE:
      if (mSelectionActive)
         deleteSelection();
      else if (mCursorPosition > 0)
         deleteChars(mCursorPosition - 1, mCursorPosition);
      return true;
   case KEY_DELETE:
      if (mSelectionActive)
         deleteSelection();
      else if (mCursorPosition < mTextBuffer.length())
         deleteChars(mCursorPosition, mCursorPosition + 1);
      return true;
   case KEY_TAB: replaceSelection("\t"); return true;
   case KEY_RETURN: replaceSelection("\n"); return true;
   case KEY_ESCAPE:
      // The command may delete this control.
      if (mEscapeCommand && *mEscapeCommand)
         Con::evaluate(mEscapeCommand, false);
      else
         consumed = Parent::onKeyDown(event);
      return true;
   case KEY_END:
   case KEY_HOME:
   case KEY_LEFT:
   case KEY_RIGHT: moveCursorInLine(event.keyCode); return true;
   case KEY_UP:
   case KEY_DOWN: moveCursorVertically(event.keyCode == KEY_UP); return true;
   default: return false;
   }
}

bool GuiMLTextEditCtrl::typeCharacter(const GuiEventInfo& event)
{
   if (!isTypedCharacter(event.ascii))
      return Parent::onKeyDown(event);
   UTF8 character[4];
   character[oneUTF32toUTF8(validCodePoint(event.ascii), character)] = 0;
   replaceSelection(character);
   return true;
}

void GuiMLTextEditCtrl::replaceSelection(const char* text)
{
   deleteSelection();
   insertChars(text, mCursorPosition);
}

// --- cursor moves ----------------------------------------------------------------------------------

void GuiMLTextEditCtrl::moveCursorInLine(U8 keyCode)
{
   mSelectionActive = false;
   if (!layOutIfDirty())
      return;
   const MLLine* line = findLineOfIndex(mCursorPosition);
   if (keyCode == KEY_END && line)
      mCursorPosition = line->textStart + line->len;
   else if (keyCode == KEY_HOME && line)
      mCursorPosition = line->run ? line->run->textStart : line->textStart;
   else if (keyCode == KEY_LEFT && mCursorPosition > 0)
      --mCursorPosition;
   else if (keyCode == KEY_RIGHT && mCursorPosition < mTextBuffer.length())
      ++mCursorPosition;
   mCursorPosition = std::min(mCursorPosition, mTextBuffer.length());
   scrollCursorIntoView();
   invalidate();
}

// The target is the remembered x one pixel beyond the cursor's line; a
// target past either end of the text forgets the column.
void GuiMLTextEditCtrl::moveCursorVertically(bool up)
{
   mSelectionActive = false;
   if (!layOutIfDirty())
      return;
   const MLLine* line = findLineOfIndex(mCursorPosition);
   if (!line || (up ? line == mLineList : !line->next))
      return;
   if (!mVertMoveAnchorValid)
   {
      Point2I top, bottom;
      ColorI color;
      getCursorPositionAndColor(top, bottom, color);
      mVertMoveAnchor = top.x;
      mVertMoveAnchorValid = true;
   }
   const S32 y = up ? line->y - 1 : line->y + line->height + 1;
   // The hit test may lay the text out again, whose script may delete it.
   SimObjectPtr<GuiMLTextEditCtrl> self = this;
   const S32 index = getTextIndexAt(Point2I(mVertMoveAnchor, y));
   if (!self)
      return;
   if (setCursorPosition(index))
      mVertMoveAnchorValid = false;
   scrollCursorIntoView();
   invalidate();
}
