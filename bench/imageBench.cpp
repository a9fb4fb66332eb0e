// Shapes with images, drawn: 400 client shapes of the carrier fixture
// (tests/fixtures/game/images/imageCarrier.dts), each carrying the weapon
// fixture (imageWeapon.dts) as one mounted image, in a 20 x 20 grid ahead of
// the camera. Per frame: a fresh scene state, every shape's render
// preparation (visibility, detail choice and animation of shape and image,
// the image transform, both instances' meshes queued in the render bins),
// timed alone (goal: under 25 microseconds a shape in the optimised build),
// then the bins drawn on the OpenGL device (llvmpipe when run with
// SDL_VIDEODRIVER=offscreen).
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchGL.h"
#include "benchSummary.h"

#include "console/sim.h"
#include "core/resManager.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
constexpr U32 ShapeCount = 400;
constexpr U32 FramesPerIteration = 100;
const Point3F kCamera(0.0f, -5.0f, 2.0f);

using Clock = std::chrono::steady_clock;

// Counts what its preparation hands to drawing.
class BenchCarrier : public ShapeBase
{
public:
   BenchCarrier() { mNetFlags |= IsGhost; }
   void renderImage(SceneState* state, S32 slot) override
   {
      ++(slot < 0 ? gShapesDrawn : gImagesDrawn);
      ShapeBase::renderImage(state, slot);
   }
   static U32 gShapesDrawn, gImagesDrawn;
};
U32 BenchCarrier::gShapesDrawn = 0;
U32 BenchCarrier::gImagesDrawn = 0;

struct Scene
{
   ShapeBaseData* carrierData = nullptr;
   ShapeBaseImageData* imageData = nullptr;
   std::vector<BenchCarrier*> shapes;
   MatrixF worldToCamera;
   U32 key = 0;
   bool ready = false;

   Scene()
   {
      benchGLDevice();
      if (!gRenderInstManager.isInitialised())
         gRenderInstManager.init();
      if (!Sim::getRootGroup())
         Sim::init();
      if (!ResManager::get())
         ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      // Shape names are relative to the working directory.
      const std::filesystem::path old = std::filesystem::current_path();
      std::filesystem::current_path(THAUM_FIXTURES);
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      carrierData = new ShapeBaseData;
      carrierData->shapeName = StringTable::insert("game/images/imageCarrier.dts");
      imageData = new ShapeBaseImageData;
      imageData->shapeName = StringTable::insert("game/images/imageWeapon.dts");
      imageData->stateName[0] = StringTable::insert("Ready");
      carrierData->assignId();
      imageData->assignId();
      char error[256] = {};
      const bool loaded = carrierData->registerObject() && imageData->registerObject() &&
                          carrierData->preload(true, error) && imageData->preload(true, error);
      std::filesystem::current_path(old);
      if (!loaded)
      {
         std::fprintf(stderr, "image bench: %s\n", error);
         return;
      }
      // Another benchmark's client scene may be up already: the shapes join it.
      if (!gClientSceneGraph)
      {
         gClientSceneGraph = new SceneGraph(true);
         gClientSceneRoot = new SceneRoot;
         gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      }
      gClientSceneGraph->setVisibleDistance(500.0f);
      for (U32 i = 0; i < ShapeCount; ++i)
      {
         auto* shape = new BenchCarrier;
         shape->setDataBlock(carrierData);
         if (!shape->registerObject())
            return;
         MatrixF at;
         at.setPosition(Point3F(F32(i % 20) * 5.0f - 47.5f, 20.0f + F32(i / 20) * 5.0f, 0.0f));
         shape->setTransform(at);
         shape->setRenderTransform(at);
         shape->addToScene();
         shape->setImage(0, imageData, 0, true);
         shapes.push_back(shape);
      }
      worldToCamera.setPosition(-kCamera);
      ready = true;
   }

   ~Scene()
   {
      for (BenchCarrier* shape : shapes)
         shape->deleteObject();
   }

   // A state whose zones are all drawn with the base view, as the
   // traversal leaves them for a camera in the open.
   std::unique_ptr<SceneState> makeState() const
   {
      SceneGraph* graph = gClientSceneGraph;
      auto state = std::make_unique<SceneState>(
          nullptr, graph->getZoneSlotCount(), -1.0, 1.0, -0.75, 0.75, 1.0, 500.0, RectI(0, 0, 800, 600),
          kCamera, worldToCamera, 300.0f, 500.0f, graph->getFogColor(), graph->getFogVolumeCount(),
          graph->getFogVolumes(), 1.0f);
      const SceneState::ZoneState& base = state->getBaseZoneState();
      for (U32 z = 0; z < state->getZoneCount(); ++z)
      {
         SceneState::ZoneState& zone = state->getZoneState(z);
         zone.render = true;
         std::copy(std::begin(base.frustum), std::end(base.frustum), zone.frustum);
         zone.viewport = base.viewport;
      }
      return state;
   }

   // Seconds preparing, seconds drawing, shapes prepared.
   void frame(double* prepare, double* draw)
   {
      GFXDevice* device = GFXDevice::getActive();
      device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f, 0);
      device->setFrustum(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 500.0f);
      device->setWorldMatrix(worldToCamera);
      auto state = makeState();
      ++key;
      const auto start = Clock::now();
      for (BenchCarrier* shape : shapes)
         shape->prepareRender(state.get(), key, 0, false);
      const auto prepared = Clock::now();
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      glFinish();
      *prepare += std::chrono::duration<double>(prepared - start).count();
      *draw += std::chrono::duration<double>(Clock::now() - prepared).count();
   }
};

void BM_PrepareAndDrawShapesWithImages(benchmark::State& state)
{
   static Scene scene;
   if (!scene.ready)
   {
      state.SkipWithError("the image fixtures did not load");
      return;
   }
   double warm = 0.0, ignored = 0.0;
   for (U32 f = 0; f < 20; ++f)
      scene.frame(&warm, &ignored);
   double prepare = 0.0, draw = 0.0;
   U32 frames = 0;
   BenchCarrier::gShapesDrawn = BenchCarrier::gImagesDrawn = 0;
   for (auto _ : state)
      for (U32 f = 0; f < FramesPerIteration; ++f, ++frames)
         scene.frame(&prepare, &draw);
   state.counters["shapes drawn/frame"] = double(BenchCarrier::gShapesDrawn) / frames;
   state.counters["images drawn/frame"] = double(BenchCarrier::gImagesDrawn) / frames;
   const double prepareUs = prepare * 1e6 / double(frames) / ShapeCount;
   const double drawMs = draw * 1e3 / double(frames);
   state.counters["prepare us/shape"] = prepareUs;
   state.counters["draw ms/frame"] = drawMs;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "%u shapes with one image: preparation %.2f us a shape (goal 25), drawing %.2f ms a frame",
                 ShapeCount, prepareUs, drawMs);
   setSummaryLine("shape images", line);
}
BENCHMARK(BM_PrepareAndDrawShapesWithImages)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
