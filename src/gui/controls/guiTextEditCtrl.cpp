// GuiTextEditCtrl: set-up and values, editing with undo, the history, the
// key table, the mouse, drawing, and the script interface.
//
// Any script the control runs (Command, AltCommand, the validate and escape
// commands, the callbacks) may delete it: every path that runs one holds
// the control by a safe pointer and stops when it is gone.
#include "gui/controls/guiTextEditCtrl.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "core/unicode.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiCursor.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

// Edits one line of text kept as UTF-16 in mTextBuffer, separate from the caption buffer of the
// base class. Keys enter at onKeyDown, which tries the Shift, Ctrl and plain handlers before a
// character is typed; the mouse sets the same cursor and selection through indexAtPoint. Typing
// and deleting save one undo state, change the buffer and then report through textChanged. Cursor
// and selection are indices in UTF-16 units, the selection's end being exclusive. Drawing maps
// them onto the masked text with shownIndex and keeps the scroll position in mTextOffsetX, a
// screen coordinate that indexAtPoint reads back.
IMPLEMENT_CONOBJECT(GuiTextEditCtrl);

namespace
{
// The cursor blinks after this much virtual time and this many frames.
constexpr U32 BlinkMs = 500;
constexpr S32 BlinkMinFrames = 3;
// The inset of the text when the profile's textOffset.x is 0.
constexpr S32 DefaultInset = 3;

UTF16Buffer singleChar(UTF16 c)
{
   // The second unit terminates the string from which the buffer is built.
   const UTF16 units[2] = {c, 0};
   return UTF16Buffer(units);
}

// Relies on the letter key codes being consecutive: 'c' gives KEY_A + 2. The argument must be a
// lower-case letter.
constexpr U8 letterKey(char letter)
{
   return U8(KEY_A + (letter - 'a'));
}
} // namespace

GuiTextEditCtrl::GuiTextEditCtrl()
    : mValidateCommand(StringTable::insert("")), mEscapeCommand(StringTable::insert("")),
      mPasswordMask(StringTable::insert("*"))
{
   // onKeyDown refuses every key while the control is inactive.
   mActive = true;
   AudioProfile* denied = nullptr;
   // Only a default: the deniedSound field can name another profile, and with none
   // playRefusedSound stays silent.
   if (Sim::findObject("InputDeniedSound", denied))
      mDeniedSound = denied;
}

void GuiTextEditCtrl::registerFields()
{
   Parent::registerFields();
   addField("validate", TypeString, Offset(mValidateCommand, GuiTextEditCtrl));
   addField("escapeCommand", TypeString, Offset(mEscapeCommand, GuiTextEditCtrl));
   addField("historySize", TypeS32, Offset(mHistorySize, GuiTextEditCtrl));
   addField("password", TypeBool, Offset(mPassword, GuiTextEditCtrl));
   addField("tabComplete", TypeBool, Offset(mTabComplete, GuiTextEditCtrl));
   addField("deniedSound", TypeAudioProfilePtr, Offset(mDeniedSound, GuiTextEditCtrl));
   addField("sinkAllKeyEvents", TypeBool, Offset(mSinkAllKeyEvents, GuiTextEditCtrl));
   addField("passwordMask", TypeString, Offset(mPasswordMask, GuiTextEditCtrl));
}

// --- set-up and values -----------------------------------------------------------------------

bool GuiTextEditCtrl::onAdd()
{
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   std::array<char, LineSize> empty{};
   // The history gets its storage here, from the historySize field; a negative size counts as 0.
   mHistoryLines.assign(size_t(std::max(mHistorySize, 0)), empty);
   // The base class has just copied the "text" field into mText; this carries it on into
   // mTextBuffer, which is what the control edits and draws.
   setText(mText);
   return true;
}

void GuiTextEditCtrl::onFieldChanged(StringTableEntry fieldName)
{
   Parent::onFieldChanged(fieldName);
   // A change of the "text" field alone would leave mTextBuffer with the old text.
   if (fieldName && strcasecmp(fieldName, "text") == 0)
      setText(mInitialText);
}

// A password never reaches the bound variable: the caption's own write is
// kept from it.
void GuiTextEditCtrl::setText(const char* text)
{
   // An empty or null text goes to the edit buffer alone; the caption and the bound variable keep
   // what they had.
   if (text && *text)
   {
      const StringTableEntry variable = mConsoleVariable;
      if (mPassword)
         mConsoleVariable = nullptr;
      Parent::setText(text);
      // The name is put back at once, so the binding itself survives the call.
      mConsoleVariable = variable;
   }
   replaceText(text);
}

