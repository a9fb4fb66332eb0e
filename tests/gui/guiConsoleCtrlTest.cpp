// The console views: the log list following printed lines inside a scroll
// container, its colours by level; the expression box evaluated every
// frame and sized to its result; the input line that takes no typing.
#include "guiTestSupport.h"

#include "gui/controls/guiConsole.h"
#include "gui/controls/guiConsoleEditCtrl.h"
#include "gui/controls/guiConsoleTextCtrl.h"
#include "gui/controls/guiScrollCtrl.h"

namespace
{
class ConsoleViewTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      installFixedFont(14); // 14 high, 7 pixels a character
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Fixed\";"
           "  fontSize = 14; canKeyFocus = true; fontColor = \"1 1 1 255\";"
           "  fontColorHL = \"2 2 2 255\"; fontColorNA = \"3 3 3 255\"; };"
           "new GuiControlProfile(FitProfile : GuiDefaultProfile) { autoSizeWidth = true;"
           "  autoSizeHeight = true; };"
           "new GuiControlProfile(RightProfile : GuiDefaultProfile) { justify = \"right\"; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page);");
      Con::clearLog();
   }

   void frame() { mCanvas->drawFrame(false); }

   // Prints lines "line 1" .. "line n" of the length given (padded with x).
   static void printLines(S32 count, S32 length = 6)
   {
      for (S32 i = 1; i <= count; ++i)
      {
         std::string text = "line " + std::to_string(i);
         text.resize(size_t(std::max<S32>(length, S32(text.size()))), 'x');
         Con::printf("%s", text.c_str());
      }
   }
};
} // namespace

TEST_F(ConsoleViewTest, PrintedLinesAreKeptOnePerLineWithTheirLevel)
{
   Con::printf("one\ttab");
   Con::warnf("two\nthree");
   Con::errorf("four");
   Con::ConsoleLogEntry* entries = nullptr;
   U32 count = 0;
   Con::getLockLog(entries, count);
   std::vector<std::string> lines;
   for (U32 i = 0; i < count; ++i)
      lines.push_back(std::to_string(entries[i].level) + " " + entries[i].text);
   // Printed while the log is held: not kept, and nothing moves under the reader.
   Con::printf("five");
   Con::ConsoleLogEntry* again = nullptr;
   U32 countAgain = 0;
   Con::getLockLog(again, countAgain);
   Con::unlockLog();
   EXPECT_EQ((std::vector<std::string>{"0 one\ttab", "1 two", "1 three", "2 four"}), lines);
   EXPECT_EQ(count, countAgain);
   EXPECT_EQ(entries, again);
   // A cleared log is empty; the buffer keeps a bounded number of lines.
   Con::clearLog();
   EXPECT_EQ(0u, GuiConsole::logLineCount());
   {
      ConsoleCapture quiet;
      printLines(3000);
   }
   EXPECT_LT(GuiConsole::logLineCount(), 3000u);
   EXPECT_GT(GuiConsole::logLineCount(), 500u);
   Con::getLockLog(entries, count);
   EXPECT_STREQ("line 3000", entries[count - 1].text);
   Con::unlockLog();
}

