// GuiScrollCtrl: the content area and bar geometry under each policy, the
// child pulled into place on a resize, scrolling from script, keys, wheel
// and mouse, the auto-repeat timing of held arrows and tracks, thumb drags,
// and the bar pieces drawn from the profile's bitmap array.
//
// The fixture's bitmap array (tests/fixtures/gui/scrollArray.png) makes the
// bars 12 thick with arrows 10 long and a smallest thumb of 6; with the
// border of 1, a 100 x 100 control with both bars has a content area of
// 86 x 86 at (1, 1).
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gui/controls/guiScrollCtrl.h"

#include <algorithm>
#include <cmath>

namespace
{
class ScrollTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      ConsoleCapture quiet;
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(ScrollProfile) { modal = true; bitmap = \"art/scrollArray\"; };");
   }

   // A scroll control S (extent, policies) over a child Child, awake.
   GuiScrollCtrl* makeScroll(const char* childExtent, const char* policy = "alwaysOn",
                             const char* extent = "100 100", const char* more = "")
   {
      ConsoleCapture quiet;
      eval(std::string("new GuiControl(Screen) { new GuiScrollCtrl(S) { profile = ScrollProfile;"
                       "extent = \"") +
           extent + "\"; hScrollBar = \"" + policy + "\"; vScrollBar = \"" + policy + "\";" +
           more + "new GuiControl(Child) { position = \"1 1\"; extent = \"" + childExtent +
           "\"; }; }; }; Canvas.setContent(Screen);");
      return find<GuiScrollCtrl>("S");
   }

   void press(S32 x, S32 y)
   {
      moveTo(x, y);
      mouseButton(KEY_BUTTON0, true);
   }

   // The images drawn, as "piece@x,y wxh": the piece's index in the array
   // (every piece is 12 wide at x = 13 index), where and how large.
   std::vector<std::string> drawnPieces() const
   {
      std::vector<std::string> pieces;
      for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      {
         if (draw.d != GFXVertexPCT::FormatCode)
            continue;
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
         const F32 textureWidth = 12.0f / (v[1].texCoord.x - v[0].texCoord.x);
         const S32 index = S32(std::lround(v[0].texCoord.x * textureWidth)) / 13;
         char text[64];
         std::snprintf(text, sizeof(text), "%d@%ld,%ld %ldx%ld", index, std::lround(v[0].point.x),
                       std::lround(v[0].point.y), std::lround(v[3].point.x - v[0].point.x),
                       std::lround(v[3].point.y - v[0].point.y));
         pieces.push_back(text);
      }
      return pieces;
   }
};

std::string rect(const RectI& r)
{
   return std::to_string(r.point.x) + " " + std::to_string(r.point.y) + " " +
          std::to_string(r.extent.x) + " " + std::to_string(r.extent.y);
}
} // namespace

TEST_F(ScrollTest, ContentAreaAndBarsFollowThePolicies)
{
   struct
   {
      const char* policy;
      const char* child;
      const char* more;
      Point2I contentPos, contentExt;
      bool showsH, showsV, enabledH, enabledV;
   } cases[] = {
      {"alwaysOn", "200 300", "", {1, 1}, {86, 86}, true, true, true, true},
      {"alwaysOn", "50 50", "", {1, 1}, {86, 86}, true, true, false, false},
      {"alwaysOff", "200 300", "", {1, 1}, {98, 98}, false, false, true, true},
      {"dynamic", "50 50", "", {1, 1}, {98, 98}, false, false, false, false},
      {"dynamic", "99 50", "", {1, 1}, {98, 86}, true, false, true, false},
      {"dynamic", "50 99", "", {1, 1}, {86, 98}, false, true, false, true},
      // One bar makes room for the other too short: both show.
      {"dynamic", "90 120", "", {1, 1}, {86, 86}, true, true, true, true},
      {"dynamic", "120 90", "", {1, 1}, {86, 86}, true, true, true, true},
      {"alwaysOff", "50 50", "childMargin = \"5 3\";", {6, 4}, {88, 92}, false, false, false, false},
   };
   for (const auto& c : cases)
   {
      GuiScrollCtrl* s = makeScroll(c.child, c.policy, "100 100", c.more);
      const std::string what = std::string(c.policy) + " " + c.child + " " + c.more;
      EXPECT_EQ(c.contentPos, s->getContentPos()) << what;
      EXPECT_EQ(c.contentExt, s->getContentExt()) << what;
      EXPECT_EQ(c.showsH, s->showsHorizBar()) << what;
      EXPECT_EQ(c.showsV, s->showsVertBar()) << what;
      EXPECT_EQ(c.enabledH, s->isHorizBarEnabled()) << what;
      EXPECT_EQ(c.enabledV, s->isVertBarEnabled()) << what;
      find("Screen")->deleteObject();
   }
}

