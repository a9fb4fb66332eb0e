// GuiMLTextCtrl's layout with a font of fixed metrics: "Fixed" 16 is 16
// high with a baseline of 12 and 8 pixels a character; "Fixed" 32 is 32
// high, baseline 24, 16 a character. Lines are written "y height:" with
// each run as "x,y,width text" ("..." after a clipped run).
#include "guiTestSupport.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiScrollCtrl.h"

namespace
{
class MLTextTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      for (U32 size : {2u, 16u, 32u})
         installFixedFont(size);
      ConsoleCapture quiet;
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16;"
           "fontColor = \"1 2 3\"; fontColorLink = \"4 5 6\"; fontColorLinkHL = \"7 8 9\"; };"
           "new GuiControl(Screen) { new GuiMLTextCtrl(M) { extent = \"200 10\"; }; };"
           "Canvas.setContent(Screen);");
      mText = find<GuiMLTextCtrl>("M");
   }

   // Lays the markup out in a control of that width.
   std::vector<std::string> layout(const std::string& markup, S32 width = 200)
   {
      mText->setExtent(Point2I(width, mText->getExtent().y));
      mText->setText(markup.c_str(), U32(markup.size()));
      mText->reflow();
      return lines();
   }

   std::vector<std::string> lines() const
   {
      std::vector<std::string> out;
      const UTF16* text = mText->getTextBuffer().units();
      for (const GuiMLTextCtrl::MLLine* line = mText->getLines(); line; line = line->next)
      {
         std::string entry = std::to_string(line->y) + " " + std::to_string(line->height) + ":";
         for (const GuiMLTextCtrl::MLRun* run = line->run; run; run = run->next)
         {
            entry += " " + std::to_string(run->x) + "," + std::to_string(run->y) + "," +
                     std::to_string(run->width) + " ";
            for (U32 i = 0; i < run->len; ++i)
               entry += char(text[run->textStart + i]);
            if (run->clipped)
               entry += "...";
         }
         out.push_back(entry);
      }
      return out;
   }

   const GuiMLTextCtrl::MLRun* firstRun() const
   {
      return mText->getLines() ? mText->getLines()->run : nullptr;
   }

   GuiMLTextCtrl* mText = nullptr;
};

using Lines = std::vector<std::string>;
} // namespace

TEST_F(MLTextTest, TextWrapsAtSpacesAndLinesEndAtNewlinesAndBreakTags)
{
   EXPECT_EQ(Lines{"0 16: 0,0,88 Hello world"}, layout("Hello world"));
   EXPECT_EQ((Lines{"0 16: 0,0,80 aaaa bbbb ", "16 16: 0,16,32 cccc"}), layout("aaaa bbbb cccc", 80));
   // Two break tags: the middle line is empty and as high as the font.
   EXPECT_EQ((Lines{"0 16: 0,0,8 a", "16 16:", "32 16: 0,32,8 b"}), layout("a<br><BR>b"));
   EXPECT_EQ(Point2I(200, 48), mText->getExtent());
   EXPECT_EQ((Lines{"0 16: 0,0,8 a", "16 16: 0,16,8 b"}), layout("a\nb"));
}

TEST_F(MLTextTest, FontTagsChangeTheFontAndLinesAlignTheirBaselines)
{
   // Height: the largest ascent (24) and descent (8); each run sits on the baseline.
   EXPECT_EQ(Lines{"0 32: 0,0,48 Big 48,12,40 small"},
             layout("<font:Fixed:32>Big<font:Fixed:16>small"));
   // Sizes out of 1 to 64 are no tag: the text is shown in the current font.
   EXPECT_EQ(Lines{"0 16: 0,0,128 <font:Fixed:65>x"}, layout("<font:Fixed:65>x"));
   EXPECT_EQ(Lines{"0 16: 0,0,120 <font:Fixed:0>x"}, layout("<font:Fixed:0>x"));
   // spush and spop restore the font below.
   EXPECT_EQ(Lines{"0 32: 0,0,16 a 16,12,8 b"}, layout("<spush><font:Fixed:32>a<spop>b<spop>"));
}

