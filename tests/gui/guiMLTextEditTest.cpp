// GuiMLTextEditCtrl through the canvas: keys typed, deleted, cut, copied
// and pasted (SDL's clipboard under the offscreen driver), cursor moves by
// line and column, the cursor's geometry and drawing, the escape command,
// and its height never below its parent's. The font is "Fixed" 16: 16
// high, 8 pixels a character; the control's top-left is at (100, 100).
#include "guiTestSupport.h"

#include "gui/controls/guiMLTextEditCtrl.h"
#include "gui/controls/guiScrollCtrl.h"
#include "platform/platformInput.h"


namespace
{
constexpr U16 letter(char c)
{
   return U16(KEY_A + (c - 'a'));
}

class MLTextEditTest : public GuiClipboardTest
{
protected:
   void SetUp() override
   {
      GuiClipboardTest::SetUp();
      for (U32 size : {16u, 32u})
         installFixedFont(size);
      ConsoleCapture quiet;
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16;"
           "  canKeyFocus = true; modal = true; fontColor = \"1 2 3\"; cursorColor = \"9 8 7\"; };"
           "new GuiControl(Screen) { Extent = \"800 600\";"
           "  new GuiMLTextEditCtrl(E) { Position = \"100 100\"; Extent = \"200 10\"; }; };"
           "Canvas.setContent(Screen); $url = \"\";"
           "function E::onURL(%this, %target) { $url = %target; }");
      mEdit = find<GuiMLTextEditCtrl>("E");
   }

   void setText(const std::string& markup)
   {
      mEdit->setText(markup.c_str(), U32(markup.size()));
      mEdit->reflow();
   }

   // Presses at screen (x, y) and releases at (toX, y): the focus comes
   // with it.
   void drag(S32 x, S32 toX, S32 y = 105)
   {
      moveTo(x, y);
      mouseButton(KEY_BUTTON0, true);
      moveTo(toX, y);
      mouseButton(KEY_BUTTON0, false);
   }
   // Selects [from, to) of the first line by dragging; the cursor ends at to.
   void select(S32 from, S32 to) { drag(101 + 8 * from, 101 + 8 * to); }
   // Takes the focus with a click and puts the cursor at index.
   void focusAt(S32 index)
   {
      drag(290, 290, 500);
      mEdit->setCursorPosition(index);
   }

   GuiMLTextEditCtrl* mEdit = nullptr;
};
} // namespace

