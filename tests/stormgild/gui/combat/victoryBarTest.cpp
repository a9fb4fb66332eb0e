// The battle screen's victory bar: the split of the fill area by the two
// sides' points against the points that win (the placeholders, equal
// points, a side past the points that win, the split kept when its
// denominator is 0), the two fills and the divider as drawn, the texts'
// places, the script methods and the parts' removal.
#include "combatScreenSupport.h"

#include "gfx/font/gFont.h"
#include "stormgild/gui/combat/guiVictoryBar.h"

#include <cmath>

using namespace screenTest;

namespace
{
// A fill as drawn: the four corners of its strip and its colour.
struct BarFill
{
   F32 left, top, right, bottom;
   ColorI colour;
};

class VictoryBarTest : public CombatScreenSuite
{
protected:
   void SetUp() override
   {
      CombatScreenSuite::SetUp();
      makeProfile("gui_profile_default");
      makeSmallTextProfile();
      bar = new GuiVictoryBar;
      bar->setPosition(Point2I(100, 0));
      bar->setExtent(Point2I(294, 44));
      ASSERT_TRUE(bar->registerObject("GUI_C_VictoryBar"));
      Canvas->addObject(bar);
   }
   void TearDown() override
   {
      if (bar)
         bar->deleteObject();
      CombatScreenSuite::TearDown();
   }
   // The untextured strips of one drawing of the bar at its place.
   std::vector<BarFill> drawnFills()
   {
      window->device->clearLog();
      bar->onRender(bar->getPosition(), RectI(0, 0, 1024, 768));
      std::vector<BarFill> fills;
      for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
      {
         // Flat fills: four-vertex strips without a texture.
         if (draw.d != GFXVertexPCT::FormatCode || draw.a != U32(GFXTriangleStrip) || draw.c != 2u ||
             draw.texture)
            continue;
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data()) + draw.b;
         EXPECT_LE((draw.b + 4) * sizeof(GFXVertexPCT), draw.vertices.size());
         fills.push_back({v[0].point.x, v[0].point.y, v[3].point.x, v[3].point.y, v[0].color.getColor()});
      }
      return fills;
   }
   static S32 widthOf(GuiMLTextCtrl* text)
   {
      GFont* font = text->getControlProfile()->mFont.getObject();
      return font ? S32(font->getStrWidth(reinterpret_cast<const UTF8*>(text->getText()))) : -1;
   }

   SimObjectPtr<GuiVictoryBar> bar;
};

TEST_F(VictoryBarTest, TheSplitFollowsTheDistancesToThePointsToWin)
{
   // Made with the placeholders: 80 and 50 of 666.
   EXPECT_EQ(666, bar->getPointsToWin());
   EXPECT_STREQ("80", bar->getLeftText()->getText());
   EXPECT_STREQ("50", bar->getRightText()->getText());
   EXPECT_STREQ("666", bar->getTotalText()->getText());
   EXPECT_FLOAT_EQ(616.0f / 1202.0f, bar->getFraction());
   struct Case
   {
      S32 toWin, local, enemy;
      F32 fraction;
   };
   const Case cases[] = {
      {100, 0, 0, 0.5f},
      {666, 80, 50, 616.0f / 1202.0f},
      {100, 75, 25, 0.75f},
      {100, 150, 20, 1.0f}, // past the points to win: clamped
      {100, 20, 150, 0.0f},
      {100, 100, 0, 1.0f},
      {100, 50, 100, 0.0f},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::to_string(c.local) + "/" + std::to_string(c.enemy) + "/" + std::to_string(c.toWin));
      bar->setPointsToWin(c.toWin);
      bar->setPoints(c.local, c.enemy);
      EXPECT_FLOAT_EQ(c.fraction, bar->getFraction());
      EXPECT_EQ(std::to_string(c.local), bar->getLeftText()->getText());
      EXPECT_EQ(std::to_string(c.enemy), bar->getRightText()->getText());
   }
}

// Both sides as far from the points to win in opposite directions: no split
// can be worked out, so the bar keeps the one it had and draws both fills.
TEST_F(VictoryBarTest, AZeroDenominatorKeepsTheSplit)
{
   struct Case
   {
      S32 toWin, local, enemy;
   };
   const Case cases[] = {{100, 150, 50}, {100, 50, 150}, {100, 100, 100}, {0, 10, -10}};
   for (const Case& c : cases)
   {
      bar->setPointsToWin(100);
      bar->setPoints(70, 40); // 60 / 90
      const F32 before = bar->getFraction();
      bar->setPointsToWin(c.toWin);
      bar->setPoints(c.local, c.enemy);
      EXPECT_FALSE(std::isnan(bar->getFraction()));
      EXPECT_FLOAT_EQ(before, bar->getFraction());
      const std::vector<BarFill> fills = drawnFills();
      EXPECT_EQ(2u, fills.size());
      for (const BarFill& fill : fills)
         EXPECT_FALSE(std::isnan(fill.left) || std::isnan(fill.right));
   }
}

