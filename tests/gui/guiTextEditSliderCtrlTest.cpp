// The number spinner through script and the canvas: arrow clicks within
// the range, texts that are no number, the formats it prints with, a held
// arrow's repeat on the simulation clock, drags above and below, Command on
// a release outside, and its drawing.
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gui/controls/guiTextEditSliderCtrl.h"

namespace
{
class SpinnerTest : public GuiDataTest
{
protected:
   // The spinner E: 100 x 20 at (100, 200); its arrows are x 187..199, the
   // up arrow y 200..210, the down arrow below.
   static constexpr S32 ArrowX = 193;
   static constexpr S32 UpY = 205;
   static constexpr S32 DownY = 215;

   void SetUp() override
   {
      GuiDataTest::SetUp();
      installFixedFont(14);
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Fixed\";"
           "  fontSize = 14; canKeyFocus = true; fillColor = \"200 200 200 255\";"
           "  fontColor = \"10 20 30 255\"; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page); $done = 0;");
   }

   GuiTextEditSliderCtrl* addSpinner(const std::string& fields)
   {
      addToPage("new GuiTextEditSliderCtrl(E) { Position = \"100 200\"; Extent = \"100 20\";"
                " Command = \"$done++;\"; " + fields + " }");
      return find<GuiTextEditSliderCtrl>("E");
   }

   static std::string shown() { return eval("return E.getValue();"); }

   void press(S32 x, S32 y)
   {
      moveTo(x, y);
      mouseButton(KEY_BUTTON0, true);
   }
   void click(S32 x, S32 y)
   {
      press(x, y);
      mouseButton(KEY_BUTTON0, false);
   }

   // Frames drawn: the spinner counts its repeats where it is drawn.
   void frames(S32 count)
   {
      auto* spinner = find<GuiTextEditSliderCtrl>("E");
      for (S32 i = 0; i < count; ++i)
         spinner->onRender(spinner->localToGlobalCoord(Point2I(0, 0)), RectI(0, 0, 800, 600));
   }
};
} // namespace

TEST_F(SpinnerTest, ArrowClicksStepTheValueWithinTheRange)
{
   const struct
   {
      const char* start;
      S32 y; // the arrow clicked
      S32 clicks;
      const char* shown;
   } cases[] = {
       {"1", UpY, 1, "1.50"},
       {"9.75", UpY, 1, "10.00"}, // clamped
       {"10", UpY, 3, "10.00"},   // stays at the end
       {"1", DownY, 1, "0.50"},
       {"0.25", DownY, 2, "0.00"},
       {"15", DownY, 1, "9.50"}, // setText clamps first
   };
   for (const auto& c : cases)
   {
      addSpinner("range = \"0 10\"; increment = 0.5; format = \"%3.2f\";");
      eval(std::string("E.setText(\"") + c.start + "\");");
      for (S32 i = 0; i < c.clicks; ++i)
         click(ArrowX, c.y);
      EXPECT_EQ(c.shown, shown()) << c.start << " " << c.y << " x" << c.clicks;
      EXPECT_EQ("0", eval("return $done;")); // released over the control
      eval("E.delete();");
   }
}

TEST_F(SpinnerTest, ATextThatIsNoNumberStepsFromZero)
{
   addSpinner("range = \"-5 5\"; increment = 0.5;");
   EXPECT_EQ("0.00", shown()); // the empty text, printed when added
   eval("E.setValue(\"abc\");"); // the edit's own value: the text as it is
   EXPECT_EQ("abc", shown());
   click(ArrowX, UpY);
   EXPECT_EQ("0.50", shown());
   eval("E.setText(\"-1e1\");");
   EXPECT_EQ("-5.00", shown());
   // A press on the text part leaves it to the edit: no step.
   click(120, UpY);
   EXPECT_EQ("-5.00", shown());
   EXPECT_EQ(GuiTextEditSliderCtrl::SpinIdle, find<GuiTextEditSliderCtrl>("E")->getSpinMode());
}

// A format is used only with exactly one floating-point conversion; the
// text is printed whole, however wide. (Formats are interned without regard
// to letter case: each case here differs from the others in more.)
TEST_F(SpinnerTest, FormatsPrintOneNumberOrFallBackToPercentG)
{
   const struct
   {
      const char* format;
      const char* shown; // for 1.5
   } cases[] = {
       {"%3.2f", "1.50"},
       {"%+.1e", "+1.5e+00"},
       {"%lf", "1.500000"},
       {"x%%%.1f", "x%1.5"},
       {"%-24.3f|", "1.500                   |"}, // wider than 20 bytes
       {"%d", "1.5"},
       {"%s", "1.5"},
       {"%f %f", "1.5"},
       {"%*f", "1.5"},
       {"%1$f", "1.5"},
       {"%7Le", "1.5"}, // a long double: not the number given
       {"%n", "1.5"},
       {"", "1.5"},
       {"%", "1.5"},
       {"no number", "1.5"},
   };
   for (const auto& c : cases)
   {
      addSpinner(std::string("range = \"0 10\"; format = \"") + c.format + "\";");
      eval("E.setText(1.5);");
      EXPECT_EQ(c.shown, shown()) << c.format;
      eval("E.delete();");
   }
}

