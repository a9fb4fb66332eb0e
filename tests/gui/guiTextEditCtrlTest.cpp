// The text edit through the canvas: the key table (cursor moves, selection,
// undo, clipboard), typing with its limits, the history, the commands and
// callbacks, the password mask, and the mouse.
#include "guiTestSupport.h"

#include "gui/controls/guiTextEditCtrl.h"


namespace
{
class TextEditTest : public GuiClipboardTest
{
protected:
   void SetUp() override
   {
      GuiClipboardTest::SetUp();
      eval("$GUI::fontCacheDirectory = \"cache\";"
           "new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Arial\";"
           "  fontSize = 14; };"
           "new GuiControlProfile(EditProfile : GuiDefaultProfile) { tab = true; canKeyFocus = true;"
           "  fillColorHL = \"0 0 255 255\"; fontColorHL = \"255 255 255 255\"; };"
           "new GuiControlProfile(DigitProfile : EditProfile) { numbersOnly = true; };"
           "$Log = \"\";");
      mCanvas->drawFrame(false);
   }

   // Puts an edit with the fields under the canvas and gives it the focus.
   GuiTextEditCtrl* makeEdit(const std::string& fields)
   {
      eval("new GuiControl(Page) { Extent = \"800 600\";"
           "  new GuiTextEditCtrl(Edit) { Profile = EditProfile; Position = \"100 100\";"
           "    Extent = \"200 20\"; " + fields + " }; };"
           "Canvas.setContent(Page); Edit.makeFirstResponder(true);");
      auto* edit = find<GuiTextEditCtrl>("Edit");
      EXPECT_EQ(edit, mCanvas->getFirstResponder());
      return edit;
   }

   // The text with the selection in [ ] and the cursor as |.
   static std::string state(const GuiTextEditCtrl* edit)
   {
      char text[GuiTextEditCtrl::LineSize];
      edit->getText(text);
      const std::string plain = text;
      std::string shown;
      for (size_t i = 0; i <= plain.size(); ++i)
      {
         const S32 at = S32(i);
         if (edit->getSelectionEnd() > 0 && at == edit->getSelectionStart())
            shown += '[';
         if (at == edit->getCursorPos())
            shown += '|';
         if (edit->getSelectionEnd() > 0 && at == edit->getSelectionEnd())
            shown += ']';
         if (i < plain.size())
            shown += plain[i];
      }
      return shown;
   }

   // Characters as the platform posts typed text.
   void type(const std::string& text)
   {
      for (char c : text)
         key(KEY_NULL, SI_MAKE, 0, U16(U8(c)));
   }
   void press(U16 code, U8 modifier = 0) { key(code, SI_MAKE, modifier); }
   static std::string log() { return eval("return $Log;"); }
};

constexpr U16 letter(char c)
{
   return U16(KEY_A + (c - 'a'));
}
} // namespace

// --- the key table -------------------------------------------------------------------------------

TEST_F(TextEditTest, TheKeyTableMovesTheCursorSelectsAndUndoes)
{
   GuiTextEditCtrl* edit = makeEdit("text = \"hello world\";");
   ASSERT_NE(nullptr, edit);
   EXPECT_EQ("hello world|", state(edit));
   const struct
   {
      U16 code;
      U8 modifier;
      const char* after;
   } steps[] = {
      {KEY_HOME, 0, "|hello world"},
      {KEY_LEFT, 0, "|hello world"}, // not below 0
      {KEY_RIGHT, 0, "h|ello world"},
      {KEY_RIGHT, SI_LSHIFT, "h[e|]llo world"},
      {KEY_RIGHT, SI_RSHIFT, "h[el|]lo world"},
      {KEY_LEFT, SI_LSHIFT, "h[e|]llo world"},
      {KEY_LEFT, SI_LSHIFT, "h|ello world"}, // the emptied selection is cleared
      {KEY_LEFT, SI_LSHIFT, "[|h]ello world"},
      {KEY_RIGHT, SI_LSHIFT, "h|ello world"},
      {KEY_END, SI_LSHIFT, "h[ello world|]"},
      {KEY_HOME, SI_LSHIFT, "[|hello world]"},
      {KEY_END, 0, "hello world|"},
      {KEY_RIGHT, 0, "hello world|"}, // not beyond the length
      {KEY_BACKSPACE, 0, "hello worl|"},
      {letter('a'), SI_LCTRL, "|hello worl"}, // Ctrl+A is home
      {KEY_DELETE, 0, "|ello worl"},
      {letter('d'), SI_RCTRL, "|llo worl"},   // Ctrl+D is delete
      {letter('f'), SI_LCTRL, "l|lo worl"},   // Ctrl+F is right
      {letter('e'), SI_LCTRL, "llo worl|"},   // Ctrl+E is end
      {letter('b'), SI_LCTRL, "llo wor|l"},   // Ctrl+B is left
      {KEY_HOME, SI_LSHIFT | SI_LCTRL, "[|llo wor]l"}, // Shift rows win over Ctrl
      {KEY_BACKSPACE, 0, "|l"},
      {letter('z'), SI_LCTRL, "[|llo wor]l"}, // undo restores text, selection and cursor
      {letter('z'), SI_LCTRL, "|l"},          // a second undo reverts the first
      {letter('u'), SI_LCTRL, "|"},           // Ctrl+U clears
      {KEY_BACKSPACE, 0, "|"},                // nothing at the start
      {KEY_DELETE, SI_LCTRL, "|"},
   };
   for (const auto& s : steps)
   {
      EXPECT_TRUE(key(s.code, SI_MAKE, s.modifier)) << s.after;
      EXPECT_EQ(s.after, state(edit));
   }
}

