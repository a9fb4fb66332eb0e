// A shape's shadow drawn by the OpenGL device with the game's own shadow
// programs: a triangle shape (tests/fixtures/game/shapeBasePlain.dts, the
// triangle (0, 0), (1, 0), (0, 1) at z = 0) under a light straight from
// above, over a flat receiver at z = -2, seen from above. The ground under
// the triangle darkens; the ground beside it keeps its colour.
#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "../gfx/glTestSupport.h"
#include "lightingTestSupport.h"

#include "collision/abstractPolyList.h"
#include "core/resManager.h"
#include "game/shapeBase/shapeBase.h"
#include "lighting/lightManager.h"
#include "lighting/lxDRLSystem.h"
#include "lighting/shadowCache.h"
#include "lighting/shadowProjector.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/sceneObject.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
class ShadowShapeGhost : public ShapeBase
{
public:
   ShadowShapeGhost() { mNetFlags |= IsGhost; }
};

class ShadowGLTest : public GLDeviceTest
{
protected:
   static constexpr U32 Side = 64;

   void SetUp() override
   {
      std::filesystem::create_directories(mRoot.path() + "/common/shapes");
      std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/game/shapeBasePlain.dts",
                                 mRoot.path() + "/common/shapes/shapeBasePlain.dts");
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      Sim::init();
      TSShape::initStatics();
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* mods[] = {"common"};
      ResourceManager->setModPaths(1, mods);
      GLDeviceTest::SetUp();
      mTarget = makeTarget(Side, Side);
      lxDRLSystem::selectFormats();
      LightManager::registerPrefs();
      LightManager::prefs() = LightManager::Prefs();
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);

      const std::string shaders = std::string(THAUM_DATA) + "/vexa/shaders/";
      const std::string script =
         "new ShaderData(ShadowBuilderShader_1_1) { DXVertexShaderFile = \"" + shaders +
         "shadowBuilderV.hlsl\"; DXPixelShaderFile = \"" + shaders +
         "shadowBuilder11P.hlsl\"; pixVersion = 1.1; };"
         "new ShaderData(ShadowShader_1_1) { DXVertexShaderFile = \"" + shaders +
         "shadowV.hlsl\"; DXPixelShaderFile = \"" + shaders + "shadowP.hlsl\"; pixVersion = 1.1; };"
         "datablock ShapeBaseData(PlainShadowData) { shapeFile = \"common/shapes/shapeBasePlain.dts\";"
         " shadowEnable = true; shadowSize = 64; shadowMaxVisibleDistance = 100;"
         " shadowProjectionDistance = 10; };";
      evalScript(script);
   }
   void TearDown() override
   {
      mGround.reset();
      if (mShape)
         mShape->deleteObject();
      lxShadowTextureCache::flushShadowTextures();
      lxShadowProjector::releaseSharedDepthTarget();
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
      evalScript("ShadowBuilderShader_1_1.delete(); ShadowShader_1_1.delete();"
                 "PlainShadowData.delete();");
      GLDeviceTest::TearDown();
      Sim::shutdown();
      ResManager::destroy();
      mCwd.reset();
   }

   // Looks straight down from (0, 0, height): camera x is world x, camera
   // up is world y; a 90-degree view.
   void lookDown(F32 height)
   {
      MatrixF camera;
      camera.setColumn(0, Point3F(1, 0, 0));
      camera.setColumn(1, Point3F(0, 0, -1));
      camera.setColumn(2, Point3F(0, 1, 0));
      camera.setColumn(3, Point3F(0, 0, height));
      camera.inverse();
      mDevice->setFrustum(-0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 100.0f);
      mDevice->setWorldMatrix(camera);
   }

   // The pixel that shows ground point (x, y) at depth below the camera.
   static std::pair<U32, U32> pixelOf(F32 x, F32 y, F32 depth)
   {
      const F32 half = F32(Side) * 0.5f;
      return {U32(half + x / depth * half), U32(half - y / depth * half)};
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   std::unique_ptr<FlatGround> mGround;
   SimObjectPtr<ShadowShapeGhost> mShape;
};

