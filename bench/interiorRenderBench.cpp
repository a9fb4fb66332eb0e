// Placed interiors' frames on the recording device: 50 copies of the
// generated two-room house (tools/makeInteriors.py), placed as client
// objects 30 units apart and prepared once, each queued as a render request
// and drawn into the render bins every frame (its visible zones' nodes
// submitted with their light maps), then the bins sorted and cleared. The
// processor time of the calling thread per frame is the figure; goal under
// 1,000 microseconds. No GL draws: the device records.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "core/frameTemp.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "interior/interiorInstance.h"
#include "interior/interiorRes.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr U32 Houses = 50;

class BenchInterior : public InteriorInstance
{
public:
   BenchInterior() { mNetFlags |= IsGhost; }
   void setCrc(U32 crc) { mCrc = crc; }
};

struct Street
{
   std::vector<SimObjectPtr<InteriorInstance>> houses;
   std::unique_ptr<SceneState> state;
   bool ready = false;

   Street()
   {
      startBenchEngine();
      if (!FrameTemp::isInitialized())
         FrameTemp::init();
      if (!GFXDevice::getActive())
         GFXDevice::startActive(new GFXRecordingDevice, 800, 600);
      GFXDevice::getActive()->setPixelShaderVersion(2.0f);
      if (!gRenderInstManager.isInitialised())
         gRenderInstManager.init();
      if (!MaterialPropertyMap::getGlobal())
         MaterialPropertyMap::create();
      if (!gClientSceneGraph)
         gClientSceneGraph = new SceneGraph(true);
      ResourceManager->registerExtension(".dif", createInteriorResource);
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      ready = placeHouses();
      if (!ready)
         return;
      const Point3F camera(-40, 5, 5);
      MatrixF cameraMatrix;
      cameraMatrix.setPosition(camera);
      state = std::make_unique<SceneState>(nullptr, gClientSceneGraph->getZoneSlotCount(), -0.1, 0.1,
                                           -0.075, 0.075, 0.1, 5000.0, RectI(0, 0, 800, 600), camera,
                                           cameraMatrix, 4000.0f, 5000.0f, ColorF(0, 0, 0, 1), 0,
                                           nullptr, 1.0f);
      for (U32 z = 0; z < state->getZoneCount(); ++z)
         state->getZoneState(z).render = true;
   }

   // The house is written into a folder of the bench's own, which is the
   // working directory while the copies load.
   bool placeHouses()
   {
      const std::filesystem::path saved = std::filesystem::current_path();
      char pattern[] = "/tmp/interiorBenchXXXXXX";
      const char* folder = mkdtemp(pattern);
      if (!folder)
         return false;
      const std::string tools = std::string(THAUM_TOOLS) + "/makeInteriors.py";
      if (std::system(("python3 '" + tools + "' '" + folder + "'").c_str()) != 0)
         return false;
      std::filesystem::current_path(folder);
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
      const char* file = "vexa/data/interiors/house.dif";
      U32 crc = 0;
      if (ResourceObject* entry = ResourceManager->load(file, true))
      {
         crc = entry->mCrc;
         ResourceManager->unlock(entry);
      }
      for (U32 i = 0; i < Houses; ++i)
      {
         auto* house = new BenchInterior;
         house->mInteriorFileName = StringTable::insert(file);
         house->setCrc(crc);
         MatrixF at;
         at.setPosition(Point3F(F32(i % 10) * 30.0f, F32(i / 10) * 30.0f, 0.0f));
         house->setTransform(at);
         if (!house->registerObject())
         {
            delete house;
            break;
         }
         houses.emplace_back(house);
      }
      std::filesystem::current_path(saved);
      std::filesystem::remove_all(folder);
      return houses.size() == Houses;
   }

   ~Street()
   {
      for (SimObjectPtr<InteriorInstance>& house : houses)
         if (house)
            house->deleteObject();
   }

   // One frame's requests, drawn into the bins, sorted and cleared; the
   // number of render instances the interiors' bin held.
   U32 frame()
   {
      for (SimObjectPtr<InteriorInstance>& house : houses)
      {
         SceneState::InteriorZoneRender request;
         request.interior = house;
         InteriorInstance::renderQueued(request, state.get());
      }
      gRenderInstManager.sort();
      const U32 submitted =
          gRenderInstManager.getBin(RenderInstManager::BinInterior)->getElements().size();
      gRenderInstManager.clear();
      return submitted;
   }
};

void BM_InteriorFrame(benchmark::State& state)
{
   Street s;
   if (!s.ready)
   {
      state.SkipWithError("the houses could not be placed");
      return;
   }
   U32 submitted = 0;
   const double framesPerSecond = benchItemsPerThreadSecond(state, 1.0, [&] { return s.frame(); }, submitted);
   const double us = 1e6 / framesPerSecond;
   state.counters["us_per_frame"] = us;
   state.counters["instances"] = submitted;
   char line[160];
   std::snprintf(line, sizeof(line),
                 "interiors: %u houses, %u render instances, %.0f us of processor a frame (goal < 1000)",
                 Houses, submitted, us);
   std::printf("%s\n", line);
   setSummaryLine("interiorFrame", line);
}
BENCHMARK(BM_InteriorFrame)->Unit(benchmark::kMicrosecond);
} // namespace
