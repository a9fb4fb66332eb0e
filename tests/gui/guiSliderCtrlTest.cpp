// The slider through script and the canvas: its thumb, track and ticks as
// drawn, the mouse with and without Shift, the commands, waking from the
// bound variable, the printed value; and radio buttons of one group.
#include "guiTestSupport.h"

#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiSliderCtrl.h"

namespace
{
class GuiSliderTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      installFixedFont(14);
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Fixed\";"
           "  fontSize = 14; fillColor = \"200 200 200 255\"; borderColor = \"90 90 90 255\";"
           "  fontColor = \"1 2 3 255\"; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page); $alt = 0; $done = \"\";");
   }

   // A slider named S at 100 100 with the fields, awake under the page.
   GuiSliderCtrl* addSlider(const std::string& fields)
   {
      addToPage("new GuiSliderCtrl(S) { Position = \"100 100\"; " + fields + " }");
      return find<GuiSliderCtrl>("S");
   }

   // The slider's drawing as drawnShapes gives it.
   std::vector<std::string> shapesOf(GuiSliderCtrl* slider)
   {
      mDevice->clearLog();
      slider->onRender(slider->localToGlobalCoord(Point2I(0, 0)), RectI(0, 0, 800, 600));
      return drawnShapes(*mDevice);
   }

   // Moves the cursor with the modifier keys held, as the platform posts it.
   void moveWith(S32 x, S32 y, U8 modifier)
   {
      MouseMoveEvent event;
      event.xPos = x;
      event.yPos = y;
      event.modifier = modifier;
      mCanvas->routeMouseMoveEvent(event);
   }
};
} // namespace

TEST_F(GuiSliderTest, AHorizontalTrackHasItsEndTicksAndTheTicksBetween)
{
   auto* slider = addSlider("Extent = \"200 20\"; range = \"0 10\"; ticks = 10;");
   const std::vector<std::string> shapes = shapesOf(slider);
   // The track across the middle from the track origin (105) over 190 pixels.
   ASSERT_GE(shapes.size(), 13u);
   EXPECT_EQ("line 105,110-295,110 0,0,0", shapes[0]);
   std::vector<S32> ticks;
   for (size_t i = 1; i < 13; ++i)
   {
      S32 x1, y1, x2, y2;
      ASSERT_EQ(4, std::sscanf(shapes[i].c_str(), "line %d,%d-%d,%d", &x1, &y1, &x2, &y2))
         << shapes[i];
      EXPECT_EQ(x1, x2);
      EXPECT_EQ(105, y1); // 5 above and 5 below the track
      EXPECT_EQ(115, y2);
      ticks.push_back(x1 - 105);
   }
   EXPECT_EQ((std::vector<S32>{0, 17, 34, 51, 68, 85, 103, 120, 137, 154, 171, 189}), ticks);
   // Then the thumb's box, no more track lines.
   for (size_t i = 13; i < shapes.size(); ++i)
      EXPECT_EQ(std::string::npos, shapes[i].find(",105-")) << shapes[i];
}

TEST_F(GuiSliderTest, AVerticalTrackRunsDownTheMiddleOfItsWidth)
{
   auto* slider = addSlider("Extent = \"20 200\"; range = \"0 10\"; ticks = 1;");
   EXPECT_TRUE(slider->isVertical());
   const std::vector<std::string> shapes = shapesOf(slider);
   // Track x = 100 + 5 + (20 - 10) / 2; ticks at 0, 99 and 199 down.
   const std::vector<std::string> lines(shapes.begin(), shapes.begin() + 4);
   EXPECT_EQ((std::vector<std::string>{"line 110,100-110,300 0,0,0", "line 105,100-115,100 0,0,0",
                                       "line 105,199-115,199 0,0,0", "line 105,299-115,299 0,0,0"}),
             lines);
}