TEST_F(TextEditTest, TypingInsertsOverwritesAndRefusesPastTheLimits)
{
   constexpr U16 Typed = 0xFF00, SelectAll = 0xFE00;
   const struct
   {
      const char* fields;
      const char* before; // the text; the cursor at its end
      std::vector<U16> keys; // key codes, SelectAll, or Typed + a character
      const char* after;
   } cases[] = {
      {"", "ac", {KEY_LEFT, Typed + 'b'}, "ab|c"},
      {"", "ac", {KEY_LEFT, KEY_INSERT, Typed + 'b'}, "ab|"},
      {"", "ab", {KEY_INSERT, Typed + 'c', Typed + 'd'}, "abcd|"}, // overwrite at the end appends
      {"maxLength = 3;", "abc", {Typed + 'd'}, "abc|"},
      // The length before the selection was removed counts.
      {"maxLength = 5;", "abcde", {SelectAll, Typed + 'x'}, "|"},
      {"maxLength = 3;", "abc", {KEY_INSERT, KEY_HOME, Typed + 'x'}, "x|bc"},
      {"Profile = DigitProfile;", "", {Typed + '-', Typed + '1', Typed + 'a', Typed + '-'}, "-1|"},
      {"Profile = DigitProfile;", "5", {KEY_HOME, Typed + '-', Typed + '-'}, "-|5"},
      {"Profile = DigitProfile;", "-5", {KEY_INSERT, KEY_HOME, Typed + '-'}, "-|5"},
   };
   for (const auto& c : cases)
   {
      GuiTextEditCtrl* edit = makeEdit(std::string("text = \"") + c.before + "\";" + c.fields);
      ASSERT_NE(nullptr, edit);
      for (U16 k : c.keys)
      {
         if (k >= Typed)
            type(std::string(1, char(k - Typed)));
         else if (k == SelectAll)
         {
            press(KEY_HOME);
            press(KEY_END, SI_LSHIFT);
         }
         else
            press(k);
      }
      EXPECT_EQ(c.after, state(edit)) << c.fields << " " << c.before;
      eval("Page.delete();");
   }
}

TEST_F(TextEditTest, ControlCharactersAndUnshowableKeysGoToTheParentUnlessSunk)
{
   GuiTextEditCtrl* edit = makeEdit("");
   EXPECT_FALSE(key(KEY_F1)); // no character: the page and the canvas leave it
   EXPECT_FALSE(key(KEY_ESCAPE));
   EXPECT_EQ("|", state(edit));
   eval("Edit.sinkAllKeyEvents = true;");
   EXPECT_TRUE(key(KEY_F1));
   EXPECT_FALSE(key(KEY_ESCAPE)); // Escape, up and down always reach the parent
   // Inactive, nothing is consumed.
   eval("Edit.setActive(false);");
   GuiEventInfo typed;
   typed.ascii = 'a';
   EXPECT_FALSE(edit->onKeyDown(typed));
   EXPECT_EQ("|", state(edit));
}

// --- the clipboard -------------------------------------------------------------------------------

