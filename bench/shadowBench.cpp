// Shape shadows: 100 shapes of 500 triangles (tests/fixtures/shapes/post500.dts)
// moving over flat ground under a sun at 45 degrees, seen from above at
// 1024 x 768 on the OpenGL device (llvmpipe when run with
// SDL_VIDEODRIVER=offscreen). A frame draws the ground and the shapes; with
// shadows each shape's projector also runs and projects its shadow texture
// onto the ground. The shapes move every frame; their datablock leaves
// shadowCanMove off, so each shadow texture and its receivers are made once
// and then projected frame after frame (BM_ShadowedShapesFrame). With
// shadowCanMove on, every shadow follows its shape: every texture is drawn
// again and its receivers gathered again each frame
// (BM_FollowingShadowsFrame). The lines printed give the frame with shadows
// over the frame without (goal: at most 2), in processor time of the whole
// process (the drawing thread and the driver's rasteriser threads), with the
// client's heap settings.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchEngine.h"
#include "benchGL.h"
#include "benchSummary.h"

#include "collision/abstractPolyList.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "game/shapeBase/shapeBase.h"
#include "lighting/lightManager.h"
#include "lighting/lxDRLSystem.h"
#include "lighting/shadowCache.h"
#include "lighting/shadowProjector.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace
{
constexpr U32 Width = 1024, Height = 768;
constexpr U32 Rows = 10, ShapeCount = Rows * Rows;
constexpr U32 FramesPerRun = 10;
constexpr F32 Spacing = 6.0f, GroundHalf = 60.0f;

// The ground the shadows fall on: one square facing up at z = 0, as a
// terrain gives its polygons to the shadows' receiver search.
class BenchGround : public SceneObject
{
public:
   BenchGround()
   {
      mNetFlags |= IsGhost;
      mTypeMask |= TerrainObjectType;
      mObjBox = Box3F(-GroundHalf, -GroundHalf, -0.1f, GroundHalf, GroundHalf, 0.1f);
      setTransform(MatrixF());
   }
   ~BenchGround() override { removeFromScene(); }
   bool buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&) override
   {
      const MatrixF identity;
      list->setObject(this);
      list->setTransform(&identity, Point3F(1, 1, 1));
      const U32 base = list->addPoint(Point3F(-GroundHalf, -GroundHalf, 0));
      list->addPoint(Point3F(-GroundHalf, GroundHalf, 0));
      list->addPoint(Point3F(GroundHalf, GroundHalf, 0));
      list->addPoint(Point3F(GroundHalf, -GroundHalf, 0));
      list->begin(0, 0);
      for (U32 i = 0; i < 4; ++i)
         list->vertex(base + i);
      list->plane(PlaneF(Point3F(0, 0, 0), Point3F(0, 0, 1)));
      list->end();
      return true;
   }
   // Green ground, drawn first.
   static void draw(const MatrixF& worldToCamera)
   {
      GFXDevice* device = GFXDevice::getActive();
      device->setWorldMatrix(worldToCamera);
      device->setupGenericShaders(0); // colour only
      GFX::primBegin(GFXTriangleFan, 4);
      GFX::primColor4i(90, 140, 70, 255);
      GFX::primVertex3f(-GroundHalf, -GroundHalf, 0);
      GFX::primVertex3f(GroundHalf, -GroundHalf, 0);
      GFX::primVertex3f(GroundHalf, GroundHalf, 0);
      GFX::primVertex3f(-GroundHalf, GroundHalf, 0);
      GFX::primEnd();
   }
};

class BenchShape : public ShapeBase
{
public:
   BenchShape() { mNetFlags |= IsGhost; }
};

struct ShadowScene
{
   GFXGLDevice* device = nullptr;
   GFXTexHandle target;
   std::unique_ptr<BenchGround> ground;
   std::vector<SimObjectPtr<BenchShape>> shapes;
   std::vector<std::unique_ptr<lxShadowProjector>> projectors;
   SceneLight sun;
   MatrixF worldToCamera;
   U32 frameNumber = 0;
   bool ready = false;

