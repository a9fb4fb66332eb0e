// A shape file of version 18 draws as its version-24 twin does
// (tests/fixtures/shapes/makeCubes.py: the checkered cube turned on its
// node, three sides facing the camera, lit apart by the meshes' default
// light) on the OpenGL device (Mesa's llvmpipe headless): the two pictures
// are equal pixel by pixel.
#include "shapeGLSupport.h"

#include "../core/consoleCapture.h"
#include "shapeTestSupport.h"

namespace
{
constexpr U32 kTwinSide = 64;
constexpr F32 kTwinHalfView = 2.0f;

class OldShapeGLTest : public ShapeGLWorld
{
protected:
   void SetUp() override
   {
      setUpShape(kShapes, {"twinCube24.dts", "twinCube18.dts", "checker.png"},
                 "twinCube24.dts", kTwinSide);
      ASSERT_TRUE(shape);
   }
   void TearDown() override
   {
      oldInstance.reset();
      oldShape.unlock();
      tearDownWorld();
   }

   std::unique_ptr<GBitmap> draw(TSShapeInstance& shown)
   {
      return drawAlongY(target, kTwinSide, kTwinHalfView, 10.0f, 0.0f, [&] {
         shown.setCurrentDetail(0, 1.0f);
         shown.animate();
         shown.render();
      });
   }

   Resource<TSShape> oldShape;
   std::unique_ptr<TSShapeInstance> oldInstance;
};

TEST_F(OldShapeGLTest, TheVersion18ShapeDrawsPixelEqualToItsVersion24Twin)
{
   oldShape = ResManager::get()->load("common/shapes/twinCube18.dts");
   ASSERT_TRUE(oldShape);
   ASSERT_EQ(18, oldShape->readVersion);
   {
      ConsoleCapture quiet;
      oldInstance = std::make_unique<TSShapeInstance>(oldShape, true);
   }
   std::unique_ptr<GBitmap> current = draw(*instance);
   std::unique_ptr<GBitmap> old = draw(*oldInstance);

   // The twin shows the cube: a good part of the picture, in more than one
   // shade (lit sides and the checker's cells).
   U32 shown = 0, differing = 0;
   ColorI brightest(0, 0, 0, 255);
   for (U32 y = 0; y < kTwinSide; ++y)
      for (U32 x = 0; x < kTwinSide; ++x)
      {
         const ColorI a = pixel(*current, x, y), b = pixel(*old, x, y);
         shown += (a.red | a.green | a.blue) != 0;
         if (a.red > brightest.red)
            brightest = a;
         differing += a != b;
      }
   EXPECT_GT(shown, kTwinSide * kTwinSide / 8) << "the cube is drawn";
   EXPECT_GT(brightest.red, 100) << "the lit checker shows";
   EXPECT_EQ(0u, differing) << "pixels that differ between the twins";
}
} // namespace
