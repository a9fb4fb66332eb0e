// One frame of the client scene graph on llvmpipe: a row of boxes receding
// into the fog, drawn through the render bins from what the traversal kept.
#include "../gfx/glTestSupport.h"
#include "sceneGraphTestSupport.h"

#include <cmath>

namespace
{
class RenderSceneTest : public GLDeviceTest
{
protected:
   static constexpr U32 Width = 128, Height = 64;

   void SetUp() override
   {
      GLDeviceTest::SetUp();
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      ConsoleCapture quiet; // no warning material here
      gRenderInstManager.init();
   }
   void TearDown() override
   {
      gRenderInstManager.shutdown();
      boxes.clear();
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
      Con::setFloatVariable("$pref::visibleDistanceMod", 1.0f);
      GLDeviceTest::TearDown();
   }

   // A box seen at horizontal screen position ndcX (-1 left to 1 right), at
   // the camera's height, distance forward along y, 0.16 of the view across.
   TestBox* boxAt(F32 ndcX, F32 forward, const ColorI& colour)
   {
      const F32 half = 0.08f * forward;
      boxes.push_back(std::make_unique<TestBox>(Box3F(-half, -half, -half, half, half, half),
                                                Point3F(ndcX * forward, forward, kCameraZ)));
      boxes.back()->colour = colour;
      boxes.back()->addToScene();
      return boxes.back().get();
   }
   U32 columnOf(F32 ndcX) const { return U32((ndcX + 1.0f) * 0.5f * Width); }

   // Draws the scene from (0, 0, kCameraZ) looking along +y, 90 degrees across.
   std::unique_ptr<GBitmap> render()
   {
      GFXTexHandle target = makeTarget(Width, Height);
      useTarget(target);
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f, 0);
      mDevice->setViewport(RectI(0, 0, Width, Height));
      mDevice->setFrustum(-1.0f, 1.0f, -0.5f, 0.5f, 1.0f, 1000.0f);
      MatrixF world;
      world.setPosition(Point3F(0, 0, -kCameraZ));
      mDevice->setWorldMatrix(world);
      gClientSceneGraph->renderScene(U32(-1));
      return read(target);
   }

   static constexpr F32 kCameraZ = 5.0f;
   std::vector<std::unique_ptr<TestBox>> boxes;
};

TEST_F(RenderSceneTest, BoxesRecedeIntoTheFogAndNoneShowsBeyondTheVisibleDistance)
{
   // Fog from 250 to 500 (the defaults), grey-blue.
   const ColorF fog(0.4f, 0.5f, 0.6f, 1.0f);
   gClientSceneGraph->setFogColor(fog);
   const ColorI red(220, 30, 30, 255);
   const struct
   {
      F32 ndcX, forward;
   } row[] = {{-0.75f, 20.0f}, {-0.25f, 120.0f}, {0.25f, 380.0f}, {0.75f, 560.0f}};
   for (const auto& place : row)
      boxAt(place.ndcX, place.forward, red);
   auto pixels = render();

   for (U32 i = 0; i < 3; ++i)
   {
      // Distance fog at the box's centre: 1 - u^2, u = (d - 250) / 250 - 1.
      const F32 d = std::sqrt(row[i].forward * row[i].forward +
                              row[i].ndcX * row[i].forward * row[i].ndcX * row[i].forward);
      const F32 u = (d - 250.0f) / 250.0f - 1.0f;
      const F32 f = d <= 250.0f ? 0.0f : 1.0f - u * u;
      const ColorI expected(U8(220 * (1 - f) + fog.red * 255 * f + 0.5f),
                            U8(30 * (1 - f) + fog.green * 255 * f + 0.5f),
                            U8(30 * (1 - f) + fog.blue * 255 * f + 0.5f), 255);
      const ColorI seen = pixel(*pixels, columnOf(row[i].ndcX), Height / 2);
      EXPECT_TRUE(closeTo(expected, seen, 3)) << "box " << i << " expected " << expected << " saw " << seen;
   }
   EXPECT_EQ(ColorI(220, 30, 30, 255), pixel(*pixels, columnOf(row[0].ndcX), Height / 2));
   EXPECT_GT(pixel(*pixels, columnOf(row[2].ndcX), Height / 2).blue, 100); // well into the fog
   EXPECT_EQ(ColorI(0, 0, 0, 255), pixel(*pixels, columnOf(row[3].ndcX), Height / 2));
   EXPECT_EQ(0u, boxes[3]->prepared);
   // Away from the boxes the target stays clear.
   EXPECT_EQ(ColorI(0, 0, 0, 255), pixel(*pixels, Width / 2, 2));
   // The frame handed the render bins its camera and fog.
   EXPECT_EQ(gClientSceneGraph->getFogTexture(), gRenderInstManager.getFogTexture());
   EXPECT_FLOAT_EQ(1.0f / 500.0f, gRenderInstManager.getFogData()[2]);
   EXPECT_EQ(Point3F(0, 0, kCameraZ), gRenderInstManager.getCameraPosition());
}

TEST_F(RenderSceneTest, TheVisibleDistanceModIsKeptBetweenAHalfAndOne)
{
   TestBox* box = boxAt(0.0f, 300.0f, ColorI(0, 200, 0, 255));
   const struct
   {
      F32 set, renders;
      bool drawn;
   } cases[] = {{2.0f, 1.0f, true}, {0.1f, 0.5f, false}, {0.75f, 0.75f, true}};
   for (const auto& c : cases)
   {
      Con::setFloatVariable("$pref::visibleDistanceMod", c.set);
      const U32 before = box->prepared;
      auto pixels = render();
      EXPECT_FLOAT_EQ(c.renders, Con::getFloatVariable("$pref::visibleDistanceMod")) << c.set;
      EXPECT_EQ(c.drawn ? before + 1 : before, box->prepared) << c.set;
      EXPECT_EQ(c.drawn, pixel(*pixels, Width / 2, Height / 2).green > 0) << c.set;
      EXPECT_FLOAT_EQ(1.0f / (500.0f * c.renders), gClientSceneGraph->getInvVisibleDistance());
   }
}
} // namespace
