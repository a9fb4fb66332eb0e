// The bitmap controls over the PNG fixtures: stretching and tiling, the
// tiling start point, resizing to the picture, the bitmap border's pieces,
// frame animations on a fixed clock, the fading splash picture and the
// progress bar.
#include "guiTestSupport.h"

#include "gui/controls/guiBitmapAnimation.h"
#include "gui/controls/guiBitmapBorderCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiChunkedBitmapCtrl.h"
#include "gui/controls/guiFadeinBitmapCtrl.h"
#include "gui/controls/guiProgressCtrl.h"

namespace
{
class BitmapTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      useFixedTicks();
      sTicks = 0;
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true;"
           "  borderColor = \"40 40 40 255\"; fillColor = \"200 100 50 255\"; };"
           "new GuiControlProfile(FramedProfile) { border = 1; borderColor = \"80 0 0 200\";"
           "  fillColor = \"0 0 90 255\"; };"
           "new GuiControlProfile(CheckProfile) { bitmap = \"art/check\"; };"
           "new GuiControlProfile(BorderProfile) { bitmap = \"art/border\"; opaque = true;"
           "  fillColor = \"1 2 3 255\"; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page);");
   }
};
} // namespace

TEST_F(BitmapTest, ABitmapStretchesOverTheControlOrOutlinesItselfWithoutOne)
{
   addToPage(
       "new GuiBitmapCtrl(Pic) { Position = \"10 20\"; Extent = \"32 16\"; bitmap = \"art/btn_n\"; "
       "}");
   EXPECT_EQ(std::vector<std::string>{"art/btn_n.png 10,20 32x16 <- 0,0"}, imagesOf("Pic"));
   EXPECT_TRUE(drawnColors().empty());
   eval("Pic.setBitmap(\"art/missing\");");
   EXPECT_TRUE(imagesOf("Pic").empty());
   EXPECT_EQ("40 40 40 255", drawnColors().at(0));
   // A profile border outlines the picture too.
   eval("Pic.setProfile(FramedProfile); Pic.setBitmap(\"art/btn_n\");");
   EXPECT_EQ(1u, imagesOf("Pic").size());
   EXPECT_EQ("80 0 0 200", drawnColors().at(0));
}

TEST_F(BitmapTest, SetBitmapResizesToThePictureOnlyWhenAsked)
{
   addToPage("new GuiBitmapCtrl(Pic) { Extent = \"50 50\"; }");
   eval("Pic.setBitmap(\"art/btn_n\");");
   EXPECT_EQ("50 50", eval("return Pic.getExtent();"));
   eval("Pic.setBitmap(\"art/check\", true);");
   EXPECT_EQ("27 8", eval("return Pic.getExtent();"));
   // Asleep, setBitmap still loads at once.
   eval("Page.remove(Pic); Pic.setBitmap(\"art/btn_n\", true);");
   EXPECT_EQ("8 4", eval("return Pic.getExtent();"));
   EXPECT_NE(nullptr, find<GuiBitmapCtrl>("Pic")->getTexture());
   eval("Pic.delete();"); // outside every group
}

TEST_F(BitmapTest, TheTilingStartPointWrapsInto0To255)
{
   addToPage("new GuiBitmapCtrl(Pic)");
   auto* pic = find<GuiBitmapCtrl>("Pic");
   const struct
   {
      const char* bitmap;
      S32 x, y;
      Point2I want;
   } cases[] = {
       {"", -1, 300, {255, 44}},
       {"", 256, -256, {0, 0}},
       {"art/btn_n", 0, 0, {4, 2}}, // half the 8 x 4 picture added
       {"art/btn_n", -5, 254, {255, 0}},
   };
   for (const auto& c : cases)
   {
      pic->setBitmap(c.bitmap);
      eval("Pic.setValue(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ");");
      EXPECT_EQ(c.want, pic->getStartPoint()) << c.bitmap << " " << c.x << "," << c.y;
   }
}

