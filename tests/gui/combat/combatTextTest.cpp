// Combat texts on a fixed tick clock: they rise 125 pixels and fade to half
// opacity over their lifetime, are dropped on the first update after it,
// keep their order, and age nothing on the first call.
#include "../kit/widgetTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "stormgild/gui/combat/combatText.h"

#include <algorithm>

using namespace Thaumarchs;

namespace
{
class CombatTextTest : public WidgetTest
{
protected:
   void SetUp() override
   {
      WidgetTest::SetUp();
      mText.mModelview = &mIdentity;
      mText.mProjection = &mIdentity;
      mText.mViewport = &mViewport;
   }
   void renderAt(U32 ms)
   {
      sTicks = ms;
      mDevice->clearLog();
      mText.render();
   }
   // The top and left of the glyph quads drawn.
   Point2F textCorner() const
   {
      F32 top = 1e9f, left = 1e9f;
      for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      {
         if (draw.d != GFXVertexPCT::FormatCode || !draw.texture)
            continue;
         for (size_t at = 0; at < draw.vertices.size(); at += sizeof(GFXVertexPCT))
         {
            const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data() + at);
            top = std::min(top, v->point.y);
            left = std::min(left, v->point.x);
         }
      }
      return Point2F(left, top);
   }

   MatrixF mIdentity;
   RectI mViewport{0, 0, 800, 600};
   CombatText mText;
};
} // namespace

TEST_F(CombatTextTest, ATextRisesAndFadesOverItsLifeThenGoes)
{
   mText.loadFont();
   mText.addText(Point3F(0, 0, 0), "125", ColorI(255, 200, 0, 255), 2000.0f);
   renderAt(5000); // the first call ages nothing
   ASSERT_EQ(1u, mText.getEntries().size());
   EXPECT_EQ(0.0f, mText.getEntries()[0].age);
   const Point2F start = textCorner();
   ASSERT_LT(start.y, 1e9f) << "no text drawn";

   renderAt(6000); // drawn young, then aged by 1000 ms
   const CombatTextEntry& entry = mText.getEntries().at(0);
   EXPECT_EQ(1000.0f, entry.age);
   EXPECT_EQ(191, entry.color.alpha); // 255 - 0.5 * 127.5
   renderAt(6000);
   const Point2F risen = textCorner();
   EXPECT_EQ(start.x, risen.x);
   EXPECT_EQ(63.0f, start.y - risen.y); // 62.5 above the anchor, truncated on screen

   renderAt(7000); // at its lifetime: still there, half faded
   ASSERT_EQ(1u, mText.getEntries().size());
   EXPECT_EQ(127, mText.getEntries()[0].color.alpha);
   renderAt(7001);
   EXPECT_TRUE(mText.getEntries().empty());
}

TEST_F(CombatTextTest, ExpiredTextsLeaveTheOthersInOrder)
{
   mText.addText(Point3F(0, 0, 0), "a", ColorI(255, 0, 0), 500.0f);
   mText.addText(Point3F(0, 0, 0), "b", ColorI(255, 0, 0), 3000.0f);
   mText.addText(Point3F(0, 0, 0), "c", ColorI(255, 0, 0), 800.0f);
   mText.addText(Point3F(0, 0, 0), "d", ColorI(255, 0, 0), 1500.0f);
   renderAt(100); // no font: nothing drawn, the texts still age
   renderAt(1100);
   std::vector<std::string> left;
   for (const CombatTextEntry& e : mText.getEntries())
      left.push_back(e.text);
   EXPECT_EQ((std::vector<std::string>{"b", "d"}), left);
   EXPECT_TRUE(records({GFXRecord::Draw}).empty());
}
