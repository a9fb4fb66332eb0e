// A mesh of meshes24.dts drawn through the render bins by the OpenGL device
// on the machine's driver (llvmpipe): its buffers, primitive records and
// material texture reach the screen where the camera sees the mesh.
#include "../fileTestSupport.h"
#include "../gfx/glTestSupport.h"
#include "console/sim.h"
#include "gfx/GL/gfxGLShader.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/materials/shaderData.h"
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
   // to camera) transform is the given one, the mesh placed in the world by
   // the object transform; the picture.
   std::unique_ptr<GBitmap> drawMesh(S32 n, const MatrixF& camera,
                                     const MatrixF& object = MatrixF())
   {
      mDevice->setViewport(RectI(0, 0, Size, Size));
      mDevice->setFrustumFov(60.0f, 1.0f, 0.1f, 100.0f);
      // As the scene draws an object: its transform on the world matrix
      // while it submits, the camera's again when the bins draw.
      MatrixF placed;
      placed.mul(camera, object);
      mDevice->setWorldMatrix(placed);
      mDevice->setRenderState(GFXRSLighting, 0);
      TSMesh::setRenderObject(nullptr);
      shape->meshes[n]->render(0, 0, shape->materialList);
      mDevice->setWorldMatrix(camera);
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

// A pass whose shader has no program (its HLSL does not compile) draws with
// the fixed-function pipeline, which is given the element's transform: the
// cube shows where the camera sees it, not at the world origin.
TEST_F(MeshGLTest, ACubeWhoseShaderFailedDrawsAtItsOwnPlace)
{
   Sim::init();
   MaterialPropertyMap::destroy();
   MaterialPropertyMap::create();
   TempDir folder;
   const std::string broken = folder / "broken.hlsl";
   writeFileText(broken, "this is not a shader\n");
   {
      ConsoleCapture compileErrors;
      std::string script = "new ShaderData(Broken) { DXVertexShaderFile = \"" + broken +
                           "\"; DXPixelShaderFile = \"" + broken + "\"; pixVersion = 2.0; };";
      for (U32 i = 0; i < shape->materialList->getMaterialCount(); ++i)
         if (const char* name = shape->materialList->getMaterialName(i))
            script += "new CustomMaterial(Look" + std::to_string(i) + ") { mapTo = \"" + name +
                      "\"; shader = Broken; version = 1.1; };";
      Con::evaluate(script.c_str());
      EXPECT_FALSE(compileErrors.errors().empty());
   }
   auto* shaderData = dynamic_cast<ShaderData*>(Sim::findObject("Broken"));
   ASSERT_TRUE(shaderData && shaderData->getShader());
   EXPECT_EQ(0u, static_cast<GFXGLShader*>(shaderData->getShader())->getProgram());
   shape->materialList->mapMaterials();
   for (U32 i = 0; i < shape->materialList->getMaterialCount(); ++i)
      if (MatInstance* inst = shape->materialList->getMaterialInst(i))
         inst->init(SceneRenderData(), TSMesh::VertexFormat);
   ASSERT_TRUE(shape->materialList->getMaterialInst(0));

   // The camera at (0.5, -3, 0.5) looks along +y; the cube, moved 1 to the
   // right, covers about pixels 20 to 30 across. At the origin it would
   // cover the middle.
   MatrixF camera;
   camera.setPosition(Point3F(-0.5f, 3.0f, -0.5f));
   MatrixF object;
   object.setPosition(Point3F(1.0f, 0.0f, 0.0f));
   std::unique_ptr<GBitmap> shot = drawMesh(2, camera, object);
   const ColorI black(0, 0, 0, 255);
   EXPECT_FALSE(closeTo(black, pixel(*shot, 25, Size / 2), 8)) << pixel(*shot, 25, Size / 2);
   EXPECT_FALSE(closeTo(black, pixel(*shot, 25, Size / 2 - 3), 8));
   for (const auto& [x, y] : {std::pair{Size / 2, Size / 2}, {12u, Size / 2}, {1u, 1u}})
      EXPECT_TRUE(closeTo(black, pixel(*shot, x, y), 8)) << x << ", " << y << ": "
                                                          << pixel(*shot, x, y);

   shape->materialList->freeMatInstances();
   Sim::shutdown();
   MaterialPropertyMap::destroy();
}
} // namespace
