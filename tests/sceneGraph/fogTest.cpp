// Distance and height fog of a scene state against the table the Python
// model (tests/fixtures/sceneGraph/makeFogTable.py) worked out, and the fog
// texture built from them.
#include "sceneGraphTestSupport.h"

#include "../fileTestSupport.h"
#include "gfx/bitmap/gBitmap.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
class FogTest : public SceneGraphTest
{
};

// Each state line of the table builds a new scene state, and the factor and visible lines after it
// are checked against that state until the next state line.
TEST_F(FogTest, FogFollowsTheReferenceModelOverATableOfCamerasAndVolumes)
{
   std::ifstream table(THAUM_FIXTURES "/sceneGraph/fogTable.txt");
   ASSERT_TRUE(table.good());
   std::unique_ptr<SceneState> state;
   std::string line, caseName;
   U32 factors = 0, visibles = 0;
   while (std::getline(table, line))
   {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      if (kind == "state")
      {
         F32 start, end, mod, cameraZ;
         U32 count;
         in >> start >> end >> mod >> cameraZ >> count;
         FogVolume volumes[3];
         for (U32 i = 0; i < count; ++i)
            in >> volumes[i].visibleDistance >> volumes[i].minHeight >> volumes[i].maxHeight >>
                volumes[i].percentage;
         MatrixF worldToCamera;
         // The camera is not turned, so world to camera is a plain shift: a point at height
         // cameraZ lands at 0.
         worldToCamera.setPosition(Point3F(0, 0, -cameraZ));
         // The far distance and the visible distance are both end, while start is the distance at
         // which the fog begins.
         state = std::make_unique<SceneState>(nullptr, 1, -1.0, 1.0, -1.0, 1.0, 1.0, end,
                                              RectI(0, 0, 1, 1), Point3F(0, 0, cameraZ),
                                              worldToCamera, start, end, ColorF(1, 1, 1, 1),
                                              count, volumes, mod);
         // The state line is kept so that a failing row can be reported together with the camera
         // and volumes it belongs to.
         caseName = line;
         continue;
      }
      // A row that comes before any state line stops the test here instead of reaching through a
      // null pointer.
      ASSERT_TRUE(state);
      if (kind == "factor")
      {
         F32 distance, deltaZ, factor, heightFog;
         in >> distance >> deltaZ >> factor >> heightFog;
         EXPECT_NEAR(factor, state->fogFactor(distance, deltaZ), 1e-5f) << caseName << " / " << line;
         // Height fog is not capped at 1, so the tolerance grows with it: 1e-5 at no fog, 1e-4 at
         // a height fog of 9.
         EXPECT_NEAR(heightFog, state->getHeightFog(distance, deltaZ), 1e-5f * (1 + heightFog))
             << caseName << " / " << line;
         ++factors;
      }
      else if (kind == "visible")
      {
         F32 x, top, bottom;
         int visible;
         in >> x >> top >> bottom >> visible;
         EXPECT_EQ(visible != 0, state->isFogVisible(x, top, bottom)) << caseName << " / " << line;
         ++visibles;
      }
   }
   // An empty or cut-off table would pass the loop without checking much, so a minimum number of
   // rows of both kinds is required.
   EXPECT_GT(factors, 800u);
   EXPECT_GT(visibles, 800u);
}

