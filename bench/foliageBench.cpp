// Foliage on a client: two replicators of 10,000 billboards each (20,000 in
// all; one replicator addresses at most 16,384 with its 16-bit indices),
// placed on flat ground with 8-unit leaves, and a camera that circles the
// field looking outwards: each frame sets up the culler for the camera and
// walks both quad trees, counting the triangles of the visible leaves (what
// a frame hands to the device). Goal: under 0.2 ms a frame in the optimised
// build. Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"
#include "benchTiming.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "game/fx/fxFoliageReplicator.h"
#include "sim/container.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr U32 ReplicatorCount = 2;
constexpr S32 BillboardsEach = 10000;

// Flat terrain at height 0 on the client side.
class BenchGround : public SceneObject
{
public:
   BenchGround()
   {
      mTypeMask = TerrainObjectType;
      mNetFlags |= IsGhost;
      mObjBox = Box3F(Point3F(-1000, -1000, -1), Point3F(1000, 1000, 0));
      setTransform(MatrixF());
      addToScene();
   }
   ~BenchGround() override { removeFromScene(); }
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      if (start.z * end.z > 0.0f || start.z == end.z)
         return false;
      info->t = start.z / (start.z - end.z);
      info->object = this;
      info->normal.set(0, 0, 1);
      return true;
   }
};

class BenchFoliage : public fxFoliageReplicator
{
public:
   BenchFoliage() { mNetFlags |= IsGhost; }
};

void startSimulation()
{
   StringTable::create();
   if (!Con::isActive())
      Con::init();
   if (!Sim::getRootGroup())
      Sim::init();
}

void BM_FoliageFrame(benchmark::State& state)
{
   startSimulation();
   BenchGround ground;
   std::vector<BenchFoliage*> replicators;
   U32 placed = 0;
   for (U32 i = 0; i < ReplicatorCount; ++i)
   {
      auto* foliage = new BenchFoliage;
      foliage->setTransform(MatrixF(EulerF(0, 0, 0), Point3F(F32(i) * 200.0f - 100.0f, 0, 0)));
      fxFoliageReplicator::Fields& f = foliage->mFields;
      f.foliageFile = StringTable::insert("grass.png");
      f.foliageCount = BillboardsEach;
      f.seed = S32(i + 1);
      f.cullResolution = 8;
      f.minHeight = 0.5f;
      f.maxHeight = 1.5f;
      if (!foliage->registerObject())
      {
         delete foliage;
         state.SkipWithError("a replicator could not be registered");
         return;
      }
      foliage->replicateClient();
      placed += foliage->getPlacedCount();
      replicators.push_back(foliage);
   }
   fxFoliageCuller culler;
   U32 step = 0;
   U64 triangles = 0;
   const auto start = BenchClock::now();
   for (auto _ : state)
   {
      const F32 heading = F32(step++ % 360) * 3.14159265f / 180.0f;
      const Point3F eye(std::sin(heading) * 60.0f, std::cos(heading) * 60.0f, 2.0f);
      culler.setup(MatrixF(EulerF(-0.2f, 0, -heading), eye), -0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 60.0f);
      for (BenchFoliage* foliage : replicators)
         triangles += foliage->countVisibleTriangles(culler);
   }
   const double ms = benchSecondsSince(start) * 1000.0 / double(state.iterations());
   benchmark::DoNotOptimize(triangles);
   state.counters["ms/frame"] = ms;
   state.counters["billboards"] = double(placed);
   state.counters["triangles/frame"] = double(triangles) / double(state.iterations());
   char line[160];
   std::snprintf(line, sizeof(line), "foliage: %u billboards, %.0f triangles a frame, %.4f ms a frame (goal < 0.2)",
                 placed, double(triangles) / double(state.iterations()), ms);
   setSummaryLine("foliage", line);
   for (BenchFoliage* foliage : replicators)
      foliage->deleteObject();
}
BENCHMARK(BM_FoliageFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);
} // namespace
