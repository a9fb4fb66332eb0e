// The mission lighting of one terrain block and the house standing on it:
// a sun over rolling hills at the default march level (4: 16384 positions a
// side, twice over), the block's light map smoothed and built, and every
// surface of the generated two-room house (tools/makeInteriors.py, placed
// as a client object on the hills) lit into its own light maps, as the
// lighting pass does it for a mission. Goal: under 10 seconds in this
// optimised build. No GL: the interiors' light maps live on the recording
// device.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "interior/interiorInstance.h"
#include "interior/interiorRes.h"
#include "lighting/interiorProxy.h"
#include "lighting/lightManager.h"
#include "lighting/terrainProxy.h"
#include "sceneGraph/sceneGraph.h"
#include "terrain/terrData.h"
#include "terrain/terrRender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Long ridges crossed by a gentle swell, for shadows in every direction.
U16 ridgeHeight(S32 x, S32 y)
{
   const F64 a = 2 * M_PI * x / 256.0, b = 2 * M_PI * y / 256.0;
   const F64 h = 12000 + 5000 * std::sin(3 * a + b) + 3000 * std::cos(2 * b - a);
   return U16(std::lround(std::max(0.0, std::min(65535.0, h))));
}

// The house as the client's copy of a placed interior.
class LitHouse : public InteriorInstance
{
public:
   LitHouse() { mNetFlags |= IsGhost; }
   void setCrc(U32 crc) { mCrc = crc; }
};

struct LightingWork
{
   Resource<TerrainFile> file;
   std::unique_ptr<TerrainBlock> block;
   SimObjectPtr<InteriorInstance> house;
   SceneLight sun;

   LightingWork()
   {
      startBenchEngine();
      if (!GFXDevice::getActive())
         GFXDevice::startActive(new GFXRecordingDevice, 800, 600);
      if (!gClientSceneGraph)
         gClientSceneGraph = new SceneGraph(true);
      TerrainRender::init();
      auto* made = new TerrainFile;
      for (S32 y = 0; y < 256; ++y)
         for (S32 x = 0; x < 256; ++x)
            made->mHeightMap[TerrainGrid::index(x, y)] = ridgeHeight(x, y);
      made->buildSquarePyramid();
      ResourceManager->add("bench/ridges.ter", made, true);
      file = ResourceManager->load("bench/ridges.ter");
      block = std::make_unique<TerrainBlock>();
      block->attachFile(file);
      sun.type = SceneLight::Vector;
      sun.direction.set(0.55f, 0.35f, -0.75f);
      sun.color.set(0.9f, 0.85f, 0.75f, 1.0f);
      sun.ambient.set(0.4f, 0.4f, 0.45f, 1.0f);
      placeHouse(Point2F(700, 500));
   }

   ~LightingWork()
   {
      if (house)
         house->deleteObject();
   }

   // The house is written into a folder of the bench's own, which is the
   // working directory while it loads; it stands on the hills at xy.
   void placeHouse(const Point2F& xy)
   {
      const std::filesystem::path saved = std::filesystem::current_path();
      char pattern[] = "/tmp/lightingBenchXXXXXX";
      const char* folder = mkdtemp(pattern);
      if (!folder)
         return;
      ResourceManager->registerExtension(".dif", createInteriorResource);
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const std::string tools = std::string(THAUM_TOOLS) + "/makeInteriors.py";
      if (std::system(("python3 '" + tools + "' '" + folder + "' >/dev/null").c_str()) == 0)
      {
         std::filesystem::current_path(folder);
         const char* paths[] = {"vexa"};
         ResourceManager->setModPaths(1, paths);
         const char* name = "vexa/data/interiors/house.dif";
         U32 crc = 0;
         if (ResourceObject* entry = ResourceManager->load(name, true))
         {
            crc = entry->mCrc;
            ResourceManager->unlock(entry);
         }
         F32 ground = 0.0f;
         block->getHeight(xy, &ground);
         auto* made = new LitHouse;
         made->mInteriorFileName = StringTable::insert(name);
         made->setCrc(crc);
         MatrixF at;
         at.setPosition(Point3F(xy.x, xy.y, ground));
         made->setTransform(at);
         if (made->registerObject())
            house = made;
         else
            delete made;
         std::filesystem::current_path(saved);
      }
      std::filesystem::remove_all(folder);
   }
};

void BM_TerrainBlockLighting(benchmark::State& state)
{
   static LightingWork work;
   if (!work.house)
   {
      state.SkipWithError("the house could not be placed");
      return;
   }
   Con::setVariable("$pref::sceneLighting::terrainGenerateLevel", "4");
   double seconds = 0.0, houseSeconds = 0.0;
   U32 steps = 0, surfaces = 0, lexels = 0;
   for (auto _ : state)
   {
      const BenchClock::time_point start = BenchClock::now();
      SceneLighting::TerrainProxy terrain(work.block.get());
      terrain.prepareForLighting();
      terrain.prepareLight(&work.sun);
      terrain.applyLight(&work.sun);
      steps = 1;
      while (terrain.lightingPending())
      {
         terrain.continueLighting();
         ++steps;
      }
      terrain.finishLighting(true);
      LightingStats::get().reset();
      houseSeconds = benchSecondsOf([&] {
         std::unique_ptr<SceneLighting::InteriorProxy> house(
             createInteriorProxy(work.house, false));
         if (house && house->calculateValidation() && house->loadResources())
         {
            house->prepareForLighting();
            if (house->prepareLight(&work.sun))
               house->applyLight(&work.sun);
            house->finishLighting(true);
            surfaces = U32(house->getSurfaces().size());
         }
      });
      seconds = benchSecondsSince(start);
      lexels = U32(LightingStats::get().interiorLexelCount);
      benchmark::DoNotOptimize(work.block->getLightMap());
   }
   state.counters["seconds"] = seconds;
   state.counters["houseSeconds"] = houseSeconds;
   state.counters["steps"] = steps;
   state.counters["houseSurfaces"] = surfaces;
   state.counters["houseLexels"] = lexels;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "terrain block and house lighting (sun, level 4): %.2f s (house %.4f s, %u "
                 "surfaces, %u lexels) in %u steps (goal under 10 s)",
                 seconds, houseSeconds, surfaces, lexels, steps);
   setSummaryLine("terrainLighting", line);
}
BENCHMARK(BM_TerrainBlockLighting)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