TEST_F(MLTextTest, ColourTagsTakeSixOrEightCharacters)
{
   struct
   {
      const char* markup;
      ColorI color;
      U32 runLength; // 1: the tag was read; more: it is text
   } cases[] = {
      {"<color:ff8000>x", ColorI(255, 128, 0, 255), 1},
      {"<COLOR:FF800080>x", ColorI(255, 128, 0, 128), 1},
      {"<color:ff80>x", ColorI(1, 2, 3, 255), 13},
      {"<color:ff8000x", ColorI(1, 2, 3, 255), 14},
   };
   for (const auto& c : cases)
   {
      layout(c.markup);
      ASSERT_NE(nullptr, firstRun()) << c.markup;
      EXPECT_EQ(c.color, firstRun()->style->color) << c.markup;
      EXPECT_EQ(c.runLength, firstRun()->len) << c.markup;
   }
   layout("<shadowcolor:102030><shadow:2:-1><linkcolor:405060><linkcolorhl:708090>x");
   EXPECT_EQ(ColorI(16, 32, 48, 255), firstRun()->style->shadowColor);
   EXPECT_EQ(Point2I(2, -1), firstRun()->style->shadowOffset);
   EXPECT_EQ(ColorI(64, 80, 96, 255), firstRun()->style->linkColor);
   EXPECT_EQ(ColorI(112, 128, 144, 255), firstRun()->style->linkColorHL);
}

TEST_F(MLTextTest, StylesUsedByARunNeverChange)
{
   layout("a<color:ff0000>b");
   const GuiMLTextCtrl::MLRun* a = firstRun();
   ASSERT_NE(nullptr, a->next);
   EXPECT_EQ(ColorI(1, 2, 3, 255), a->style->color);
   EXPECT_EQ(ColorI(255, 0, 0, 255), a->next->style->color);
}

TEST_F(MLTextTest, TabsMoveToTheStopsOfTheTabTag)
{
   EXPECT_EQ(Lines{"0 16: 100,0,24 one 200,0,24 two 224,0,40 three"},
             layout("<tab:100,200>\tone\ttwo\tthree", 400));
   // Without stops a tab only ends the text; the stops start again on each line.
   EXPECT_EQ(Lines{"0 16: 0,0,8 a 8,0,8 b"}, layout("a\tb", 400));
   EXPECT_EQ((Lines{"0 16: 100,0,8 a", "16 16: 100,16,8 b"}), layout("<tab:100>\ta\n\tb", 400));
   // A malformed list is text.
   EXPECT_EQ(Lines{"0 16: 0,0,88 <tab:100,>x"}, layout("<tab:100,>x", 400));
}

TEST_F(MLTextTest, AWordWiderThanTheRightMarginSplitsOnlyWhenItStartsTheLine)
{
   EXPECT_EQ((Lines{"0 16: 0,0,48 abcdef", "16 16: 0,16,32 ghij"}),
             layout("<rmargin:50>abcdefghij"));
   EXPECT_EQ((Lines{"0 16: 0,0,24 ab ", "16 16: 0,16,48 abcdef", "32 16: 0,32,32 ghij"}),
             layout("<rmargin:50>ab <color:ff0000>abcdefghij"));
}

TEST_F(MLTextTest, ClipsCutTheLineWithAnEllipsisAndEndWithIt)
{
   // 40 pixels: 2 characters and the ellipsis (24); the run keeps the span's width.
   EXPECT_EQ((Lines{"0 16: 0,0,40 ab...", "16 16: 0,16,96 abcdefghijkl"}),
             layout("<clip:40>abcdefghijkl<br>abcdefghijkl"));
   EXPECT_EQ(Lines{"0 16: 0,0,24 abc"}, layout("<clip:40>abc"));
   // A text after a whole one that does not fit at all shortens the last
   // whole run to make room for the ellipsis.
   EXPECT_EQ(Lines{"0 16: 0,0,40 ab... 40,0,0 "}, layout("<clip:40>abcde<color:ff0000>xyz"));
   EXPECT_EQ(Lines{"0 16: 0,0,32 abcd 32,0,8 e"}, layout("<clip:40>abcd</clip>e"));
}

TEST_F(MLTextTest, SizesBeyondTheIntegerRangeSaturate)
{
   // A clip past the largest number ends at the right margin.
   EXPECT_EQ(Lines{"0 16: 100,0,24 abc"}, layout("<tab:100>\t<clip:2147483600>abc"));
   // A shadow further than any control reaches stays there, and draws.
   layout("<shadow:2147483647:-2147483648>ab");
   ASSERT_NE(nullptr, firstRun());
   EXPECT_EQ(Point2I(1 << 20, -(1 << 20)), firstRun()->style->shadowOffset);
   mCanvas->drawFrame(false);
}

