// Terrain ray casts: 20,000 rays over a hilly terrain, starting in the air
// and most reaching across one or more repetitions of the block, cast through the square pyramid
// (TerrainBlock::castRay) and by a brute-force walk over every square the
// ray's shadow crosses, in order, up to the first that holds a hit (two
// triangle tests per square). Goal: the pyramid at least 20 times the rays
// per second of the brute-force walk. The brute force's ray-triangle test
// costs less than the pyramid's own square test (the same walk over every
// square with that test casts about 15% fewer rays a second), so the ratio
// does not flatter the pyramid.
// Rates are per processor second of the casting thread (the wall clock on a
// shared machine also counts other processes).
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"

#include "console/console.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "terrain/terrData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <time.h>
#include <vector>

namespace
{
constexpr U32 RayCount = 20000;
constexpr S32 SquareSize = 8;

struct Ray
{
   Point3F start, end;
};

// Smooth periodic hills with some roughness (as tools/makeTerrain.py hills).
U16 hillsHeight(S32 x, S32 y)
{
   const F64 a = 2 * M_PI * x / 256.0, b = 2 * M_PI * y / 256.0;
   F64 h = 9000 + 4000 * std::sin(2 * a) * std::cos(3 * b) + 2500 * std::cos(5 * a + b);
   h += F64((U64(x * 73 + y * 151) * 2654435761ull >> 7) % 400);
   return U16(std::clamp(h, 0.0, 65535.0));
}

struct TerrainWork
{
   Resource<TerrainFile> file;
   std::unique_ptr<TerrainBlock> block;
   std::vector<Ray> rays;
   std::vector<Ray> sightLines; // between two points in the air, 1 to 2 blocks apart