TEST_F(BitmapTest, TilesCoverTheControlFromTheShiftedStart)
{
   // An 8 x 4 picture over a 6 x 6 control: 1.75 columns and 2.5 rows of
   // tiles, so two columns and three rows, shifted by the start point.
   addToPage("new GuiBitmapCtrl(Pic) { Position = \"100 100\"; Extent = \"6 6\"; wrap = true;"
             "  bitmap = \"art/btn_n\"; }");
   eval("Pic.setValue(0, 0);"); // start 4 2
   const std::vector<std::string> want = {
       "art/btn_n.png 96,98 8x4 <- 0,0",  "art/btn_n.png 104,98 8x4 <- 0,0",
       "art/btn_n.png 96,102 8x4 <- 0,0", "art/btn_n.png 104,102 8x4 <- 0,0",
       "art/btn_n.png 96,106 8x4 <- 0,0", "art/btn_n.png 104,106 8x4 <- 0,0",
   };
   EXPECT_EQ(want, imagesOf("Pic"));
}

TEST_F(BitmapTest, TheBitmapBorderFramesItsChildrenWithEightPieces)
{
   addToPage("new GuiBitmapBorderCtrl(Frame) { Profile = BorderProfile; Position = \"10 10\";"
             "  Extent = \"40 30\";"
             "  new GuiBitmapCtrl(Inside) { Extent = \"40 30\"; bitmap = \"art/btn_n\"; }; }");
   // The child first (it reaches under the frame), then the pieces; edges
   // are cut one texel in from each end along their length.
   const std::vector<std::string> want = {
       "art/btn_n.png 10,10 40x30 <- 0,0",  "art/border.png 10,10 4x4 <- 0,1",
       "art/border.png 46,10 4x4 <- 5,1",   "art/border.png 14,10 32x4 <- 11,1",
       "art/border.png 10,14 4x22 <- 15,2", "art/border.png 46,14 4x22 <- 20,2",
       "art/border.png 10,36 4x4 <- 25,1",  "art/border.png 46,36 4x4 <- 35,1",
       "art/border.png 14,36 32x4 <- 31,1",
   };
   EXPECT_EQ(want, imagesOf("Frame"));
   // A profile of fewer than eight pieces: the control refuses to wake.
   addToPage("new GuiBitmapBorderCtrl(Short) { Profile = CheckProfile; }");
   EXPECT_EQ(nullptr, find("Short"));
}

TEST_F(BitmapTest, AnimationsStepAfterTheirDelayAndWrap)
{
   addToPage("new GuiBitmapAnimation(Anim) { Profile = CheckProfile; Position = \"5 5\";"
             "  Extent = \"12 12\"; boundsCorrect = true; }");
   auto* anim = find<GuiBitmapAnimation>("Anim");
   const auto frameAt = [&](U32 ms)
   {
      sTicks = ms;
      imagesOf("Anim");
      return anim->currentFrame();
   };
   // Each change needs more than 300 ms since the last one.
   EXPECT_EQ(0, frameAt(300));
   EXPECT_EQ(1, frameAt(301));
   EXPECT_EQ(1, frameAt(601));
   EXPECT_EQ(2, frameAt(602));
   EXPECT_EQ(3, frameAt(903));
   EXPECT_EQ(0, frameAt(1204));
   EXPECT_EQ(std::vector<std::string>{"art/check.png 5,5 12x12 <- 0,1"}, drawnImages());
   // Without pieces only the children are drawn.
   anim->setProfile(find<GuiControlProfile>("GuiDefaultProfile"));
   EXPECT_TRUE(imagesOf("Anim").empty());
}

