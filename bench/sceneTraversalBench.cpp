// The scene graph's render traversal: a scene of 10,000 boxes over a
// 2000-unit square with the camera in its middle looking along +y, 90
// degrees across, visible to 700 units, so that about 1,000 lie in the view.
// One frame is a fresh scene state and traverseZones (the container search
// of the view's box, the distance, fog and frustum tests, the zone walk and
// each kept object's preparation). Against it, the same tests run on every
// object. Goal: under 2 ms a frame. A second pair sees only to 300 units
// (about 180 objects in view), where the view's box no longer spans the
// container's 1024-unit bin period.
#include "benchSummary.h"
#include "benchTiming.h"

#include "core/stringTable.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr U32 ObjectCount = 10000;
constexpr F32 WorldSize = 2000.0f;
constexpr F32 FullView = 700.0f;
const Point3F kCamera(1000.0f, 1000.0f, 40.0f);

// A client box whose preparation counts itself once per state.
class BenchBox : public SceneObject
{
public:
   explicit BenchBox(const Box3F& box)
   {
      mTypeMask = StaticShapeObjectType;
      mNetFlags |= IsGhost;
      mObjBox = box;
   }
   bool prepareRender(SceneState* state, U32 key, U32, bool) override
   {
      if (getLastState() == state && getLastStateKey() == key)
         return false;
      setLastState(state, key);
      ++gPrepared;
      return false;
   }
   static U32 gPrepared;
};
U32 BenchBox::gPrepared = 0;

struct Scene
{
   std::vector<std::unique_ptr<BenchBox>> boxes;
   MatrixF worldToCamera;

   Scene()
   {
      StringTable::create();
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      gClientSceneGraph->setVisibleDistance(FullView);
      gClientSceneGraph->setFogDistance(400.0f);
      const FogVolume ground{300.0f, 0.0f, 10.0f, 0.5f, ColorF(1, 1, 1, 1)};
      gClientSceneGraph->setFogVolumes(1, &ground);
      std::mt19937 random(99);
      auto uniform = [&](F32 lo, F32 hi) { return std::uniform_real_distribution<F32>(lo, hi)(random); };
      for (U32 i = 0; i < ObjectCount; ++i)
      {
         const Point3F half(uniform(1, 8), uniform(1, 8), uniform(2, 15));
         boxes.push_back(std::make_unique<BenchBox>(Box3F(-half, half)));
         MatrixF transform(EulerF(0, 0, uniform(0, 6.28f)));
         transform.setPosition(Point3F(uniform(0, WorldSize), uniform(0, WorldSize), half.z));
         boxes.back()->setTransform(transform);
         boxes.back()->addToScene();
      }
      worldToCamera.setPosition(-kCamera);
   }
   ~Scene()
   {
      boxes.clear();
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
   }

   std::unique_ptr<SceneState> makeState(F32 visible) const
   {
      SceneGraph* graph = gClientSceneGraph;
      return std::make_unique<SceneState>(
          nullptr, graph->getZoneSlotCount(), -1.0, 1.0, -0.75, 0.75, 1.0, visible,
          RectI(0, 0, 800, 600), kCamera, worldToCamera, visible * 4.0f / 7.0f, visible,
          graph->getFogColor(), graph->getFogVolumeCount(), graph->getFogVolumes(), 1.0f);
   }

   // What the traversal keeps, tested object by object.
   U32 testEveryObject(SceneState* state) const
   {
      PlaneF planes[5];
      Point3F corners[4];
      state->getFarCorners(state->getBaseZoneState().frustum, corners);
      buildFrustumPlanes(planes, kCamera, corners[0], corners[1], corners[2], corners[3]);
      const F32 visible = F32(state->getFarPlane());
      const F32 visibleSquared = visible * visible;
      U32 kept = 0;
      for (const auto& box : boxes)
      {
         const Box3F& world = box->getWorldBox();
         const F32 squared = (world.getClosestPoint(kCamera) - kCamera).lenSquared();
         if (squared >= visibleSquared ||
             !state->isFogVisible(std::sqrt(squared), world.maxExtents.z, world.minExtents.z) ||
             isRenderBoxOutside(box.get(), planes))
            continue;
         ++kept;
      }
      return kept;
   }
};

Scene& scene()
{
   static Scene instance;
   return instance;
}

// Per visible distance: the traversal's and the every-object test's time.
struct Figures
{
   double traversalMs = 0, everyObjectMs = 0;
   U32 inView = 0;
};
Figures gFigures[2];

void report(U32 which, F32 visible)
{
   const Figures& f = gFigures[which];
   if (f.traversalMs <= 0 || f.everyObjectMs <= 0)
      return;
   char line[220];
   std::snprintf(line, sizeof(line),
                 "scene traversal of %u objects to %.0f, %u in view: %.3f ms a frame (goal 2 ms); "
                 "testing every object %.3f ms: %.1fx",
                 ObjectCount, visible, f.inView, f.traversalMs, f.everyObjectMs,
                 f.everyObjectMs / f.traversalMs);
   setSummaryLine(which ? "scene traversal near" : "scene traversal", line);
}


void BM_SceneTraversal(benchmark::State& state)
{
   Scene& s = scene();
   const F32 visible = F32(state.range(0));
   const U32 which = visible < FullView ? 1 : 0;
   double total = 0;
   for (auto _ : state)
   {
      const auto start = BenchClock::now();
      auto root = s.makeState(visible);
      SceneObject* startObject;
      U32 zone;
      gClientSceneGraph->findZone(kCamera, startObject, zone);
      BenchBox::gPrepared = 0;
      gClientSceneGraph->traverseZones(root.get(), startObject, zone, 0, ~0u);
      total += benchSecondsSince(start) * 1000.0;
   }
   gFigures[which].inView = BenchBox::gPrepared;
   gFigures[which].traversalMs = total / double(state.iterations());
   state.counters["prepared"] = gFigures[which].inView;
   state.counters["ms/frame"] = gFigures[which].traversalMs;
   report(which, visible);
}
BENCHMARK(BM_SceneTraversal)->Unit(benchmark::kMillisecond)->Iterations(2000)->Arg(700)->Arg(300);

void BM_SceneTestEveryObject(benchmark::State& state)
{
   Scene& s = scene();
   const F32 visible = F32(state.range(0));
   const U32 which = visible < FullView ? 1 : 0;
   double total = 0;
   U32 kept = 0;
   for (auto _ : state)
   {
      const auto start = BenchClock::now();
      auto root = s.makeState(visible);
      kept = s.testEveryObject(root.get());
      total += benchSecondsSince(start) * 1000.0;
   }
   gFigures[which].everyObjectMs = total / double(state.iterations());
   state.counters["kept"] = kept;
   state.counters["ms/frame"] = gFigures[which].everyObjectMs;
   report(which, visible);
}
BENCHMARK(BM_SceneTestEveryObject)->Unit(benchmark::kMillisecond)->Iterations(2000)->Arg(700)->Arg(300);
} // namespace
