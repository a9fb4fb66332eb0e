// Shapes and polygon lists:
// - 100,000 triangles clipped into 1,000 box queries (a clipping list with
//   the six planes of a 10-unit box, 100 triangles scattered around each box
//   so that most straddle it); goal: 5 million triangles per second;
// - a 5,000-triangle shape file (tests/fixtures/shapes/grid5000.dts) read
//   from memory 1,000 times through the ".dts" loader.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"

#include "collision/clippedPolyList.h"
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "shapes/tsShape.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr U32 QueryCount = 1000;
constexpr U32 TrianglesPerQuery = 100;
constexpr U32 LoadCount = 1000;

struct ClipWork
{
   std::vector<Box3F> boxes;
   std::vector<Point3F> corners; // three per triangle, TrianglesPerQuery per box

   ClipWork()
   {
      std::mt19937 random(51);
      std::uniform_real_distribution<F32> where(0.0f, 1000.0f), near(-8.0f, 18.0f);
      for (U32 q = 0; q < QueryCount; ++q)
      {
         const Point3F at(where(random), where(random), where(random));
         boxes.emplace_back(at, at + Point3F(10, 10, 10));
         for (U32 k = 0; k < TrianglesPerQuery * 3; ++k)
            corners.push_back(at + Point3F(near(random), near(random), near(random)));
      }
   }
};

void setBoxPlanes(ClippedPolyList& list, const Box3F& box)
{
   list.mPlaneList.clear();
   list.mPlaneList.push_back(PlaneF(-1, 0, 0, box.minExtents.x));
   list.mPlaneList.push_back(PlaneF(0, -1, 0, box.minExtents.y));
   list.mPlaneList.push_back(PlaneF(0, 0, -1, box.minExtents.z));
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -box.maxExtents.x));
   list.mPlaneList.push_back(PlaneF(0, 1, 0, -box.maxExtents.y));
   list.mPlaneList.push_back(PlaneF(0, 0, 1, -box.maxExtents.z));
}

void BM_ClipTrianglesIntoBoxes(benchmark::State& state)
{
   static const ClipWork work;
   ClippedPolyList list;
   MatrixF identity;
   size_t kept = 0;
   double seconds = 0.0;
   for (auto _ : state)
   {
      const auto start = std::chrono::steady_clock::now();
      for (U32 q = 0; q < QueryCount; ++q)
      {
         list.clear();
         setBoxPlanes(list, work.boxes[q]);
         list.setTransform(&identity, Point3F(1, 1, 1));
         const Point3F* corner = &work.corners[q * TrianglesPerQuery * 3];
         for (U32 t = 0; t < TrianglesPerQuery; ++t, corner += 3)
         {
            const U32 a = list.addPoint(corner[0]), b = list.addPoint(corner[1]);
            const U32 c = list.addPoint(corner[2]);
            list.begin(0, t);
            list.vertex(a);
            list.vertex(b);
            list.vertex(c);
            list.plane(a, b, c);
            list.end();
         }
         kept += list.mPolyList.size();
      }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }
   const double triangles = double(QueryCount) * TrianglesPerQuery * double(state.iterations());
   const double rate = triangles / seconds;
   state.counters["triangles/s"] = rate;
   state.counters["kept_share"] = double(kept) / triangles;
   char line[160];
   std::snprintf(line, sizeof(line),
                 "clipped polygon list: %.2f million triangles/s (goal 5), %.0f%% kept", rate / 1e6,
                 100.0 * double(kept) / triangles);
   setSummaryLine("clip triangles", line);
}
BENCHMARK(BM_ClipTrianglesIntoBoxes)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadShape(benchmark::State& state)
{
   StringTable::create();
   static const bool consoleUp = (Con::init(), true);
   (void)consoleUp;
   // The allocator keeps what a load frees: in a fresh process it would hand
   // the top of the heap back to the system after every shape and fault it
   // in again for the next, which is most of what a run alone would time
   // (later in a long run the heap's top stays in use and it never does).
   mallopt(M_TRIM_THRESHOLD, 256 << 20);
   mallopt(M_MMAP_THRESHOLD, 64 << 20);
   std::ifstream file(THAUM_FIXTURES "/shapes/grid5000.dts", std::ios::binary);
   std::vector<U8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   if (bytes.empty())
   {
      state.SkipWithError("grid5000.dts not found");
      return;
   }
   double seconds = 0.0;
   S32 polys = 0;
   for (auto _ : state)
   {
      const auto start = std::chrono::steady_clock::now();
      for (U32 i = 0; i < LoadCount; ++i)
      {
         MemStream stream(U32(bytes.size()), bytes.data(), true, false);
         std::unique_ptr<ResourceInstance> shape(constructTSShape(stream));
         polys = shape ? static_cast<TSShape*>(shape.get())->details[0].polyCount : -1;
      }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }
   const double rate = double(LoadCount) * double(state.iterations()) / seconds;
   state.counters["shapes/s"] = rate;
   state.counters["polys"] = polys;
   char line[160];
   std::snprintf(line, sizeof(line), "shape loading: %.0f shapes of %d triangles/s", rate, polys);
   setSummaryLine("shape loads", line);
}
BENCHMARK(BM_LoadShape)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
