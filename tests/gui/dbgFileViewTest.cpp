// The debugger's source pane: the file's lines, the flags and the stop, the
// search, gutter clicks, the watched variable under the mouse, drags and
// the drawn signs and highlights. The fixed font makes every character 7
// pixels wide and a row 16 high (font height 14 + 2).
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gui/editor/dbgFileView.h"
#include "platform/platformInput.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
// Row r's middle and character i's middle of the text, in the canvas (the
// view lies at the canvas's origin).
constexpr S32 RowY(S32 r)
{
   return r * 16 + 8;
}
constexpr S32 CharX(S32 i)
{
   return DbgFileView::TextX + i * 7 + 3;
}

// Lines 2 to 4 hold "count" five times, twice in line 4 after the first.
const char* const kScript = "function main()\n"
                            "{\n"
                            "\t%count = 1;\r\n"
                            "   echo($count);\n"
                            "   echo(%count SPC \"count COUNT\");\n"
                            "   return %last\n"
                            "}";

class DbgFileViewTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      writeFile("art/main.cs", kScript);
      writeFile("art/ends.cs", "a\nb\n");
      writeFile("art/empty.cs", "");
      const char* mods[] = {"art"};
      ResManager::get()->setModPaths(1, mods);
      installFixedFont(14);
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Fixed\"; fontSize = 14;"
           "  fontColor = \"1 1 1 255\"; fontColorHL = \"2 2 2 255\"; fillColorHL = \"5 5 5 255\"; };"
           "new GuiControl(Page) { extent = \"800 600\"; };"
           "Canvas.setContent(Page);"
           "$Log = \"\";"
           "function View::onSetBreakPoint(%this, %line) { $Log = $Log @ \"set \" @ %line @ \";\"; }"
           "function View::onRemoveBreakPoint(%this, %line) { $Log = $Log @ \"remove \" @ %line @ \";\"; }"
           "function View::onSetWatch(%this, %word) { $Log = $Log @ \"watch \" @ %word @ \";\"; }");
      addToPage("new DbgFileView(View) { position = \"0 0\"; extent = \"400 300\"; }");
      view = find<DbgFileView>("View");
      ASSERT_NE(nullptr, view);
   }

   void writeFile(const char* name, const char* text)
   {
      std::ofstream(mRoot / name, std::ios::binary) << text;
   }

   static std::string log()
   {
      const std::string logged = eval("return $Log;");
      eval("$Log = \"\";");
      return logged;
   }

   // A click at a canvas point; far from the last one unless double is set.
   void click(S32 x, S32 y, bool doubleClick = false)
   {
      if (!doubleClick)
         Platform::advanceTime(1000);
      moveTo(x, y);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
   }

   std::vector<std::string> lineTexts() const
   {
      std::vector<std::string> texts;
      for (const DbgFileView::Line& line : view->getLines())
         texts.push_back(line.text);
      return texts;
   }

   DbgFileView* view = nullptr;
};
} // namespace

TEST_F(DbgFileViewTest, OpenSplitsTheFileIntoLinesAndKeepsItWhenAFileCannotBeRead)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   const std::vector<std::string> expected = {"function main()", "{", "   %count = 1;",
                                              "   echo($count);",
                                              "   echo(%count SPC \"count COUNT\");",
                                              "   return %last", "}"};
   EXPECT_EQ(expected, lineTexts());
   EXPECT_EQ(Point2I(1, 7), view->getGridSize());
   // The widest line's 34 characters plus the text's inset; the font's height plus 2.
   EXPECT_EQ(Point2I(34 * 7 + DbgFileView::TextX, 16), view->getCellSize());
   EXPECT_EQ(Point2I(34 * 7 + DbgFileView::TextX, 7 * 16), view->getExtent());

   // The file shown already is not read again (here it is gone from the disk).
   std::filesystem::remove(mRoot / "art/main.cs");
   EXPECT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   EXPECT_EQ(expected, lineTexts());

   for (const char* name : {"art/none.cs", "art/empty.cs"})
   {
      ConsoleCapture console;
      EXPECT_EQ("0", eval(std::string("return View.open(\"") + name + "\");")) << name;
      const std::string message = std::string("DbgFileView: unable to open file ") + name + ".";
      EXPECT_EQ((std::vector<std::string>{message}), console.at(Con::Normal)) << name;
      EXPECT_EQ(expected, lineTexts()) << name;
   }
   EXPECT_EQ("0", eval("return View.open(\"\");"));

   // A file that ends with a line end has no empty last row.
   ASSERT_EQ("1", eval("return View.open(\"art/ends.cs\");"));
   EXPECT_EQ((std::vector<std::string>{"a", "b"}), lineTexts());
}