// A selection that no longer lies within the text is dropped with it.
void GuiTextEditCtrl::replaceText(const char* text)
{
   mTextBuffer.set(text ? text : "");
   // The cursor goes behind the new text, which makes it the text's length in the selection test
   // below.
   mCursorPos = S32(mTextBuffer.length());
   if (mSelectionEnd > mCursorPos)
      clearSelection();
}

const char* GuiTextEditCtrl::getScriptValue()
{
   char text[LineSize];
   getText(text);
   // The string table keeps what it is given, so a password takes the other way out, through a
   // temporary return buffer.
   if (!mPassword)
      return StringTable::insert(text, true);
   char* copy = Con::getReturnBuffer(LineSize);
   std::memcpy(copy, text, LineSize);
   return copy;
}

void GuiTextEditCtrl::setScriptValue(const char* value)
{
   // Does not write the bound variable back. The base class's onWake hands the variable's value to
   // this override, and so it reaches mTextBuffer.
   replaceText(value);
}

void GuiTextEditCtrl::getText(char* buffer) const
{
   // The caller's buffer must hold LineSize bytes, since that is the limit passed whatever its
   // real size.
   convertUTF16toUTF8(mTextBuffer.units(), reinterpret_cast<UTF8*>(buffer), LineSize);
}

void GuiTextEditCtrl::setPasswordMask(const char* mask)
{
   // Setting a mask also turns password mode on. The mask may be longer than one character;
   // shownText repeats the whole of it for each unit of the text.
   mPassword = true;
   mPasswordMask = StringTable::insert(mask ? mask : "");
}

void GuiTextEditCtrl::setCursorPos(S32 index)
{
   const S32 clamped = std::clamp(index, 0, S32(mTextBuffer.length()));
   if (clamped == mCursorPos)
      return;
   mCursorPos = clamped;
   invalidate();
}

void GuiTextEditCtrl::selectAllText()
{
   setSelection(0, S32(mTextBuffer.length()));
   invalidate();
}

void GuiTextEditCtrl::onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // mTextOffsetX is a screen position kept from one drawing to the next, so the next drawing must
   // start again from the justified position.
   mResetTextOffset = true;
}

void GuiTextEditCtrl::completeTab(const char* backwards)
{
   // The script does the completing; the argument is "1" for Shift+Tab and "0" for Tab.
   if (isMethod("onTabComplete"))
      Con::executefObject(this, 2, "onTabComplete", backwards);
}

bool GuiTextEditCtrl::runCommand(const char* script)
{
   SimObjectPtr<GuiTextEditCtrl> self = this;
   Con::setIntVariable("$ThisControl", S32(getId()));
   Con::evaluate(script, false);
   // False means that the script deleted the control, and the caller must then return without
   // touching a member.
   return bool(self);
}

// --- editing ---------------------------------------------------------------------------------

void GuiTextEditCtrl::setSelection(S32 start, S32 end)
{
   // The end is not checked against the text's length here; drawEditText drops a selection that
   // reaches past it. A start of -1 with an end of 3 becomes 0 to 3, and an end at or before the
   // start leaves no selection.
   mSelectionStart = std::max(start, 0);
   mSelectionEnd = end;
   if (mSelectionEnd <= mSelectionStart)
      clearSelection();
}

void GuiTextEditCtrl::deleteSelection()
{
   UTF16Buffer removed;
   // extract takes the characters out of the buffer; the copy it hands back is not needed. The
   // caller must have made sure that there is a selection.
   mTextBuffer.extract(U32(mSelectionStart), U32(mSelectionEnd - mSelectionStart), removed);
   mCursorPos = mSelectionStart;
   clearSelection();
}

void GuiTextEditCtrl::saveUndo()
{
   // There is a single undo state, so this must run before the edit and overwrites the state of
   // the edit before it.
   mUndoBuffer = mTextBuffer;
   mUndoSelectionStart = mSelectionStart;
   mUndoSelectionEnd = mSelectionEnd;
   mUndoCursor = mCursorPos;
}

void GuiTextEditCtrl::undo()
{
   // Swapping instead of copying makes a second undo a redo: after typing c behind "ab", the first
   // call shows "ab" and keeps "abc", the next shows "abc" again.
   std::swap(mUndoBuffer, mTextBuffer);
   std::swap(mUndoSelectionStart, mSelectionStart);
   std::swap(mUndoSelectionEnd, mSelectionEnd);
   std::swap(mUndoCursor, mCursorPos);
   mCursorPos = std::clamp(mCursorPos, 0, S32(mTextBuffer.length()));
}

void GuiTextEditCtrl::textChanged()
{
   // Command runs before the variable is written, so a text that the script sets is the one that
   // gets written. If the script deleted the control, nothing more may be read.
   if (isSet(mConsoleCommand) && !runCommand(mConsoleCommand))
      return;
   if (mPassword || !isSet(mConsoleVariable))
      return;
   char text[VariableTextSize];
   convertUTF16toUTF8(mTextBuffer.units(), reinterpret_cast<UTF8*>(text), VariableTextSize);
   writeVariable(text);
}

