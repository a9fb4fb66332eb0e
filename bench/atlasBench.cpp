// Streamed terrain files: every leaf of a depth-6 geometry TOC (1,024 chunks
// of 16 KB) requested at once and streamed through the ranking pass, the IO
// thread, the deserializer thread and the installation by sync, with the
// main thread calling sync as a frame loop would (about every millisecond).
//
// The design's ceiling is five chunks per TOC per 10 ms pass (500 chunks a
// second for one TOC). Figures: chunks per second as a ratio to that ceiling
// (goal at least 0.8) and the main thread's time per sync pass, the mean
// (goal under 0.5 ms) and the worst (goal under 1 ms), over every pass of
// every iteration.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench --benchmark_filter=Atlas.
#include "benchSummary.h"
#include "benchTiming.h"

#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "platform/platformTimer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr S32 Depth = 6;
// Each leaf: a 16 x 16 vertex grid, about 16 KB of payload (13 KB of
// vertices, 2.7 KB of indices).
constexpr U16 GridSide = 16;
constexpr F64 CeilingPerSecond = 5.0 / 0.010;

// The file, written once per program run into a scratch folder.
const std::string& benchFile()
{
   static std::string path = [] {
      if (!StringTable::exists())
         StringTable::create();
      Con::init(); // a second start does nothing
      // The streaming's warnings would flood the benchmark's output.
      Con::addConsumer([](U32, const char*) {});
      // A plain array, not the string being built here: the removal runs at
      // exit, after that string has been destroyed.
      static char folder[] = "/tmp/thaumAtlasBenchXXXXXX";
      if (!mkdtemp(folder))
         std::abort();
      std::atexit([] {
         std::error_code ignored;
         std::filesystem::remove_all(folder, ignored);
      });
      const std::string file = std::string(folder) + "/bench.atlas";
      AtlasFile atlas;
      auto* geom = new AtlasResourceGeomTOC;
      geom->initEmpty(Depth);
      atlas.addTOC(geom);
      if (!atlas.createNew(file.c_str()))
         std::abort();
      atlas.startLoaderThreads();
      const S32 leaves = 1 << (Depth - 1);
      for (S32 x = 0; x < leaves; ++x)
         for (S32 y = 0; y < leaves; ++y)
         {
            // The leaf's grid and its triangles.
            auto* chunk = static_cast<AtlasGeomChunk*>(geom->constructChunk());
            chunk->mVert.resize(GridSide * GridSide);
            for (U32 i = 0; i < GridSide * GridSide; ++i)
            {
               AtlasGeomChunk::Vertex& v = chunk->mVert[i];
               v.point.set(F32(i % GridSide), F32(i / GridSide), F32((x * 31 + y + i) % 7));
               v.normal.set(0, 0, 1);
               v.texCoord.set(F32(i % GridSide) / (GridSide - 1), F32(i / GridSide) / (GridSide - 1));
            }
            for (U16 row = 0; row + 1 < GridSide; ++row)
               for (U16 column = 0; column + 1 < GridSide; ++column)
               {
                  const U16 a = U16(row * GridSide + column);
                  chunk->mIndex.insert(chunk->mIndex.end(),
                                       {a, U16(a + 1), U16(a + GridSide + 1), a, U16(a + GridSide + 1),
                                        U16(a + GridSide)});
               }
            chunk->mBounds = Box3F(0, 0, 0, GridSide - 1, GridSide - 1, 6);
            AtlasResourceGeomStub* stub = geom->getStub(Depth - 1, x, y);
            geom->setChunk(stub, chunk, false);
         }
      atlas.waitForPendingWrites();
      return file;
   }();
   return path;
}


// The calling thread's processor time: a sync pass's own work, without the
// time other processes of a shared machine take the processor away.
F64 threadSeconds()
{
   timespec now;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return F64(now.tv_sec) + 1e-9 * F64(now.tv_nsec);
}