TEST_F(FogTest, BandsRunOutwardsFromTheCamera)
{
   // The fields are visible distance, lowest height, highest height, percentage and colour, so fog
   // fills heights 0 to 20 and 60 to 100.
   const FogVolume volumes[2] = {{300.0f, 0.0f, 20.0f, 0.8f, ColorF(1, 0, 0, 1)},
                                 {150.0f, 60.0f, 100.0f, 1.0f, ColorF(0, 0, 1, 1)}};
   gClientSceneGraph->setFogVolumes(2, volumes);
   // Between the volumes: a clear band up to the upper one and down to the lower.
   auto state = makeState(Point3F(0, 0, 40));
   ASSERT_EQ(2u, state->getPositiveBands().size());
   EXPECT_FALSE(state->getPositiveBands()[0].isFog);
   // A band's height is its thickness, not a height in the world: from the camera at 40 it is 20
   // up to the volume at 60, then 40 through it to 100.
   EXPECT_FLOAT_EQ(20.0f, state->getPositiveBands()[0].height);
   EXPECT_TRUE(state->getPositiveBands()[1].isFog);
   EXPECT_FLOAT_EQ(40.0f, state->getPositiveBands()[1].height);
   // A fog band's factor is the volume's percentage divided by its visible distance, the fog
   // gathered per unit of path.
   EXPECT_FLOAT_EQ(1.0f / 150.0f, state->getPositiveBands()[1].factor);
   ASSERT_EQ(2u, state->getNegativeBands().size());
   // Downwards the order is the same: 20 of clear air from 40 to 20, then the 20 of the lower
   // volume down to 0.
   EXPECT_FLOAT_EQ(20.0f, state->getNegativeBands()[0].height);
   EXPECT_FLOAT_EQ(20.0f, state->getNegativeBands()[1].height);
   EXPECT_FLOAT_EQ(0.8f / 300.0f, state->getNegativeBands()[1].factor);
   // Something standing in the gap shows at any distance within reach.
   EXPECT_TRUE(state->isFogVisible(240.0f, 50.0f, 30.0f));
   // Inside the lower volume both first bands are fog from the camera height.
   auto inside = makeState(Point3F(0, 0, 5));
   EXPECT_TRUE(inside->getPositiveBands()[0].isFog);
   // The volume is split at the camera's height of 5, leaving 15 above and 5 below.
   EXPECT_FLOAT_EQ(15.0f, inside->getPositiveBands()[0].height);
   EXPECT_FLOAT_EQ(5.0f, inside->getNegativeBands()[0].height);
   // Level paths gather the first band's fog along their whole length.
   EXPECT_FLOAT_EQ(100.0f * 0.8f / 300.0f, inside->fogFactor(100.0f, 0.0f));

   // Fog distance equal to the visible distance: nothing, then everything.
   gClientSceneGraph->setFogVolumes(0, nullptr);
   // With fog starting where sight ends there is no stretch to spread it over, so the factor is a
   // step. Exactly 500 still counts as clear.
   gClientSceneGraph->setFogDistance(500.0f);
   auto sharp = makeState(Point3F(0, 0, 0));
   EXPECT_EQ(0.0f, sharp->fogFactor(500.0f, 0.0f));
   EXPECT_EQ(1.0f, sharp->fogFactor(500.01f, 0.0f));
   EXPECT_TRUE(sharp->isFogVisible(499.0f, 10.0f, 0.0f));
}

TEST_F(FogTest, AVolumeWithoutAVisibleDistanceAddsNoFog)
{
   // The band factor divides by the visible distance, which is 0 here. The volume has to drop out
   // rather than bring infinity or NaN into the sums.
   const FogVolume broken{0.0f, 0.0f, 40.0f, 1.0f, ColorF(1, 1, 1, 1)};
   gClientSceneGraph->setFogVolumes(1, &broken);
   auto state = makeState(Point3F(0, 0, 10));
   EXPECT_EQ(0.0f, state->fogFactor(100.0f, 0.0f));
   EXPECT_EQ(0.0f, state->getHeightFog(100.0f, -5.0f));
   EXPECT_TRUE(state->isFogVisible(100.0f, 20.0f, 0.0f));
}

