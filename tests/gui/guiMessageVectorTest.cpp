// The message vector and its view with the fixed font ("Fixed" 16: lines
// 16 high, baseline 12, 8 pixels a character): spectators, the script
// interface and its dump file, wrapping, links, drawing and link clicks.
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gui/controls/guiMessageVectorCtrl.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/utility/messageVector.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// Each test starts with an empty vector MV and an unattached view in a scroll control. Attaching
// is left to the tests, because some need lines or a wider view beforehand.
class MessageViewTest : public GuiDataTest
{
protected:
   // The page is made the canvas content because a sleeping view refuses to attach. The view is 80
   // wide, room for ten characters. "http" and "ftp" are matches 0 and 1, and links are red so
   // that their draws stand out from the 10,20,30 text.
   void SetUp() override
   {
      GuiDataTest::SetUp();
      installFixedFont(16);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16;"
           "  modal = true; fontColor = \"10 20 30\"; };"
           "$Url = \"\";"
           "function View::urlClickCallback(%this, %url) { $Url = $Url @ %url @ \";\"; }"
           "new MessageVector(MV);"
           "new GuiControl(Page) { extent = \"800 600\";"
           "  new GuiScrollCtrl(Scroll) { position = \"0 0\"; extent = \"400 100\";"
           "    hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\";"
           "    new GuiMessageVectorCtrl(View) { extent = \"80 16\"; allowedMatches[0] = \"http\";"
           "      allowedMatches[1] = \"ftp\"; matchColor = \"255 0 0\"; }; }; };"
           "Canvas.setContent(Page);");
      mView = find<GuiMessageVectorCtrl>("View");
      ASSERT_NE(nullptr, mView);
   }
   // MV is not a child of the page, so it is deleted here by itself. The spectator test has
   // already deleted it, hence the isObject check.
   void TearDown() override
   {
      eval("if (isObject(MV)) MV.delete();");
      GuiDataTest::TearDown();
   }
   // The physical lines of message 0 as "start-end" pairs.
   std::string ranges(U32 message = 0) const
   {
      // Both ends are inclusive, so a line of one character reads "0-0" and an empty message,
      // whose end lies before its start, reads "0--1".
      std::string out;
      for (const auto& r : mView->getLayout(message).lineRanges)
         out += (out.empty() ? "" : " ") + std::to_string(r.start) + "-" + std::to_string(r.end);
      return out;
   }
   // The first corner and colour of every textured draw: one per run drawn.
   std::vector<std::string> textDraws() const
   {
      // Draws in another vertex format, such as lines, are left out. Positions are rounded to
      // whole pixels so the result can be compared as text, for example "32,0 255,0,0".
      std::vector<std::string> out;
      for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
         if (draw.d == GFXVertexPCT::FormatCode)
         {
            const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
            const ColorI c = v->color.getColor();
            std::ostringstream text;
            text << std::lround(v->point.x) << "," << std::lround(v->point.y) << " " << int(c.red) << ","
                 << int(c.green) << "," << int(c.blue);
            out.push_back(text.str());
         }
      return out;
   }
   // Calls the view's handlers directly instead of going through the canvas, so the points are in
   // the view's own coordinates and a press and its release can be placed independently.
   void pressAt(const Point2I& local, bool down)
   {
      GuiEventInfo event;
      event.mousePoint = mView->localToGlobalCoord(local);
      event.mouseClickCount = 1;
      if (down)
         mView->onMouseDown(event);
      else
         mView->onMouseUp(event);
   }
   GuiMessageVectorCtrl* mView = nullptr;
};

// The object's address serves as the spectator key, so note can be static and still find its log.
// Unregistering takes the same address, and the object must outlive its registration.
struct SpectatorLog
{
   static void note(void* key, MessageVector::MessageCode code, U32 argument)
   {
      // Indexed by the message code, so the names must stay in the order of the codes' values.
      static const char* names[] = {"add", "remove", "gone"};
      static_cast<SpectatorLog*>(key)->entries += std::string(names[code]) + std::to_string(argument) + " ";
   }
   std::string entries;
};
} // namespace