TEST_F(ScrollTest, BarPartsAndThumbsTakeTheirSizesFromTheBitmapArray)
{
   GuiScrollCtrl* s = makeScroll("200 300");
   EXPECT_EQ(12, s->getScrollBarThickness());
   EXPECT_EQ("87 1 12 10", rect(s->getUpArrowBox()));
   EXPECT_EQ("87 76 12 10", rect(s->getDownArrowBox()));
   EXPECT_EQ("87 11 12 65", rect(s->getVertTrackRect()));
   EXPECT_EQ("1 86 10 12", rect(s->getLeftArrowBox()));
   EXPECT_EQ("77 86 10 12", rect(s->getRightArrowBox()));
   EXPECT_EQ("11 86 66 12", rect(s->getHorizTrackRect()));
   // Thumbs: track x content / child, at least 6.
   EXPECT_EQ(18, s->getVertThumbSize()); // 65 x 86 / 300
   EXPECT_EQ(28, s->getHorizThumbSize()); // 66 x 86 / 200
   EXPECT_EQ(11, s->getVertThumbPos());
   s->scrollToPoint(100, 107); // half way down: 11 + 47 x 107 / 214
   EXPECT_EQ(34, s->getVertThumbPos());
   EXPECT_EQ(11 + 38 * 100 / 114, s->getHorizThumbPos());
   EXPECT_EQ("12", eval("return S.getScrollBarWidth();"));
}

TEST_F(ScrollTest, ScrollingClampsToTheChildAndMovesIt)
{
   GuiScrollCtrl* s = makeScroll("200 300");
   EXPECT_EQ("0", eval("return S.scrollDelta(0, -10);"));
   EXPECT_EQ("1", eval("return S.scrollDelta(5, 10);"));
   EXPECT_EQ("-4 -9", eval("return S.getChildPos();"));
   EXPECT_EQ(Point2I(-4, -9), find("Child")->getPosition());
   eval("S.scrollToBottom();");
   EXPECT_EQ(Point2I(0, 214), s->getScrollOffset()); // back to the left
   EXPECT_EQ("0", eval("return S.scrollDelta(0, 5);"));
   eval("S.scrollToTop();");
   EXPECT_EQ(Point2I(1, 1), find("Child")->getPosition());

   // The least scroll that shows a rectangle; one larger than the view is cut to it.
   s->scrollToRect(10, 100, 20, 20);
   EXPECT_EQ(Point2I(0, 34), s->getScrollOffset());
   s->scrollToRect(10, 10, 20, 20);
   EXPECT_EQ(Point2I(0, 10), s->getScrollOffset());
   s->scrollToRect(150, 10, 500, 5);
   EXPECT_EQ(Point2I(114, 10), s->getScrollOffset());
}

TEST_F(ScrollTest, GrowingPullsTheChildBackButNeverPastTheOrigin)
{
   GuiScrollCtrl* s = makeScroll("200 300");
   s->scrollToPoint(1000, 1000);
   EXPECT_EQ(Point2I(-113, -213), find("Child")->getPosition());
   s->setExtent(Point2I(150, 250)); // content 136 x 236: gaps of 50 and 150 closed
   EXPECT_EQ(Point2I(-63, -63), find("Child")->getPosition());
   EXPECT_EQ(Point2I(64, 64), s->getScrollOffset());
   s->setExtent(Point2I(400, 400));
   EXPECT_EQ(Point2I(1, 1), find("Child")->getPosition());
   EXPECT_FALSE(s->isVertBarEnabled());
}