TEST_F(MLTextTest, MarginsAndJustification)
{
   EXPECT_EQ(Lines{"0 16: 150,0,8 x"}, layout("<lmargin%:50>x", 300));
   // A margin not below the width becomes the last column.
   EXPECT_EQ(Lines{"0 2: 299,0,1 x"}, layout("<font:Fixed:2><lmargin:-5>x", 300));
   EXPECT_EQ((Lines{"0 16: 50,0,80 aaaa bbbb ", "16 16: 50,16,32 cccc"}),
             layout("<lmargin:50>aaaa bbbb cccc", 130));
   EXPECT_EQ(Lines{"0 16: 92,0,16 ab"}, layout("<just:center>ab"));
   EXPECT_EQ(Lines{"0 16: 184,0,16 ab"}, layout("<just:right>ab"));
   EXPECT_EQ(Lines{"0 16: 134,0,16 ab"}, layout("<rmargin%:75><just:right>ab"));
}

TEST_F(MLTextTest, TextFlowsAroundABitmapUntilTheLinesPassItsBottom)
{
   // The picture is 20 x 40.
   EXPECT_EQ((Lines{"0 16: 20,0,80 aaaa bbbb ", "16 16: 20,16,80 cccc dddd ",
                    "32 16: 20,32,72 eeee ffff", }),
             layout("<bitmap:art/tall>aaaa bbbb cccc dddd eeee ffff", 100));
   ASSERT_NE(nullptr, mText->getPlacedBitmaps());
   EXPECT_EQ(0, mText->getPlacedBitmaps()->x);
   EXPECT_EQ(Point2I(100, 48), mText->getExtent());

   // sbreak continues below it; the k form starts below every earlier bitmap.
   EXPECT_EQ((Lines{"0 16: 20,0,16 aa", "16 16:", "32 16:", "48 16: 0,48,16 bb"}),
             layout("<bitmap:art/tall>aa<sbreak>bb", 100));
   layout("<bitmap:art/tall><bitmapk:art/tall>", 100);
   const GuiMLTextCtrl::MLBitmapRef* second = mText->getPlacedBitmaps();
   ASSERT_TRUE(second && second->nextPlacement);
   EXPECT_EQ(48, second->y);
   EXPECT_EQ(0, second->nextPlacement->y);
   EXPECT_EQ(88, mText->getExtent().y);
   // Centred between the margins.
   layout("<just:center><bitmap:art/tall>", 100);
   EXPECT_EQ(40, mText->getPlacedBitmaps()->x);
}

TEST_F(MLTextTest, BitmapsLoadOnlyFromRelativePathsBelowTheModPaths)
{
   for (const char* markup : {"<bitmap:/etc/passwd>x", "<bitmap:art/../art/tall>x",
                              "<bitmap:\\\\host\\art\\tall>x", "<bitmap:elsewhere/tall>x",
                              "<bitmap:art/missing>x"})
   {
      EXPECT_EQ(Lines{"0 16: 0,0,8 x"}, layout(markup, 100)) << markup;
      EXPECT_EQ(nullptr, mText->getPlacedBitmaps()) << markup;
   }
   layout("<bitmap:art\\tall>x", 100);
   EXPECT_NE(nullptr, mText->getPlacedBitmaps());
   // Too narrow for the picture: not placed.
   layout("<bitmap:art/tall>x", 10);
   EXPECT_EQ(nullptr, mText->getPlacedBitmaps());
}

TEST_F(MLTextTest, MalformedAndUnterminatedTagsAreText)
{
   EXPECT_EQ(Lines{"0 16: 0,0,104 <color:ff0000"}, layout("<color:ff0000"));
   EXPECT_EQ(Lines{"0 16: 0,0,8 a 8,0,16 <b"}, layout("a<b"));
   EXPECT_EQ(Lines{"0 16: 0,0,80 <unknown>x"}, layout("<unknown>x"));
   EXPECT_EQ(Lines{"0 16: 0,0,104 <font:Fixed>x"}, layout("<font:Fixed>x"));
   EXPECT_EQ((Lines{"0 16: 0,0,8 <", "16 16: 0,16,8 x"}), layout("<<br>x"));
   // A tag longer than the longest the layout reads is text.
   const std::string longLink = "<a:" + std::string(1100, 'x') + ">y";
   layout(longLink, 20000);
   ASSERT_NE(nullptr, firstRun());
   EXPECT_EQ(U32(longLink.size()), firstRun()->len);
   EXPECT_EQ(nullptr, firstRun()->link);
}