// Registering replays the existing lines as arrivals and unregistering replays them as departures,
// so a spectator can build up and tear down its own data through one function.
TEST_F(MessageViewTest, SpectatorsHearEveryLineOnArrivalAndDepartureLastFirst)
{
   eval("MV.pushBackLine(\"one\", 1); MV.pushBackLine(\"two\", 2); MV.pushBackLine(\"three\", 3);");
   auto* vector = find<MessageVector>("MV");
   SpectatorLog spectator;
   vector->registerSpectator(&SpectatorLog::note, &spectator);
   vector->registerSpectator(&SpectatorLog::note, &spectator); // once only
   // Three entries, not six: the second registration under the same key was ignored.
   EXPECT_EQ("add0 add1 add2 ", spectator.entries);
   spectator.entries.clear();
   eval("MV.insertLine(1, \"x\"); MV.popFrontLine();");
   // The insertion reports the new line's index 1. Popping the front then removes "one" at index 0
   // and leaves x, two and three.
   EXPECT_EQ("add1 remove0 ", spectator.entries);
   spectator.entries.clear();
   vector->unregisterSpectator(&spectator);
   // Departures go from the last line to the first, so an index stays valid for a spectator that
   // erases its own copy as it listens.
   EXPECT_EQ("remove2 remove1 remove0 ", spectator.entries);
   {
      ConsoleCapture capture;
      vector->unregisterSpectator(&spectator);
      EXPECT_EQ(std::vector<std::string>{
                   "MessageVector::unregisterSpectator: tried to unregister a spectator that isn't subscribed!"},
                capture.errors());
   }

   // The view follows the same way, and leaves when the vector goes.
   EXPECT_EQ("1", eval("return View.attach(MV);"));
   EXPECT_EQ(3u, mView->getLayoutCount());
   vector->registerSpectator(&SpectatorLog::note, &spectator);
   spectator.entries.clear();
   // The vector empties itself before it announces its end, so "gone" arrives when no line is
   // left. The pointer vector must not be used after this.
   eval("MV.delete();");
   EXPECT_EQ("remove2 remove1 remove0 gone0 ", spectator.entries);
   EXPECT_FALSE(mView->isAttached());
   // Without messages the view keeps the height of one line, 16, instead of shrinking to nothing.
   EXPECT_EQ(16, mView->getExtent().y);
   ConsoleCapture second;
   // The view already detached when the vector went, so a second detach changes nothing and gives
   // a warning, not an error.
   eval("View.detach();");
   EXPECT_EQ(std::vector<std::string>{"GuiMessageVectorCtrl: double detach"}, second.warnings());
}

TEST_F(MessageViewTest, ScriptMethodsOfTheVectorAndTheirErrors)
{
   const struct
   {
      const char* script;
      const char* result;
      const char* error;
   } steps[] = {
      {"return MV.popFrontLine();", "0", "MessageVector::popFrontLine(): underflow"},
      {"return MV.popBackLine();", "0", "MessageVector::popBackLine(): underflow"},
      {"MV.pushBackLine(\"b\", 2); MV.pushFrontLine(\"a\"); return MV.insertLine(2, \"c\", 7);", "1", ""},
      {"return MV.insertLine(4, \"x\") SPC MV.insertLine(-1, \"x\") SPC MV.getNumLines();", "0 0 3", ""},
      {"return MV.getLineText(0) @ MV.getLineText(1) @ MV.getLineText(2) SPC MV.getLineTag(2);", "abc 7", ""},
      {"return MV.getLineText(-1);", "", "MessageVector::getLineText(con): out of bounds line"},
      {"return MV.getLineText(3);", "", "MessageVector::getLineText(con): out of bounds line"},
      {"return MV.getLineTag(-2);", "0", "MessageVector::getLineTag(con): out of bounds line"},
      {"return MV.getLineTextByTag(2) SPC MV.getLineIndexByTag(7) SPC MV.getLineIndexByTag(9);", "b 2 -1", ""},
      {"return MV.deleteLine(3) SPC MV.deleteLine(-1) SPC MV.deleteLine(0) SPC MV.getLineText(0);", "0 0 1 b", ""},
      {"MV.clear(); return MV.getNumLines();", "0", ""},
      {"return View.attach(Nothing);", "0", "Could not find MessageVector: Nothing"},
      {"return View.attach(Page);", "0", "Could not find MessageVector: Page"},
   };
   for (const auto& s : steps)
   {
      ConsoleCapture capture;
      EXPECT_EQ(s.result, eval(s.script)) << s.script;
      // An empty error text stands for no error at all, so a step that should succeed also fails
      // the test if it reports anything.
      const std::vector<std::string> expected =
         *s.error ? std::vector<std::string>{s.error} : std::vector<std::string>{};
      EXPECT_EQ(expected, capture.errors()) << s.script;
   }
}