TEST_F(MLTextEditTest, KeysEditAtTheCursorAndOverTheSelection)
{
   const struct
   {
      const char* name;
      const char* text;
      S32 cursor, selectFrom, selectTo; // selectFrom < 0: no selection
      S32 maxChars;
      const char* clipboard;
      U16 code;
      U8 modifier;
      U16 ascii;
      const char* wantText;
      U32 wantCursor;
      bool wantSelection;
      const char* wantClipboard;
      bool consumed;
   } cases[] = {
       {"type", "abcdef", 2, -1, 0, -1, "", letter('x'), 0, 'x', "abxcdef", 3, false, "", true},
       {"type over", "abcdef", 0, 1, 4, -1, "", letter('x'), 0, 'x', "axef", 2, false, "", true},
       {"type shifted", "abc", 1, -1, 0, -1, "", letter('x'), SI_LSHIFT, 'X', "aXbc", 2, false, "", true},
       {"type accented", "abc", 3, -1, 0, -1, "", KEY_NULL, 0, 0xE9, "abc\xC3\xA9", 4, false, "", true},
       {"backspace at 0", "abcdef", 0, -1, 0, -1, "", KEY_BACKSPACE, 0, 0, "abcdef", 0, false, "", true},
       {"backspace", "abcdef", 3, -1, 0, -1, "", KEY_BACKSPACE, 0, 0, "abdef", 2, false, "", true},
       {"backspace over", "abcdef", 0, 1, 4, -1, "", KEY_BACKSPACE, 0, 0, "aef", 1, false, "", true},
       {"delete at end", "abcdef", 6, -1, 0, -1, "", KEY_DELETE, 0, 0, "abcdef", 6, false, "", true},
       {"delete", "abcdef", 2, -1, 0, -1, "", KEY_DELETE, 0, 0, "abdef", 2, false, "", true},
       {"delete over", "abcdef", 0, 1, 4, -1, "", KEY_DELETE, 0, 0, "aef", 1, false, "", true},
       {"tab", "abcdef", 2, -1, 0, -1, "", KEY_TAB, 0, 0, "ab\tcdef", 3, false, "", true},
       {"return over", "abcdef", 0, 1, 4, -1, "", KEY_RETURN, 0, 0, "a\nef", 2, false, "", true},
       {"copy", "abcdef", 0, 1, 4, -1, "", letter('c'), SI_LCTRL, 0, "abcdef", 4, true, "bcd", true},
       {"copy nothing", "abcdef", 2, -1, 0, -1, "keep", letter('c'), SI_LCTRL, 0, "abcdef", 2, false, "keep", true},
       {"cut", "abcdef", 0, 1, 4, -1, "", letter('x'), SI_RCTRL, 0, "aef", 1, false, "bcd", true},
       {"paste", "abcdef", 2, -1, 0, -1, "XY", letter('v'), SI_LCTRL, 0, "abXYcdef", 4, false, "XY", true},
       {"paste over", "abcdef", 0, 1, 4, -1, "XY", letter('v'), SI_LCTRL, 0, "aXYef", 3, false, "XY", true},
       {"paste empty", "abcdef", 2, -1, 0, -1, "", letter('v'), SI_LCTRL, 0, "abcdef", 2, false, "", true},
       {"ctrl letter", "abcdef", 2, -1, 0, -1, "", letter('a'), SI_LCTRL, 1, "abcdef", 2, false, "", false},
       {"right clears", "abcdef", 0, 1, 4, -1, "", KEY_RIGHT, 0, 0, "abcdef", 5, false, "", true},
       {"escape", "abcdef", 2, -1, 0, -1, "", KEY_ESCAPE, 0, 0, "abcdef", 2, false, "", false},
       // maxChars 10: the text stays below 10 characters.
       {"full", "abcdefghi", 9, -1, 0, 10, "", letter('x'), 0, 'x', "abcdefghi", 9, false, "", true},
       {"paste cut", "abcdefgh", 8, -1, 0, 10, "XYZ", letter('v'), SI_LCTRL, 0, "abcdefghX", 9, false, "XYZ", true},
       {"paste cut whole", "abcdefgh", 4, -1, 0, 10, "\xC3\xA9\xC3\xA8", letter('v'), SI_LCTRL, 0,
        "abcd\xC3\xA9" "efgh", 5, false, "\xC3\xA9\xC3\xA8", true},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.name);
      mEdit->setText("", 0);
      eval("E.maxChars = " + std::to_string(c.maxChars) + ";");
      setText(c.text);
      if (c.selectFrom >= 0)
         select(c.selectFrom, c.selectTo);
      else
         focusAt(c.cursor);
      Input::setClipboard(c.clipboard);
      EXPECT_EQ(c.consumed, key(c.code, SI_MAKE, c.modifier, c.ascii));
      EXPECT_EQ(c.wantText, eval("return E.getText();"));
      EXPECT_EQ(c.wantCursor, mEdit->getCursorPosition());
      EXPECT_EQ(c.wantSelection, mEdit->isSelectionActive());
      EXPECT_STREQ(c.wantClipboard, Input::getClipboard());
   }
}

TEST_F(MLTextEditTest, UpAndDownKeepTheColumnUntilAnotherKey)
{
   // Lines: "abcdefgh" 0..8, "ab" 9..11, "abcdefgh" 12..20, "xyz" 21..24.
   setText("abcdefgh\nab\nabcdefgh\nxyz");
   const struct
   {
      S32 start;
      std::vector<U16> keys;
      std::vector<U32> cursors; // after each key
   } cases[] = {
       // Through the short line and on: column 5 again; past the text's
       // end the column is forgotten, so up goes to column 3.
       {5, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP}, {11, 17, 24, 15}},
       {3, {KEY_DOWN, KEY_DOWN}, {11, 15}},
       {5, {KEY_DOWN, KEY_RIGHT, KEY_DOWN}, {11, 12, 21}}, // Right forgets the column
       {5, {KEY_UP}, {5}},                                 // the first line
       {22, {KEY_DOWN}, {22}},                             // the last line
       {14, {KEY_END, KEY_HOME, KEY_LEFT}, {20, 12, 11}},
       {0, {KEY_LEFT}, {0}},
       {24, {KEY_RIGHT, KEY_UP}, {24, 15}},
   };
   for (const auto& c : cases)
   {
      focusAt(c.start);
      std::vector<U32> cursors;
      for (U16 code : c.keys)
      {
         EXPECT_TRUE(key(code));
         cursors.push_back(mEdit->getCursorPosition());
      }
      EXPECT_EQ(c.cursors, cursors) << "from " << c.start;
   }
   EXPECT_EQ("abcdefgh\nab\nabcdefgh\nxyz", eval("return E.getText();"));
}

