// The square cooldown sweep as the recording device sees it: the fan's
// vertices, the clip rectangle and the blending around the draw.
#include "../../../consoleTestSupport.h"
#include "../../screenTestSupport.h"

#include "stormgild/gui/combat/cooldownSweep.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace Thaumarchs;

// The (x, y) of each vertex of the draw, "x,y" apart by spaces.
std::string fanOf(const GFXRecord& draw)
{
   std::string text;
   // The record keeps the vertices as raw bytes, so the count comes from the size of one vertex.
   const size_t count = draw.vertices.size() / sizeof(GFXVertexPC);
   for (size_t i = 0; i < count; ++i)
   {
      GFXVertexPC vertex;
      // Copied out, since a byte buffer need not be aligned for a vertex.
      std::memcpy(&vertex, draw.vertices.data() + i * sizeof(GFXVertexPC), sizeof(vertex));
      char point[48];
      // %g writes whole numbers without decimals, so 20.0 reads as "20" and matches the expected
      // text.
      std::snprintf(point, sizeof(point), "%s%g,%g", text.empty() ? "" : " ", vertex.point.x,
                    vertex.point.y);
      text += point;
   }
   return text;
}

class CooldownSweepTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   // The fans drawn for one sweep.
   std::vector<std::string> sweep(F32 fraction, const RectI& rect)
   {
      // Drops the records of earlier sweeps, so one fixture can draw many times within a test.
      window.device->clearLog();
      drawCooldownSweep(ColorI(255, 0, 0, 77), rect, fraction);
      std::vector<std::string> fans;
      for (const GFXRecord& draw : window.device->recordsOf(GFXRecord::Draw))
      {
         EXPECT_EQ(U32(GFXTriangleFan), draw.a);
         // A fan of n vertices makes n - 2 triangles, so the four of a quarter sweep make two.
         EXPECT_EQ(U32(draw.vertices.size() / sizeof(GFXVertexPC) - 2), draw.c) << "primitives";
         fans.push_back(fanOf(draw));
      }
      return fans;
   }

   screenTest::ScreenWindow window;
};

TEST_F(CooldownSweepTest, FanRunsCounterClockwiseFromTheTopAlongTheOutline)
{
   // The outline is 160 long and the fraction is measured along it from the top middle. For 0.1875
   // that is 30: 20 to the corner at 0,0 and 10 down, ending at 0,10.
   const RectI square(0, 0, 40, 40);
   // Centre first, then corners and edge middles, closing at the starting point. The cases below
   // keep pointers into this string, so it must outlive them.
   const std::string full = "20,20 20,0 0,0 0,20 0,40 20,40 40,40 40,20 40,0 20,0";
   const struct
   {
      F32 fraction;
      const char* fan; // "" for nothing drawn
   } cases[] = {
       {0.25f, "20,20 20,0 0,0 0,20"},
       {0.1875f, "20,20 20,0 0,0 0,10"},
       {0.5f, "20,20 20,0 0,0 0,20 0,40 20,40"},
       {0.0625f, "20,20 20,0 10,0"},
       {1.0f, full.c_str()},
       {1.5f, full.c_str()},
       {0.0f, ""},
       {-0.5f, ""},
       {std::nanf(""), ""},
   };
   for (const auto& c : cases)
   {
      const std::vector<std::string> fans = sweep(c.fraction, square);
      // Turns "no draw" into the empty text that the table uses for zero, negative and NaN
      // fractions.
      const std::string drawn = fans.empty() ? "" : fans[0];
      EXPECT_LE(fans.size(), 1u);
      EXPECT_EQ(c.fan, drawn) << "fraction " << c.fraction;
   }
   // The centre is 110,60 and a quarter of the outline of 80 is 20: 10 left to the corner, then 10
   // down.
   EXPECT_EQ(std::vector<std::string>{"110,60 110,50 100,50 100,60"},
             sweep(0.25f, RectI(100, 50, 20, 20)))
       << "placed at the rectangle";
}

TEST_F(CooldownSweepTest, ClipAndBlendingAreRestored)
{
   const RectI before(5, 6, 300, 200);
   window.device->setClipRect(before);
   // Clears the clip change just made, so that the first one recorded comes from the sweep.
   window.device->clearLog();
   drawCooldownSweep(ColorI(255, 0, 0, 77), RectI(10, 20, 30, 40), 0.5f);

   std::vector<std::string> clips;
   for (const GFXRecord& clip : window.device->recordsOf(GFXRecord::ClipRect))
      clips.push_back(std::to_string(S32(clip.a)) + "," + std::to_string(S32(clip.b)) + " " +
                      std::to_string(S32(clip.c)) + "x" + std::to_string(S32(clip.d)));
   ASSERT_FALSE(clips.empty());
   EXPECT_EQ("10,20 30x40", clips.front()) << "clipped to the sweep's rectangle while drawing";
   EXPECT_EQ("5,6 300x200", clips.back());
   EXPECT_EQ(before, window.device->getClipRect());

   // Blended while drawing, switched off after.
   std::vector<U32> blending;
   // Stops at the first draw, so only the blending set up ahead of it is collected; the final
   // state is asked of the device below.
   for (const GFXRecord& state : window.device->mLog)
   {
      if (state.kind == GFXRecord::Draw)
         break;
      if (state.kind == GFXRecord::RenderState && state.a == U32(GFXRSAlphaBlendEnable))
         blending.push_back(state.b);
   }
   EXPECT_EQ(std::vector<U32>{1}, blending);
   EXPECT_EQ(0u, window.device->getRenderState(GFXRSAlphaBlendEnable));
}
} // namespace