TEST_F(BitmapTest, TheSplashFadesInWaitsAndFadesOut)
{
   addToPage("new GuiFadeinBitmapCtrl(Splash) { bitmap = \"art/btn_n\"; }");
   auto* splash = find<GuiFadeinBitmapCtrl>("Splash");
   const struct
   {
      U32 ms;
      U8 alpha;
   } defaults[] = {{0, 255},  {500, 127},  {999, 0},    {1000, 0},  {2999, 0},
                   {3000, 0}, {3500, 127}, {3999, 254}, {4000, 255}};
   for (const auto& c : defaults)
      EXPECT_EQ(c.alpha, splash->overlayAlpha(c.ms)) << c.ms;
   EXPECT_TRUE(splash->isDone());
   EXPECT_EQ("1", eval("return Splash.done;"));

   eval("Splash.fadeoutTime = 0; Splash.done = false;");
   EXPECT_EQ(0, splash->overlayAlpha(2999));
   EXPECT_FALSE(splash->isDone());
   EXPECT_EQ(0, splash->overlayAlpha(3000)); // stays visible, done
   EXPECT_TRUE(splash->isDone());

   // Drawn: the picture, then the black overlay one pixel larger.
   sTicks = 500;
   eval("Page.remove(Splash); Page.add(Splash);");
   sTicks = 1000;
   imagesOf("Splash");
   EXPECT_EQ("0 0 0 127", drawnColors().back()); // 500 ms after waking
   eval("function Splash::click(%this) { $clicked++; }");
   key(KEY_A, SI_MAKE);
   moveTo(3, 3);
   mouseButton(KEY_BUTTON0, true);
   EXPECT_EQ("1", eval("return $clicked;")); // the mouse; keys reach it only with the focus
   EXPECT_TRUE(splash->onKeyDown(GuiEventInfo{}));
   EXPECT_EQ("2", eval("return $clicked;"));
}

TEST_F(BitmapTest, ProgressIsClampedAndFollowsItsVariable)
{
   addToPage("new GuiProgressCtrl(Bar) { Position = \"0 0\"; Extent = \"100 10\"; }");
   const struct
   {
      const char* value;
      const char* stored;
   } cases[] = {{"0.25", "0.25"}, {"1.5", "1"}, {"-3", "0"}, {"abc", "0"}, {"1", "1"}};
   for (const auto& c : cases)
   {
      eval(std::string("Bar.setValue(\"") + c.value + "\");");
      EXPECT_EQ(c.stored, eval("return Bar.getValue();")) << c.value;
   }
   eval("Bar.Variable = \"$loading\"; $loading = 0.5;");
   mCanvas->drawFrame(true); // the pre-render pass reads the variable
   EXPECT_EQ("0.5", eval("return Bar.getValue();"));
   // Half filled in the fill colour; a bordered profile adds two outlines.
   imagesOf("Bar");
   EXPECT_EQ(std::vector<std::string>{"200 100 50 255"}, drawnColors());
   eval("Bar.setProfile(FramedProfile);");
   imagesOf("Bar");
   std::vector<std::string> colors = drawnColors();
   colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
   // 80 0 0 200 scaled by 0.75 gives 60 0 0 150, then alpha 255.
   EXPECT_EQ((std::vector<std::string>{"0 0 90 255", "80 0 0 200", "60 0 0 255"}), colors);
}

TEST_F(BitmapTest, AChunkedBitmapLoadsFromItsVariableAtWake)
{
   eval("$splashPicture = \"art/btn_h\";");
   addToPage("new GuiChunkedBitmapCtrl(Back) { Extent = \"20 10\"; useVariable = true;"
             "  Variable = \"$splashPicture\"; bitmap = \"art/btn_n\"; }");
   EXPECT_EQ(std::vector<std::string>{"art/btn_h.png 0,0 20x10 <- 0,0"}, imagesOf("Back"));
   eval("Back.useVariable = false; Back.setBitmap(\"art/btn_d\");");
   EXPECT_EQ(std::vector<std::string>{"art/btn_d.png 0,0 20x10 <- 0,0"}, imagesOf("Back"));
}
