// The light manager's selection for one frame: 500 objects spread over a
// 1000-unit square, 64 lights registered (a sun in the sun slot, 56 point
// lights, 4 static spots and 3 zone-restricted points), and setupLights /
// clearBestLights for every object as the shape renderers call them. Goal:
// a whole frame under 1 ms. The figure printed is microseconds per object.
#include "core/stringTable.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/sceneObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr U32 ObjectCount = 500;
constexpr U32 LightCount = 64;
constexpr F32 WorldSize = 1000.0f;

class BenchObject : public SceneObject
{
public:
   explicit BenchObject(const Point3F& position)
   {
      mTypeMask = StaticShapeObjectType;
      mNetFlags |= IsGhost;
      mObjBox = Box3F(-1, -1, 0, 1, 1, 3);
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
      mLightingOverride = false;
   }
   ~BenchObject() override { removeFromScene(); }
   // The light map beneath, as the ground sample gives it.
   bool getLightingAmbientColor(ColorF* colour) override
   {
      *colour = ColorF(0.5f, 0.5f, 0.5f, 1);
      return true;
   }
};

struct Frame
{
   std::vector<std::unique_ptr<BenchObject>> objects;
   std::vector<SceneLight> lights;
   SceneLight sun;

   Frame()
   {
      StringTable::create();
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      std::mt19937 random(65);
      auto uniform = [&](F32 lo, F32 hi)
      { return std::uniform_real_distribution<F32>(lo, hi)(random); };
      for (U32 i = 0; i < ObjectCount; ++i)
      {
         objects.push_back(std::make_unique<BenchObject>(
             Point3F(uniform(0, WorldSize), uniform(0, WorldSize), 0)));
         objects.back()->addToScene();
      }
      sun.type = SceneLight::Vector;
      sun.direction = Point3F(0, 0.6f, -0.8f);
      sun.color = ColorF(0.8f, 0.8f, 0.7f, 1);
      sun.ambient = ColorF(0.3f, 0.3f, 0.3f, 1);
      lights.resize(LightCount - 1);
      for (U32 i = 0; i < lights.size(); ++i)
      {
         SceneLight& light = lights[i];
         light.type = i < 56   ? SceneLight::Point
                      : i < 60 ? SceneLight::SGStaticSpot
                               : SceneLight::Point;
         light.position = Point3F(uniform(0, WorldSize), uniform(0, WorldSize), uniform(1, 20));
         light.radius = uniform(5, 40);
         light.color = ColorF(uniform(0.2f, 1), uniform(0.2f, 1), uniform(0.2f, 1), 1);
         light.spotPlane = PlaneF(light.position, Point3F(0, 0, -1));
         light.diffuseRestrictZone = i >= 60;
      }
   }
   ~Frame()
   {
      objects.clear();
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
   }

   // Registration, every object's selection, the frame's end.
   U32 run()
   {
      LightManager& manager = *gClientSceneGraph->getLightManager();
      manager.unregisterAllLights();
      manager.setSunLight(&sun);
      for (SceneLight& light : lights)
         manager.registerLight(&light, nullptr, true);
      U32 chosen = 0;
      for (const auto& object : objects)
      {
         manager.setupLights(object.get());
         chosen += manager.getBestLights().size();
         manager.clearBestLights();
      }
      manager.unregisterAllLights();
      return chosen;
   }
};

void BM_LightManagerFrame(benchmark::State& state)
{
   Frame frame;
   U32 chosen = 0;
   for (auto _ : state)
      benchmark::DoNotOptimize(chosen = frame.run());
   state.counters["lights/object"] = double(chosen) / ObjectCount;
   // Seconds per object (shown with its SI prefix: "u" is microseconds).
   state.counters["per object"] =
       benchmark::Counter(double(ObjectCount), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_LightManagerFrame)->Unit(benchmark::kMicrosecond);
} // namespace
