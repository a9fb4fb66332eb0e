// The spatial container and the tick lists:
// - 100,000 ray casts in a container of 5,000 boxes spread over a 4096-unit
//   square (half of them picking rays from 100 units up, half vertical
//   ground probes), against a brute-force search that tests every object
//   the same way; goal: at least 10 times the brute force's rays per second;
// - 10,000 radius searches of radius 50 in the same container;
// - one tick of 1,000 game objects, every fourth waiting for the one before
//   it (tick-after chains), on the server list and on the client list
//   (ticks, blending and frame advance); goal: under 0.5 ms.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"
#include "benchTiming.h"

#include "core/stringTable.h"
#include "game/gameProcess.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr U32 ObjectCount = 5000;
constexpr U32 RayCount = 100000;
constexpr U32 BruteForceRays = 2000;
constexpr U32 SearchCount = 10000;
constexpr U32 TickObjects = 1000;
constexpr F32 WorldSize = 4096.0f;

// A box that answers ray casts with its object box.
class BenchBox : public SceneObject
{
public:
   explicit BenchBox(const Box3F& box)
   {
      mTypeMask = StaticShapeObjectType;
      mObjBox = box;
   }
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      F32 t;
      Point3F normal;
      if (!mObjBox.collideLine(start, end, t, normal))
         return false;
      info->object = this;
      info->t = t;
      info->normal = normal;
      return true;
   }
};

struct Ray
{
   Point3F start, end;
};

struct World
{
   Container container;
   std::vector<std::unique_ptr<BenchBox>> boxes;
   std::vector<Ray> rays;
   std::vector<Point3F> centres;

   World()
   {
      std::mt19937 random(1234);
      auto uniform = [&](F32 lo, F32 hi)
      { return std::uniform_real_distribution<F32>(lo, hi)(random); };
      for (U32 i = 0; i < ObjectCount; ++i)
      {
         const Point3F half(uniform(1, 20), uniform(1, 20), uniform(1, 15));
         boxes.push_back(std::make_unique<BenchBox>(Box3F(-half, half)));
         boxes.back()->setId(i + 1); // the radius search answers ids
         MatrixF transform(EulerF(0, 0, uniform(0, 6.28f)));
         transform.setPosition(Point3F(uniform(0, WorldSize), uniform(0, WorldSize), half.z));
         boxes.back()->setTransform(transform);
         container.addObject(boxes.back().get());
      }
      for (U32 i = 0; i < RayCount; ++i)
      {
         const Point3F ground(uniform(0, WorldSize), uniform(0, WorldSize), 0);
         if (i % 2)
            rays.push_back({ground + Point3F(0, 0, 100), ground - Point3F(0, 0, 100)});
         else
         {
            const Point3F eye = ground + Point3F(uniform(-300, 300), uniform(-300, 300), 100);
            rays.push_back({eye, eye + (ground - eye) * 1.2f});
         }
      }
      for (U32 i = 0; i < SearchCount; ++i)
         centres.push_back(Point3F(uniform(0, WorldSize), uniform(0, WorldSize), 0));
   }
   ~World()
   {
      for (auto& box : boxes)
         container.removeObject(box.get());
   }

   // Every object, tested as the container tests the ones it meets.
   bool bruteForceCast(const Ray& ray, RayInfo* info) const
   {
      F32 best = 2.0f;
      for (const auto& box : boxes)
      {
         if (!box->getWorldBox().collideLine(ray.start, ray.end))
            continue;
         Point3F s, e;
         box->getWorldTransform().mulPoint(ray.start, s);
         box->getWorldTransform().mulPoint(ray.end, e);
         RayInfo local;
         if (box->castRay(s, e, &local) && local.t < best)
         {
            *info = local;
            best = local.t;
         }
      }
      return best < 2.0f;
   }
};

World& world()
{
   static World instance;
   return instance;
}


double gContainerRate = 0;
double gBruteRate = 0;

void reportRays()
{
   if (gContainerRate <= 0 || gBruteRate <= 0)
      return;
   char line[160];
   std::snprintf(line, sizeof(line),
                 "container ray casts %10.0f rays/s, brute force %8.0f rays/s: %.1fx (goal 10x)",
                 gContainerRate, gBruteRate, gContainerRate / gBruteRate);
   setSummaryLine("container rays", line);
}