// The expected file is written by a separate Python script, so the format is checked against a
// second implementation and not against bytes stored in the test.
TEST_F(MessageViewTest, TheDumpIsTheFileItsDescriptionGives)
{
   // Includes the awkward values: an empty text, a negative tag and a text containing a comma.
   eval("MV.pushBackLine(\"first line\", 4); MV.pushBackLine(\"\", -2); MV.pushBackLine(\"last, 3\", 0);");
   // The script takes the output file, the header and then a tag and a text for each line. A dump
   // without a header must equal one with an empty header.
   const std::string script = std::string("python3 '") + THAUM_FIXTURES + "/gui/messageVectorDump.py' ";
   const struct
   {
      const char* dump;
      std::string reference;
   } cases[] = {
      {"MV.dump(\"art/dump.txt\", \"Chat log\");",
       script + "art/want.txt 'Chat log' 4 'first line' -2 '' 0 'last, 3'"},
      {"MV.dump(\"art/dump.txt\");", script + "art/want.txt '' 4 'first line' -2 '' 0 'last, 3'"},
   };
   // Opened as binary so that line ends are compared exactly as written.
   auto bytes = [](const char* path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   };
   for (const auto& c : cases)
   {
      ConsoleCapture capture;
      eval(c.dump);
      EXPECT_EQ(std::vector<std::string>{"Dumping message vector MV to art/dump.txt..."},
                capture.at(Con::Normal));
      // Asserted, because after a failed script want.txt could be absent or still hold the
      // previous case's result.
      ASSERT_EQ(0, std::system(c.reference.c_str()));
      EXPECT_EQ(bytes("art/want.txt"), bytes("art/dump.txt")) << c.dump;
   }
}

// The first line holds 80 / 8 = 10 characters. Continuations have 70 pixels, so 8 characters: 21
// letters split into 10, 8 and 3. With blanks, "cccc " takes 10-14 because adding "dddd" would
// need 9 characters.
TEST_F(MessageViewTest, LinesWrapAtBlanksOrTheLastFittingCharacter)
{
   eval("View.attach(MV);");
   const struct
   {
      const char* text;
      const char* ranges;
   } cases[] = {
      {"a\\nb\\nc", "0-0 2-2 4-4"},  // two hard line feeds: three lines
      {"", "0--1"},                   // an empty message takes one line
      {"aaaaaaaaaaaaaaa", "0-9 10-14"}, // ten characters fit into 80 pixels
      {"aaaa bbbb cccc dddd", "0-9 10-14 15-18"}, // after blanks; continuations 10 narrower
      {"aaaaaaaaaaaaaaaaaaaaa", "0-9 10-17 18-20"},
   };
   for (const auto& c : cases)
   {
      // Clearing first makes the new text message 0 again, the one ranges() reads. The doubled
      // backslash in the table reaches the script as \n, which turns it into a line feed; line
      // feeds belong to no range.
      eval(std::string("MV.clear(); MV.pushBackLine(\"") + c.text + "\", 0);");
      EXPECT_EQ(c.ranges, ranges()) << c.text;
      EXPECT_EQ(S32(mView->getLayout(0).lineRanges.size()) * 16, mView->getExtent().y) << c.text;
   }
   // Continuation lines are drawn 10 pixels in, one line lower.
   mDevice->clearLog();
   // Still shows the last case of the table, the 21 letters, which gives one draw for each of its
   // three lines.
   mView->onRender(Point2I(100, 200), RectI(0, 0, 800, 600));
   const std::vector<std::string> draws = textDraws();
   ASSERT_EQ(3u, draws.size());
   // Reads the x and y back out of a textDraws entry. Only differences between corners are
   // compared, so the font's own glyph offsets do not matter.
   const auto corner = [](const std::string& draw) {
      return Point2I(std::atoi(draw.c_str()), std::atoi(draw.c_str() + draw.find(',') + 1));
   };
   EXPECT_EQ(Point2I(10, 16), corner(draws[1]) - corner(draws[0]));
   EXPECT_EQ(Point2I(0, 16), corner(draws[2]) - corner(draws[1]));
}