   explicit ShadowScene(bool shadowsFollow)
   {
      useClientHeap();
      device = benchGLDevice();
      startBenchEngine();
      TSShape::initStatics();
      ResourceManager->registerExtension(".dts", constructTSShape);
      if (!gRenderInstManager.isInitialised())
         gRenderInstManager.init();
      target = GFXTexHandle(Width, Height, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
      lxDRLSystem::selectFormats();
      LightManager::registerPrefs();
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);

      // Shape names are relative to the working directory: the fixtures'
      // folder while the shape loads.
      const std::filesystem::path old = std::filesystem::current_path();
      std::filesystem::current_path(THAUM_FIXTURES);
      const char* mods[] = {"shapes"};
      ResourceManager->setModPaths(1, mods);
      const std::string shaders = std::string(THAUM_DATA) + "/vexa/shaders/";
      const std::string script =
         "new ShaderData(ShadowBuilderShader_1_1) { DXVertexShaderFile = \"" + shaders +
         "shadowBuilderV.hlsl\"; DXPixelShaderFile = \"" + shaders +
         "shadowBuilder11P.hlsl\"; pixVersion = 1.1; };"
         "new ShaderData(ShadowShader_1_1) { DXVertexShaderFile = \"" + shaders +
         "shadowV.hlsl\"; DXPixelShaderFile = \"" + shaders + "shadowP.hlsl\"; pixVersion = 1.1; };"
         "datablock ShapeBaseData(BenchShadowData) { shapeFile = \"shapes/post500.dts\";"
         " shadowEnable = true; shadowSize = 128; shadowMaxVisibleDistance = 200;"
         " shadowProjectionDistance = 20; };"
         "datablock ShapeBaseData(BenchFollowingShadowData : BenchShadowData) {"
         " shadowCanMove = true; };";
      Con::evaluate(script.c_str());
      auto* data = dynamic_cast<GameBaseData*>(
         Sim::findObject(shadowsFollow ? "BenchFollowingShadowData" : "BenchShadowData"));
      for (U32 i = 0; data && i < ShapeCount; ++i)
      {
         auto* shape = new BenchShape;
         shape->setDataBlock(data);
         if (!shape->registerObject() || !shape->getShapeInstance())
            break;
         shapes.emplace_back(shape);
      }
      std::filesystem::current_path(old);
      if (shapes.size() != ShapeCount)
         return;

      ground = std::make_unique<BenchGround>();
      ground->addToScene();
      sun.type = SceneLight::Vector;
      sun.direction = Point3F(0.0f, 0.7071f, -0.7071f);
      sun.color = ColorF(1, 1, 1, 1);
      for (const SimObjectPtr<BenchShape>& shape : shapes)
         projectors.push_back(
            std::make_unique<lxShadowProjector>(shape, &sun, shape->getShapeInstance()));

      // The camera 70 units up, 40 back, looking down at the field's middle.
      MatrixF camera;
      const Point3F eye(0.0f, -40.0f, 70.0f);
      const Point3F forward = Point3F(0.0f, 40.0f, -70.0f) / std::sqrt(40.0f * 40.0f + 70.0f * 70.0f);
      Point3F right(1.0f, 0.0f, 0.0f);
      Point3F up;
      up = mCross(right, forward);
      camera.setColumn(0, right);
      camera.setColumn(1, forward);
      camera.setColumn(2, up);
      camera.setColumn(3, eye);
      worldToCamera = camera;
      worldToCamera.inverse();
      ready = true;
   }

   ~ShadowScene()
   {
      projectors.clear();
      for (SimObjectPtr<BenchShape>& shape : shapes)
         if (shape)
            shape->deleteObject();
      ground.reset();
      lxShadowTextureCache::flushShadowTextures();
      lxShadowProjector::releaseSharedDepthTarget();
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
      target = nullptr;
   }

   // Every shape steps along its own small circle: each shadow changes.
   void moveShapes()
   {
      ++frameNumber;
      for (U32 i = 0; i < ShapeCount; ++i)
      {
         const F32 angle = F32(frameNumber) * 0.2f + F32(i);
         MatrixF place;
         place.setPosition(Point3F((F32(i % Rows) - 4.5f) * Spacing + std::cos(angle),
                                   (F32(i / Rows) - 4.5f) * Spacing + std::sin(angle), 0.0f));
         shapes[i]->setTransform(place);
         shapes[i]->setRenderTransform(place);
      }
   }