TEST_F(TextEditTest, CopyCutAndPasteGoThroughTheClipboard)
{
   GuiTextEditCtrl* edit = makeEdit("text = \"abc\"; maxLength = 8;");
   Input::setClipboard("");
   press(letter('c'), SI_LCTRL); // no selection: nothing
   EXPECT_STREQ("", Input::getClipboard());
   // A double click selects all; Ctrl+C copies it and clears the selection.
   moveTo(110, 110);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   const S32 cursor = edit->getCursorPos();
   EXPECT_EQ(0, edit->getSelectionStart());
   EXPECT_EQ(3, edit->getSelectionEnd());
   press(letter('c'), SI_LCTRL);
   EXPECT_STREQ("abc", Input::getClipboard());
   EXPECT_EQ(0, edit->getSelectionEnd());
   EXPECT_EQ(cursor, edit->getCursorPos());
   press(KEY_END);
   press(letter('v'), SI_RCTRL);
   EXPECT_EQ("abcabc|", state(edit));
   press(letter('v'), SI_RCTRL); // only two more fit
   EXPECT_EQ("abcabcab|", state(edit));
   // Cut removes the selection; undo brings it back.
   press(KEY_LEFT, SI_LSHIFT);
   press(KEY_LEFT, SI_LSHIFT);
   press(letter('x'), SI_LCTRL);
   EXPECT_STREQ("ab", Input::getClipboard());
   EXPECT_EQ("abcabc|", state(edit));
   press(letter('z'), SI_LCTRL);
   EXPECT_EQ("abcabc[|ab]", state(edit));
   // Markup and control characters are stripped; at most 63 bytes come in.
   Input::setClipboard("<font:Arial:12>x\t<color:ff0000>y");
   eval("Edit.maxLength = 255; Edit.setText(\"\");");
   press(letter('v'), SI_LCTRL);
   EXPECT_EQ("xy|", state(edit));
   eval("Edit.setText(\"\");");
   Input::setClipboard(std::string(100, 'q').c_str());
   press(letter('v'), SI_LCTRL);
   EXPECT_EQ(std::string(63, 'q') + "|", state(edit));
}

// --- the history ----------------------------------------------------------------------------------

TEST_F(TextEditTest, TheHistoryKeepsTheNewestLinesAndBrowsesThem)
{
   GuiTextEditCtrl* edit = makeEdit("historySize = 3;");
   for (const char* line : {"one", "two", "three", "four"})
   {
      eval(std::string("Edit.setText(\"") + line + "\");");
      press(KEY_RETURN);
   }
   const char* const recalled[] = {"four|", "three|", "two|", "two|"}; // the oldest stays
   for (const char* expected : recalled)
   {
      press(KEY_UP);
      EXPECT_EQ(expected, state(edit));
   }
   press(KEY_DOWN);
   EXPECT_EQ("three|", state(edit));
   press(KEY_DOWN);
   press(KEY_DOWN);
   EXPECT_EQ("|", state(edit)); // past the newest line the text empties
   // An edited line enters the history when browsing away from it; down
   // comes back to it.
   type("five");
   press(KEY_UP);
   EXPECT_EQ("four|", state(edit));
   press(KEY_DOWN);
   EXPECT_EQ("five|", state(edit));

   // A larger historySize after the control was added changes nothing: the
   // history stays three lines long.
   eval("Edit.historySize = 50;");
   for (S32 i = 0; i < 10; ++i)
   {
      eval("Edit.setText(\"line" + std::to_string(i) + "\");");
      press(KEY_RETURN);
   }
   for (S32 i = 0; i < 5; ++i)
      press(KEY_UP);
   EXPECT_EQ("line7|", state(edit));
}

TEST_F(TextEditTest, WithoutAHistoryDownEmptiesAndUpKeeps)
{
   GuiTextEditCtrl* edit = makeEdit("text = \"abc\";");
   press(KEY_RETURN);
   press(KEY_UP);
   EXPECT_EQ("abc|", state(edit));
   press(KEY_DOWN);
   EXPECT_EQ("|", state(edit));
}

// --- commands, callbacks and the password ---------------------------------------------------