   TerrainWork()
   {
      StringTable::create();
      if (!Con::isActive())
         Con::init();
      if (!ResourceManager)
         ResManager::create();
      auto* made = new TerrainFile;
      for (S32 y = 0; y < 256; ++y)
         for (S32 x = 0; x < 256; ++x)
            made->mHeightMap[TerrainGrid::index(x, y)] = hillsHeight(x, y);
      made->buildSquarePyramid();
      ResourceManager->add("bench/hills.ter", made, true);
      file = ResourceManager->load("bench/hills.ter");
      block = std::make_unique<TerrainBlock>();
      block->attachFile(file);
      std::mt19937 random(57);
      const F32 span = 3 * 256 * SquareSize;
      std::uniform_real_distribution<F32> where(-span, span), reach(-span / 2, span / 2);
      std::uniform_real_distribution<F32> low(-100.0f, 900.0f);
      // Rays start in the air (as from a unit, a camera or a projectile),
      // up to 400 units above the ground, and end anywhere.
      std::uniform_real_distribution<F32> above(2.0f, 400.0f);
      for (U32 i = 0; i < RayCount; ++i)
      {
         Point3F start(where(random), where(random), 0.0f);
         F32 ground = 0.0f;
         block->getHeight(Point2F(start.x, start.y), &ground);
         start.z = ground + above(random);
         rays.push_back({start, Point3F(start.x + reach(random), start.y + reach(random),
                                        low(random))});
      }
      std::uniform_real_distribution<F32> angle(0.0f, 6.2831853f), length(span / 3, span * 2 / 3);
      for (U32 i = 0; i < RayCount; ++i)
      {
         Point3F ends[2];
         const F32 a = angle(random), l = length(random);
         ends[0].set(where(random), where(random), 0.0f);
         ends[1].set(ends[0].x + l * std::cos(a), ends[0].y + l * std::sin(a), 0.0f);
         for (Point3F& end : ends)
         {
            F32 ground = 0.0f;
            block->getHeight(Point2F(end.x, end.y), &ground);
            end.z = ground + above(random);
         }
         sightLines.push_back({ends[0], ends[1]});
      }
   }
};

TerrainWork& terrainWork()
{
   static TerrainWork work;
   return work;
}

// --- the brute-force walk ---------------------------------------------------------------------

struct V3
{
   F64 x, y, z;
   V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
};
F64 dot(const V3& a, const V3& b)
{
   return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(const V3& a, const V3& b)
{
   return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

F64 heightAt(const TerrainFile& file, S32 x, S32 y)
{
   return file.getHeight(x, y) / 32.0;
}

// t of the segment's crossing of triangle (a, b, c), or a negative value.
F64 crossTriangle(const V3& s, const V3& d, const V3& a, const V3& b,
                  const V3& c)
{
   const V3 e1 = b - a, e2 = c - a;
   const V3 p = cross(d, e2);
   const F64 det = dot(e1, p);
   if (std::fabs(det) < 1e-12)
      return -1;
   const V3 q = s - a;
   const F64 u = dot(q, p) / det;
   if (u < 0 || u > 1)
      return -1;
   const V3 r = cross(q, e1);
   const F64 v = dot(d, r) / det;
   if (v < 0 || u + v > 1)
      return -1;
   const F64 t = dot(e2, r) / det;
   return t >= 0 && t <= 1 ? t : -1;
}

bool bruteForceCast(const TerrainFile& file, const Ray& ray, F64* tHit)
{
   const V3 s{ray.start.x, ray.start.y, ray.start.z};
   const V3 d{ray.end.x - s.x, ray.end.y - s.y, ray.end.z - s.z};
   const F64 gx = s.x / SquareSize, gy = s.y / SquareSize;
   const F64 dx = d.x / SquareSize, dy = d.y / SquareSize;
   S32 x = S32(std::floor(gx)), y = S32(std::floor(gy));
   const S32 stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
   F64 nextX = dx != 0 ? (x + (dx > 0) - gx) / dx : 1e30, nextY = dy != 0 ? (y + (dy > 0) - gy) / dy : 1e30;
   const F64 deltaX = dx != 0 ? std::fabs(1 / dx) : 1e30, deltaY = dy != 0 ? std::fabs(1 / dy) : 1e30;
   for (;;)
   {
      const V3 p00{F64(x * SquareSize), F64(y * SquareSize), heightAt(file, x, y)};
      const V3 p10{F64((x + 1) * SquareSize), F64(y * SquareSize), heightAt(file, x + 1, y)};
      const V3 p01{F64(x * SquareSize), F64((y + 1) * SquareSize), heightAt(file, x, y + 1)};
      const V3 p11{F64((x + 1) * SquareSize), F64((y + 1) * SquareSize), heightAt(file, x + 1, y + 1)};
      const bool main = ((x ^ y) & 1) == 0;
      const F64 t0 = main ? crossTriangle(s, d, p00, p10, p11) : crossTriangle(s, d, p00, p10, p01);
      const F64 t1 = main ? crossTriangle(s, d, p00, p01, p11) : crossTriangle(s, d, p10, p11, p01);
      if (t0 >= 0 || t1 >= 0)
      {
         *tHit = t0 < 0 ? t1 : t1 < 0 ? t0 : std::min(t0, t1);
         return true;
      }
      if (std::min(nextX, nextY) > 1)
         return false;
      if (nextX < nextY)
         x += stepX, nextX += deltaX;
      else
         y += stepY, nextY += deltaY;
   }
}

// This thread's processor time: on a shared machine the wall clock also
// counts the time other processes hold the processor.
double threadSeconds()
{
   timespec now{};
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <class Cast>
double raysPerSecond(benchmark::State& state, Cast cast, U32* hits)
{
   double seconds = 0.0;
   for (auto _ : state)
   {
      *hits = 0;
      const double start = threadSeconds();
      *hits += cast();
      seconds += threadSeconds() - start;
   }
   return double(RayCount) * double(state.iterations()) / seconds;
}

// Per ray set (0: rays from the air, 1: sight lines): the two rates.
double gPyramidRate[2] = {};
double gBruteRate[2] = {};
const char* const kSetNames[2] = {"rays from the air", "sight lines"};

const std::vector<Ray>& raySet(S32 set)
{
   return set == 0 ? terrainWork().rays : terrainWork().sightLines;
}

void summarise(S32 set)
{
   if (gPyramidRate[set] <= 0.0 || gBruteRate[set] <= 0.0)
      return;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "terrain %s: %.0f rays/s through the pyramid, %.0f by brute force "
                 "(%.1fx, goal 20x)",
                 kSetNames[set], gPyramidRate[set], gBruteRate[set],
                 gPyramidRate[set] / gBruteRate[set]);
   setSummaryLine(std::string("terrain ") + kSetNames[set], line);
}

void BM_TerrainRayCastPyramid(benchmark::State& state)
{
   TerrainWork& work = terrainWork();
   const S32 set = S32(state.range(0));
   U32 hits = 0;
   gPyramidRate[set] = raysPerSecond(state, [&] {
      U32 n = 0;
      for (const Ray& ray : raySet(set))
      {
         RayInfo info;
         n += work.block->castRay(ray.start, ray.end, &info);
      }
      return n;
   }, &hits);
   state.counters["rays/s"] = gPyramidRate[set];
   state.counters["hits"] = hits;
   summarise(set);
}
// Enough iterations that each side measures for 0.3 s or more: shorter runs
// swing with the other work on the machine.
BENCHMARK(BM_TerrainRayCastPyramid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(80);

void BM_TerrainRayCastBruteForce(benchmark::State& state)
{
   TerrainWork& work = terrainWork();
   const S32 set = S32(state.range(0));
   U32 hits = 0;
   gBruteRate[set] = raysPerSecond(state, [&] {
      U32 n = 0;
      for (const Ray& ray : raySet(set))
      {
         F64 t = 0;
         n += bruteForceCast(*work.file, ray, &t);
      }
      return n;
   }, &hits);
   state.counters["rays/s"] = gBruteRate[set];
   state.counters["hits"] = hits;
   summarise(set);
}
BENCHMARK(BM_TerrainRayCastBruteForce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

// --- the results dump -----------------------------------------------------------------------
//
// With THAUM_TERRAIN_RAY_DUMP=FILE the bench also writes every cast's result
// (hit, t and normal as exact hex floats) for the bench's rays and a set of
// awkward ones (axis-parallel, nearly vertical, along grid lines and through
// grid corners, short, across repetition edges, long) over the hills and over a
// copy with holes (cast with and without holes colliding). Two builds'
// files compare byte for byte: a faster walk must not change any result.

std::vector<Ray> awkwardRays()
{
   std::mt19937 random(5757);
   const F32 span = 3 * 256 * SquareSize, cell = F32(SquareSize);
   std::uniform_real_distribution<F32> where(-span, span), reach(-span / 2, span / 2),
       z(-100.0f, 900.0f), tiny(-0.01f, 0.01f), unit(0.0f, 1.0f);
   std::uniform_int_distribution<S32> grid(-3 * 256, 3 * 256), shortGrid(-40, 40);
   std::vector<Ray> out;
   auto add = [&](Point3F a, Point3F b) { out.push_back({a, b}); };
   for (U32 i = 0; i < 40000; ++i)
   {
      const Point3F a(where(random), where(random), z(random));
      switch (i % 10)
      {
      case 0: add(a, Point3F(a.x + reach(random), a.y + reach(random), z(random))); break;
      case 1: add(a, Point3F(a.x, a.y + reach(random), z(random))); break;
      case 2: add(a, Point3F(a.x + reach(random), a.y, z(random))); break;
      case 3: add(a, Point3F(a.x + tiny(random), a.y + tiny(random), z(random))); break;
      case 4: // along a grid line
      {
         const F32 x = F32(grid(random)) * cell;
         add(Point3F(x, a.y, a.z), Point3F(x, a.y + reach(random), z(random)));
         break;
      }
      case 5: // from a grid point through grid corners (diagonal)
      {
         const Point3F g(F32(grid(random)) * cell, F32(grid(random)) * cell, a.z);
         const F32 k = F32(shortGrid(random)) * cell;
         add(g, Point3F(g.x + k, g.y + (i & 32 ? k : -k), z(random)));
         break;
      }
      case 6: // grid point to grid point
      {
         const Point3F g(F32(grid(random)) * cell, F32(grid(random)) * cell, a.z);
         add(g, Point3F(g.x + F32(shortGrid(random)) * cell, g.y + F32(shortGrid(random)) * cell,
                        z(random)));
         break;
      }
      case 7: // short, within a few squares
         add(a, Point3F(a.x + cell * 3 * (unit(random) - 0.5f), a.y + cell * 3 * (unit(random) - 0.5f),
                        z(random)));
         break;
      case 8: // across a repetition edge, close to it
      {
         const F32 edge = F32(grid(random) / 256 * 256) * cell;
         add(Point3F(edge - cell * 2 * unit(random), a.y, a.z),
             Point3F(edge + cell * 2 * unit(random), a.y + cell * (unit(random) - 0.5f), z(random)));
         break;
      }
      default: // nearly flat, grazing the hills
      {
         F32 ground = 0.0f;
         terrainWork().block->getHeight(Point2F(a.x, a.y), &ground);
         const F32 h = ground + 0.5f * unit(random);
         add(Point3F(a.x, a.y, h), Point3F(a.x + reach(random), a.y + reach(random), h + tiny(random)));
         break;
      }
      }
   }
   // Long rays over tens of repetitions, grazing the hills' heights.
   std::uniform_real_distribution<F32> far(-60 * 256 * cell, 60 * 256 * cell), grazing(440.0f, 520.0f);
   for (U32 i = 0; i < 4000; ++i)
      add(Point3F(far(random), far(random), grazing(random)),
          Point3F(far(random), far(random), grazing(random)));
   return out;
}

void dumpResults(const char* path)
{
   TerrainWork& work = terrainWork();
   auto* holed = new TerrainFile;
   std::copy(std::begin(work.file->mHeightMap), std::end(work.file->mHeightMap), holed->mHeightMap);
   for (S32 y = 0; y < 256; ++y)
      for (S32 x = 0; x < 256; ++x)
         if ((x >= 40 && x < 140 && y >= 60 && y < 200 && (x + y) % 7 != 0) || (x * 7 + y * 3) % 11 == 0)
            holed->mFlagMap[TerrainGrid::index(x, y)] |= TerrainFile::Empty;
   holed->buildSquarePyramid();
   ResourceManager->add("bench/holes.ter", holed, true);
   TerrainBlock holedBlock;
   holedBlock.attachFile(ResourceManager->load("bench/holes.ter"));
   FILE* out = std::fopen(path, "w");
   if (!out)
      return;
   const std::vector<Ray> awkward = awkwardRays();
   for (const std::vector<Ray>* set : {&std::as_const(work.rays), &std::as_const(work.sightLines), &awkward})
      for (const Ray& ray : *set)
      {
         RayInfo infos[3];
         const bool hits[3] = {work.block->castRay(ray.start, ray.end, &infos[0]),
                               holedBlock.castRayWithHoles(ray.start, ray.end, &infos[1], false),
                               holedBlock.castRayWithHoles(ray.start, ray.end, &infos[2], true)};
         for (U32 i = 0; i < 3; ++i)
            if (hits[i])
               std::fprintf(out, "1 %a %a %a %a%c", infos[i].t, infos[i].normal.x, infos[i].normal.y,
                            infos[i].normal.z, i == 2 ? '\n' : ' ');
            else
               std::fprintf(out, "0%c", i == 2 ? '\n' : ' ');
      }
   std::fclose(out);
}

void BM_TerrainRayDump(benchmark::State& state)
{
   for (auto _ : state)
      dumpResults(std::getenv("THAUM_TERRAIN_RAY_DUMP"));
}
[[maybe_unused]] const bool kDumpRegistered =
    std::getenv("THAUM_TERRAIN_RAY_DUMP") &&
    benchmark::RegisterBenchmark("BM_TerrainRayDump", BM_TerrainRayDump)->Iterations(1);
} // namespace