// Casts the first count rays with cast each iteration; the rays per second
// over the casting time, and the share that hit.
template <class Cast> double timeRays(benchmark::State& state, U32 count, Cast cast)
{
   const World& w = world();
   U32 hits = 0;
   double seconds = 0;
   for (auto _ : state)
   {
      const auto start = BenchClock::now();
      for (U32 i = 0; i < count; ++i)
      {
         RayInfo info;
         hits += cast(w.rays[i], &info);
      }
      seconds += benchSecondsSince(start);
   }
   const double rate = double(count) * double(state.iterations()) / seconds;
   state.counters["rays/s"] = rate;
   state.counters["hit_share"] = double(hits) / (double(count) * double(state.iterations()));
   return rate;
}

void BM_ContainerRayCasts(benchmark::State& state)
{
   gContainerRate = timeRays(state, RayCount,
                             [](const Ray& ray, RayInfo* info)
                             { return world().container.castRay(ray.start, ray.end, ~0u, info); });
   reportRays();
}
BENCHMARK(BM_ContainerRayCasts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BruteForceRayCasts(benchmark::State& state)
{
   gBruteRate =
       timeRays(state, BruteForceRays,
                [](const Ray& ray, RayInfo* info) { return world().bruteForceCast(ray, info); });
   reportRays();
}
BENCHMARK(BM_BruteForceRayCasts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ContainerRadiusSearches(benchmark::State& state)
{
   World& w = world();
   U32 found = 0;
   double seconds = 0;
   for (auto _ : state)
   {
      const auto start = BenchClock::now();
      for (const Point3F& centre : w.centres)
      {
         w.container.initRadiusSearch(centre, 50.0f, ~0u);
         while (w.container.searchNext())
            ++found;
      }
      seconds += benchSecondsSince(start);
   }
   w.container.clearSearchList();
   const double rate = double(SearchCount) * double(state.iterations()) / seconds;
   state.counters["searches/s"] = rate;
   state.counters["found_per_search"] =
       double(found) / (double(SearchCount) * double(state.iterations()));
   char line[128];
   std::snprintf(line, sizeof(line), "container radius searches (r 50) %10.0f searches/s", rate);
   setSummaryLine("container radius", line);
}
BENCHMARK(BM_ContainerRadiusSearches)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000 game objects; every fourth ticks after the one before it.
struct TickWorld
{
   GameTickList list;
   std::vector<std::unique_ptr<GameBase>> objects;

   explicit TickWorld(bool server) : list(server)
   {
      StringTable::create(); // the host's connection look-up of each server tick
      for (U32 i = 0; i < TickObjects; ++i)
      {
         objects.push_back(std::make_unique<GameBase>());
         list.addObject(objects.back().get());
         if (i % 4 == 3)
            objects[i]->setTickAfter(objects[i - 1].get());
      }
   }
};

// One tick per iteration: the server's advance (ticks and move credit) or
// the client's (ticks, blending and frame advance), each by 32 ms.
void timeTicks(benchmark::State& state, bool server)
{
   TickWorld w(server);
   w.list.sortByTickAfter();
   double seconds = 0;
   for (auto _ : state)
   {
      const auto start = BenchClock::now();
      if (server)
         w.list.runServerTicks(GameTickList::TickMs);
      else
         w.list.runClientTicks(GameTickList::TickMs);
      seconds += benchSecondsSince(start);
   }
   const double ms = seconds * 1000.0 / double(state.iterations());
   state.counters["ms/tick"] = ms;
   const char* name = server ? "server" : "client";
   char line[128];
   std::snprintf(line, sizeof(line), "%s tick of %u game objects %8.4f ms (goal 0.5 ms)", name,
                 TickObjects, ms);
   setSummaryLine(name, line);
}

void BM_ServerTick(benchmark::State& state)
{
   timeTicks(state, true);
}
BENCHMARK(BM_ServerTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_ClientTick(benchmark::State& state)
{
   timeTicks(state, false);
}
BENCHMARK(BM_ClientTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A re-sort of the 1,000 objects (a tick-after link changed).
void BM_TickListSort(benchmark::State& state)
{
   TickWorld w(true);
   for (auto _ : state)
      w.list.sortByTickAfter();
}
BENCHMARK(BM_TickListSort)->Unit(benchmark::kMicrosecond);
} // namespace