TEST_F(ConsoleViewTest, NewLinesAddRowsAndAViewAtTheBottomFollows)
{
   addToPage("new GuiScrollCtrl(Scroll) { Extent = \"200 100\"; hScrollBar = \"alwaysOff\";"
             "  vScrollBar = \"alwaysOff\"; new GuiConsole(Log); }");
   auto* log = find<GuiConsole>("Log");
   auto* scroll = find<GuiScrollCtrl>("Scroll");
   frame(); // the first frame's own messages gone, the log is empty
   Con::clearLog();
   frame();
   EXPECT_EQ(Point2I(1, 0), log->getGridSize());
   printLines(10, 8);
   frame();
   // Cells as wide as the widest line (8 characters) + 6, a line high.
   EXPECT_EQ(Point2I(1, 10), log->getGridSize());
   EXPECT_EQ(Point2I(8 * 7 + 6, 14), log->getCellSize());
   EXPECT_EQ(Point2I(62, 140), log->getExtent());
   // The last row's bottom at the bottom of the content area.
   const S32 contentHeight = scroll->getContentExt().y;
   ASSERT_GT(contentHeight, 80);
   ASSERT_LT(contentHeight, 140);
   EXPECT_EQ(140 - contentHeight, scroll->getScrollOffset().y);

   const struct
   {
      const char* step; // scrolled to the top first, or not
      S32 rows;
      bool atBottom; // else still at the top
   } steps[] = {{"", 13, true}, {"top", 16, false}, {"", 19, false}};
   S32 printed = 10;
   for (const auto& s : steps)
   {
      if (std::string(s.step) == "top")
         scroll->scrollToPoint(0, 0);
      printLines(3, 4);
      printed += 3;
      frame();
      EXPECT_EQ(Point2I(1, s.rows), log->getGridSize()) << printed;
      EXPECT_EQ(s.atBottom ? s.rows * 14 - contentHeight : 0, scroll->getScrollOffset().y)
         << printed;
   }
   EXPECT_EQ(62, log->getCellSize().x); // shorter lines keep the width

   // A cleared log shrinks the grid, the cells stay as wide.
   Con::clearLog();
   frame();
   EXPECT_EQ(Point2I(1, 0), log->getGridSize());
   EXPECT_EQ(62, log->getCellSize().x);
   EXPECT_EQ(0, log->getWidestLineWidth(0, 0));
}

TEST_F(ConsoleViewTest, LinesAreDrawnInTheColourOfTheirLevel)
{
   addToPage("new GuiConsole(Log) { Position = \"10 20\"; }");
   auto* log = find<GuiConsole>("Log");
   Con::printf("plain");
   Con::warnf("warned");
   Con::errorf("failed");
   frame();
   ASSERT_EQ(Point2I(1, 3), log->getGridSize());
   const struct
   {
      S32 row;
      ColorI color;
   } rows[] = {{0, {1, 1, 1, 255}}, {1, {2, 2, 2, 255}}, {2, {3, 3, 3, 255}}};
   for (const auto& r : rows)
   {
      mDevice->clearLog();
      log->onRenderCell(Point2I(10, 20 + r.row * 14), Point2I(0, r.row), false, false);
      const std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::Draw);
      ASSERT_EQ(1u, draws.size()) << r.row;
      const auto* v = reinterpret_cast<const GFXVertexPCT*>(draws[0].vertices.data());
      EXPECT_EQ(r.color, v->color.getColor()) << r.row;
      EXPECT_FLOAT_EQ(13.0f, std::min(v[0].point.x, v[3].point.x) + 0.0f) << r.row; // x + 3
   }
   // A row past the log draws nothing.
   mDevice->clearLog();
   log->onRenderCell(Point2I(10, 62), Point2I(0, 3), false, false);
   EXPECT_TRUE(mDevice->recordsOf(GFXRecord::Draw).empty());
   // Widest of a range: in the log only.
   EXPECT_EQ(6 * 7 + 6, log->getWidestLineWidth(0, 2));
   EXPECT_EQ(5 * 7 + 6, log->getWidestLineWidth(0, 0));
   for (const Point2I range : {Point2I(-1, 1), Point2I(0, 3), Point2I(2, 1)})
      EXPECT_EQ(0, log->getWidestLineWidth(range.x, range.y)) << range.x << " " << range.y;
}