TEST_F(MLTextTest, TheLongestTagIsCountedInUtf8BytesOverAllItsArguments)
{
   // Tags of exactly the longest length (1023 bytes of UTF-8 from the "<"
   // through the ">") are read; a byte more makes them text. Ten characters
   // of one, two or three bytes each, then ASCII up to the length.
   struct Case
   {
      const char* character;
      size_t bytes;
   };
   for (const Case& c : {Case{"x", 1}, Case{"\xc3\xa9", 2}, Case{"\xe2\x82\xac", 3}})
      for (size_t extra : {0u, 1u})
      {
         SCOPED_TRACE(std::to_string(c.bytes) + "-byte characters, " + std::to_string(extra) +
                      " byte(s) over");
         std::string wide;
         for (int i = 0; i < 10; ++i)
            wide += c.character;
         // A link: "<a:" and ">" around one argument.
         const std::string target =
            wide + std::string(1023 - 4 - 10 * c.bytes + extra, 'p');
         layout("<a:" + target + ">y", 20000);
         ASSERT_NE(nullptr, firstRun());
         EXPECT_EQ(extra == 0, firstRun()->link != nullptr);
         EXPECT_EQ(extra == 0 ? 1u : U32(3 + 10 + target.size() - 10 * c.bytes + 2),
                   firstRun()->len);
         // A shadow: two arguments, the wide characters in the first (which
         // reads as 2), the second ending at the limit.
         const std::string padding(1023 - 12 - 10 * c.bytes + extra, '0');
         layout("<shadow:2" + wide + ":" + padding + "3>z", 20000);
         ASSERT_NE(nullptr, firstRun());
         EXPECT_EQ(extra == 0 ? Point2I(2, 3) : Point2I(0, 0),
                   firstRun()->style->shadowOffset);
      }
}

TEST_F(MLTextTest, LinksMarkTheirRuns)
{
   layout("<a:gamelink_7>x</a>y<a:page7>z</a>");
   const GuiMLTextCtrl::MLRun* x = firstRun();
   ASSERT_TRUE(x && x->next && x->next->next);
   ASSERT_NE(nullptr, x->link);
   EXPECT_TRUE(x->link->isGameLink);
   EXPECT_EQ(3u, x->link->textStart);
   EXPECT_EQ(10u, x->link->len);
   EXPECT_EQ(nullptr, x->next->link);
   EXPECT_FALSE(x->next->next->link->isGameLink);
}

TEST_F(MLTextTest, TextThatFitsNowhereIsDroppedButKept)
{
   EXPECT_EQ(Lines{"0 16:"}, layout("<lmargin:50><rmargin:40>hello"));
   // Tried on two lines, then given up.
   EXPECT_EQ((Lines{"0 16:", "16 16:"}), layout("<rmargin:4>hello"));
   EXPECT_EQ("<rmargin:4>hello", eval("return M.getText();"));
}

TEST_F(MLTextTest, LayoutReportsItsSizeToScriptsAndKeepsLineTags)
{
   eval("function M::onResize(%this, %w, %h) { $Resized = %w SPC %h; }");
   layout("<tag:7>a<br><tag:9>b<br><tag:9>c");
   EXPECT_EQ("200 48", eval("return $Resized;"));
   std::vector<std::pair<U32, S32>> tags;
   for (const GuiMLTextCtrl::MLLineTag* tag = mText->getLineTags(); tag; tag = tag->next)
      tags.emplace_back(tag->id, tag->y);
   EXPECT_EQ((std::vector<std::pair<U32, S32>>{{9, 16}, {7, 0}}), tags);
   // An empty text is no higher than the minimum extent allows.
   layout("");
   EXPECT_EQ("200 16", eval("return $Resized;"));
}