bool GuiTextEditCtrl::deleteBackward()
{
   // Nothing to delete still counts as a handled key, so it is not passed on. The undo state stays
   // untouched in that case.
   if (mCursorPos == 0 && !hasSelection())
      return true;
   saveUndo();
   if (hasSelection())
      deleteSelection();
   else
   {
      UTF16Buffer removed;
      // The cursor steps back first and then names the character to remove: in "abc" with the
      // cursor at 2 it becomes 1 and the b goes.
      mTextBuffer.extract(U32(--mCursorPos), 1, removed);
   }
   // Tells recallHistory that the line holds typing which is not in the history yet. It is set
   // before textChanged, because the script run there may delete the control.
   mTextChanged = true;
   textChanged();
   return true;
}

bool GuiTextEditCtrl::deleteForward()
{
   // At the end of the text there is no character to take, but a selection can still be deleted
   // from there.
   if (mCursorPos >= S32(mTextBuffer.length()) && !hasSelection())
      return true;
   saveUndo();
   if (hasSelection())
      deleteSelection();
   else
   {
      UTF16Buffer removed;
      mTextBuffer.extract(U32(mCursorPos), 1, removed);
   }
   mTextChanged = true;
   textChanged();
   return true;
}

// The length limit counts the text before a selection is replaced.
void GuiTextEditCtrl::typeCharacter(UTF16 c)
{
   const S32 length = S32(mTextBuffer.length());
   if (mProfile && mProfile->mNumbersOnly)
   {
      // A minus may only come first, and only once. With "-5" and the cursor at 0 insert mode
      // refuses a second minus, while overwrite mode lets it replace the one that is there.
      const bool minusAllowed =
         mCursorPos == 0 && !(mInsertMode && mTextBuffer.getChar(0) == '-');
      // Other than that minus only the digits 0 to 9 pass, so a decimal point is refused. This
      // comes before saveUndo, so a refused key leaves the undo state alone.
      if (c == '-' ? !minusAllowed : (c < '0' || c > '9'))
      {
         playRefusedSound();
         return;
      }
   }
   saveUndo();
   if (hasSelection())
      deleteSelection();
   // With a limit of 5 and "hello" in insert mode, typing over the selected "ell" leaves "ho" and
   // refuses the new character, since the length counted is still 5. Overwrite mode compares the
   // cursor instead, because replacing a character does not lengthen the text.
   if (mInsertMode ? length >= mMaxStrLen : mCursorPos >= mMaxStrLen)
   {
      playRefusedSound();
      // The selection may be gone by now, so the change is reported although nothing was typed.
      mTextChanged = true;
      textChanged();
      return;
   }
   // Overwrite mode takes out the character at the cursor first; at the end of the text there is
   // none and the new one is appended.
   if (!mInsertMode && mCursorPos < S32(mTextBuffer.length()))
   {
      UTF16Buffer replaced;
      mTextBuffer.extract(U32(mCursorPos), 1, replaced);
   }
   mTextBuffer.insert(U32(mCursorPos), singleChar(c));
   ++mCursorPos;
   mTextChanged = true;
   textChanged();
}

void GuiTextEditCtrl::copyToClipboard(bool cut)
{
   // A password must not leave the control through the clipboard.
   if (mPassword || !hasSelection())
      return;
   saveUndo();
   const UTF16Buffer selected =
      mTextBuffer.substring(U32(mSelectionStart), U32(mSelectionEnd - mSelectionStart));
   // A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units),
   // and the 4 extra bytes leave room for the terminator. Ten units get 34 bytes.
   std::vector<UTF8> text(selected.length() * 3 + 4);
   convertUTF16toUTF8(selected.units(), text.data(), U32(text.size()));
   Input::setClipboard(reinterpret_cast<const char*>(text.data()));
   if (cut)
      deleteSelection();
   clearSelection();
}

// The clipboard's text without markup and control characters (at most 63
// bytes), cut further to what the length limit leaves.
void GuiTextEditCtrl::pasteFromClipboard()
{
   const std::string stripped = StripMLControlChars(Input::getClipboard());
   // Leaves before saveUndo, so pasting nothing keeps the selection and the undo state.
   if (stripped.empty())
      return;
   UTF16Buffer pasted(reinterpret_cast<const UTF8*>(stripped.c_str()));
   saveUndo();
   const S32 length = S32(mTextBuffer.length());
   if (hasSelection())
      deleteSelection();
   // The length was taken before the selection went, as in typeCharacter: a limit of 10 and 8
   // units of old text leave room for 2. The max covers a text that is already over the limit,
   // since setText does not apply it.
   const S32 room = std::max(mMaxStrLen - length, 0);
   if (S32(pasted.length()) > room)
      pasted = pasted.substring(0, U32(room));
   mTextBuffer.insert(U32(mCursorPos), pasted);
   mCursorPos += S32(pasted.length());
   textChanged();
}