// Matching ignores case but needs "://" after the word: "http:/no" has one slash and stays plain
// text.
TEST_F(MessageViewTest, LinksAreFoundInAnyCaseAndSplitTheRuns)
{
   // 400 pixels hold 50 characters, so the 40 of this message stay on one line and the runs are
   // not split by wrapping.
   mView->setExtent(Point2I(400, 16));
   eval("View.attach(MV); MV.pushBackLine(\"see HTTP://a.b/c and ftp://x or http:/no\", 0);");
   const auto& layout = mView->getLayout(0);
   ASSERT_EQ(2u, layout.spans.size());
   EXPECT_EQ((std::vector<S32>{0, 4, 15}),
             (std::vector<S32>{layout.spans[0].matchIndex, layout.spans[0].start, layout.spans[0].end}));
   EXPECT_EQ((std::vector<S32>{1, 21, 27}),
             (std::vector<S32>{layout.spans[1].matchIndex, layout.spans[1].start, layout.spans[1].end}));
   std::string runs;
   for (const auto& run : layout.runs.at(0))
      runs += std::to_string(run.start) + "-" + std::to_string(run.end) + ":" + std::to_string(run.linkIndex) + " ";
   // The runs cover the line without a gap or overlap. The number after the colon is -1 for plain
   // text and 0 or 1 for the two links.
   EXPECT_EQ("0-3:-1 4-15:0 16-20:-1 21-27:1 28-39:-1 ", runs);

   // A link split by wrapping keeps its reference on both physical lines.
   const std::vector<GuiMessageVectorCtrl::TextRange> lines = {{0, 5}, {6, 12}};
   const std::vector<GuiMessageVectorCtrl::LinkSpan> spans = {{0, 3, 8}};
   const auto split = GuiMessageVectorCtrl::buildRuns(lines, spans);
   ASSERT_EQ(2u, split.size());
   ASSERT_EQ(2u, split[0].size());
   ASSERT_EQ(2u, split[1].size());
   EXPECT_EQ((std::vector<S32>{3, 5, 0, 6, 8, 0, 9, 12, -1}),
             (std::vector<S32>{split[0][1].start, split[0][1].end, split[0][1].linkIndex, split[1][0].start,
                               split[1][0].end, split[1][0].linkIndex, split[1][1].start, split[1][1].end,
                               split[1][1].linkIndex}));
}

TEST_F(MessageViewTest, ALinkIsDrawnInTheMatchColourAndUnderlined)
{
   mView->setExtent(Point2I(400, 16));
   eval("View.attach(MV); MV.pushBackLine(\"see http://host.example now\", 0);");
   mDevice->clearLog();
   mView->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   const std::vector<std::string> draws = textDraws();
   // One draw for the text before the link, one for the link and one for the text after it.
   ASSERT_EQ(3u, draws.size());
   EXPECT_EQ("10,20,30", draws[0].substr(draws[0].find(' ') + 1));
   EXPECT_EQ("255,0,0", draws[1].substr(draws[1].find(' ') + 1));
   EXPECT_EQ("10,20,30", draws[2].substr(draws[2].find(' ') + 1));
   // Under the 19 characters from x 32, one pixel below the baseline.
   std::vector<std::string> lines;
   for (const std::string& shape : drawnShapes(*mDevice))
      if (shape.rfind("line", 0) == 0)
         lines.push_back(shape);
   // The link starts after four characters, at 4 x 8 = 32, and ends at 32 + 19 x 8 = 184.
   // Comparing the whole vector shows that the plain text is not underlined.
   EXPECT_EQ(std::vector<std::string>{"line 32,13-184,13 255,0,0"}, lines);
}

