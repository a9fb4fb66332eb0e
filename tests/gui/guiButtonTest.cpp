// The buttons driven through the canvas: the press / release state machine,
// keys and accelerators, toggles bound to variables, radio groups, the
// plain buttons' looks and the state pictures of the bitmap buttons, found
// by suffix among the PNG fixtures.
#include "guiTestSupport.h"

#include "gui/controls/guiBitmapButtonCtrl.h"

#include <sstream>

namespace
{
class ButtonTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Arial\";"
           "  fontSize = 14; canKeyFocus = true; border = 1;"
           "  fillColor = \"10 10 10 255\"; fillColorHL = \"20 20 20 255\";"
           "  fillColorNA = \"30 30 30 255\"; borderColor = \"40 40 40 255\";"
           "  borderColorHL = \"50 50 50 255\"; borderColorNA = \"60 60 60 255\"; };"
           "new GuiControlProfile(FlatProfile) { border = 0; };"
           "new GuiControlProfile(CheckProfile) { bitmap = \"art/check\"; };"
           "new GuiControlProfile(BorderProfile) { bitmap = \"art/border\"; opaque = true; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page); $clicks = 0;");
   }

   // Runs a sequence of words: "in" / "out" move the cursor onto the button
   // at 100 100 or away, "down" / "up" press and release the left button.
   void mouse(const std::string& steps)
   {
      std::istringstream words(steps);
      for (std::string word; words >> word;)
      {
         if (word == "in")
            moveTo(150, 110);
         else if (word == "out")
            moveTo(500, 500);
         else
            mouseButton(KEY_BUTTON0, word == "down");
      }
   }
};
} // namespace

TEST_F(ButtonTest, AClickIsAPressAndAReleaseOverTheButton)
{
   const struct
   {
      const char* steps;
      bool active;
      int clicks;
   } cases[] = {
       {"in down up", true, 1},         {"in down out up", true, 0}, // dragged off: no action
       {"in down out in up", true, 1},                               // and back on: once
       {"out down in up", true, 0},                                  // pressed elsewhere
       {"in down up down up", true, 2}, {"in down up", false, 0},    // inactive ignores the mouse
   };
   for (const auto& c : cases)
   {
      addToPage("new GuiButtonCtrl(Btn) { Position = \"100 100\"; Command = \"$clicks++;\"; }");
      eval(std::string("$clicks = 0; Btn.setActive(") + (c.active ? "1" : "0") + ");");
      moveTo(500, 500);
      mouse(c.steps);
      EXPECT_EQ(std::to_string(c.clicks), eval("return $clicks;")) << c.steps;
      EXPECT_FALSE(find<GuiButtonCtrl>("Btn")->isDepressed()) << c.steps;
      eval("Btn.delete();");
   }
}

// Releasing the capture tells the control the cursor is over; its script
// may delete the button in the middle of its release.
TEST_F(ButtonTest, AReleaseOverAControlWhoseEntryDeletesTheButtonEndsTheClick)
{
   addToPage("new GuiMouseEventCtrl(Trap) { Position = \"400 400\"; Extent = \"200 200\"; }");
   addToPage("new GuiButtonCtrl(Btn) { Position = \"100 100\"; Command = \"$clicks++;\"; }");
   eval("function Trap::onMouseEnter(%this) { Btn.delete(); }");
   mouse("in down out up");
   EXPECT_EQ(nullptr, find("Btn"));
   EXPECT_EQ("0", eval("return $clicks;"));
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
}

TEST_F(ButtonTest, KeysPressOnlyThroughAcceleratorsAndInactiveButtonsSwallowKeys)
{
   // Accelerators are collected when the screen is set.
   eval("Page.add(new GuiButtonCtrl(Btn) { Position = \"100 100\"; Command = \"$clicks++;\";"
        "  Accelerator = \"ctrl b\"; }); Canvas.setContent(Page); Btn.makeFirstResponder(1);");
   auto* button = find<GuiButtonCtrl>("Btn");
   ASSERT_EQ(button, mCanvas->getFirstResponder());
   // Return alone: consumed on the way down, but nothing holds the button.
   EXPECT_TRUE(key(KEY_RETURN, SI_MAKE));
   key(KEY_RETURN, SI_BREAK);
   EXPECT_EQ("0", eval("return $clicks;"));
   // The accelerator holds it; Return released while held acts once.
   key(KEY_A + 1, SI_MAKE, SI_LCTRL);
   EXPECT_TRUE(button->isDepressed());
   EXPECT_TRUE(key(KEY_RETURN, SI_BREAK));
   EXPECT_EQ("1", eval("return $clicks;"));
   key(KEY_A + 1, SI_MAKE, SI_LCTRL);
   key(KEY_A + 1, SI_BREAK, SI_LCTRL);
   EXPECT_EQ("2", eval("return $clicks;"));
   EXPECT_FALSE(button->isDepressed());

   eval("Btn.setActive(0);");
   button->makeFirstResponder(true);
   EXPECT_TRUE(button->onKeyDown(GuiEventInfo{0, 0, KEY_A, {}, 0}));
   EXPECT_TRUE(button->onKeyUp(GuiEventInfo{0, 0, KEY_A, {}, 0}));
   key(KEY_A + 1, SI_MAKE, SI_LCTRL);
   key(KEY_A + 1, SI_BREAK, SI_LCTRL);
   EXPECT_EQ("2", eval("return $clicks;"));
}