TEST_F(TextEditTest, CommandsAndCallbacksRunWithThisControl)
{
   eval("function Edit::onReturn(%this) { $Log = $Log @ \"return(\" @ %this.getText() @ \");\"; }"
        "function Edit::onValidate(%this) { $Log = $Log @ \"validate;\"; }"
        "function Edit::onTabComplete(%this, %back) { $Log = $Log @ \"tab\" @ %back @ \";\"; }");
   GuiTextEditCtrl* edit = makeEdit(
      "Variable = \"$Typed\"; Command = \"$Log = $Log @ \\\"cmd\\\" @ ($ThisControl == Edit.getId()) @ \\\";\\\";\";"
      "AltCommand = \"$Log = $Log @ \\\"alt;\\\";\"; escapeCommand = \"$Log = $Log @ \\\"esc;\\\";\";"
      "validate = \"$Log = $Log @ \\\"check;\\\";\"; tabComplete = true;");
   type("ab");
   EXPECT_EQ("cmd1;cmd1;", log());
   EXPECT_EQ("ab", eval("return $Typed;"));
   eval("$Log = \"\";");
   press(KEY_RETURN);
   press(KEY_ESCAPE);
   press(KEY_TAB);
   press(KEY_TAB, SI_LSHIFT);
   EXPECT_EQ("alt;return(ab);esc;tab0;tab1;", log());
   eval("$Log = \"\"; Edit.forceValidateText();");
   EXPECT_EQ("check;", log());
   // Losing the focus validates.
   eval("$Log = \"\"; new GuiTextEditCtrl(Other) { Profile = EditProfile; }; Page.add(Other);"
        "Other.makeFirstResponder(true);");
   EXPECT_EQ("check;validate;", log());
   EXPECT_NE(edit, mCanvas->getFirstResponder());
}

TEST_F(TextEditTest, AScriptDeletingTheEditOnChangeStopsItCleanly)
{
   makeEdit("Command = \"Edit.delete();\"; Variable = \"$Typed\";");
   eval("$Typed = \"\";");
   type("a");
   EXPECT_EQ(nullptr, find("Edit"));
   EXPECT_EQ("", eval("return $Typed;"));
}

TEST_F(TextEditTest, APasswordStaysOutOfHistoryVariableAndClipboard)
{
   GuiTextEditCtrl* edit = makeEdit("password = true; historySize = 4; Variable = \"$Secret\";");
   eval("$Secret = \"\";");
   type("hunter2");
   EXPECT_EQ("", eval("return $Secret;"));
   EXPECT_EQ("hunter2", eval("return Edit.getText();")); // the login reads it
   Input::setClipboard("before");
   press(KEY_HOME, SI_LSHIFT);
   press(letter('c'), SI_LCTRL);
   press(letter('x'), SI_LCTRL);
   EXPECT_STREQ("before", Input::getClipboard());
   EXPECT_EQ("[|hunter2]", state(edit));
   eval("Edit.setText(\"other\");");
   EXPECT_EQ("", eval("return $Secret;"));
   press(KEY_RETURN);
   press(KEY_UP);
   EXPECT_EQ("other|", state(edit)); // nothing was entered: up keeps the text
   press(KEY_DOWN);
   EXPECT_EQ("|", state(edit));
   press(KEY_UP);
   EXPECT_EQ("|", state(edit));
}

// The mask is drawn in place of every character: a password edit draws
// exactly what a plain edit holding the mask characters draws.
TEST_F(TextEditTest, APasswordEditDrawsOnlyTheMask)
{
   makeEdit("password = true; text = \"secret\";");
   auto textDraws = [this] {
      mDevice->clearLog();
      mCanvas->drawFrame(false);
      std::vector<std::vector<U8>> draws;
      for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
         if (draw.texture)
            draws.push_back(draw.vertices);
      return draws;
   };
   eval("Edit.makeFirstResponder(false);");
   const auto masked = textDraws();
   ASSERT_FALSE(masked.empty());
   eval("Edit.password = false; Edit.setText(\"******\");");
   EXPECT_EQ(masked, textDraws());
   eval("Edit.setText(\"secret\");");
   EXPECT_NE(masked, textDraws());
   eval("Edit.password = true; Edit.passwordMask = \"#\";");
   EXPECT_NE(masked, textDraws());
}

// --- the mouse -------------------------------------------------------------------------------------

TEST_F(TextEditTest, PressAndDragSetTheCursorAndTheSelection)
{
   GuiTextEditCtrl* edit = makeEdit("text = \"abcdef\";");
   mCanvas->drawFrame(false); // places the text
   moveTo(50, 110); // left of the control: index 0
   edit->onMouseDown([] {
      GuiEventInfo e;
      e.mousePoint = Point2I(50, 110);
      e.mouseClickCount = 1;
      return e;
   }());
   EXPECT_EQ("|abcdef", state(edit));
   EXPECT_EQ(edit, mCanvas->getMouseCapture());
   GuiEventInfo drag;
   drag.mousePoint = Point2I(299, 110); // inside, past the text: the length
   edit->onMouseDragged(drag);
   EXPECT_EQ("[abcdef|]", state(edit));
   drag.mousePoint = Point2I(400, 110); // right of it: the frames scroll the cursor
   edit->onMouseDragged(drag);
   edit->onMouseUp(drag);
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
}