TEST_F(DbgFileViewTest, FlagsTakeLinesOfTheFileAndTheStopIsNamedByFileAndLine)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   eval("View.setBreakPosition(0); View.setBreakPosition(8); View.setBreak(-3);"
        "View.setBreakPosition(2); View.setBreakPosition(7); View.setBreak(7); View.setBreak(3);");
   std::string flags;
   for (const DbgFileView::Line& line : view->getLines())
      flags += std::string(line.breakable ? "b" : ".") + (line.breakpoint ? "#" : ".");
   EXPECT_EQ(".." "b." ".#" ".." ".." ".." "b#", flags);
   eval("View.removeBreak(7); View.removeBreak(99);");
   EXPECT_TRUE(view->getLines()[6].breakable);
   EXPECT_FALSE(view->getLines()[6].breakpoint);
   eval("View.clearBreakPositions();");
   for (const DbgFileView::Line& line : view->getLines())
      EXPECT_FALSE(line.breakable || line.breakpoint);

   EXPECT_EQ("\t-1", eval("return View.getCurrentLine();"));
   eval("View.setCurrentLine(12, true);");
   EXPECT_EQ("art/main.cs\t12", eval("return View.getCurrentLine();"));
   // Only shown, not made the stop: the stop stays; the line is selected.
   eval("View.setCurrentLine(3, false);");
   EXPECT_EQ("art/main.cs\t12", eval("return View.getCurrentLine();"));
   EXPECT_EQ(Point2I(0, 2), view->getSelectedCell());
}

TEST_F(DbgFileViewTest, SearchesFindSuccessiveHitsThenStartAgainAtTheTop)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   struct Hit
   {
      S32 line, start;
   };
   // Case-blind, two hits in line 4 after its first, then none, then the top again.
   for (const Hit& hit : {Hit{2, 4}, Hit{3, 9}, Hit{4, 9}, Hit{4, 20}, Hit{4, 26}})
   {
      EXPECT_EQ("1", eval("return View.findString(\"Count\");"));
      EXPECT_EQ(hit.line, view->getFindLine());
      EXPECT_EQ(hit.start, view->getHighlightStart());
      EXPECT_EQ(hit.start + 5, view->getHighlightEnd());
      EXPECT_EQ(Point2I(0, hit.line), view->getSelectedCell());
   }
   EXPECT_EQ("0", eval("return View.findString(\"count\");"));
   EXPECT_EQ(-1, view->getFindLine());
   EXPECT_EQ(-1, view->getHighlightStart());
   EXPECT_EQ(Point2I(-1, -1), view->getSelectedCell());
   EXPECT_EQ("1", eval("return View.findString(\"count\");"));
   EXPECT_EQ(2, view->getFindLine());
   // Another text starts at the top too.
   EXPECT_EQ("1", eval("return View.findString(\"echo\");"));
   EXPECT_EQ(3, view->getFindLine());
   EXPECT_EQ("0", eval("return View.findString(\"\");"));
   EXPECT_EQ("0", eval("return View.findString(\"nowhere\");"));
}

TEST_F(DbgFileViewTest, GutterClicksAskForBreakpointsOnlyOnBreakableLines)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   eval("View.setBreakPosition(2); View.setBreakPosition(3); View.setBreak(3);");
   click(5, RowY(0)); // never reported breakable
   click(5, RowY(1));
   click(5, RowY(2));
   EXPECT_EQ("set 2;remove 3;", log());
   // The view sets nothing itself, and a gutter click selects nothing.
   EXPECT_FALSE(view->getLines()[1].breakpoint);
   EXPECT_EQ(Point2I(-1, -1), view->getSelectedCell());
}

TEST_F(DbgFileViewTest, TheVariableUnderTheMouseIsWatchedAndToldWhileStopped)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   eval("$Watched = \"\"; function DbgSetCursorWatch(%word) { $Watched = $Watched @ \"[\" @ %word @ \"]\"; }");
   struct Case
   {
      S32 row, character;
      const char* word;
   };
   const Case cases[] = {
       {3, 10, "$count"}, // inside the name
       {3, 8, "$count"},  // on its "$"
       {5, 14, "%last"},  // the line's last character
       {0, 3, ""},        // a plain word
       {1, 5, ""},        // beyond the text
       {2, 1, ""},        // the spaces before a name
   };
   for (const Case& c : cases)
   {
      moveTo(CharX(c.character), RowY(c.row));
      view->onPreRender();
      EXPECT_EQ(c.word, view->getWatchWord()) << c.row << " " << c.character;
   }
   // Not stopped: told nothing but "" every frame.
   eval("$Watched = \"\";");
   moveTo(CharX(10), RowY(3));
   view->onPreRender();
   view->onPreRender();
   EXPECT_EQ("[][]", eval("return $Watched;"));
   // Stopped: a new word is told once (also when the mouse moves within
   // it), "" every frame.
   moveTo(CharX(3), RowY(0));
   view->onPreRender();
   eval("View.setCurrentLine(4, true); $Watched = \"\";");
   moveTo(CharX(10), RowY(3));
   view->onPreRender();
   view->onPreRender();
   moveTo(CharX(9), RowY(3));
   view->onPreRender();
   moveTo(CharX(3), RowY(0));
   view->onPreRender();
   view->onPreRender();
   EXPECT_EQ("[$count][][]", eval("return $Watched;"));
}