void GuiTextEditCtrl::playRefusedSound()
{
   if (!mDeniedSound)
      return;
   if (AUDIOHANDLE handle = alxCreateSourceFromProfile(mDeniedSound))
      alxPlay(handle);
}

// --- history ---------------------------------------------------------------------------------

// A full history drops its oldest line. Password text never enters it.
void GuiTextEditCtrl::enterHistory(bool moveBrowseIndex)
{
   const S32 capacity = historyCapacity();
   if (capacity == 0 || mPassword)
      return;
   char text[LineSize];
   getText(text);
   // Only the newest line is compared, so the same text can occur again further back.
   if (mHistoryNewest < 0 || std::strcmp(text, mHistoryLines[size_t(mHistoryNewest)].data()) != 0)
   {
      if (mHistoryNewest + 1 >= capacity)
      {
         // Rotation brings the oldest line to the last slot, where the new text overwrites it: A B
         // C becomes B C A, then B C D.
         std::rotate(mHistoryLines.begin(), mHistoryLines.begin() + 1, mHistoryLines.end());
         mHistoryNewest = capacity - 1;
         // The lines have moved down by one, so the browse index moves with them to stay on the
         // same line.
         if (mHistoryCursor > 0)
            --mHistoryCursor;
      }
      else
         ++mHistoryNewest;
      std::memcpy(mHistoryLines[size_t(mHistoryNewest)].data(), text, LineSize);
   }
   if (moveBrowseIndex)
      mHistoryCursor = mHistoryNewest + 1;
}

// "up" (step -1) and "down" (step 1). Past the newest line the text empties;
// before the oldest nothing changes.
void GuiTextEditCtrl::recallHistory(S32 step)
{
   // Stores the unfinished line before browsing, without moving the browse index. With A and B
   // stored and the index at 2, typing x and pressing "up" stores x at 2 and shows B; "down"
   // brings x back.
   if (mTextChanged)
   {
      enterHistory(false);
      mTextChanged = false;
   }
   mHistoryCursor += step;
   if (mHistoryCursor < 0)
   {
      mHistoryCursor = 0;
      return;
   }
   if (mHistoryCursor > mHistoryNewest)
   {
      mHistoryCursor = mHistoryNewest + 1;
      if (step > 0)
         setText("");
      return;
   }
   // Leaves the cursor at the end of the recalled line. mTextChanged stays false, so stepping
   // through the history adds no lines to it.
   setText(mHistoryLines[size_t(mHistoryCursor)].data());
}

// --- validation and Return ---------------------------------------------------------------------

void GuiTextEditCtrl::validate()
{
   SimObjectPtr<GuiTextEditCtrl> self = this;
   enterHistory(true);
   // runCommand reports a deletion itself; callScript is not asked for one, hence the safe pointer
   // tested after it.
   if (isSet(mValidateCommand) && !runCommand(mValidateCommand))
      return;
   callScript("onValidate");
   if (self)
      invalidate();
}

void GuiTextEditCtrl::onFocusLost()
{
   validate();
}

void GuiTextEditCtrl::forceValidateText()
{
   // Runs the validate command alone, with neither a history entry nor the onValidate callback.
   // The result can be ignored because no member is used afterwards.
   if (isSet(mValidateCommand))
      runCommand(mValidateCommand);
}

bool GuiTextEditCtrl::onReturn()
{
   SimObjectPtr<GuiTextEditCtrl> self = this;
   // Read before any script runs, since the last step needs it after the callbacks.
   const bool returnTab = mProfile && mProfile->mReturnTab;
   if (returnTab)
      validate();
   if (!self)
      return true;
   // Validation may have stored this line already; enterHistory then finds it equal to the newest
   // and adds nothing, unless the script changed the text.
   enterHistory(true);
   mTextChanged = false;
   if (isSet(mAltConsoleCommand) && !runCommand(mAltConsoleCommand))
      return true;
   callScript("onReturn");
   if (self && returnTab)
      if (GuiCanvas* canvas = findCanvas())
         canvas->focusNextTabStop();
   // The key counts as handled whatever the scripts did.
   return true;
}

// --- keys ----------------------------------------------------------------------------------------

void GuiTextEditCtrl::moveSelectionLeft()
{
   if (mCursorPos <= 0 || mTextBuffer.length() == 0)
      return;
   // The cursor sits at one end of the selection and the other end stays fixed. At the right end a
   // step left shrinks the selection; one that was a single character long is cleared by
   // setSelection.
   if (hasSelection() && mCursorPos == mSelectionEnd)
   {
      --mCursorPos;
      setSelection(mSelectionStart, mSelectionEnd - 1);
      return;
   }
   // Extends to the left: from cursor 3 without a selection this selects 2 to 3, and the next step
   // 1 to 3.
   const S32 oldCursor = mCursorPos--;
   setSelection(mCursorPos, hasSelection() ? mSelectionEnd : oldCursor);
}