// Shadow textures are regions of an atlas page: the shadow is drawn into,
// and read from, its own region wherever it lies on the page. The regions
// taken before it, and its own before it is drawn, are filled as a shape
// covering them all would fill them, so that reading a neighbour's region,
// or a region left uncleared, would darken the ground beside the triangle
// too.
TEST_F(ShadowGLTest, TheGroundUnderTheShapeDarkensAndTheGroundBesideItDoesNot)
{
   mShape = new ShadowShapeGhost;
   mShape->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("PlainShadowData")));
   ASSERT_TRUE(mShape->registerObject());
   ASSERT_TRUE(mShape->getShapeInstance());
   mShape->getShapeInstance()->setCurrentDetail(0);
   mShape->getShapeInstance()->animate();
   mGround = std::make_unique<FlatGround>(20.0f, -2.0f);
   mGround->addToScene();
   SceneLight sun;
   sun.type = SceneLight::Vector;
   sun.direction = Point3F(0, 0, -1);
   sun.color = ColorF(1, 1, 1, 1);

   // Regions taken before the shadow's, and where the shadow's lands: the
   // page's first cell, the next one along, the first of the second row.
   const U32 perRow = lxShadowTextureCache::pageSideFor(64, 64) / 64;
   struct Row
   {
      U32 before;
      Point2I at;
   };
   for (const Row& row : {Row{0, {0, 0}}, Row{1, {64, 0}}, Row{perRow + 1, {64, 64}}})
   {
      SCOPED_TRACE(row.before);
      // One more, given back filled: the shadow takes it again and must
      // clear it before drawing.
      std::vector<lxShadowTextureHandle> taken(row.before + 1);
      for (lxShadowTextureHandle& handle : taken)
      {
         lxShadowTextureCache::acquireShadowTexture(handle, 64, 64,
                                                    lxDRLSystem::getFormats().shadowColor);
         ASSERT_TRUE(handle.texture);
         useTarget(handle.texture);
         mDevice->setViewport(handle.region);
         mDevice->clear(GFXDevice::ClearTarget, ColorI(255, 0, 0, 255), 1.0f, 0);
      }
      lxShadowTextureCache::releaseShadowTexture(taken.back());
      taken.pop_back();
      useTarget(mTarget);
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer,
                     ColorI(200, 200, 200, 255), 1.0f, 0);
      lookDown(0.5f);
      {
         lxShadowProjector projector(mShape, &sun, mShape->getShapeInstance());
         {
            ConsoleCapture capture;
            projector.render(3.0f);
            EXPECT_TRUE(capture.errors().empty()) << capture.errors().front();
         }
         ASSERT_EQ(1u, projector.getTextureDrawCount());
         ASSERT_EQ(1u, projector.getReceiverPassCount());
         EXPECT_GT(projector.getReceiverPolyCount(), 0u);
         EXPECT_EQ(row.at, projector.getTextureSlot().region.point);
         EXPECT_EQ(Point2I(64, 64), projector.getTextureSlot().region.extent);
      }

      const std::unique_ptr<GBitmap> shot = read();
      const F32 depth = 2.5f;
      const auto under = pixelOf(0.3f, 0.3f, depth);
      const ColorI shaded = pixel(*shot, under.first, under.second);
      EXPECT_LT(shaded.red, 140) << "under the triangle";
      EXPECT_GT(shaded.red, 60) << "a shadow darkens, it does not blacken";
      // Beside the triangle: mirrored across either axis, and beyond its edge.
      for (const Point2F& beside :
           {Point2F(0.3f, -0.3f), Point2F(-0.3f, 0.3f), Point2F(0.8f, 0.8f)})
      {
         const auto at = pixelOf(beside.x, beside.y, depth);
         EXPECT_EQ(200, pixel(*shot, at.first, at.second).red) << beside.x << ", " << beside.y;
      }
      for (lxShadowTextureHandle& handle : taken)
         lxShadowTextureCache::releaseShadowTexture(handle);
      lxShadowTextureCache::flushShadowTextures();
      EXPECT_EQ(0u, lxShadowTextureCache::pageCount());
   }
}
} // namespace
