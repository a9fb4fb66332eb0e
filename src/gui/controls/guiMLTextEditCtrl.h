// GuiMLTextEditCtrl: GuiMLTextCtrl's text made editable. It types at the
// cursor (over the selection when there is one), deletes with Backspace and
// Delete, inserts tabs and newlines, moves the cursor by character, to the
// ends of its line and up and down a line at a time (keeping the column
// over consecutive moves), copies, cuts and pastes through the platform's
// clipboard, and runs escapeCommand on Escape. It is never shorter than its
// parent (a scroll pane's content area), so a click below the text still
// lands in it, and it draws the cursor while it holds the keyboard focus. Links in its text are not
// clickable. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"

class GuiMLTextEditCtrl : public GuiMLTextCtrl
{
public:
   typedef GuiMLTextCtrl Parent;

   GuiMLTextEditCtrl();
   DECLARE_CONOBJECT(GuiMLTextEditCtrl);
   static void registerFields();

   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   // Script text run when Escape is pressed; empty passes Escape on.
   StringTableEntry mEscapeCommand;

private:
   // The keys of each modifier set; false when the key is not theirs.
   bool handleCtrlKey(U8 keyCode);
   bool handlePlainKey(const GuiEventInfo& event, bool& consumed);
   // Types the event's character over the selection; without one the key
   // goes to GuiMLTextCtrl.
   bool typeCharacter(const GuiEventInfo& event);
   void replaceSelection(const char* text);
   // Home, End, Left and Right.
   void moveCursorInLine(U8 keyCode);
   // Up or down a line, keeping the remembered column.
   void moveCursorVertically(bool up);
};