void GuiTextEditCtrl::moveSelectionRight()
{
   if (mCursorPos >= S32(mTextBuffer.length()))
      return;
   if (hasSelection() && mCursorPos == mSelectionStart)
   {
      ++mCursorPos;
      setSelection(mSelectionStart + 1, mSelectionEnd);
      return;
   }
   // Starts an empty selection at the cursor, so that the step below makes it one character long:
   // cursor 1 gives 1 to 2.
   if (!hasSelection())
      mSelectionStart = mSelectionEnd = mCursorPos;
   ++mCursorPos;
   setSelection(mSelectionStart, mSelectionEnd + 1);
}

// Shift, with or without Ctrl.
bool GuiTextEditCtrl::handleShiftKey(const GuiEventInfo& event, bool& handled)
{
   // "handled" says whether this table took the key, the return value whether the event is
   // consumed. A key it does not take, such as a capital letter, goes on to the later handlers.
   handled = true;
   const S32 length = S32(mTextBuffer.length());
   switch (event.keyCode)
   {
   case KEY_TAB:
      if (!mTabComplete)
         return Parent::onKeyDown(event);
      completeTab("1");
      return true;
   case KEY_END:
      // Must come before the cursor moves, since the old cursor is the other end of the selection.
      // A selection made earlier is replaced, not extended.
      setSelection(mCursorPos, length);
      mCursorPos = length;
      return true;
   case KEY_HOME:
      setSelection(0, mCursorPos);
      mCursorPos = 0;
      return true;
   case KEY_LEFT: moveSelectionLeft(); return true;
   case KEY_RIGHT: moveSelectionRight(); return true;
   default: handled = false; return false;
   }
}

// Ctrl without Alt (Ctrl with Alt is AltGr, which types).
bool GuiTextEditCtrl::handleCtrlKey(const GuiEventInfo& event, bool& handled)
{
   // Emacs-style letters stand for the plain editing keys.
   static const struct
   {
      U8 letter, key;
   } kAliases[] = {{letterKey('a'), KEY_HOME}, {letterKey('e'), KEY_END},
                   {letterKey('b'), KEY_LEFT}, {letterKey('f'), KEY_RIGHT},
                   {letterKey('p'), KEY_UP},   {letterKey('n'), KEY_DOWN},
                   {letterKey('d'), KEY_DELETE}};
   handled = true;
   const U8 key = event.keyCode;
   if (key == letterKey('c') || key == letterKey('x'))
      copyToClipboard(key == letterKey('x'));
   else if (key == letterKey('v'))
      pasteFromClipboard();
   else if (key == letterKey('z'))
   {
      // No undo during a drag: mDragStart is an index into the present text and would not fit the
      // swapped one.
      if (!mDragging)
         undo();
   }
   else if (key == KEY_DELETE || key == letterKey('u'))
   {
      saveUndo();
      mTextBuffer.set("");
      mCursorPos = 0;
      clearSelection();
      textChanged();
   }
   else
   {
      for (const auto& alias : kAliases)
         if (alias.letter == key)
            return handlePlainKey(alias.key, event, handled);
      handled = false;
      return false;
   }
   return true;
}

bool GuiTextEditCtrl::handlePlainKey(U8 keyCode, const GuiEventInfo& event, bool& handled)
{
   handled = true;
   const S32 length = S32(mTextBuffer.length());
   switch (keyCode)
   {
   case KEY_RETURN:
   case KEY_NUMPADENTER: return onReturn();
   case KEY_ESCAPE:
      if (!isSet(mEscapeCommand))
         return Parent::onKeyDown(event);
      // Returns at once, so it does not matter here whether the script deleted the control.
      runCommand(mEscapeCommand);
      return true;
   case KEY_END:
   case KEY_HOME:
      clearSelection();
      mCursorPos = keyCode == KEY_END ? length : 0;
      return true;
   case KEY_LEFT:
   case KEY_RIGHT:
      clearSelection();
      // Moves one step from the cursor, not to an edge of the selection that was just cleared; the
      // clamp stops it at both ends of the text.
      mCursorPos = std::clamp(mCursorPos + (keyCode == KEY_RIGHT ? 1 : -1), 0, length);
      return true;
   case KEY_UP: recallHistory(-1); return true;
   case KEY_DOWN: recallHistory(1); return true;
   // Switches between inserting and overwriting, which typeCharacter looks at.
   case KEY_INSERT: mInsertMode = !mInsertMode; return true;
   case KEY_DELETE: return deleteForward();
   default: handled = false; return false;
   }
}