TEST_F(FogTest, TheFogTextureFollowsTheFogAndIsWrittenWhenAsked)
{
   const FogVolume volume{200.0f, 0.0f, 40.0f, 1.0f, ColorF(1, 1, 1, 1)};
   gClientSceneGraph->setFogVolumes(1, &volume);
   gClientSceneGraph->setFogColor(ColorF(0.2f, 0.4f, 0.6f, 1.0f));
   auto* terrain = keep(new StandInTerrain); // heights 0 to 50
   terrain->addToScene();
   auto state = makeState(Point3F(0, 0, 10));
   // The picture is written under a relative name, so the test moves into a temporary directory.
   // dir is declared before cwd and is therefore destroyed after it.
   TempDir dir;
   WorkingDirectory cwd(dir.path());

   gClientSceneGraph->buildFogTexture(state.get()); // the first call clears any request
   EXPECT_FALSE(gClientSceneGraph->isFogDirty());
   // The request is good for one picture: the build that writes it sets the variable back to
   // false.
   Con::setBoolVariable("$takeFogShot", true);
   gClientSceneGraph->buildFogTexture(state.get());
   EXPECT_FALSE(Con::getBoolVariable("$takeFogShot"));
   // The height range is taken from the terrain's lowest and highest points, 0 and 50.
   EXPECT_FLOAT_EQ(1.0f / 50.0f, gClientSceneGraph->getInvFogHeightRange());
   EXPECT_FLOAT_EQ(1.0f / 500.0f, gClientSceneGraph->getInvVisibleDistance());

   const std::string png = dir.path() + "/fogTextureTest.png";
   ASSERT_TRUE(std::filesystem::exists(png));
   // This needs ImageMagick's identify on the machine. It confirms the size and that the alpha
   // channel, which holds the fog, was written.
   const std::string identify = commandOutput("identify -format '%w %h %[channels]' '" + png + "'");
   EXPECT_EQ("64 64 srgba", identify);

   // Texel alphas: distance fog of the column plus the height fog of the path
   // from the camera to the row's height at the column's distance.
   const GBitmap* bitmap = gClientSceneGraph->getFogBitmap();
   ASSERT_TRUE(bitmap);
   const F32 visible = 500.0f, rowStep = 50.0f / 64.0f;
   for (U32 y : {0u, 10u, 40u, 63u})
      for (U32 c : {0u, 1u, 20u, 32u, 63u})
      {
         // Column 0 is the farthest: its centre lies at 500 - 3.90625 = 496.09. Each column is
         // 7.8125 nearer, which puts column 63 at 3.90625.
         const F32 distance = visible - visible / 128.0f - F32(c) * visible / 64.0f;
         // Heights are relative to the camera at 10, taken at the middle of a row: row 0 is at
         // -9.61 and row 63 at 39.61.
         const F32 z = rowStep / 2.0f + F32(y) * rowStep - 10.0f;
         const F32 expected = std::min(255.0f, (state->distanceFog(distance) +
                                                state->getHeightFog(distance, z)) * 255.0f);
         const U8* texel = bitmap->getAddress(c, y);
         // One step of difference is allowed, since the texture may round or truncate where this
         // sum keeps its fraction.
         EXPECT_NEAR(expected, F32(texel[3]), 1.01f) << "row " << y << " column " << c;
         // The colour is the same in every texel and only alpha varies: 0.2, 0.4 and 0.6 of 255
         // are 51, 102 and 153.
         EXPECT_EQ(51, texel[0]);
         EXPECT_EQ(102, texel[1]);
         EXPECT_EQ(153, texel[2]);
      }
}

TEST_F(FogTest, FogBeyondAFloatSaturatesTheTexture)
{
   // An infinitely dense volume fogs every texel fully; NaN fog (what sums
   // of infinities give) or colour counts as none.
   const F32 inf = std::numeric_limits<F32>::infinity(), nan = std::numeric_limits<F32>::quiet_NaN();
   // Converting infinity or NaN to an integer is undefined in C++, so the build has to settle on
   // 255 or 0 before it stores a byte.
   const struct
   {
      const char* what;
      F32 percentage;
      F32 red;
      U8 alpha, redByte;
   } cases[] = {{"infinite fog", inf, 1.0f, 255, 255}, {"NaN fog and colour", nan, nan, 0, 0}};
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      const FogVolume volume{200.0f, 0.0f, 40.0f, c.percentage, ColorF(1, 1, 1, 1)};
      gClientSceneGraph->setFogVolumes(1, &volume);
      // Only red takes the odd value. Green and blue stay at 0.5, and red alone is checked below.
      gClientSceneGraph->setFogColor(ColorF(c.red, 0.5f, 0.5f, 1.0f));
      auto state = makeState(Point3F(0, 0, 10));
      gClientSceneGraph->buildFogTexture(state.get());
      const GBitmap* bitmap = gClientSceneGraph->getFogBitmap();
      ASSERT_TRUE(bitmap);
      for (U32 y : {0u, 2u, 20u})
         for (U32 column : {0u, 30u, 63u})
         {
            const U8* texel = bitmap->getAddress(column, y);
            EXPECT_EQ(c.alpha, texel[3]) << "row " << y << " column " << column;
            EXPECT_EQ(c.redByte, texel[0]);
         }
   }
}
} // namespace