TEST_F(MessageViewTest, PressAndReleaseOnOneLinkRaiseTheCallback)
{
   mView->setExtent(Point2I(400, 16));
   eval("View.attach(MV); MV.pushBackLine(\"plain\", 0);"
        "MV.pushBackLine(\"go HTTP://Host.example/x now\", 0);");
   // The second message lies at y 16 to 31. Its link follows three characters and is 21 long, so
   // it covers x 24 to 192; x 8 is before it and x 220 behind it. The address is passed on in the
   // case it was written in, although matching ignores case.
   const struct
   {
      Point2I press, release;
      const char* url;
   } clicks[] = {
      {{40, 20}, {100, 25}, "HTTP://Host.example/x;"}, // both on the link
      {{40, 20}, {220, 20}, ""},                        // released on plain text
      {{40, 20}, {40, 4}, ""},                          // released on another line
      {{8, 20}, {40, 20}, ""},                          // pressed beside it
   };
   for (const auto& c : clicks)
   {
      pressAt(c.press, true);
      pressAt(c.release, false);
      EXPECT_EQ(c.url, eval("return $Url;")) << c.press.x << "," << c.release.x;
      // Emptied for the next case, since the callback appends to $Url.
      eval("$Url = \"\";");
   }
   // A callback that deletes the view is safe.
   eval("function View::urlClickCallback(%this, %url) { %this.delete(); }");
   pressAt(Point2I(40, 20), true);
   pressAt(Point2I(40, 20), false);
   // Looked up by name because mView points at a deleted control from here on.
   EXPECT_EQ(nullptr, find("View"));
}

TEST_F(MessageViewTest, TheBottomStaysInViewOnlyWhileScrolledToIt)
{
   eval("View.attach(MV);");
   auto* scroll = find<GuiScrollCtrl>("Scroll");
   // True when the view's lower edge is not below the visible part of the scroll control. Both
   // positions are in the scroll control's coordinates.
   const auto bottomShown = [&] {
      return scroll->getContentPos().y + scroll->getContentExt().y >=
             mView->getPosition().y + mView->getExtent().y;
   };
   for (int i = 0; i < 12; ++i)
      eval("MV.pushBackLine(\"line\", 0);");
   // Twelve lines make 192 pixels in a scroll control 100 high, so the bottom can be visible only
   // if the view was scrolled along.
   EXPECT_EQ(12 * 16, mView->getExtent().y);
   EXPECT_TRUE(bottomShown());
   EXPECT_LT(mView->getPosition().y, scroll->getContentPos().y);
   scroll->scrollToPoint(0, 0);
   const S32 top = mView->getPosition().y;
   eval("MV.pushBackLine(\"more\", 0);");
   // After scrolling to the top, a new line makes the view taller but must not move it, so someone
   // reading older lines keeps their place.
   EXPECT_EQ(top, mView->getPosition().y);
   EXPECT_FALSE(bottomShown());
}

TEST_F(MessageViewTest, AWiderParentRewrapsEveryLineAndSleepDetaches)
{
   eval("View.horizSizing = \"width\"; View.attach(MV); MV.pushBackLine(\"aaaaaaaaaaaaaaa\", 0);");
   EXPECT_EQ("0-9 10-14", ranges());
   auto* scroll = find<GuiScrollCtrl>("Scroll");
   // The view's "width" sizing passes the 80 extra pixels on to it. At 160 pixels a line holds 20
   // characters, so the 15 letters fit on one and the height falls from 32 back to 16.
   scroll->resize(scroll->getPosition(), scroll->getExtent() + Point2I(80, 0));
   EXPECT_EQ(160, mView->getExtent().x);
   EXPECT_EQ("0-14", ranges());
   EXPECT_EQ(16, mView->getExtent().y);
   // Replacing the content puts the page and the view in it to sleep. The view then detaches and
   // drops its layouts, while MV itself lives on.
   eval("new GuiControl(Other); Canvas.setContent(Other);");
   EXPECT_FALSE(mView->isAttached());
   EXPECT_EQ(0u, mView->getLayoutCount());
   EXPECT_EQ("0", eval("return View.attach(MV);")); // asleep
}