// The rows for any modifiers that the rows above did not take.
bool GuiTextEditCtrl::handleOtherKey(const GuiEventInfo& event)
{
   switch (event.keyCode)
   {
   case KEY_TAB:
      if (!mTabComplete)
         return Parent::onKeyDown(event);
      completeTab("0");
      return true;
   case KEY_ESCAPE:
   case KEY_UP:
   // Up and Down arrive here only with a modifier, since the plain ones browse the history.
   case KEY_DOWN: return Parent::onKeyDown(event);
   default: break;
   }
   const UTF16 c = event.ascii;
   GFont* font = mFont.getObject();
   // Control codes and characters missing from the font are not typed. With sinkAllKeyEvents the
   // short circuit swallows the key before the base class sees it.
   if (c < 0x20 || !font || !font->isValidChar(c))
      return mSinkAllKeyEvents || Parent::onKeyDown(event);
   typeCharacter(c);
   return true;
}

bool GuiTextEditCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mActive)
      return false;
   // Requested before the key is handled, because afterwards a script may have deleted the
   // control.
   invalidate();
   // Backspace is taken before the modifiers are looked at, so it works the same with any of them
   // held.
   if (event.keyCode == KEY_BACKSPACE)
      return deleteBackward();
   const bool shift = (event.modifier & SI_SHIFT) != 0;
   const bool ctrl = (event.modifier & SI_CTRL) && !(event.modifier & SI_ALT);
   bool handled = false;
   bool consumed = false;
   if (shift)
      consumed = handleShiftKey(event, handled);
   if (!handled && ctrl)
      consumed = handleCtrlKey(event, handled);
   if (!handled && !(event.modifier & (SI_SHIFT | SI_CTRL | SI_ALT)))
      consumed = handlePlainKey(event.keyCode, event, handled);
   // "handled" and "consumed" are locals, so this line and the tests above stay valid after a
   // handler whose script deleted the control.
   return handled ? consumed : handleOtherKey(event);
}

// --- the mouse -----------------------------------------------------------------------------------

S32 GuiTextEditCtrl::indexAtPoint(const Point2I& point)
{
   const S32 x = point.x - localToGlobalCoord(Point2I(0, 0)).x;
   invalidate();
   // -1 means left of the control and -2 at or beyond its right edge; any other result is an index
   // from 0 to the text's length.
   if (x < 0)
      return -1;
   if (x >= mBounds.extent.x)
      return -2;
   GFont* font = mFont.getObject();
   const S32 length = S32(mTextBuffer.length());
   if (length == 0 || !font)
      return 0;
   const UTF16Buffer shown = shownText();
   // Both are screen coordinates, so the difference is the distance from the start of the text,
   // also when it is scrolled.
   const S32 target = point.x - mTextOffsetX;
   S32 edge = 0;
   for (S32 i = 0; i < length; ++i)
   {
      const U32 from = shownIndex(i);
      edge += S32(font->getStrNWidth(shown.units() + from, shownIndex(i + 1) - from));
      // The first character whose right edge lies beyond the point wins. With characters 8 wide
      // and a target of 20 the edges are 8, 16 and 24, giving index 2; a point left of the text
      // gives 0.
      if (edge > target)
         return i;
   }
   return length;
}

void GuiTextEditCtrl::onMouseDown(const GuiEventInfo& event)
{
   // Stays false until the capture and the focus are settled, so a script run on the way does not
   // find a drag in progress.
   mDragging = false;
   if (event.mouseClickCount >= 2)
      setSelection(0, S32(mTextBuffer.length()));
   else
      clearSelection();
   const S32 index = indexAtPoint(event.mousePoint);
   mCursorPos = index == -1 ? 0 : index == -2 ? S32(mTextBuffer.length()) : index;
   // The fixed end of the selection that onMouseDragged builds.
   mDragStart = mCursorPos;
   SimObjectPtr<GuiTextEditCtrl> self = this;
   captureMouse();
   if (self)
      setFirstResponder(); // tells the old focus, whose script may delete this
   if (self)
      mDragging = true;
}

void GuiTextEditCtrl::onMouseDragged(const GuiEventInfo& event)
{
   const S32 index = indexAtPoint(event.mousePoint);
   // Beyond an edge only the direction is noted here; the cursor stays where it is and onPreRender
   // moves it.
   mDragScroll = index == -1 ? -1 : index == -2 ? 1 : 0;
   if (index >= 0)
      mCursorPos = index;
   // Dragging either way gives an ordered pair: a start at 4 and a cursor at 2 select 2 to 4.
   setSelection(std::min(mDragStart, mCursorPos), std::max(mDragStart, mCursorPos));
}