TEST_F(GuiSliderTest, TheThumbSitsAtTheValueAlongTheTrack)
{
   const struct
   {
      const char* fields;
      F32 value;
      RectI thumb;
   } cases[] = {
       // Horizontal: x = t * (200 - 8) - 3; centred across 20.
       {"Extent = \"200 20\"; range = \"0 10\";", 5.0f, {93, 3, 6, 14}},
       {"Extent = \"200 20\"; range = \"0 10\";", 0.0f, {-3, 3, 6, 14}},
       {"Extent = \"200 20\"; range = \"0 10\";", 99.0f, {189, 3, 6, 14}}, // clamped to 10
       {"Extent = \"200 20\"; range = \"-1 1\";", -5.0f, {-3, 3, 6, 14}},
       // Vertical: across (20 - 8) / 2 - 7, down t * 200 - 3, the box turned.
       {"Extent = \"20 200\"; range = \"0 10\";", 2.5f, {-1, 47, 14, 6}},
       // Equal ends: nothing to divide by, the thumb stays at the start.
       {"Extent = \"200 20\"; range = \"4 4\";", 7.0f, {-3, 3, 6, 14}},
   };
   for (const auto& c : cases)
   {
      auto* slider = addSlider(c.fields);
      slider->setValue(c.value, true);
      EXPECT_EQ(c.thumb, slider->getThumb()) << c.fields << " " << c.value;
      eval("S.delete();");
   }
}

TEST_F(GuiSliderTest, DraggingRunsAltCommandAndTheReleaseRunsCommand)
{
   addSlider("Extent = \"200 20\"; range = \"0 10\"; ticks = 10; Variable = \"$level\";"
             "AltCommand = \"$alt++;\"; Command = \"$done = $ThisControl;\";");
   moveTo(105 + 95, 110); // the middle of the track
   mouseButton(KEY_BUTTON0, true);
   EXPECT_EQ("5", eval("return S.getValue();"));
   EXPECT_EQ("1", eval("return $alt;"));
   EXPECT_EQ("", eval("return $done;"));
   moveTo(400, 110); // far right: the end of the range
   EXPECT_EQ("10", eval("return S.getValue();"));
   EXPECT_EQ("10", eval("return $level;"));
   EXPECT_EQ("2", eval("return $alt;"));
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ(eval("return S.getId();"), eval("return $done;"));
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
}

TEST_F(GuiSliderTest, ShiftSnapsDragsToTheTicksWhenThereAreMoreThanTwo)
{
   const struct
   {
      const char* range;
      S32 ticks;
      U8 modifier;
      S32 trackX; // along the 190-pixel track
      const char* value;
   } cases[] = {
       {"0 1", 3, SI_LSHIFT, 57, "0.25"}, // 0.3 snaps to the nearest quarter
       {"0 1", 3, SI_RSHIFT, 76, "0.5"},  // 0.4
       {"0 1", 3, SI_LSHIFT, 133, "0.75"},
       {"0 1", 3, 0, 57, "0.3"},          // no Shift
       {"0 1", 2, SI_LSHIFT, 57, "0.3"},  // two ticks: no snapping
       {"2 2", 3, SI_LSHIFT, 57, "2"},    // equal ends: the one value
   };
   for (const auto& c : cases)
   {
      addSlider(std::string("Extent = \"200 20\"; range = \"") + c.range +
                "\"; ticks = " + std::to_string(c.ticks) + ";");
      moveTo(105, 110);
      mouseButton(KEY_BUTTON0, true);
      moveWith(105 + c.trackX, 110, c.modifier);
      mouseButton(KEY_BUTTON0, false);
      EXPECT_EQ(c.value, eval("return S.getValue();")) << c.range << " " << c.ticks << " " << c.trackX;
      eval("S.delete();");
   }
}

TEST_F(GuiSliderTest, AVerticalSliderGrowsDownward)
{
   addSlider("Extent = \"20 200\"; range = \"0 10\";");
   moveTo(110, 100 + 50);
   mouseButton(KEY_BUTTON0, true);
   EXPECT_EQ("2.5", eval("return S.getValue();"));
   moveTo(110, 100 + 180);
   EXPECT_EQ("9", eval("return S.getValue();"));
   mouseButton(KEY_BUTTON0, false);
}