TEST_F(MLTextTest, TextOperationsHonourMaxChars)
{
   eval("M.maxChars = 0; M.setText(\"abc\");");
   EXPECT_EQ("", eval("return M.getText();"));
   eval("M.addText(\"abc\", true);");
   EXPECT_EQ("", eval("return M.getText();"));
   eval("M.maxChars = 10; M.setText(\"123456789abcdef\");");
   EXPECT_EQ("123456789a", eval("return M.getText();"));
   eval("M.setText(\"123456789\"); M.addText(\"abcde\", false);");
   EXPECT_EQ("123456789abcde", eval("return M.getText();"));
   // A cut never splits a character.
   eval("M.maxChars = 2;");
   mText->setText("a\xC3\xA9", 3);
   EXPECT_EQ("a", eval("return M.getText();"));

   EXPECT_EQ("1", eval("return M.setCursorPosition(-3);"));
   EXPECT_EQ("0", eval("return M.setCursorPosition(0);"));
   eval("M.maxChars = -1; M.setText(\"abc\");");
   EXPECT_EQ("1", eval("return M.setCursorPosition(3);"));
   EXPECT_EQ("0", eval("return M.setCursorPosition(2);"));
}

TEST_F(MLTextTest, ForceReflowNeedsAnAwakeControl)
{
   ConsoleCapture log;
   eval("new GuiMLTextCtrl(Asleep) { text = \"x\"; }; Asleep.forceReflow();");
   EXPECT_EQ((std::vector<std::string>{
                "GuiMLTextCtrl::forceReflow can only be called on visible controls."}),
             log.errors());
   eval("M.setText(\"abc\"); M.forceReflow();");
   EXPECT_FALSE(mText->isDirty());
   EXPECT_EQ("x", eval("return Asleep.getValue();"));
}

TEST_F(MLTextTest, InsideAScrollControlTheViewFollowsTheText)
{
   eval("new GuiControlProfile(Pane) {}; new GuiScrollCtrl(S) { profile = Pane; extent = \"100 50\";"
        "hScrollBar = \"alwaysOff\"; vScrollBar = \"dynamic\"; };"
        "new GuiMLTextCtrl(Chat) { position = \"1 1\"; extent = \"80 10\";"
        "preserveScrollPosition = true; };"
        "S.add(Chat); Screen.add(S);");
   auto* chat = find<GuiMLTextCtrl>("Chat");
   auto* scroll = find<GuiScrollCtrl>("S");
   eval("Chat.setText(\"one\\ntwo\\nthree\\nfour\\nfive\");");
   chat->reflow();
   EXPECT_EQ(80, chat->getExtent().y);
   EXPECT_EQ(80 - 48, scroll->getScrollOffset().y); // the bar came into use: to the bottom
   eval("Chat.addText(\"\\nsix\", true);");
   chat->reflow();
   EXPECT_EQ(96 - 48, scroll->getScrollOffset().y); // at the bottom it stays there
   scroll->scrollToPoint(0, 10);
   eval("Chat.addText(\"\\nseven\", true);");
   chat->reflow();
   EXPECT_EQ(10, scroll->getScrollOffset().y); // scrolled up, it stays put

   eval("Chat.scrollToTop();");
   EXPECT_EQ(0, scroll->getScrollOffset().y);
   eval("Chat.scrollToBottom();");
   EXPECT_EQ(112 - 48, scroll->getScrollOffset().y);
   eval("Chat.setText(\"<tag:3>a\\nb\\nc\\nd\\n<tag:5>e\"); Chat.forceReflow(); Chat.scrollToTag(5);");
   EXPECT_EQ(64 + 1 - 48, scroll->getScrollOffset().y); // the tag's line just in view
}

TEST_F(MLTextTest, LayoutsAfterSleepWakeAndShorterTextsMatchTheFirst)
{
   // Enough runs in two fonts to fill more than one block of records; the
   // blocks of a layout and of a wake's fonts are reused by the next ones.
   std::string markup;
   for (int i = 0; i < 400; ++i)
      markup += "<font:Fixed:32>ab <font:Fixed:16>cd<br>";
   const Lines first = layout(markup);
   ASSERT_EQ(401u, first.size());
   EXPECT_EQ("0 32: 0,0,48 ab  48,12,16 cd", first.front());
   eval("new GuiControl(Other); Canvas.setContent(Other);");
   EXPECT_EQ(nullptr, mText->getLines());
   eval("Canvas.setContent(Screen);");
   EXPECT_EQ(first, layout(markup));
   EXPECT_EQ(Lines{"0 16: 0,0,8 x"}, layout("x"));
   EXPECT_EQ(first, layout(markup));
}