// Equal points: the left fill spans half the area less half the divider
// from x 52 of the bar, the right one starts half a divider past the split;
// the divider moves onto the split.
TEST_F(VictoryBarTest, TheFillsMeetAtTheDivider)
{
   bar->setColors(ColorF(1.0f, 0.0f, 0.0f, 0.25f), ColorF(0.0f, 0.0f, 1.0f, 1.0f));
   bar->setPointsToWin(100);
   bar->setPoints(0, 0);
   const S32 d = bar->getDividerWidth();
   EXPECT_EQ(4, d);
   const std::vector<BarFill> fills = drawnFills();
   ASSERT_EQ(2u, fills.size());
   EXPECT_FLOAT_EQ(100.0f + 52.0f, fills[0].left);
   EXPECT_FLOAT_EQ(22.0f, fills[0].top);
   EXPECT_FLOAT_EQ(95.0f - F32(d / 2), fills[0].right - fills[0].left);
   EXPECT_FLOAT_EQ(22.0f + 17.0f, fills[0].bottom);
   // The fill's alpha is not drawn.
   EXPECT_EQ(ColorI(255, 0, 0, 255), fills[0].colour);
   EXPECT_FLOAT_EQ(100.0f + 52.0f + 95.0f + F32(d / 2), fills[1].left);
   EXPECT_FLOAT_EQ(100.0f + 52.0f + 190.0f, fills[1].right);
   EXPECT_EQ(ColorI(0, 0, 255, 255), fills[1].colour);
   EXPECT_EQ(Point2I(52 + 95 - d / 2, 22), bar->getDivider()->getPosition());

   // Past the points to win the whole area is the local side's.
   bar->setPoints(120, 30);
   const std::vector<BarFill> won = drawnFills();
   ASSERT_EQ(1u, won.size());
   EXPECT_FLOAT_EQ(100.0f + 52.0f + 190.0f - F32(d / 2), won[0].right);
   EXPECT_EQ(ColorI(255, 0, 0, 255), won[0].colour);
   // And the enemy's when it is past them.
   bar->setPoints(30, 120);
   const std::vector<BarFill> lost = drawnFills();
   ASSERT_EQ(1u, lost.size());
   EXPECT_EQ(ColorI(0, 0, 255, 255), lost[0].colour);
   EXPECT_FLOAT_EQ(100.0f + 52.0f + F32(d / 2), lost[0].left);
}

// Each side's number centred on its point, the points to win centred over
// the bar at y 4.
TEST_F(VictoryBarTest, TheTextsAreCentred)
{
   bar->setPointsToWin(1250);
   bar->setPoints(7, 300);
   GuiMLTextCtrl* total = bar->getTotalText();
   const S32 totalWidth = widthOf(total);
   ASSERT_GT(totalWidth, 0);
   EXPECT_EQ(Point2I(147 - totalWidth / 2, 4), total->getPosition());
   GFont* font = bar->getLeftText()->getControlProfile()->mFont.getObject();
   const S32 up = (S32(font->getCharInfo(UTF16('l')).height) + 1) / 2;
   ASSERT_GT(up, 0);
   EXPECT_EQ(Point2I(25 - widthOf(bar->getLeftText()) / 2, 28 - up), bar->getLeftText()->getPosition());
   EXPECT_EQ(Point2I(268 - widthOf(bar->getRightText()) / 2, 28 - up), bar->getRightText()->getPosition());
   // A wider number moves further left.
   EXPECT_LT(bar->getRightText()->getPosition().x, bar->getLeftText()->getPosition().x + 268 - 25);
}

TEST_F(VictoryBarTest, ScriptsSetTheColoursAndThePointsToWin)
{
   struct Case
   {
      const char* left;
      const char* right;
      ColorF leftColour, rightColour;
   };
   const Case cases[] = {
      {"0.2 0.4 0.6", "1 0.5 0", {0.2f, 0.4f, 0.6f}, {1.0f, 0.5f, 0.0f}},
      {"1 0", "0.25", {1.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}},
      {"", "red", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {"0.5 0.5 0.5 0.1", "  0 1 0", {0.5f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.0f}},
   };
   bar->setColors(ColorF(1, 1, 1, 0.3f), ColorF(1, 1, 1, 0.7f));
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.left) + " | " + c.right);
      Con::evaluate((std::string("GUI_C_VictoryBar.setTeamColors(\"") + c.left + "\", \"" + c.right +
                     "\");")
                        .c_str());
      // Red, green and blue change; the alphas stay.
      EXPECT_EQ(ColorF(c.leftColour.red, c.leftColour.green, c.leftColour.blue, 0.3f), bar->getLeftColor());
      EXPECT_EQ(ColorF(c.rightColour.red, c.rightColour.green, c.rightColour.blue, 0.7f),
                bar->getRightColor());
   }
   Con::evaluate("GUI_C_VictoryBar.setTotalPointsToWin(\"250\");");
   EXPECT_EQ(250, bar->getPointsToWin());
   EXPECT_STREQ("250", bar->getTotalText()->getText());
   // The split follows at the next points: 100 and 50 of 250.
   bar->setPoints(100, 50);
   EXPECT_FLOAT_EQ(200.0f / 350.0f, bar->getFraction());
}

TEST_F(VictoryBarTest, RemovingTheBarTakesItsParts)
{
   SimObjectPtr<GuiMLTextCtrl> left = bar->getLeftText();
   SimObjectPtr<GuiMLTextCtrl> total = bar->getTotalText();
   SimObjectPtr<GuiBitmapCtrl> divider = bar->getDivider();
   ASSERT_TRUE(left && total && divider);
   bar->deleteObject();
   EXPECT_FALSE(left);
   EXPECT_FALSE(total);
   EXPECT_FALSE(divider);
}
} // namespace