TEST_F(MLTextEditTest, TheCursorStandsInItsLineAtItsRunsX)
{
   // "ab" (16 wide), a 15-character font tag, "cd" in the 32 font (32 wide)
   // on a 32-high line, then "x" on the next line.
   setText("ab<font:Fixed:32>cd\nx");
   const struct
   {
      U32 cursor;
      Point2I top, bottom;
   } cases[] = {
       {0, {0, 0}, {0, 32}},    {1, {8, 0}, {8, 32}},     {5, {16, 0}, {16, 32}}, // in the tag
       {18, {32, 0}, {32, 32}}, {19, {48, 0}, {48, 32}}, {20, {0, 32}, {0, 64}},
       {21, {16, 32}, {16, 64}},
   };
   for (const auto& c : cases)
   {
      mEdit->setCursorPosition(S32(c.cursor));
      Point2I top, bottom;
      ColorI color;
      mEdit->getCursorPositionAndColor(top, bottom, color);
      EXPECT_EQ(c.top, top) << c.cursor;
      EXPECT_EQ(c.bottom, bottom) << c.cursor;
      // The colour of the run it stands in, else the profile's cursor colour.
      EXPECT_EQ(c.cursor == 5 ? ColorI(9, 8, 7, 255) : ColorI(1, 2, 3, 255), color) << c.cursor;
   }
   EXPECT_EQ(0, mEdit->findLineOfIndex(19)->y);
   EXPECT_EQ(32, mEdit->findLineOfIndex(20)->y);
}

TEST_F(MLTextEditTest, TheCursorIsDrawnWhileTheControlHasTheFocus)
{
   setText("abcdef");
   const auto cursorLines = [&]
   {
      mDevice->clearLog();
      mEdit->onRender(Point2I(100, 100), RectI(0, 0, 800, 600));
      std::vector<std::string> lines;
      for (const std::string& shape : drawnShapes(*mDevice))
         if (shape.rfind("line ", 0) == 0)
            lines.push_back(shape);
      return lines;
   };
   EXPECT_TRUE(cursorLines().empty());
   focusAt(2);
   EXPECT_EQ(std::vector<std::string>{"line 116,100-116,116 9,8,7"}, cursorLines());
   // Typed but not laid out yet: nothing of the old layout is drawn.
   key(letter('x'), SI_MAKE, 0, 'x');
   EXPECT_TRUE(cursorLines().empty());
   mEdit->onPreRender();
   EXPECT_EQ(std::vector<std::string>{"line 124,100-124,116 9,8,7"}, cursorLines());
}

TEST_F(MLTextEditTest, TheControlIsNeverShorterThanItsParent)
{
   setText("one line");
   EXPECT_EQ(600, mEdit->getExtent().y);
   std::string tall;
   for (int i = 0; i < 50; ++i)
      tall += "line\n";
   setText(tall);
   EXPECT_EQ(50 * 16 + 16, mEdit->getExtent().y);
   // A click below the text still lands in the control.
   setText("short");
   drag(150, 150, 650 - 100);
   EXPECT_TRUE(mEdit->holdsFirstResponder());
}

TEST_F(MLTextEditTest, EscapeRunsTheEscapeCommandAndLinksAreNotClicked)
{
   setText("go <a:somewhere>there</a>");
   drag(130, 130); // on the link
   EXPECT_EQ("", eval("return $url;"));
   eval("E.escapeCommand = \"$escaped = $escaped + 1;\"; $escaped = 0;");
   EXPECT_TRUE(key(KEY_ESCAPE));
   EXPECT_EQ("1", eval("return $escaped;"));
   // A command that deletes the control.
   eval("E.escapeCommand = \"E.delete();\";");
   SimObjectPtr<GuiMLTextEditCtrl> edit = mEdit;
   EXPECT_TRUE(key(KEY_ESCAPE));
   EXPECT_FALSE(edit);
}

TEST_F(MLTextEditTest, InAScrollPaneTheViewFollowsTheCursor)
{
   eval("new GuiControlProfile(Pane) {}; new GuiScrollCtrl(S) { profile = Pane; extent = \"100 50\";"
        "hScrollBar = \"alwaysOff\"; vScrollBar = \"dynamic\"; };"
        "new GuiMLTextEditCtrl(Notes) { position = \"1 1\"; extent = \"80 10\"; };"
        "S.add(Notes); Screen.add(S); Notes.setText(\"a\\nb\\nc\\nd\\ne\\nf\");");
   auto* notes = find<GuiMLTextEditCtrl>("Notes");
   auto* scroll = find<GuiScrollCtrl>("S");
   notes->reflow();
   ASSERT_EQ(96, notes->getExtent().y);
   EXPECT_EQ(0, scroll->getScrollOffset().y);
   drag(20, 20, 20); // the focus; the cursor goes to the first line
   const S32 view = scroll->getContentExt().y;
   for (int i = 0; i < 5; ++i)
      key(KEY_DOWN);
   EXPECT_EQ(96 - view, scroll->getScrollOffset().y); // the last line at the bottom
   for (int i = 0; i < 5; ++i)
      key(KEY_UP);
   EXPECT_EQ(0, scroll->getScrollOffset().y);
   // A new line typed at the end comes into view with the next layout.
   notes->setCursorPosition(11);
   key(KEY_RETURN);
   notes->onPreRender();
   EXPECT_EQ(112 - view, scroll->getScrollOffset().y);
   // A short text fills the content area, within the pane's frame: nothing
   // to scroll.
   eval("Notes.setText(\"short\");");
   notes->reflow();
   EXPECT_EQ(view, notes->getExtent().y);
   EXPECT_FALSE(scroll->isVertBarEnabled());
}