TEST_F(ButtonTest, AToggleFlipsItsVariableAndSetValueRunsNoCommand)
{
   addToPage("new GuiCheckBoxCtrl(Check) { Position = \"100 100\"; Variable = \"$opt\";"
             "  Command = \"$clicks++;\"; }");
   mouse("in down up");
   EXPECT_EQ("1", eval("return $opt;"));
   mouse("down up");
   EXPECT_EQ("0", eval("return $opt;"));
   EXPECT_EQ("2", eval("return $clicks;"));
   eval("Check.setValue(\"true\");");
   EXPECT_EQ("1", eval("return $opt;"));
   EXPECT_EQ("1", eval("return Check.getValue();"));
   EXPECT_EQ("2", eval("return $clicks;"));
   // From code: the state given, the variable and the command follow.
   find<GuiCheckBoxCtrl>("Check")->setStateViaAction(false);
   EXPECT_EQ("0", eval("return $opt;"));
   EXPECT_EQ("3", eval("return $clicks;"));
   // Waking reads the variable again.
   eval("$opt = 1; Page.remove(Check); Page.add(Check);");
   EXPECT_EQ("1", eval("return Check.getValue();"));
}

TEST_F(ButtonTest, RadioButtonsTurnOffTheirGroupOnly)
{
   for (const char* radio : {"R1\") { Position = \"0 0\"", "R2\") { Position = \"0 40\"",
                             "R3\") { groupNum = 5; Position = \"0 80\""})
      addToPage(std::string("new GuiButtonCtrl(\"") + radio +
                "; buttonType = \"RadioButton\"; Command = \"$clicks++;\"; }");
   const auto state = [] { return eval("return R1.getValue() @ R2.getValue() @ R3.getValue();"); };
   eval("R3.performClick(); R1.performClick();");
   EXPECT_EQ("101", state());
   eval("R2.performClick();");
   EXPECT_EQ("011", state());
   eval("R2.performClick();"); // already on: stays on, runs again
   EXPECT_EQ("011", state());
   EXPECT_EQ("4", eval("return $clicks;"));
   // A message of another group leaves the state alone.
   find<GuiButtonCtrl>("R2")->onMessage(find("R1"), 7);
   EXPECT_EQ("011", state());
}

TEST_F(ButtonTest, CaptionsComeFromTextOrTheLanguageTable)
{
   addToPage("new GuiButtonCtrl(Btn) { text = \"Go\"; }");
   EXPECT_EQ("Go", eval("return Btn.getText();"));
   eval("Btn.setText(\"Stop\"); Btn.setTextID(\"$noSuchVariable\");");
   EXPECT_EQ("Stop", eval("return Btn.getText();"));
}

TEST_F(ButtonTest, PlainButtonsDrawTheirStateInTheProfileColours)
{
   const struct
   {
      const char* profile;
      const char* state; // script run on the button first
      std::vector<std::string> colors;
   } cases[] = {
       // Border: outline in the border colour, then the inside filled.
       {"GuiDefaultProfile", "", {"40 40 40 255", "10 10 10 255"}},
       {"GuiDefaultProfile", "Btn.setValue(1);", {"50 50 50 255", "20 20 20 255"}},
       {"GuiDefaultProfile", "Btn.setActive(0);", {"60 60 60 255", "30 30 30 255"}},
       // Borderless: only an outline in the fill colour.
       {"FlatProfile", "", {"10 10 10 255"}},
       {"FlatProfile", "Btn.setValue(1);", {"20 20 20 255"}},
   };
   for (const auto& c : cases)
   {
      addToPage(std::string("new GuiButtonCtrl(Btn) { Profile = ") + c.profile +
                "; text = \"\"; }");
      eval(c.state);
      mDevice->clearLog();
      find("Btn")->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
      std::vector<std::string> colors = drawnColors();
      // Outlines may take several strips of one colour: fold repeats.
      colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
      EXPECT_EQ(c.colors, colors) << c.profile << " " << c.state;
      eval("Btn.delete();");
   }
}