TEST_F(ScrollTest, KeysAndTheWheelStepByRowsAndPages)
{
   GuiScrollCtrl* s = makeScroll("200 300");
   GuiEventInfo plain, ctrl;
   ctrl.modifier = SI_LCTRL;
   EXPECT_TRUE(s->onMouseWheelDown(plain));
   EXPECT_EQ(30, s->getScrollOffset().y); // a plain child's row
   EXPECT_TRUE(s->onMouseWheelDown(ctrl));
   EXPECT_EQ(30 + 56, s->getScrollOffset().y); // a page: the content less a row
   EXPECT_TRUE(s->onMouseWheelUp(ctrl));
   EXPECT_EQ(30, s->getScrollOffset().y);

   struct
   {
      U8 key;
      Point2I offset;
   } keys[] = {{KEY_DOWN, {0, 60}}, {KEY_PAGE_DOWN, {0, 116}}, {KEY_RIGHT, {30, 116}},
               {KEY_LEFT, {0, 116}}, {KEY_PAGE_UP, {0, 60}},   {KEY_UP, {0, 30}}};
   for (const auto& k : keys)
   {
      GuiEventInfo event;
      event.keyCode = k.key;
      EXPECT_TRUE(s->onKeyDown(event));
      EXPECT_EQ(k.offset, s->getScrollOffset()) << int(k.key);
   }
   eval("S.willFirstRespond = false;");
   GuiEventInfo down;
   down.keyCode = KEY_DOWN;
   s->onKeyDown(down);
   EXPECT_EQ(30, s->getScrollOffset().y);
}

TEST_F(ScrollTest, HeldArrowsAndTracksRepeatAfterTheirDelays)
{
   struct
   {
      const char* part;
      Point2I at;
      S32 step;
      // Milliseconds after the press of each frame, and the steps made by then.
      std::vector<std::pair<U32, S32>> frames;
   } cases[] = {
      {"down arrow", {90, 80}, 30, {{500, 1}, {520, 1}, {521, 2}, {541, 2}, {542, 3}}},
      {"lower track", {90, 60}, 56, {{520, 1}, {700, 1}, {701, 2}, {901, 2}, {902, 3}}},
   };
   for (const auto& c : cases)
   {
      GuiScrollCtrl* s = makeScroll("200 300");
      const U32 pressTime = Platform::getVirtualTime();
      press(c.at.x, c.at.y);
      EXPECT_EQ(c.step, s->getScrollOffset().y) << c.part;
      for (const auto& [after, steps] : c.frames)
      {
         Platform::advanceTime(pressTime + after - Platform::getVirtualTime());
         mCanvas->drawFrame(true);
         EXPECT_EQ(steps * c.step, s->getScrollOffset().y) << c.part << " at " << after;
      }
      mouseButton(KEY_BUTTON0, false);
      find("Screen")->deleteObject();
   }
}

TEST_F(ScrollTest, MovingOffAHeldArrowPausesTheRepeat)
{
   GuiScrollCtrl* s = makeScroll("200 300");
   press(90, 80);
   moveTo(40, 40); // onto the content
   EXPECT_FALSE(s->isDepressed());
   Platform::advanceTime(600);
   mCanvas->drawFrame(true);
   EXPECT_EQ(30, s->getScrollOffset().y);
   moveTo(90, 81);
   EXPECT_TRUE(s->isDepressed());
   mCanvas->drawFrame(true);
   EXPECT_EQ(60, s->getScrollOffset().y);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ(GuiScrollCtrl::None, s->getHitRegion());
}

