// The limb fixture (makeInstanceShapes.py) drawn on the OpenGL device
// (Mesa's llvmpipe headless) through the render bins, textured (limb.png,
// orange; flag.png, blue) with default materials made around its textures
// and lit by the meshes' default light, at two poses of its swing: upright,
// and with the lower bone (skin and ball) turned 90 degrees. An
// orthographic camera 5 units in front (at y = -5, looking along +y) sees
// x -2.5..2.5 and z -1.5..3.5 on a 64 x 64 target; pixel probes find the
// moving part where each pose puts it.
#include "../gfx/glTestSupport.h"

#include "../core/resTestSupport.h"
#include "console/sim.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

#include <filesystem>

namespace
{
const std::string kShapes = std::string(THAUM_FIXTURES) + "/shapes/";
constexpr U32 Side = 64;
constexpr F32 HalfView = 2.5f;
constexpr F32 ViewCentreZ = 1.0f;

class ShapeGLTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      ResManager::get()->registerExtension(".dts", constructTSShape);
      Sim::init();
      MaterialPropertyMap::destroy();
      MaterialPropertyMap::create();
      GLDeviceTest::SetUp();
      Con::setVariable("$Pref::Video::ShaderPath", "");
      {
         ConsoleCapture quiet;
         gRenderInstManager.init();
      }
      std::filesystem::create_directories(mRoot.path() + "/common/shapes");
      for (const char* file : {"limb24.dts", "limb.ifl", "limb.png", "flag.png"})
         std::filesystem::copy_file(kShapes + file, mRoot.path() + "/common/shapes/" + file);
      const char* mods[] = {"common"};
      ResManager::get()->setModPaths(1, mods);
      shape = ResManager::get()->load("common/shapes/limb24.dts");
      ASSERT_TRUE(shape);
      ConsoleCapture quiet;
      instance = std::make_unique<TSShapeInstance>(shape, true);
      target = makeTarget(Side, Side);
   }
   void TearDown() override
   {
      instance.reset();
      shape.unlock();
      target = nullptr;
      gRenderInstManager.shutdown();
      Sim::shutdown();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   // Draws the instance at detail 0 into the target, cleared to black.
   std::unique_ptr<GBitmap> draw()
   {
      useTarget(target);
      mDevice->setViewport(RectI(0, 0, Side, Side));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f,
                     0);
      mDevice->setOrtho(-HalfView, HalfView, -HalfView, HalfView, 1.0f, 20.0f);
      MatrixF view;
      view.setPosition(Point3F(0, 5, -ViewCentreZ)); // the camera at (0, -5, 1)
      mDevice->setWorldMatrix(view);
      instance->setCurrentDetail(0, 1.0f);
      instance->animate();
      instance->render();
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      return read(target);
   }
   // The pixel showing shape point (x, z) (y down in the picture).
   static ColorI at(const GBitmap& picture, F32 x, F32 z)
   {
      const U32 column = U32((x + HalfView) / (2 * HalfView) * Side);
      const U32 row = U32((ViewCentreZ + HalfView - z) / (2 * HalfView) * Side);
      return pixel(picture, column, row);
   }
   static bool isLimb(const ColorI& c) { return c.red > 60 && c.red > 2 * c.blue; }
   static bool isFlag(const ColorI& c) { return c.blue > 60 && c.blue > 2 * c.red; }
   static bool isEmpty(const ColorI& c) { return c.red < 8 && c.green < 8 && c.blue < 8; }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   Resource<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
   GFXTexHandle target;
};

TEST_F(ShapeGLTest, TheSwingMovesTheLowerLimbWherePosesPutIt)
{
   TSThread* swing = instance->addThread();
   instance->setSequence(swing, 0, 0.0f); // upright
   std::unique_ptr<GBitmap> upright = draw();
   EXPECT_TRUE(isLimb(at(*upright, 0.0f, 1.8f))) << at(*upright, 0.0f, 1.8f); // the lower end
   EXPECT_TRUE(isLimb(at(*upright, 0.0f, 1.2f))) << at(*upright, 0.0f, 1.2f);
   EXPECT_TRUE(isEmpty(at(*upright, -0.6f, 1.1f))) << at(*upright, -0.6f, 1.1f);
   EXPECT_TRUE(isEmpty(at(*upright, -0.6f, 2.5f))) << at(*upright, -0.6f, 2.5f);
   EXPECT_TRUE(isFlag(at(*upright, 0.7f, 0.5f))) << at(*upright, 0.7f, 0.5f); // in front

   instance->setSequence(swing, 0, 0.25f); // the lower bone turned 90 degrees about y
   std::unique_ptr<GBitmap> turned = draw();
   EXPECT_TRUE(isEmpty(at(*turned, 0.0f, 1.8f))) << at(*turned, 0.0f, 1.8f);
   EXPECT_TRUE(isLimb(at(*turned, -0.6f, 1.1f))) << at(*turned, -0.6f, 1.1f);
   EXPECT_TRUE(isLimb(at(*turned, -0.9f, 1.15f))) << at(*turned, -0.9f, 1.15f); // the ball
   EXPECT_TRUE(isFlag(at(*turned, 0.7f, 0.5f))) << at(*turned, 0.7f, 0.5f);
}
} // namespace
