// The progress, loading and victory bars: what each draws for its values,
// their script methods, and the victory bar without a scale.
#include "widgetTestSupport.h"

#include "stormgild/gui/kit/guiCloudLayer.h"
#include "stormgild/gui/kit/guiFramedProgressBar.h"
#include "stormgild/gui/kit/guiLoadingBar.h"
#include "stormgild/gui/kit/guiProgressBar.h"
#include "stormgild/gui/combat/guiVictoryBarCtrl.h"

#include <algorithm>

using namespace Thaumarchs;

using BarsTest = WidgetTest;

// Each row builds a fresh bar at 10,20 and expects exactly one filled rectangle, given as colour,
// then left,top and right,bottom. The horizontal kind grows rightwards from x 10: 0.24 of 200 is
// 48, so it ends at 58. The vertical kind grows upwards from its bottom edge at 120: 0.5 of 100 is
// 50, so its top is 70. Exactly 0.25 is already green.
TEST_F(BarsTest, ProgressBarsFillInProportionRedBelowAQuarter)
{
   const struct
   {
      const char* kind;
      const char* extent;
      F32 value;
      const char* fill;
   } cases[] = {
       {"GuiProgressBar", "200 10", 0.24f, "234 63 63 255: 10,20 58,30"},
       {"GuiProgressBar", "200 10", 0.25f, "75 189 45 255: 10,20 60,30"},
       {"GuiProgressBar", "200 10", 1.5f, "75 189 45 255: 10,20 310,30"}, // drawn as given
       {"GuiVerticalProgressbar", "10 100", 0.5f, "75 189 45 255: 10,70 20,120"},
       {"GuiVerticalProgressbar", "10 100", 0.1f, "234 63 63 255: 10,110 20,120"},
   };
   for (const auto& c : cases)
   {
      add(std::string("new ") + c.kind + "(Bar) { Position = \"10 20\"; Extent = \"" + c.extent +
          "\"; }");
      // The value goes straight into the field, so 1.5 reaches the drawing without passing through
      // a script method: 1.5 * 200 = 300, which ends at 310.
      find<GuiProgressBar>("Bar")->mValue = c.value;
      render("Bar");
      EXPECT_EQ(std::vector<std::string>{c.fill}, shapes()) << c.kind << " " << c.value;
      // Every row reuses the name Bar, so the old control must go before the next lookup by that
      // name.
      find("Bar")->deleteObject();
   }
}

TEST_F(BarsTest, FramedBarShowsValueAndPreviewAndWhenTheyDoNotFit)
{
   // pieces 10, 20 and 6 wide: 200 pixels inside, from x 15
   add("new GuiFramedProgressBar(Framed) { Position = \"5 7\"; Extent = \"216 30\";"
       "  leftImage = \"art/bar_l\"; middleImage = \"art/bar_m\"; rightImage = \"art/bar_r\"; }");
   auto* bar = find<GuiFramedProgressBar>("Framed");
   ASSERT_NE(nullptr, bar->getCaption());
   EXPECT_EQ(Point2I(0, 7), bar->getCaption()->getPosition()); // 30 / 2 - 8
   // At 200 pixels for a maximum of 100, one unit is 2 pixels. Value 60 with preview 30 gives 120
   // and then 60 pixels: 15 to 135, then on to 195. A pending 20 comes off the first part and
   // moves to the second: 40 units end at 95, the other 20 at 135. 60 + 50 exceeds 100, so both
   // parts turn red and the second stops at the inner edge, 215. A maximum of 0 gives a full red
   // first part and an empty second.
   const struct
   {
      bool reversed;
      S32 max, value, pending, preview;
      const char* valuePart;
      const char* previewPart;
   } cases[] = {
       {false, 100, 60, 0, 30, "255 255 255 255: 15,14 135,30", "178 178 0 255: 135,14 195,30"},
       {false, 100, 60, 0, 50, "255 0 0 255: 15,14 135,30", "255 0 0 255: 135,14 215,30"},
       {false, 100, 60, 20, 0, "255 255 255 255: 15,14 95,30", "178 178 0 255: 95,14 135,30"},
       {true, 100, 20, 20, 10, "255 0 0 255: 15,14 15,30", "255 0 0 255: 15,14 215,30"},
       {true, 100, 50, 0, 10, "255 255 255 255: 15,14 115,30", "178 178 0 255: 115,14 135,30"},
       {false, 0, 5, 0, 0, "255 0 0 255: 15,14 215,30", "255 0 0 255: 215,14 215,30"},
   };
   // One bar serves all rows, so each row sets all five fields and nothing carries over from the
   // row before.
   for (const auto& c : cases)
   {
      bar->mReversed = c.reversed;
      bar->mMaxValue = c.max;
      bar->mValue = c.value;
      bar->mPendingValue = c.pending;
      bar->mPreviewValue = c.preview;
      render("Framed");
      const std::vector<std::string> parts = shapes();
      // Stops the test before the indexing below could run past the end of a shorter list.
      ASSERT_GE(parts.size(), 2u);
      EXPECT_EQ(c.valuePart, parts[0]) << c.value << "/" << c.max << " +" << c.preview;
      EXPECT_EQ(c.previewPart, parts[1]) << c.value << "/" << c.max << " +" << c.preview;
   }
   // The order counts: both end pieces come before the middle, which is stretched from 20 to the
   // 200 pixels between them.
   EXPECT_EQ((std::vector<std::string>{"art/bar_l.png 5,7 10x30 <- 0,0",
                                       "art/bar_r.png 215,7 6x30 <- 0,0",
                                       "art/bar_m.png 15,7 200x30 <- 0,0"}),
             drawnImages());
}