TEST_F(DbgFileViewTest, ADoubleClickOnTheSelectedLineWatchesTheVariableUnderTheMouse)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   click(CharX(4), RowY(3));
   EXPECT_EQ(Point2I(0, 3), view->getSelectedCell());
   moveTo(CharX(10), RowY(3));
   view->onPreRender();
   click(CharX(10), RowY(3));
   click(CharX(10), RowY(3), true);
   EXPECT_EQ("watch $count;", log());
   EXPECT_EQ(8, view->getHighlightStart());
   EXPECT_EQ(14, view->getHighlightEnd());

   // Over a plain word nothing is raised.
   click(CharX(2), RowY(0));
   moveTo(CharX(2), RowY(0));
   view->onPreRender();
   click(CharX(2), RowY(0));
   click(CharX(2), RowY(0), true);
   EXPECT_EQ("", log());
}

TEST_F(DbgFileViewTest, DragsHighlightFromTheAnchorEitherWayAndToTheLineEnd)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   Platform::advanceTime(1000);
   moveTo(CharX(4), RowY(2)); // "   %count = 1;": 14 characters
   mouseButton(KEY_BUTTON0, true);
   struct Step
   {
      S32 x, start, end;
   };
   for (const Step& s : {Step{CharX(8), 4, 9}, Step{CharX(1), 1, 5}, Step{CharX(13), 4, 14},
                         Step{CharX(30), 4, 15}})
   {
      moveTo(s.x, RowY(2));
      EXPECT_EQ(s.start, view->getHighlightStart()) << s.x;
      EXPECT_EQ(s.end, view->getHighlightEnd()) << s.x;
   }
   mouseButton(KEY_BUTTON0, false);
   moveTo(CharX(6), RowY(2));
   EXPECT_EQ(15, view->getHighlightEnd()) << "the drag ended with the release";
}

TEST_F(DbgFileViewTest, DrawsSignsTheStopArrowAndTheHighlight)
{
   ASSERT_EQ("1", eval("return View.open(\"art/main.cs\");"));
   eval("View.setBreakPosition(2); View.setBreak(3); View.setCurrentLine(4, true);"
        "View.findString(\"COUNT\"); View.findString(\"count\"); View.findString(\"count\");"
        "View.findString(\"count\");"); // line 4 (row 4), characters 20..25
   mCanvas->drawFrame(false);
   // The highlight: from the text's start plus 20 characters, 5 characters and 2 wide.
   // It reaches 3 pixels over its row and 3 under; the row's cell, the clip
   // rectangle it is drawn in, keeps the row's 16 pixels of it.
   const S32 left = DbgFileView::TextX + 20 * 7, top = 4 * 16;
   const std::string fill = "fill " + std::to_string(left) + "," + std::to_string(top) + "-" +
                            std::to_string(left + 5 * 7 + 2 - 1) + "," +
                            std::to_string(top + 16 - 1) + " 5,5,5";
   const std::vector<std::string> shapes = drawnShapes(*mDevice);
   EXPECT_NE(shapes.end(), std::find(shapes.begin(), shapes.end(), fill)) << ::testing::PrintToString(shapes);

   // Without a highlight the selected row's whole text is filled.
   eval("View.setCurrentLine(2, true);");
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   // (The fill runs 2 pixels past the text's width; the cell ends it.)
   const std::string whole = "fill " + std::to_string(DbgFileView::TextX - 2) + "," +
                             std::to_string(16) + "-" + std::to_string(view->getCellSize().x - 1) + "," +
                             std::to_string(16 + 16 - 1) + " 5,5,5";
   const std::vector<std::string> again = drawnShapes(*mDevice);
   EXPECT_NE(again.end(), std::find(again.begin(), again.end(), whole)) << ::testing::PrintToString(again);

   // The signs: "-" on row 1 (breakable), "#" on row 2 (a breakpoint), "=>" on the stop's row 1.
   // Every glyph's top left, relative to where row 0's text starts (the
   // canvas draws consecutive texts together: a draw holds several texts).
   std::vector<Point2I> glyphs;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      if (draw.d == GFXVertexPCT::FormatCode)
      {
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
         const size_t count = draw.vertices.size() / sizeof(GFXVertexPCT);
         for (size_t i = 0; i + 6 <= count; i += 6)
            glyphs.emplace_back(S32(std::lround(v[i].point.x)), S32(std::lround(v[i].point.y)));
      }
   ASSERT_FALSE(glyphs.empty());
   const Point2I text = glyphs.front() - Point2I(DbgFileView::TextX, 0);
   for (const Point2I& sign : {Point2I(DbgFileView::SignX, 16), Point2I(DbgFileView::SignX, 32),
                               Point2I(DbgFileView::StopSignX, 16)})
      EXPECT_NE(glyphs.end(), std::find(glyphs.begin(), glyphs.end(), text + sign))
          << sign.x << "," << sign.y;
   EXPECT_EQ(glyphs.end(), std::find(glyphs.begin(), glyphs.end(), text + Point2I(DbgFileView::SignX, 0)))
       << "no sign on a plain line";
}