TEST_F(GuiSliderTest, WakingTakesTheBoundVariableClampedQuietly)
{
   const struct
   {
      const char* variable; // the field's value, then what the variable holds
      const char* holds;
      const char* value;
   } cases[] = {
       {"", "", "2"}, // no variable: 0, clamped up to the range's start
       {"$v", "3.5", "3.5"},
       {"$v", "12", "8"},
       {"$v", "oops", "2"},
   };
   for (const auto& c : cases)
   {
      eval(std::string("$v = \"") + c.holds + "\"; $alt = 0;");
      addSlider(std::string("Extent = \"200 20\"; range = \"2 8\"; value = 5; Variable = \"") +
                c.variable + "\"; AltCommand = \"$alt++;\";");
      EXPECT_EQ(c.value, eval("return S.getValue();")) << c.variable << " " << c.holds;
      EXPECT_EQ("0", eval("return $alt;"));
      eval("S.delete();");
   }
   // setValue from script is a change like any other: clamped, written, AltCommand.
   addSlider("Extent = \"200 20\"; range = \"2 8\"; Variable = \"$v\"; AltCommand = \"$alt++;\";");
   eval("S.setValue(7.25);");
   EXPECT_EQ("7.25", eval("return $v;"));
   EXPECT_EQ("1", eval("return $alt;"));
}

TEST_F(GuiSliderTest, ATallHorizontalSliderPrintsItsValueUnderTheThumb)
{
   // Fixed 14: printed when the height reaches 14 + 14 - 4.
   const struct
   {
      const char* extent;
      bool prints;
   } cases[] = {{"200 24", true}, {"200 23", false}, {"24 200", false}};
   for (const auto& c : cases)
   {
      auto* slider = addSlider(std::string("Extent = \"") + c.extent + "\";");
      shapesOf(slider);
      EXPECT_EQ(c.prints, slider->displaysValue()) << c.extent;
      EXPECT_EQ(c.prints, !drawnImages().empty()) << c.extent;
      eval("S.delete();");
   }
   // "0.000" is five characters of 7 pixels: centred on the thumb, kept
   // inside the control's left edge; the thumb's top is at 0 (7 - 7).
   auto* slider = addSlider("Extent = \"200 24\";");
   EXPECT_EQ(RectI(-3, 0, 6, 14), slider->getThumb());
   shapesOf(slider);
   const std::vector<std::string> images = drawnImages();
   ASSERT_FALSE(images.empty());
   // "<glyph sheet> x,y wxh <- u,v": one quad for the five glyphs.
   const std::string& text = images.front();
   S32 left = 0, top = 0, width = 0;
   ASSERT_EQ(3, std::sscanf(text.c_str() + text.find(' '), "%d,%d %dx", &left, &top, &width))
      << text;
   EXPECT_EQ(100, left);
   EXPECT_EQ(100 + 14 - 2, top);
   EXPECT_EQ(35, width);
}

TEST_F(GuiSliderTest, ACommandThatDeletesTheSliderEndsTheDrag)
{
   addSlider("Extent = \"200 20\"; range = \"0 10\"; AltCommand = \"S.delete();\";");
   moveTo(150, 110);
   mouseButton(KEY_BUTTON0, true);
   EXPECT_EQ(nullptr, find("S"));
   moveTo(200, 110);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
}

TEST_F(GuiSliderTest, RadioButtonsOfOneGroupAreOnOneAtATime)
{
   for (const char* radio : {"A\") { Position = \"0 0\"", "B\") { Position = \"0 40\"",
                             "C\") { Position = \"0 80\"", "D\") { groupNum = 3; Position = \"0 120\""})
      addToPage(std::string("new GuiRadioCtrl(\"") + radio + "; Extent = \"100 30\"; }");
   EXPECT_EQ(GuiButtonBaseCtrl::ButtonTypeRadio, find<GuiRadioCtrl>("A")->getButtonType());
   const auto state = []
   { return eval("return A.getValue() @ B.getValue() @ C.getValue() @ D.getValue();"); };
   const struct
   {
      S32 y; // clicked at x 50
      const char* state;
   } clicks[] = {{135, "0001"}, {15, "1001"}, {55, "0101"}, {55, "0101"}, {95, "0011"}};
   for (const auto& click : clicks)
   {
      moveTo(50, click.y);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
      EXPECT_EQ(click.state, state()) << click.y;
   }
   // Its script namespace's parent is the check box's.
   eval("function GuiCheckBoxCtrl::kind(%this) { return \"box\"; }");
   EXPECT_EQ("box", eval("return A.kind();"));
}