TEST_F(BarsTest, LoadingBarFillsInsideItsStretchedFrame)
{
   add("new GuiLoadingBar(Load) { Position = \"5 7\"; bitmap = \"art/bar\"; }");
   eval("Load.setProgressValue(0.5); Load.setColor(10, 20, 300);");
   auto* bar = find<GuiLoadingBar>("Load");
   EXPECT_EQ(Point2I(670, 30), bar->getExtent()); // total width, the left piece's height
   // The half pixels come from a shift of -0.5 on both axes: 5 + 17 - 0.5 = 21.5 and 7 + 9 - 0.5 =
   // 15.5. The colour's 300 becomes 300 - 256 = 44.
   render("Load");
   // fill width (670 - 2 * 17) * 0.5 = 318 from (17, 9), 14 high; 300 keeps its low byte
   EXPECT_EQ(std::vector<std::string>{"10 20 44 255: 21.5,15.5 339.5,29.5"}, shapes());
   // left at its size, the middle stretched by 670 - 10 - 6, the right after it
   EXPECT_EQ((std::vector<std::string>{"art/bar_l.png 5,7 10x30 <- 0,0",
                                       "art/bar_m.png 15,7 674x30 <- 0,0",
                                       "art/bar_r.png 689,7 6x30 <- 0,0"}),
             drawnImages());
   // Drawn clamped from its first draw on, as text and the rest of the
   // interface are: the loading screen's first frame needs no sampler state
   // of its own.
   const std::vector<GFXRecord>& log = mDevice->mLog;
   const auto firstDraw = std::find_if(log.begin(), log.end(), [](const GFXRecord& r)
                                       { return r.kind == GFXRecord::Draw; });
   // Without a draw in the log, the search below would cover the whole log and could pass for the
   // wrong reason.
   ASSERT_NE(log.end(), firstDraw);
   // The search ends at the first draw, so a clamp set only afterwards does not count. Both axes
   // need their own record.
   for (U32 state : {U32(GFXSAMPAddressU), U32(GFXSAMPAddressV)})
      EXPECT_TRUE(std::any_of(log.begin(), firstDraw,
                              [&](const GFXRecord& r)
                              {
                                 return r.kind == GFXRecord::SamplerState && r.a == 0 &&
                                        r.b == state && r.c == GFXAddressClamp;
                              }))
          << "sampler state " << state;

   // The arguments act as side inset, top offset and height: the left is 5 + 2 - 0.5 = 6.5, the
   // full width 670 - 2 * 2 = 666 ends at 672.5, and 5 high from 9.5 ends at 14.5.
   eval("Load.setFillOffset(2, 3, 5); Load.setProgressValue(1);");
   render("Load");

   EXPECT_EQ(std::vector<std::string>{"10 20 44 255: 6.5,9.5 672.5,14.5"}, shapes());
}

