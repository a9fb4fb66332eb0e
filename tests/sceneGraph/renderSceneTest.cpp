// One frame of the client scene graph on llvmpipe: a row of boxes receding
// into the fog, drawn through the render bins from what the traversal kept.
#include "../gfx/glTestSupport.h"
#include "sceneGraphTestSupport.h"

#include <cmath>

namespace
{
// A zone manager with one portal that leads back into its own lower zone:
// every view through it sees the portal again, until the depth limit.
class PortalManager : public TestZoneManager
{
public:
   using TestZoneManager::TestZoneManager;
   bool prepareRender(SceneState* state, U32 key, U32 startZone, bool modifyBase) override
   {
      const bool walkOn = TestZoneManager::prepareRender(state, key, startZone, modifyBase);
      if (modifyBase)
         state->addPortal({this, 7, U32(mZoneRangeStart), getWorldBox().minExtents + Point3F(1, 1, 1), false});
      return walkOn;
   }
   void transformPortalView(U32, const MatrixF& view, MatrixF* out) override { *out = view; }
   void transformPortalPoint(U32, Point3F*) override {}
   bool computePortalFrustum(U32 portal, const F64* frustum, F64, F64, const RectI& viewport,
                             F64* frustumOut, RectI* viewportOut, bool) override
   {
      EXPECT_EQ(7u, portal);
      for (U32 i = 0; i < 4; ++i)
         frustumOut[i] = frustum[i] * 0.5;
      *viewportOut = viewport;
      return opens;
   }
   void beginPortal(U32, SceneState*, SceneObject*) override { ++begun; }
   void endPortal(U32, SceneState*, SceneObject*) override { ++ended; }
   void getPortalPlane(U32, PlaneF* plane) override { *plane = PlaneF(0, 1, 0, 0); }

   bool opens = true;
   U32 begun = 0, ended = 0;
};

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

TEST_F(RenderSceneTest, PortalsAreFollowedFourDeepAndDrawnInsideOut)
{
   // The camera stands in the manager's lower zone.
   auto* manager = new PortalManager(Box3F(-20, -20, -20, 20, 20, 20), Point3F(0, 10, kCameraZ));
   boxes.emplace_back(manager);
   manager->addToScene();
   TestBox* inside = boxAt(0.0f, 12.0f, ColorI(0, 0, 255, 255)); // in every narrowed view
   render();
   EXPECT_EQ(4u, manager->begun);
   EXPECT_EQ(4u, manager->ended);
   // One preparation per state: the root's and the four portals'.
   EXPECT_EQ(5u, inside->prepared);

   manager->opens = false;
   manager->begun = 0;
   render();
   EXPECT_EQ(0u, manager->begun);
   EXPECT_EQ(6u, inside->prepared);
}

TEST_F(RenderSceneTest, TheVisibleDistanceModIsKeptBetweenAHalfAndOne)
{
   TestBox* box = boxAt(0.0f, 300.0f, ColorI(0, 200, 0, 255));
   // A preference file may hold any text: NaN renders as the default.
   const struct
   {
      const char* set;
      F32 renders;
      bool drawn;
   } cases[] = {{"2", 1.0f, true}, {"0.1", 0.5f, false}, {"0.75", 0.75f, true}, {"nan", 1.0f, true}};
   for (const auto& c : cases)
   {
      Con::setVariable("$pref::visibleDistanceMod", c.set);
      const U32 before = box->prepared;
      auto pixels = render();
      EXPECT_FLOAT_EQ(c.renders, Con::getFloatVariable("$pref::visibleDistanceMod")) << c.set;
      EXPECT_EQ(c.drawn ? before + 1 : before, box->prepared) << c.set;
      EXPECT_EQ(c.drawn, pixel(*pixels, Width / 2, Height / 2).green > 0) << c.set;
      EXPECT_FLOAT_EQ(1.0f / (500.0f * c.renders), gClientSceneGraph->getInvVisibleDistance());
   }
}
} // namespace