void GuiTextEditCtrl::onMouseUp(const GuiEventInfo&)
{
   mDragging = false;
   mDragScroll = 0;
   releaseMouse();
}

void GuiTextEditCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent)
{
   showCursor = true;
   cursor = nullptr;
   if (!mEditCursorLookedUp)
   {
      GuiCursor* found = nullptr;
      Sim::findObject("TextEditCursor", found);
      mEditCursor = found;
      // Set even when nothing was found, so a missing cursor object is not searched for on every
      // call.
      mEditCursorLookedUp = true;
   }
   const RectI screen(localToGlobalCoord(Point2I(0, 0)), mBounds.extent);
   if (screen.pointInRect(lastEvent.mousePoint))
      cursor = mEditCursor;
}

// The cursor blinks while the control holds the focus; a drag past an edge
// moves the cursor a character per frame.
void GuiTextEditCtrl::onPreRender()
{
   // The base version, which copies the bound variable into the caption each frame, is not called
   // here, so the variable does not replace text being typed.
   if (!holdsFirstResponder())
      return;
   ++mBlinkFrames;
   const U32 now = Platform::getVirtualTime();
   // Both limits must be passed: when frames take a second each, the cursor changes every fourth
   // frame rather than on each one. The unsigned subtraction survives a wrap of the clock.
   if (now - mBlinkTime > BlinkMs && mBlinkFrames > BlinkMinFrames)
   {
      mCursorOn = !mCursorOn;
      mBlinkTime = now;
      mBlinkFrames = 0;
      invalidate();
   }
   if (!mDragging)
      return;
   if (mDragScroll < 0 && mCursorPos > 0)
      --mCursorPos;
   else if (mDragScroll > 0 && mCursorPos < S32(mTextBuffer.length()))
      ++mCursorPos;
}

// --- drawing -------------------------------------------------------------------------------------

UTF16Buffer GuiTextEditCtrl::shownText() const
{
   if (!mPassword)
      return mTextBuffer;
   const UTF16Buffer mask(reinterpret_cast<const UTF8*>(mPasswordMask ? mPasswordMask : ""));
   UTF16Buffer shown;
   for (U32 i = 0; i < mTextBuffer.length(); ++i)
      shown.append(mask);
   return shown;
}

U32 GuiTextEditCtrl::shownIndex(S32 index) const
{
   if (!mPassword)
      return U32(index);
   const UTF16Buffer mask(reinterpret_cast<const UTF8*>(mPasswordMask ? mPasswordMask : ""));
   // Must match shownText: with a mask of two units, text index 3 is position 6 in the shown text.
   return U32(index) * mask.length();
}

void GuiTextEditCtrl::onRender(Point2I offset, const RectI&)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile)
      return;
   const RectI rect(offset, mBounds.extent);
   if (mProfile->mOpaque)
      device->drawRectFill(offset, offset + mBounds.extent - Point2I(1, 1), mProfile->mFillColor);
   if (mProfile->mBorder)
      drawProfileBorder(rect, mProfile);
   drawEditText(rect, holdsFirstResponder());
}

// Keeps the cursor in view: past an edge the text moves by a quarter of the
// box, or far enough that its end lies at the far edge.
void GuiTextEditCtrl::scrollToCursor(const RectI& rect, S32 inset, S32 shownWidth,
                                     const UTF16Buffer& shown)
{
   GFont* font = mFont.getObject();
   const U32 cursor = shownIndex(mCursorPos);
   const S32 before = S32(font->getStrNWidth(shown.units(), cursor));
   // The character at the cursor must fit as well; at the end of the text the inset stands in for
   // it.
   const S32 glyph = mCursorPos < S32(mTextBuffer.length())
                        ? S32(font->getStrNWidth(shown.units() + cursor, shownIndex(mCursorPos + 1) - cursor))
                        : inset;
   const S32 quarter = rect.extent.x / 4;
   const S32 right = rect.point.x + rect.extent.x - inset;
   if (mTextOffsetX + before + glyph >= right)
      mTextOffsetX = shownWidth < before + quarter ? right - shownWidth : mTextOffsetX - quarter;
   else if (mTextOffsetX + before < rect.point.x + inset)
      mTextOffsetX = before - quarter < 0 ? rect.point.x + inset : mTextOffsetX + quarter;
}