TEST_F(BarsTest, LoadingBarWithoutPiecesIsFlatAndReleasesThemAsleep)
{
   add("new GuiLoadingBar(Load) { bitmap = \"art/missing\"; totalWidth = 300; }");
   auto* bar = find<GuiLoadingBar>("Load");
   render("Load");
   EXPECT_EQ(300, bar->getExtent().x);
   EXPECT_TRUE(drawnImages().empty());

   bar->setBitmap("art/bar");
   // Shows that the texture was loaded while awake, so its absence after the removal means it was
   // released.
   EXPECT_TRUE(bar->mRightTexture);
   eval("Page.remove(Load);");
   EXPECT_FALSE(bar->isAwake());
   EXPECT_FALSE(bar->mLeftTexture);
   EXPECT_FALSE(bar->mRightTexture);
   // Removal only detaches the bar, so the test deletes it itself.
   bar->deleteObject();
}

// The marker's centre is the bar's middle, 200, plus (right - left) / max times half the width,
// 100. With 0 against 250 of 100 that is 200 + 250 = 450, well outside the bar.
TEST_F(BarsTest, VictoryBarMarkerFollowsTheLead)
{
   add("new GuiVictoryBarCtrl(Victory) { Position = \"100 50\"; Extent = \"200 10\"; }");
   const struct
   {
      const char* left;
      const char* right;
      const char* max;
      S32 centre;
   } cases[] = {
       {"30", "30", "100", 200}, // balanced: the middle
       {"0", "100", "100", 300}, // right leads by the maximum: the right edge
       {"100", "0", "100", 100}, // left leads: the left edge
       {"0", "250", "100", 450}, // not clamped
       {"10", "40", "0", 200},   // no scale: stays in the middle
       {"ten", "", "100", 200},  // not numbers: 0
   };
   for (const auto& c : cases)
   {
      eval(std::string("Victory.setPointsLeft(\"") + c.left + "\"); Victory.setPointsRight(\"" +
           c.right + "\"); Victory.setMaxPoints(\"" + c.max + "\");");
      render("Victory");
      const std::vector<std::string> v = vertices();
      // Two rectangles of two triangles each: the first six vertices are the shaded bar, the last
      // six the black marker, 4 pixels wide.
      ASSERT_EQ(12u, v.size());
      const std::string l = std::to_string(c.centre - 2), r = std::to_string(c.centre + 2);
      EXPECT_EQ((std::vector<std::string>{l + ",50 0 0 0", l + ",60 0 0 0", r + ",60 0 0 0",
                                          r + ",60 0 0 0", r + ",50 0 0 0", l + ",50 0 0 0"}),
                std::vector<std::string>(v.begin() + 6, v.end()))
          << c.left << " " << c.right << " " << c.max;
   }
}

// Both vertices on the left edge carry the left colour and both on the right edge the right one,
// so the blend runs only horizontally.
TEST_F(BarsTest, VictoryBarShadesFromTheLeftColourToTheRight)
{
   add("new GuiVictoryBarCtrl(Victory) { Position = \"100 50\"; Extent = \"200 10\"; }");
   eval("Victory.setColorLeft(\"1 0 0\"); Victory.setColorRight(\"0 0 1\");");
   render("Victory");
   const std::vector<std::string> v = vertices();
   ASSERT_EQ(12u, v.size());
   EXPECT_EQ((std::vector<std::string>{"100,50 255 0 0", "100,60 255 0 0", "300,60 0 0 255",
                                       "300,60 0 0 255", "300,50 0 0 255", "100,50 255 0 0"}),
             std::vector<std::string>(v.begin(), v.begin() + 6));
   // a colour text with fewer numbers leaves the rest 0
   eval("Victory.setColorLeft(\"0.5\");");
   render("Victory");
   // Components from 0 to 1 scale to bytes with rounding: 0.5 * 255 = 127.5 becomes 128.
   EXPECT_EQ("100,50 128 0 0", vertices().front());
}

TEST_F(BarsTest, CloudLayersTakeTheirWindFromScript)
{
   add("new GuiCloudLayer(Clouds) { windX = 1.5; windY = -0.25; }");
   auto* clouds = find<Thaumarchs::GuiCloudLayer>("Clouds");
   ASSERT_NE(nullptr, clouds);
   // 1.5 and -0.25 are exact in binary, so comparing the floats for equality is sound here.
   EXPECT_EQ(1.5f, clouds->mWindX);
   EXPECT_EQ(-0.25f, clouds->mWindY);
   EXPECT_EQ("1.5", eval("return Clouds.windX;"));
}