TEST_F(ScrollTest, DraggingTheThumbScrollsInProportionAndSnapsBackFarAway)
{
   GuiScrollCtrl* s = makeScroll("200 300");
   press(90, 15); // 4 below the thumb's top (11)
   EXPECT_EQ(GuiScrollCtrl::VertThumb, s->getHitRegion());
   moveTo(90, 40); // thumb start 36: 214 x 25 / 47
   EXPECT_EQ(113, s->getScrollOffset().y);
   moveTo(300, 40);
   EXPECT_EQ(0, s->getScrollOffset().y);
   moveTo(110, 40); // within a bar's thickness of the track
   EXPECT_EQ(113, s->getScrollOffset().y);
   mouseButton(KEY_BUTTON0, false);
}

TEST_F(ScrollTest, AThumbAsLongAsItsTrackDoesNotMove)
{
   // Height 41: a vertical track of 6, the smallest thumb's length.
   GuiScrollCtrl* s = makeScroll("200 300", "alwaysOn", "100 41", "constantThumbHeight = true;");
   ASSERT_EQ(6, s->getVertTrackRect().extent.y);
   ASSERT_EQ(6, s->getVertThumbSize());
   press(90, 12);
   ASSERT_EQ(GuiScrollCtrl::VertThumb, s->getHitRegion());
   moveTo(90, 15);
   EXPECT_EQ(0, s->getScrollOffset().y);
   mouseButton(KEY_BUTTON0, false);
}

TEST_F(ScrollTest, AControlTooSmallForItsBarsPlacesThumbsOverAChildWithNoExtent)
{
   // Height 5: less than the borders and the horizontal bar, so the content
   // area's height is below zero and even a child of height 0 is taller.
   GuiScrollCtrl* s = makeScroll("0 0", "alwaysOn", "100 5");
   ASSERT_TRUE(s);
   ASSERT_LT(s->getContentExt().y, 0);
   EXPECT_EQ(std::max(6, s->getVertTrackRect().extent.y), s->getVertThumbSize());
   EXPECT_EQ(s->getVertTrackRect().point.y, s->getVertThumbPos());
}

TEST_F(ScrollTest, DisabledBarsDrawTheirDisabledPiecesAndNoThumbs)
{
   makeScroll("50 50");
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   const std::vector<std::string> want = {
      "2@87,1 12x10",   "17@87,11 12x65", "5@87,76 12x10",  // vertical
      "20@1,86 12x10",  "35@11,86 66x12", "23@77,86 12x10", // horizontal, own size
      "36@87,86 12x4"};
   EXPECT_EQ(want, drawnPieces());
}

TEST_F(ScrollTest, APressedTrackPartLooksPressedAndTheOtherNormal)
{
   makeScroll("200 300", "alwaysOn", "100 100", "hScrollBar = \"alwaysOff\";");
   press(90, 60); // below the thumb: a page down of 68
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   // Without the horizontal bar: track 78 from y 11, thumb 25 at 11 + 53 x 68 / 202.
   const std::vector<std::string> want = {"0@87,1 12x10",  "15@87,11 12x17", "6@87,28 12x3",
                                          "9@87,31 12x19", "12@87,50 12x3",  "16@87,53 12x35",
                                          "3@87,88 12x10"};
   EXPECT_EQ(want, drawnPieces());
   mouseButton(KEY_BUTTON0, false);
}

TEST_F(ScrollTest, AProfileWithTooFewRectanglesDrawsNoBarsButScrolls)
{
   eval("new GuiControlProfile(ShortProfile) { modal = true; bitmap = \"art/scrollShort\"; };");
   GuiScrollCtrl* s = makeScroll("200 300", "alwaysOn", "100 100", "profile = ShortProfile;");
   ASSERT_EQ(find<GuiControlProfile>("ShortProfile"), s->getControlProfile());
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   EXPECT_TRUE(drawnPieces().empty());
   EXPECT_TRUE(s->onMouseWheelDown(GuiEventInfo()));
   EXPECT_EQ(30, s->getScrollOffset().y);
}
