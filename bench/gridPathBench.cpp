// The grid path search between 1,000 pairs of random open cells (fixed
// seed) of a 256 x 256 walkability grid with 20 % of its cells blocked,
// each with the 4096-step limit of the search between world points.
// Prints searches a second (the median batch); goal 1,000.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "stormgild/unit/path/gridPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <utility>
#include <vector>

using Thaumarchs::GridCell;
using Thaumarchs::WalkGrid;

namespace
{
constexpr U32 GridSize = 256;
constexpr U32 Searches = 1000;

// Holds the trips for as long as its grids are installed: findPathBetweenCells takes only two
// cells, so the grids must be set before the first search and stay until the destructor clears
// them.
struct GridTrips
{
   std::vector<std::pair<GridCell, GridCell>> trips;

   GridTrips()
   {
      startBenchEngine();
      std::mt19937 random(1216);
      std::uniform_real_distribution<F32> chance(0.0f, 1.0f);
      WalkGrid walk = WalkGrid::open(GridSize, GridSize);
      std::vector<GridCell> open;
      for (S32 y = 0; y < S32(GridSize); ++y)
         for (S32 x = 0; x < S32(GridSize); ++x)
         {
            // One draw per cell, blocked or not, so the 65,536 draws always come before those that
            // pick the trips; changing the grid size or the draws here changes every trip too.
            const bool blocked = chance(random) < 0.2f;
            walk.set(x, y, blocked ? 0 : 1);
            if (!blocked)
               open.push_back({x, y});
         }
      Thaumarchs::setPathGrids(std::move(walk), WalkGrid::open(GridSize, GridSize));
      // The upper bound is inclusive, hence the - 1. Cells are drawn with replacement, so they can
      // recur, even as both ends of one trip.
      std::uniform_int_distribution<size_t> pick(0, open.size() - 1);
      for (U32 i = 0; i < Searches; ++i)
         trips.emplace_back(open[pick(random)], open[pick(random)]);
   }
   ~GridTrips() { Thaumarchs::clearPathGrids(); }
};

void BM_GridPathSearch(benchmark::State& state)
{
   GridTrips grid;
   U32 found = 0;
   // Unlike found, this is not reset between batches: one path with a wrong end in any batch fails
   // the whole run.
   bool endsRight = true;
   const double medianMs = benchManualMedianMs(
      state, [&] { found = 0; },
      [&] {
         for (const auto& [start, goal] : grid.trips)
         {
            const std::vector<GridCell> path = Thaumarchs::findPathBetweenCells(start, goal);
            // An empty path is merely left uncounted, as blocked cells can cut a goal off; only a
            // batch without any path is an error.
            if (!path.empty())
            {
               ++found;
               endsRight = endsRight && path.front() == start && path.back() == goal;
            }
         }
      });
   if (found == 0 || !endsRight)
   {
      state.SkipWithError("the searches found nothing or paths with wrong ends");
      return;
   }
   // Milliseconds per batch to searches a second: a median of 500 ms gives 1000 / 0.5 = 2000.
   const double rate = Searches / (medianMs / 1000.0);
   state.counters["searches/s"] = rate;
   state.counters["goal searches/s"] = 1000.0;
   char line[300];
   std::snprintf(line, sizeof line,
                 "grid path search on 256 x 256 cells (20 %% blocked), 4096-step limit: %.0f searches/s (goal 1000), "
                 "%u of %u found",
                 rate, found, Searches);
   std::printf("%s\n", line);
   setSummaryLine("grid path search", line);
}
BENCHMARK(BM_GridPathSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
} // namespace
