// Terrain lighting's grid work: the march level from its preference, the
// in-place smoothing (later lexels see the smoothed ones before them, the
// border stays) and the light map built from both grids.
#include "../consoleTestSupport.h"
#include "lighting/terrainLighting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(TerrainLighting, GenerateLevelsAboveFourAndBelowOneAreClamped)
{
   const struct
   {
      S32 level, want;
   } cases[] = {{7, 4}, {5, 4}, {4, 4}, {2, 2}, {1, 1}, {0, 0}, {-2, 0}};
   for (const auto& c : cases)
      EXPECT_EQ(c.want, TerrainLighting::clampGenerateLevel(c.level)) << c.level;

   startConsoleAndSimulation();
   const struct
   {
      const char* text;
      S32 want;
   } prefs[] = {{"", 4}, {"7", 4}, {"-2", 0}, {"3", 3}};
   for (const auto& c : prefs)
   {
      Con::setVariable("$pref::sceneLighting::terrainGenerateLevel", c.text);
      EXPECT_EQ(c.want, TerrainLighting::currentGenerateLevel()) << c.text;
   }
   stopConsoleAndSimulation();
}

TEST(TerrainLighting, SmoothingRunsInPlaceAndKeepsTheBorder)
{
   std::vector<ColorF> grid(16, ColorF(0, 0, 0, 0));
   grid[1 + 4 * 1] = ColorF(16, 0, 0, 16);
   grid[0 + 4 * 2] = ColorF(0, 8, 0, 0);
   TerrainLighting::smoothInPlace(grid, 4);
   const struct
   {
      U32 x, y;
      F32 red, green;
   } cases[] = {
       // Green: the border lexel (0, 2) is a corner neighbour of (1, 1).
       {1, 1, 4.0f, 0.5f},
       // Sees (1, 1) already smoothed: 4 x 2 / 16.
       {2, 1, 0.5f, 0.0625f},
       // (1, 1) x 2 and (2, 1) x 1 smoothed; the border lexel (0, 2) x 2.
       {1, 2, 0.53125f, 1.06640625f},
       {2, 2, 0.37890625f, 0.17236328125f},
       {0, 2, 0.0f, 8.0f},
       {3, 3, 0.0f, 0.0f},
   };
   for (const auto& c : cases)
   {
      EXPECT_FLOAT_EQ(c.red, grid[c.x + 4 * c.y].red) << c.x << "," << c.y;
      EXPECT_FLOAT_EQ(c.green, grid[c.x + 4 * c.y].green) << c.x << "," << c.y;
   }
}

TEST(TerrainLighting, LightMapIsTheClampedSumOfBothGrids)
{
   const std::vector<ColorF> directional = {{0.5f, 0.2f, 1.5f, 1}, {NAN, 0, 0.25f, 1}, {0, 0, 0, 0},
                                            {1, 1, 1, 1}};
   const std::vector<ColorF> statics = {{0.6f, 0.1f, -0.5f, 0}, {0, 0.5f, 0, 0}, {0.1f, 0.2f, 0.3f, 0},
                                        {0, 0, 0, 0}};
   std::unique_ptr<GBitmap> map = TerrainLighting::buildLightMap(directional, statics, 2);
   ASSERT_TRUE(map);
   EXPECT_EQ(3u, map->getBytesPerPixel());
   EXPECT_EQ(1u, map->getNumMipLevels());
   const U8 want[12] = {255, 76, 255, 0, 127, 63, 25, 51, 76, 255, 255, 255};
   for (U32 i = 0; i < 12; ++i)
      EXPECT_EQ(want[i], map->getBits()[i]) << i;
   EXPECT_FALSE(TerrainLighting::buildLightMap(directional, statics, 3));
}
} // namespace