   void frame(bool shadows)
   {
      moveShapes();
      device->setRenderTarget(target);
      device->setClipRect(RectI(0, 0, S32(Width), S32(Height)));
      device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                    ColorI(120, 160, 220, 255), 1.0f, 0);
      device->setFrustumFov(60.0f, F32(Width) / F32(Height), 0.5f, 400.0f);
      BenchGround::draw(worldToCamera);
      for (const SimObjectPtr<BenchShape>& shape : shapes)
      {
         MatrixF world = worldToCamera;
         world.mul(shape->getRenderTransform());
         device->setWorldMatrix(world);
         shape->getShapeInstance()->setCurrentDetail(0);
         shape->getShapeInstance()->animate();
         shape->getShapeInstance()->render();
      }
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      if (shadows)
      {
         device->setWorldMatrix(worldToCamera);
         const Point3F eye = cameraPosition();
         // As the shadow bin does: every shadow texture first, then every
         // shadow's receivers.
         for (size_t i = 0; i < projectors.size(); ++i)
            projectors[i]->prepare((shapes[i]->getRenderPosition() - eye).len());
         for (size_t i = 0; i < projectors.size(); ++i)
            projectors[i]->draw((shapes[i]->getRenderPosition() - eye).len());
      }
      glFinish();
   }

   Point3F cameraPosition() const
   {
      MatrixF camera = worldToCamera;
      camera.inverse();
      return camera.getPosition();
   }

   double msPerFrame(bool shadows)
   {
      frame(shadows); // textures made, caches warm
      const double start = processMs();
      for (U32 i = 0; i < FramesPerRun; ++i)
         frame(shadows);
      return (processMs() - start) / FramesPerRun;
   }

   static double processMs()
   {
      timespec now;
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return F64(now.tv_sec) * 1000.0 + F64(now.tv_nsec) / 1e6;
   }
};

void shadowFrames(benchmark::State& state, bool shadowsFollow)
{
   ShadowScene scene(shadowsFollow);
   if (!scene.ready)
   {
      state.SkipWithError("post500.dts or the shadow shaders not found");
      return;
   }
   // The least of several runs of each: the runs least disturbed by the
   // other processes of a shared machine.
   double plain = 1e9, shadowed = 1e9;
   for (auto _ : state)
   {
      plain = std::min(plain, scene.msPerFrame(false));
      shadowed = std::min(shadowed, scene.msPerFrame(true));
   }
   // Every shadow texture drawn; a following shadow's once a frame.
   const U32 wanted = shadowsFollow ? FramesPerRun : 1;
   U32 drawn = 0;
   for (const auto& projector : scene.projectors)
      drawn += projector->getTextureDrawCount() >= wanted ? 1 : 0;
   if (drawn != ShapeCount)
   {
      state.SkipWithError("not every shape drew its shadow texture as often as wanted");
      return;
   }
   const double ratio = shadowed / plain;
   state.counters["plain ms/frame"] = plain;
   state.counters["shadowed ms/frame"] = shadowed;
   state.counters["ratio"] = ratio;
   char line[240];
   std::snprintf(line, sizeof(line),
                 "%s: 100 moving 500-triangle shapes at 1024x768: %.2f ms a frame, with "
                 "shadows %.2f ms: %.2fx (goal <= 2)",
                 shadowsFollow ? "shadows following their shapes" : "shadows", plain, shadowed,
                 ratio);
   setSummaryLine(shadowsFollow ? "following shadows" : "shadows", line);
}

void BM_ShadowedShapesFrame(benchmark::State& state)
{
   shadowFrames(state, false);
}
BENCHMARK(BM_ShadowedShapesFrame)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_FollowingShadowsFrame(benchmark::State& state)
{
   shadowFrames(state, true);
}
BENCHMARK(BM_FollowingShadowsFrame)->Unit(benchmark::kMillisecond)->Iterations(4);
} // namespace
