// A Fan ring drawn on the OpenGL device (Mesa's llvmpipe headless) through
// the client scene graph and its render bins, over a flat piece of
// streamed-terrain stand-in, with a solid-colour texture, read back: it fills
// the disc of its projected radius and shows nowhere beyond 1.2 times it.
// A camera 20 units above looks straight down through a frustum of 0.4 on
// each side at 1 unit, so the ring's plane (0.25 above the ground) shows
// 0.4 x 19.75 units either side of the centre on a 128 x 128 target.
#include "../../../gfx/glTestSupport.h"
#include "../unitWorld.h"

#include "console/sim.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/unit/body/unitRing.h"

#include <cmath>
#include <filesystem>

namespace
{
constexpr U32 Side = 128;
constexpr F32 HalfView = 0.4f; // of the frustum at the near plane, 1 unit away
constexpr F32 CameraHeight = 20.0f;
const ColorI kRingColour(40, 200, 60, 255);

class UnitRingGLTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      Sim::init();
      GLDeviceTest::SetUp();
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      {
         ConsoleCapture quiet;
         gRenderInstManager.init();
      }
      std::filesystem::create_directories(mRoot.path() + "/common/rings");
      GBitmap solid(8, 8, false, GFXFormatR8G8B8A8);
      for (U32 y = 0; y < 8; ++y)
         for (U32 x = 0; x < 8; ++x)
            solid.setColor(x, y, kRingColour);
      FileStream file;
      ASSERT_TRUE(file.open("common/rings/solid.png", FileStream::Write));
      ASSERT_TRUE(solid.writePNG(file));
      file.close();
      const char* mods[] = {"common"};
      ResManager::get()->setModPaths(1, mods);
   }
   void TearDown() override
   {
      for (auto it = made.rbegin(); it != made.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      made.clear();
      gRenderInstManager.shutdown();
      // The render manager keeps the scene graph's fog texture as a plain
      // pointer; the texture goes with the graph, and a later test that
      // draws without a scene graph must not find it there.
      const F32 noFog[3] = {};
      gRenderInstManager.setFog(nullptr, noFog);
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
      Sim::shutdown();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   std::unique_ptr<GBitmap> draw()
   {
      GFXTexHandle target = makeTarget(Side, Side);
      useTarget(target);
      mDevice->setViewport(RectI(0, 0, Side, Side));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f, 0);
      mDevice->setFrustum(-HalfView, HalfView, -HalfView, HalfView, 1.0f, 100.0f);
      // Looking down: world -z is the view's forward, world y its up.
      MatrixF view;
      view.m[MatrixF::idx(1, 1)] = 0.0f;
      view.m[MatrixF::idx(1, 2)] = -1.0f;
      view.m[MatrixF::idx(1, 3)] = CameraHeight;
      view.m[MatrixF::idx(2, 1)] = 1.0f;
      view.m[MatrixF::idx(2, 2)] = 0.0f;
      mDevice->setWorldMatrix(view);
      gClientSceneGraph->renderScene(U32(-1));
      return read(target);
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   std::vector<SimObjectPtr<SimObject>> made;
};

TEST_F(UnitRingGLTest, AFanRingFillsItsDiscAndNothingBeyond)
{
   made.push_back(GroundSlab::make(-50, -50, 50, 50, 0.0f, true));
   auto* ring = new Thaumarchs::UnitRing;
   ring->makeClientOnly();
   ASSERT_TRUE(ring->registerObject());
   made.push_back(ring);
   UnitRingEntry entry;
   entry.points = 33;
   entry.radiusMultiplier = 3.0f;
   entry.style = "Fan";
   entry.textureFile = "common/rings/solid";
   ASSERT_TRUE(ring->applyEntry(entry));
   ring->setOwnerRadius(1.0f); // radius 3
   ring->setVisible(true);

   const std::unique_ptr<GBitmap> picture = draw();
   const F32 pixelsPerUnit = F32(Side) / (2.0f * HalfView * (CameraHeight - 0.25f));
   const F32 radius = 3.0f * pixelsPerUnit; // about 24 pixels
   U32 inside = 0, insideRing = 0, outside = 0, outsideRing = 0;
   for (U32 row = 0; row < Side; ++row)
      for (U32 column = 0; column < Side; ++column)
      {
         const F32 dx = F32(column) + 0.5f - Side / 2.0f, dy = F32(row) + 0.5f - Side / 2.0f;
         const F32 distance = std::sqrt(dx * dx + dy * dy);
         const bool ringColour = closeTo(pixel(*picture, column, row), kRingColour, 8);
         if (distance < 0.95f * radius)
         {
            ++inside;
            insideRing += ringColour;
         }
         else if (distance > 1.2f * radius)
         {
            ++outside;
            outsideRing += ringColour;
         }
      }
   EXPECT_EQ(inside, insideRing);
   EXPECT_EQ(0u, outsideRing) << "of " << outside;
   EXPECT_GT(inside, 1500u);

   // Hidden, it draws nothing.
   ring->setVisible(false);
   const std::unique_ptr<GBitmap> hidden = draw();
   EXPECT_FALSE(closeTo(pixel(*hidden, Side / 2, Side / 2), kRingColour, 8));
}

} // namespace