TEST_F(ConsoleViewTest, TheExpressionBoxShowsItsResultEveryFrame)
{
   addToPage("new GuiConsoleTextCtrl(Box) { Profile = FitProfile; Position = \"50 60\";"
             "  Extent = \"10 10\"; expression = \"$watched\"; }");
   auto* box = find<GuiConsoleTextCtrl>("Box");
   const struct
   {
      const char* script;
      const char* result;
   } steps[] = {
       {"$watched = 12;", "12"},
       {"$watched = \"abcdef\";", "abcdef"},
       {"Box.setValue(\"1 + 2\");", "3"},
       {"Box.setValue(\"nosuchfunction()\");", ""},
   };
   for (const auto& s : steps)
   {
      {
         ConsoleCapture quiet;
         eval(s.script);
         frame();
      }
      EXPECT_EQ(s.result, eval("return Box.getValue();")) << s.script;
      const S32 width = std::max(S32(std::strlen(s.result)) * 7 + 4, 8); // 8: the least width
      EXPECT_EQ(Point2I(width, 18), box->getExtent()) << s.script;
      EXPECT_EQ(Point2I(50, 60), box->getPosition());
   }
   // A long result is cut to 255 characters.
   eval("Box.setValue(\"strrepeat(\\\"ab\\\", 200)\");");
   eval("function strrepeat(%t, %n) { %r = \"\"; for (%i = 0; %i < %n; %i++) %r = %r @ %t; return %r; }");
   frame();
   EXPECT_EQ(255u, std::strlen(box->getResult()));
}

TEST_F(ConsoleViewTest, TheExpressionBoxIsWhiteWithItsTextJustified)
{
   const struct
   {
      const char* profile;
      S32 textX; // the text's left edge
   } cases[] = {{"GuiDefaultProfile", 102}, {"RightProfile", 100 + 80 - 14 - 2}};
   for (const auto& c : cases)
   {
      addToPage(std::string("new GuiConsoleTextCtrl(Box) { Profile = ") + c.profile +
                "; Position = \"100 200\"; Extent = \"80 20\"; expression = \"\\\"ab\\\"\"; }");
      frame();
      const std::vector<std::string> images = imagesOf("Box");
      const std::vector<std::string> shapes = drawnShapes(*mDevice);
      ASSERT_GE(shapes.size(), 3u);
      EXPECT_EQ("fill 100,200-179,219 255,255,255", shapes[0]) << c.profile;
      EXPECT_EQ("outline 100,200-179,219 0,0,0", shapes[1]) << c.profile;
      ASSERT_EQ(1u, images.size());
      S32 left = 0;
      ASSERT_EQ(1, std::sscanf(images[0].c_str() + images[0].find(' '), "%d,", &left));
      EXPECT_EQ(c.textX, left) << c.profile;
      eval("Box.delete();");
   }
}

TEST_F(ConsoleViewTest, AnExpressionThatDeletesItsBoxEndsTheFrame)
{
   addToPage("new GuiConsoleTextCtrl(Box) { expression = \"Box.delete()\"; }");
   ConsoleCapture quiet; // the call's value is void
   frame();
   EXPECT_EQ(nullptr, find("Box"));
}

TEST_F(ConsoleViewTest, TheInputLineTakesNoTyping)
{
   addToPage("new GuiConsoleEditCtrl(Input) { Position = \"10 10\"; Extent = \"200 20\";"
             "  text = \"keep\"; }");
   eval("Input.makeFirstResponder(true);");
   ASSERT_EQ(find("Input"), mCanvas->getFirstResponder());
   const struct
   {
      U16 code;
      U16 ascii;
   } keys[] = {{KEY_A, 'a'}, {KEY_BACKSPACE, 0}, {KEY_RETURN, 0}, {KEY_UP, 0}, {KEY_TAB, 0}};
   for (const auto& k : keys)
   {
      EXPECT_TRUE(key(k.code, SI_MAKE, 0, k.ascii)) << k.code;
      key(k.code, SI_BREAK);
      EXPECT_EQ("keep", eval("return Input.getValue();")) << k.code;
   }
   EXPECT_EQ(find("Input"), mCanvas->getFirstResponder()); // Tab moved nothing
   EXPECT_EQ("1", eval("return Input.useSiblingScroller;"));
}
