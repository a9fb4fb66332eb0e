// A mesh of meshes24.dts drawn through the render bins by the OpenGL device
// on the machine's driver (llvmpipe): its buffers, primitive records and
// material texture reach the screen where the camera sees the mesh.
#include "../gfx/glTestSupport.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapeTestSupport.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"

#include <algorithm>

namespace
{
class MeshGLTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      GLDeviceTest::SetUp();
      TSShape::initStatics();
      {
         ConsoleCapture quiet; // no "WarningMaterial" exists here
         gRenderInstManager.init();
      }
      shape = loadShapeFixture("meshes24.dts");
      ASSERT_TRUE(shape);
   }
   void TearDown() override
   {
      shape.reset();
      gRenderInstManager.shutdown();
      GLDeviceTest::TearDown();
   }

   // A size x size texture of one colour.
   static GFXTexHandle solid(const ColorI& color, U32 size = 4)
   {
      auto* bitmap = new GBitmap(size, size, false, GFXFormatR8G8B8A8);
      for (U32 y = 0; y < size; ++y)
         for (U32 x = 0; x < size; ++x)
            bitmap->setColor(x, y, color);
      return GFXTexHandle(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   }

   // Mesh n drawn through the bins by a 60-degree camera whose view (world
   // to camera) transform is the given one; the picture.
   std::unique_ptr<GBitmap> drawMesh(S32 n, const MatrixF& camera)
   {
      mDevice->setViewport(RectI(0, 0, Size, Size));
      mDevice->setFrustumFov(60.0f, 1.0f, 0.1f, 100.0f);
      mDevice->setWorldMatrix(camera);
      mDevice->setRenderState(GFXRSLighting, 0);
      TSMesh::setRenderObject(nullptr);
      shape->meshes[n]->render(0, 0, shape->materialList);
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      return read();
   }

   std::unique_ptr<TSShape> shape;
};

TEST_F(MeshGLTest, TheCubeDrawsThroughTheBinsWhereTheCameraSeesIt)
{
   const ColorI red(255, 0, 0, 255);
   shape->materialList->getMaterial(0) = solid(red);
   shape->materialList->getMaterial(2) = solid(ColorI(0, 255, 0, 255));

   // The camera at (0.5, -3, 0.5) looks along +y at the cube's -y face
   // (material 0), which covers the middle of the view.
   MatrixF camera;
   camera.setPosition(Point3F(-0.5f, 3.0f, -0.5f));
   std::unique_ptr<GBitmap> shot = drawMesh(2, camera);
   EXPECT_TRUE(closeTo(red, pixel(*shot, Size / 2, Size / 2), 8))
       << pixel(*shot, Size / 2, Size / 2);
   EXPECT_TRUE(closeTo(red, pixel(*shot, Size / 2 + 4, Size / 2 - 4), 8));
   // The cube spans about 14 of the 32 pixels across: the edges stay clear.
   for (const auto& [x, y] : {std::pair{1u, 1u}, {Size - 2, Size / 2}, {Size / 2, Size - 2}})
      EXPECT_TRUE(closeTo(ColorI(0, 0, 0, 255), pixel(*shot, x, y), 8))
          << x << ", " << y << ": " << pixel(*shot, x, y);
}

TEST_F(MeshGLTest, OnlyTheFacesTurnedTowardsTheCameraAreDrawn)
{
   // Material 0 red, the +x face (material 2) green: from (4, 0.5, 0.5)
   // looking along -x the +x face is in front; were the faces wound the
   // other way round, the bins' culling would show the -x face behind it.
   shape->materialList->getMaterial(0) = solid(ColorI(255, 0, 0, 255));
   const ColorI green(0, 255, 0, 255);
   shape->materialList->getMaterial(2) = solid(green);
   // Rotated -90 degrees about z (x, y, z -> y, -x, z), then moved so that
   // the camera position comes to the origin.
   MatrixF camera;
   const F32 rows[12] = {0, 1, 0, -0.5f, -1, 0, 0, 4, 0, 0, 1, -0.5f};
   std::copy(rows, rows + 12, camera.m);
   std::unique_ptr<GBitmap> shot = drawMesh(2, camera);
   EXPECT_TRUE(closeTo(green, pixel(*shot, Size / 2, Size / 2), 8))
       << pixel(*shot, Size / 2, Size / 2);
}
} // namespace