TEST_F(ButtonTest, CheckBoxesPickTheirImageByStateAndHold)
{
   addToPage("new GuiCheckBoxCtrl(Check) { Profile = CheckProfile; Position = \"100 100\";"
             "  Extent = \"140 30\"; }");

   const auto image = [&]
   {
      const std::vector<std::string> images = imagesOf("Check");
      return images.empty() ? std::string() : images.front();
   };
   // Pieces are 6 x 6, 7 texels apart; centred vertically: y 100 + 12.
   EXPECT_EQ("art/check.png 100,112 6x6 <- 0,1", image());
   eval("Check.setValue(1);");
   EXPECT_EQ("art/check.png 100,112 6x6 <- 7,1", image());
   moveTo(150, 110);
   mouseButton(KEY_BUTTON0, true); // held and on
   EXPECT_EQ("art/check.png 100,112 6x6 <- 21,1", image());
   mouseButton(KEY_BUTTON0, false); // toggled off
   EXPECT_EQ("art/check.png 100,112 6x6 <- 0,1", image());
   eval("Check.setActive(0); Check.setValue(1);");
   EXPECT_EQ("art/check.png 100,112 6x6 <- 14,1", image());
   // A profile without the four pieces: the caption alone.
   eval("Check.setProfile(GuiDefaultProfile);");
   EXPECT_TRUE(imagesOf("Check").size() == drawnTextures().size());
   for (const std::string& name : drawnTextures())
      EXPECT_EQ(std::string::npos, name.find("check"));
}

TEST_F(ButtonTest, BitmapButtonsLoadTheirStatePicturesBySuffix)
{
   const struct
   {
      const char* base;
      const char* normal;
      const char* hover;
      const char* down;
      const char* inactive;
   } cases[] = {
       {"art/btn", "btn_n", "btn_h", "btn_d", "btn_i"},
       // Only "_n" and "_d": the others fall back to the normal picture.
       {"art/solo", "solo_n", "solo_n", "solo_d", "solo_n"},
   };
   for (const auto& c : cases)
   {
      addToPage(
          std::string("new GuiBitmapButtonCtrl(BmpBtn) { Position = \"100 100\"; Extent = \"16 8\";"
                      "  bitmap = \"") +
          c.base + "\"; }");
      const auto shown = [&]
      {
         const std::vector<std::string> images = imagesOf("BmpBtn");
         return images.size() == 1 ? images[0] : std::string("?");
      };
      const auto want = [](const char* name)
      { return std::string("art/") + name + ".png 100,100 16x8 <- 0,0"; };
      moveTo(500, 500);
      EXPECT_EQ(want(c.normal), shown());
      moveTo(104, 104);
      EXPECT_EQ(want(c.hover), shown());
      mouseButton(KEY_BUTTON0, true);
      EXPECT_EQ(want(c.down), shown());
      mouseButton(KEY_BUTTON0, false);
      eval("BmpBtn.setActive(0);");
      EXPECT_EQ(want(c.inactive), shown());
      eval("BmpBtn.delete();");
   }
}

TEST_F(ButtonTest, BitmapButtonsShowTheDownPictureWhileOnAndThePlainLookWithoutPictures)
{
   addToPage("new GuiBitmapButtonCtrl(BmpBtn) { Position = \"100 100\"; Extent = \"16 8\";"
             "  buttonType = \"ToggleButton\"; bitmap = \"art/btn\"; }");
   eval("BmpBtn.setValue(1);");
   EXPECT_EQ(std::vector<std::string>{"art/btn_d.png 100,100 16x8 <- 0,0"}, imagesOf("BmpBtn"));
   // Asleep, a new name is only stored; the pictures come at wake.
   eval("Page.remove(BmpBtn); BmpBtn.setBitmap(\"art/nothing\"); Page.add(BmpBtn);");
   EXPECT_TRUE(imagesOf("BmpBtn").empty() ||
               drawnImages().front().find("btn") == std::string::npos);
   EXPECT_FALSE(drawnColors().empty()); // the plain button's frame
}

TEST_F(ButtonTest, TheTextButtonDrawsItsCaptionOverThePicture)
{
   addToPage("new GuiBitmapButtonTextCtrl(BmpBtn) { Position = \"100 100\"; Extent = \"60 20\";"
             "  bitmap = \"art/btn\"; text = \"Go\"; }");
   const std::vector<std::string> images = imagesOf("BmpBtn");
   ASSERT_GE(images.size(), 2u); // the picture, then the glyphs
   EXPECT_EQ("art/btn_n.png 100,100 60x20 <- 0,0", images[0]);
}
