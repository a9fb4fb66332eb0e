// Fuzz target: the grid path search on grids, ends, limits, mission areas
// and world points the input chooses, ends far outside the grids and grids
// that do not match included. Nothing may crash or read outside the grids;
// every path found must run from its start to its goal in steps to a
// neighbour over cells open in both grids.
#include "fuzzSupport.h"
#include "game/objects/missionArea.h"
#include "stormgild/unit/path/gridPath.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using Thaumarchs::GridCell;
using Thaumarchs::WalkGrid;

namespace
{
// Three cells in four come out open. An input that has run out reads as 0, so its grid is all
// closed and also loses its last cell below.
WalkGrid fuzzGrid(FuzzedDataProvider& in, U32 width, U32 height)
{
   WalkGrid grid = WalkGrid::open(width, height);
   for (U8& cell : grid.cells)
      cell = in.ConsumeIntegralInRange<U8>(0, 3) != 0;
   // One grid in 16 holds one cell fewer than its width and height promise, so a lookup bounded by
   // those two alone would read past the end.
   if (in.ConsumeIntegralInRange<U8>(0, 15) == 0 && !grid.cells.empty())
      grid.cells.pop_back();
   return grid;
}

// Half the cells are any S32 pair; the rest lie from -9 to 40, on or just outside a grid, whose
// highest possible index is 39. The braces fix the order of reading: x, then y.
GridCell fuzzCell(FuzzedDataProvider& in)
{
   if (in.ConsumeBool())
      return {in.ConsumeIntegral<S32>(), in.ConsumeIntegral<S32>()};
   return {in.ConsumeIntegralInRange<S32>(-9, 40), in.ConsumeIntegralInRange<S32>(-9, 40)};
}

void checkPath(const std::vector<GridCell>& path, GridCell start, GridCell goal, const WalkGrid& walk,
               const WalkGrid& second)
{
   // An empty path means none was found, which is a valid answer.
   if (path.empty())
      return;
   if (!(path.front() == start) || !(path.back() == goal))
      std::abort();
   for (size_t k = 0; k < path.size(); ++k)
   {
      const GridCell c = path[k];
      // The start may be closed; every later cell, the goal included, must be open.
      if (!walk.isOpen(c.x, c.y) && k > 0)
         std::abort();
      if (!second.isOpen(c.x, c.y) && k > 0)
         std::abort();
      // Diagonal steps count: (4,4) to (5,5) passes, while (6,4) or (4,4) again aborts.
      if (k > 0 && (std::abs(c.x - path[k - 1].x) > 1 || std::abs(c.y - path[k - 1].y) > 1 || c == path[k - 1]))
         std::abort();
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), Con::init(), quietConsole(), true);
   (void)started;
   FuzzedDataProvider in(data, size);
   const U32 width = in.ConsumeIntegralInRange<U32>(0, 40), height = in.ConsumeIntegralInRange<U32>(0, 40);
   const WalkGrid walk = fuzzGrid(in, width, height);
   // The second grid either shares both sizes or draws its own width, so the two may not match.
   const WalkGrid second = in.ConsumeBool() ? fuzzGrid(in, width, height)
                                            : fuzzGrid(in, in.ConsumeIntegralInRange<U32>(0, 40), height);
   const GridCell start = fuzzCell(in), goal = fuzzCell(in);
   const U32 limit = in.ConsumeIntegralInRange<U32>(0, 5000);
   checkPath(Thaumarchs::findGridPath(start, goal, walk, second, limit), start, goal, walk, second);

   if (in.ConsumeBool())
      Thaumarchs::setPathGrids(walk, second);
   else
      Thaumarchs::clearPathGrids();
   MissionArea::setGlobalArea(RectI(in.ConsumeIntegralInRange<S32>(-100, 100), in.ConsumeIntegralInRange<S32>(-100, 100),
                                    in.ConsumeIntegralInRange<S32>(-5, 200), in.ConsumeIntegralInRange<S32>(-5, 200)));
   // These are finite but span the whole F32 range, far beyond any grid.
   const F32 x1 = in.ConsumeFloatingPoint<F32>(), y1 = in.ConsumeFloatingPoint<F32>();
   const F32 x2 = in.ConsumeFloatingPoint<F32>(), y2 = in.ConsumeFloatingPoint<F32>();
   const std::vector<GridCell> path = Thaumarchs::findPathBetweenPoints(x1, y1, x2, y2);
   // The cells of the world points aren't known here, so the path's own ends are passed and only
   // openness and steps are really tested.
   if (const WalkGrid* installed = Thaumarchs::getPathWalkGrid(); installed && !path.empty())
      checkPath(path, path.front(), path.back(), walk, second);
   Thaumarchs::nearestOpenGridCell(fuzzCell(in));
   Thaumarchs::lastOpenCellTowards(fuzzCell(in), fuzzCell(in));
   checkPath(Thaumarchs::findPathBetweenCells(start, goal), start, goal, walk, second);
   // The installed grids outlive this call; the next input must not inherit them.
   Thaumarchs::clearPathGrids();
   return 0;
}
