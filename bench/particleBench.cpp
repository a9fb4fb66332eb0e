// Particles on a client: 50 emitters, each keeping 1,000 live particles (a
// particle lives 1 s and the emitter ejects one per millisecond), advanced
// by 16 ms frames: each frame every emitter emits along a short segment,
// ages, removes and moves its particles, refits its box and builds its
// camera-facing quads. Goal: under 3 ms a frame in the optimised build.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"
#include "benchTiming.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "game/fx/particleEmitter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr U32 EmitterCount = 50;
constexpr U32 FrameMs = 16;

ParticleEmitterData* benchEmitterData()
{
   static ParticleEmitterData* data = nullptr;
   if (data)
      return data;
   StringTable::create();
   if (!Con::isActive())
      Con::init();
   if (!Sim::getRootGroup())
      Sim::init();
   Con::evaluate("datablock ParticleData(BenchSpark) { lifetimeMS = 1000; gravityCoefficient = 0.2;"
                 " dragCoefficient = 0.5; spinRandomMin = -90; spinRandomMax = 90;"
                 " times[1] = 0.5; times[2] = 1; sizes[2] = 0.25; colors[2] = \"0 0 1 0\"; };"
                 "datablock ParticleEmitterData(BenchEmitter) { particles = \"BenchSpark\";"
                 " ejectionPeriodMS = 1; ejectionVelocity = 3; };"
                 "new SimGroup(ClientMissionCleanup);");
   Sim::findObject("BenchEmitter", data);
   return data;
}

void frame(std::vector<ParticleEmitter*>& emitters, U32 step)
{
   const F32 x = F32(step % 100) * 0.01f;
   for (U32 i = 0; i < emitters.size(); ++i)
   {
      ParticleEmitter* emitter = emitters[i];
      const Point3F base(F32(i) * 4.0f, 20.0f, 0.0f);
      emitter->emitParticles(base + Point3F(x, 0, 0), base + Point3F(x + 0.01f, 0, 0), Point3F(0, 0, 1),
                             Point3F(0, 0, 0), FrameMs);
      emitter->advanceFrame(F32(FrameMs) * 0.001f);
      emitter->buildVertices(Point3F(0, 0, 2));
   }
}

void BM_ParticleFrame(benchmark::State& state)
{
   ParticleEmitterData* data = benchEmitterData();
   std::vector<ParticleEmitter*> emitters;
   for (U32 i = 0; i < EmitterCount; ++i)
      emitters.push_back(ParticleEmitter::create(data));
   U32 step = 0;
   for (; step < 100; ++step) // 1.6 s: every emitter at its steady 1,000
      frame(emitters, step);
   S64 live = 0;
   for (ParticleEmitter* emitter : emitters)
      live += emitter->getLiveCount();
   const auto start = BenchClock::now();
   for (auto _ : state)
      frame(emitters, step++);
   const double seconds = benchSecondsSince(start);
   const double ms = seconds * 1000.0 / double(state.iterations());
   state.counters["ms/frame"] = ms;
   state.counters["particles"] = double(live);
   char line[128];
   std::snprintf(line, sizeof(line), "particles: %u emitters x %lld live, %.3f ms a frame (goal < 3)",
                 EmitterCount, static_cast<long long>(live / EmitterCount), ms);
   setSummaryLine("particles", line);
   for (ParticleEmitter* emitter : emitters)
      emitter->deleteObject();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
} // namespace