void BM_AtlasStreamEveryLeaf(benchmark::State& state)
{
   const std::string& path = benchFile();
   U32 allLoaded = 0, allPasses = 0;
   F64 allElapsed = 0, allSync = 0, allCpu = 0, allWorst = 0;
   for (auto _ : state)
   {
      AtlasFile file;
      if (!file.open(path.c_str()))
         std::abort();
      file.startLoaderThreads();
      auto* geom = file.findTOC<AtlasResourceGeomTOC>();
      const S32 leaves = 1 << (Depth - 1);
      int requester = 0;
      for (S32 x = 0; x < leaves; ++x)
         for (S32 y = 0; y < leaves; ++y)
         {
            AtlasResourceGeomStub* stub = geom->getStub(Depth - 1, x, y);
            const F32 priority = 1.0f / F32(1 + x + y); // nearer the corner first
            stub->setRequester(&requester, priority, 0);
            geom->requestLoad(stub, 0, priority);
         }
      const U32 firstLeaf = AtlasTOC::levelBase(Depth - 1);
      U32 loaded = 0, passes = 0;
      F64 syncSeconds = 0, worst = 0, syncCpu = 0;
      const auto start = BenchClock::now();
      while (loaded < U32(leaves * leaves))
      {
         const U32 passesBefore = file.getSyncPassCount();
         const auto before = BenchClock::now();
         const F64 cpuBefore = threadSeconds();
         file.sync();
         if (file.getSyncPassCount() != passesBefore)
         {
            syncCpu += threadSeconds() - cpuBefore;
            const F64 spent = benchSecondsSince(before);
            syncSeconds += spent;
            worst = std::max(worst, spent);
            ++passes;
            loaded = 0;
            for (U32 i = firstLeaf; i < geom->getStubCount(); ++i)
               loaded += geom->getStub(i)->mState == AtlasStubLoaded;
         }
         Platform::sleep(1);
      }
      allElapsed += benchSecondsSince(start);
      allLoaded += loaded;
      allPasses += passes;
      allSync += syncSeconds;
      allCpu += syncCpu;
      allWorst = std::max(allWorst, worst);
      for (U32 i = firstLeaf; i < geom->getStubCount(); ++i)
      {
         geom->getStub(i)->clearRequesters();
         geom->cancelLoad(geom->getStub(i), 0);
      }
   }
   const F64 chunksPerSecond = allLoaded / allElapsed;
   const F64 meanSyncMs = 1000.0 * allSync / allPasses, worstSyncMs = 1000.0 * allWorst;
   const F64 cpuSyncMs = 1000.0 * allCpu / allPasses;
   state.counters["chunks_per_s"] = chunksPerSecond;
   state.counters["ratio_to_ceiling"] = chunksPerSecond / CeilingPerSecond;
   state.counters["sync_ms_mean"] = meanSyncMs;
   state.counters["sync_ms_worst"] = worstSyncMs;
   state.counters["sync_cpu_ms"] = cpuSyncMs;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "Atlas streaming: %.0f chunks/s = %.2f of the ceiling (goal >= 0.8); sync %.3f ms mean "
                 "(goal < 0.5; %.3f ms of processor), %.3f ms worst (goal < 1)",
                 chunksPerSecond, chunksPerSecond / CeilingPerSecond, meanSyncMs, cpuSyncMs, worstSyncMs);
   setSummaryLine("atlas", line);
   state.SetLabel("goals: ratio_to_ceiling >= 0.8, sync_ms_mean < 0.5, sync_ms_worst < 1");
}
BENCHMARK(BM_AtlasStreamEveryLeaf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

namespace
{
// The ranking step of one sync pass alone: 1,024 requested leaves with
// their requesters' priorities, the best five offered (and freed again).
void BM_AtlasRankCandidates(benchmark::State& state)
{
   AtlasResourceGeomTOC geom;
   geom.initEmpty(Depth);
   int requester = 0;
   const S32 leaves = 1 << (Depth - 1);
   for (S32 x = 0; x < leaves; ++x)
      for (S32 y = 0; y < leaves; ++y)
      {
         AtlasResourceGeomStub* stub = geom.getStub(Depth - 1, x, y);
         const F32 priority = F32((x * 37 + y * 91) % 101) / 100.0f;
         stub->setRequester(&requester, priority, 0);
         geom.requestLoad(stub, 0, priority);
      }
   std::vector<AtlasLoadRequest*> offered;
   for (auto _ : state)
   {
      geom.gatherLoadCandidates(offered, AtlasFile::CandidatesPerTOC);
      for (AtlasLoadRequest* load : offered)
         delete load;
      offered.clear();
   }
   for (U32 i = 0; i < geom.getStubCount(); ++i)
      geom.getStub(i)->clearRequesters();
}
BENCHMARK(BM_AtlasRankCandidates)->Unit(benchmark::kMicrosecond);
} // namespace