void GuiTextEditCtrl::drawEditText(const RectI& rect, bool focused)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mFont.getObject();
   if (!device || !font || !mProfile)
      return;
   const S32 length = S32(mTextBuffer.length());
   // The measuring below indexes the shown text by the cursor, so it must lie within the text
   // first.
   mCursorPos = std::clamp(mCursorPos, 0, length);
   const UTF16Buffer shown = shownText();
   const Point2I textOffset = mProfile->mTextOffset;
   const S32 inset = textOffset.x != 0 ? textOffset.x : DefaultInset;
   const S32 fontHeight = S32(font->getHeight());
   // Centres the line between equal offsets at top and bottom: a font 14 high in a box of 20
   // without an offset starts 3 pixels down.
   const S32 textY = rect.point.y + textOffset.y + (rect.extent.y - 2 * textOffset.y - fontHeight) / 2;
   const S32 width = S32(font->getStrNWidth(shown.units(), shown.length()));
   const bool fits = width < rect.extent.x - inset;
   S32 justified = rect.point.x + inset;
   if (fits && mProfile->mAlignment == GuiControlProfile::RightJustify)
      justified = rect.point.x + rect.extent.x - inset - width;
   else if (fits && mProfile->mAlignment == GuiControlProfile::CenterJustify)
      justified = rect.point.x + (rect.extent.x - width) / 2;
   const ColorI textColor = mActive ? mProfile->mFontColor : mProfile->mFontColorNA;
   mTextOffsetY = textY;
   if (mResetTextOffset)
   {
      mTextOffsetX = justified;
      mResetTextOffset = false;
   }
   const S32 right = rect.point.x + rect.extent.x - inset;
   // A text that fits sits at its justified place each time. A longer one keeps its scroll
   // position, except that a right or centre justified text is pulled back to the right edge when
   // a gap opens there.
   if (fits)
      mTextOffsetX = justified;
   else if (mProfile->mAlignment != GuiControlProfile::LeftJustify && mTextOffsetX + width < right)
      mTextOffsetX = right - width;

   S32 cursorX = 0;
   if (focused)
   {
      scrollToCursor(rect, inset, width, shown);
      // Measured after scrollToCursor, which may have moved mTextOffsetX.
      cursorX = mTextOffsetX + S32(font->getStrNWidth(shown.units(), shownIndex(mCursorPos)));
   }
   else
      clearSelection();
   // A selection outside the text would make the unsigned counts below wrap or read past the shown
   // text.
   if (mSelectionStart > length || mSelectionEnd > length || mSelectionEnd < mSelectionStart)
      clearSelection();

   // Before the selection, the selection on its background, after it.
   const U32 selStart = shownIndex(mSelectionStart), selEnd = shownIndex(mSelectionEnd);
   // Three consecutive parts: "hello" with 1 to 3 selected gives 0, 1, 3, 5. Without a selection
   // the bounds are 0, 5, 5, 5, and the last two parts are empty and skipped.
   const U32 bounds[4] = {0, hasSelection() ? selStart : shown.length(),
                          hasSelection() ? selEnd : shown.length(), shown.length()};
   Point2I pen(mTextOffsetX, mTextOffsetY);
   for (U32 part = 0; part < 3; ++part)
   {
      const U32 count = bounds[part + 1] - bounds[part];
      if (count == 0)
         continue;
      const UTF16* units = shown.units() + bounds[part];
      const bool selected = part == 1;
      if (selected)
      {
         const S32 partWidth = S32(font->getStrNWidth(units, count));
         device->drawRectFill(Point2I(pen.x, rect.point.y),
                              Point2I(pen.x + partWidth, rect.point.y + rect.extent.y - 1),
                              mProfile->mFillColorHL);
      }
      device->mBitmapModulation = GFXVertexColor(selected ? mProfile->mFontColorHL : textColor);
      pen.x += S32(device->drawTextN(font, pen, units, count,
                                     mPassword ? nullptr : mProfile->mFontColors));
   }

   if (focused && mCursorOn)
   {
      // When the font is as tall as the box or taller, the line spans the box instead of the text.
      const bool lower = fontHeight < rect.extent.y;
      const S32 top = lower ? textY : rect.point.y;
      const S32 bottom = lower ? textY + fontHeight : rect.point.y + rect.extent.y;
      device->drawLine(F32(cursorX), F32(top), F32(cursorX), F32(bottom), mProfile->mCursorColor);
   }
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiTextEditCtrl, getText, const char*, 2, 2, "()")
{
   // The size matches the LineSize bytes that getText may write.
   char* text = Con::getReturnBuffer(GuiTextEditCtrl::LineSize);
   object->getText(text);
   return text;
}

ConsoleMethod(GuiTextEditCtrl, getCursorPos, S32, 2, 2, "()")
{
   return object->getCursorPos();
}

ConsoleMethod(GuiTextEditCtrl, setCursorPos, void, 3, 3, "(index)")
{
   object->setCursorPos(strToInt(argv[2]));
}

ConsoleMethod(GuiTextEditCtrl, selectAllText, void, 2, 2, "()")
{
   object->selectAllText();
}

ConsoleMethod(GuiTextEditCtrl, forceValidateText, void, 2, 2, "()")
{
   object->forceValidateText();
}