TEST_F(SpinnerTest, AHeldArrowRepeatsFasterOnTheSimulationClock)
{
   addSpinner("range = \"0 100\"; increment = 1; format = \"%g\";");
   eval("E.setText(50);");
   press(ArrowX, DownY);
   EXPECT_EQ("49", shown()); // once at the press
   const SimTime pressed = Sim::getCurrentTime();
   const struct
   {
      SimTime at; // ms after the press
      S32 frames;
      const char* shown;
   } steps[] = {
       {700, 20, "49"}, // nothing before 750 ms
       {800, 6, "49"},  // 0.15 a frame: six frames are not a step
       {800, 1, "48"},  // the seventh is
       {1600, 4, "47"}, // 0.3 a frame
       {5300, 5, "42"}, // from 5250 ms on: every frame
   };
   for (const auto& s : steps)
   {
      Sim::advanceToTime(pressed + s.at);
      frames(s.frames);
      EXPECT_EQ(s.shown, shown()) << s.at << " ms";
   }
   moveTo(500, 500); // ignored while an arrow is held
   frames(1);
   EXPECT_EQ("41", shown());
   mouseButton(KEY_BUTTON0, false); // outside: Command
   EXPECT_EQ("1", eval("return $done;"));
   frames(3);
   EXPECT_EQ("41", shown());
}

TEST_F(SpinnerTest, DraggingAboveOrBelowChangesTheValueByTheDistance)
{
   addSpinner("range = \"0 100\"; increment = 1; format = \"%g\";");
   auto* spinner = find<GuiTextEditSliderCtrl>("E");
   const struct
   {
      S32 y;
      F32 rate; // steps a frame
   } cases[] = {
       {150, 0.5f},    // 50 above the top at 200
       {100, 1.0f},    // 100 above
       {10, 1.0f},     // further: no faster
       {270, -0.5f},   // 50 below the bottom at 220
       {590, -1.0f},   //
       {210, 0.0f},    // over the control: the edit's selection drag
   };
   for (const auto& c : cases)
   {
      eval("E.setText(50);");
      press(120, 210);
      moveTo(120, c.y);
      EXPECT_FLOAT_EQ(c.rate, spinner->getRepeatRate()) << c.y;
      frames(4);
      const S32 steps = S32(c.rate * 4.0f);
      EXPECT_EQ(std::to_string(50 + steps), shown()) << c.y;
      mouseButton(KEY_BUTTON0, false);
      EXPECT_EQ(0.0f, spinner->getRepeatRate());
   }
   // Releasing outside ran Command each time but the last.
   EXPECT_EQ("5", eval("return $done;"));
}

TEST_F(SpinnerTest, ACommandThatDeletesTheSpinnerOnReleaseEndsTheDrag)
{
   addSpinner("range = \"0 10\"; Command = \"E.delete();\";");
   press(ArrowX, UpY);
   moveTo(500, 500);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ(nullptr, find("E"));
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
}

TEST_F(SpinnerTest, TheArrowsAreDrawnAtTheRightEdgeTheHeldOneLarger)
{
   addSpinner("range = \"0 10\";");
   const auto arrows = [&]
   {
      mDevice->clearLog();
      frames(1);
      std::vector<std::string> shapes = drawnShapes(*mDevice);
      // The last three shapes: the box's fill and its two lines; then the triangles.
      const std::vector<std::string> box(shapes.end() - 4, shapes.end() - 1);
      EXPECT_EQ((std::vector<std::string>{"fill 187,201-199,219 200,200,200",
                                          "line 186,200-186,220 10,20,30",
                                          "line 186,210-200,210 10,20,30"}),
                box);
      const GFXRecord last = mDevice->recordsOf(GFXRecord::Draw).back();
      EXPECT_EQ(GFXVertexPC::FormatCode, last.d);
      const auto* v = reinterpret_cast<const GFXVertexPC*>(last.vertices.data());
      std::string corners;
      for (size_t i = 0; i < last.vertices.size() / sizeof(GFXVertexPC); ++i)
      {
         const ColorI c = v[i].color.getColor();
         EXPECT_EQ(ColorI(0, 0, 0, 255), c);
         corners += std::to_string(S32(v[i].point.x)) + "," + std::to_string(S32(v[i].point.y)) + " ";
      }
      return corners;
   };
   EXPECT_EQ("193,202 197,209 189,209 193,218 197,212 189,212 ", arrows());
   press(ArrowX, UpY);
   EXPECT_EQ("193,201 197,208 189,208 193,218 197,212 189,212 ", arrows());
   mouseButton(KEY_BUTTON0, false);
   press(ArrowX, DownY);
   EXPECT_EQ("193,202 197,209 189,209 193,219 197,213 189,213 ", arrows());
   mouseButton(KEY_BUTTON0, false);
}
