// GuiTextEditCtrl: the single-line text entry. It edits a UTF-16 text with a
// cursor and a selection (cursor, selection and length limit count UTF-16
// units; every character the edit holds is one unit, see core/unicode.h),
// scrolls the text horizontally to keep the cursor in view, blinks the
// cursor, selects with the mouse (dragging past an edge scrolls; a double
// click selects all), copies, cuts and pastes through the platform's
// clipboard, keeps one level of undo (a second undo reverts the first) and a
// history of entered lines browsed with up and down, types in insert or
// overwrite mode, accepts only digits under a numbersOnly profile, and runs
// script when the text changes (Command), on Return (AltCommand,
// "onReturn"), on Escape (escapeCommand) and when it loses the focus
// (validate, "onValidate").
//
// Password edits (password = true) draw passwordMask once per character
// and keep their text to themselves: copying and cutting do nothing, no
// line enters the history, the bound variable is never written and the
// text is never interned.
//
// The history holds the allocated count of lines (historySize when the
// control was added); a later change of historySize changes nothing, and
// every history index stays below that count. Main thread only.
#pragma once

#include "core/utf16Buffer.h"
#include "gui/controls/guiTextCtrl.h"

#include <array>
#include <vector>

class AudioProfile;
class GuiCursor;

class GuiTextEditCtrl : public GuiTextCtrl
{
public:
   typedef GuiTextCtrl Parent;
   // Bytes of a history line and of getText's buffer, terminator included.
   static constexpr U32 LineSize = 256;
   // Bytes of the text written to the bound variable, terminator included.
   static constexpr U32 VariableTextSize = 1024;

   GuiTextEditCtrl();
   DECLARE_CONOBJECT(GuiTextEditCtrl);
   static void registerFields();

   bool onAdd() override;
   void onFieldChanged(StringTableEntry fieldName) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent) override;
   void onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onPreRender() override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onFocusLost() override;
   bool onKeyDown(const GuiEventInfo& event) override;
   void setText(const char* text) override;

   // Draws the (masked) text, the selection and, when focused, the cursor
   // in the screen rectangle, scrolling the text to keep the cursor in view.
   virtual void drawEditText(const RectI& rect, bool focused);

   using Parent::getText;
   // The text as UTF-8 into a buffer of LineSize bytes.
   void getText(char* buffer) const;
   bool hasText() const { return mTextBuffer.length() > 0; }
   void setPasswordMask(const char* mask);
   void setCursorPos(S32 index);
   S32 getCursorPos() const { return mCursorPos; }
   // The selection [start, end); both 0 when there is none.
   S32 getSelectionStart() const { return mSelectionStart; }
   S32 getSelectionEnd() const { return mSelectionEnd; }
   void selectAllText();
   // What losing the focus does: the text enters the history, the validate
   // command and "onValidate" run.
   void validate();
   // Runs the validate command only.
   void forceValidateText();
   void playRefusedSound();

protected:
   // --- editing ---
   bool hasSelection() const { return mSelectionEnd > mSelectionStart; }
   void clearSelection() { mSelectionStart = mSelectionEnd = 0; }
   // The edited text becomes the text, the cursor goes to its end.
   void replaceText(const char* text);
   // [start, end) becomes the selection; an empty range clears it.
   void setSelection(S32 start, S32 end);
   // Removes the selection and puts the cursor at its start.
   void deleteSelection();
   void saveUndo();
   void undo();
   // Runs Command and writes the bound variable (never for a password).
   void textChanged();
   bool deleteBackward();
   bool deleteForward();
   void typeCharacter(UTF16 c);
   void copyToClipboard(bool cut);
   void pasteFromClipboard();

   // --- keys, by the rows of the key table ---
   bool handleShiftKey(const GuiEventInfo& event, bool& handled);
   bool handleCtrlKey(const GuiEventInfo& event, bool& handled);
   bool handlePlainKey(U8 keyCode, const GuiEventInfo& event, bool& handled);
   bool handleOtherKey(const GuiEventInfo& event);
   bool onReturn();
   void moveSelectionLeft();
   void moveSelectionRight();

   // --- history ---
   S32 historyCapacity() const { return S32(mHistoryLines.size()); }
   void enterHistory(bool moveBrowseIndex);
   void recallHistory(S32 step);

   // --- drawing and the mouse ---
   // The shown text: the text, or the mask once per character.
   UTF16Buffer shownText() const;
   // A text index as an index into the shown text.
   U32 shownIndex(S32 index) const;
   // The text index at a screen point: -1 left of the control, -2 right of it.
   S32 indexAtPoint(const Point2I& point);
   void scrollToCursor(const RectI& rect, S32 inset, S32 shownWidth, const UTF16Buffer& shown);

   // Runs script text with $ThisControl set; false when the control is
   // gone afterwards.
   bool runCommand(const char* script);
   // "onTabComplete" with "1" for Shift+Tab, "0" for Tab.
   void completeTab(const char* backwards);

   UTF16Buffer mTextBuffer;
   StringTableEntry mValidateCommand;
   StringTableEntry mEscapeCommand;
   AudioProfile* mDeniedSound = nullptr;
   S32 mBlinkFrames = 0;
   U32 mBlinkTime = 0;
   bool mCursorOn = false;
   SimObjectPtr<GuiCursor> mEditCursor;
   bool mEditCursorLookedUp = false;
   bool mInsertMode = true;
   S32 mDragStart = 0;
   S32 mTextOffsetX = 0;
   S32 mTextOffsetY = 0;
   bool mResetTextOffset = true;
   bool mDragging = false;
   bool mTabComplete = false;
   S32 mDragScroll = 0;
   UTF16Buffer mUndoBuffer;
   S32 mUndoSelectionStart = 0;
   S32 mUndoSelectionEnd = 0;
   S32 mUndoCursor = 0;
   S32 mSelectionStart = 0;
   S32 mSelectionEnd = 0;
   S32 mCursorPos = 0;
   bool mTextChanged = false;
   S32 mHistoryNewest = -1;
   S32 mHistoryCursor = 0;
   S32 mHistorySize = 0;
   bool mPassword = false;
   StringTableEntry mPasswordMask;
   bool mSinkAllKeyEvents = false;
   // Oldest first; allocated when the control is added.
   std::vector<std::array<char, LineSize>> mHistoryLines;
};
