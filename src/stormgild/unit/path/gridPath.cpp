// The grid path search, the process-wide grids with the search between
// world points, and the script functions that exercise them.
#include "stormgild/unit/path/gridPath.h"

#include "console/console.h"
#include "game/objects/missionArea.h"
#include "stormgild/unit/path/binaryHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace Thaumarchs
{
namespace
{
// --- node records --------------------------------------------------------------------------------

enum NodeState : U32
{
   // Zero must stay the unvisited state: a fresh node array is all zero and gets no further setup.
   Unvisited = 0,
   Open = 1,
   Closed = 2
};
// Real directions index the step table from 0 to 7, so 15 still fits the four bits and marks the
// start, where tracePath stops.
constexpr U32 StartDirection = 15;

struct Node
{
   // Closed (2), direction 3 and g 10 pack to 2 + 12 + 640 = 654. That leaves 26 bits for g.
   U32 word0 = 0; // state | direction << 2 | g << 6
   F32 f = 0.0f;

   U32 state() const { return word0 & 3u; }
   U32 direction() const { return (word0 >> 2) & 15u; }
   U32 g() const { return word0 >> 6; }
   // Nothing is masked, so an oversized state or direction would spill into the neighbouring
   // fields.
   void set(U32 state, U32 direction, U32 g) { word0 = state | direction << 2 | g << 6; }
};

constexpr U32 stepCost(U32 direction)
{
   // Whole numbers keep g exact; 3 to 2 stands near the true diagonal ratio of about 1.41.
   return GridSteps[direction].x != 0 && GridSteps[direction].y != 0 ? 3 : 2;
}

U32 estimate(GridCell cell, GridCell goal)
{
   // From (0,0) to (3,1) this gives 8. A diagonal step costs 3 but can lower the estimate by 4, so
   // f may fall along a path and a closed cell may later be reached more cheaply.
   return 2 * (U32(std::abs(cell.x - goal.x)) + U32(std::abs(cell.y - goal.y)));
}

bool gridsFit(GridCell start, GridCell goal, const WalkGrid& walk, const WalkGrid& second)
{
   // The search uses one index for both grids, so equal sizes are what keeps its reads in bounds.
   if (!walk.wellFormed() || !second.wellFormed() || walk.width != second.width || walk.height != second.height)
   {
      Con::errorf("findGridPath: the grids are malformed or differ in size (%u x %u, %u x %u)", walk.width,
                  walk.height, second.width, second.height);
      return false;
   }
   // Testing the ends against the first grid is enough, as both now have the same size.
   for (const GridCell& end : {start, goal})
      if (!walk.contains(end.x, end.y))
      {
         Con::errorf("findGridPath: cell %d %d is outside the %u x %u grid", end.x, end.y, walk.width, walk.height);
         return false;
      }
   return true;
}

// Follows the stored directions back from the goal, then reverses the list so it runs from start
// to goal, both included. When they are the same cell, the path has that one cell.
std::vector<GridCell> tracePath(GridCell goal, const std::vector<Node>& nodes, U32 width)
{
   std::vector<GridCell> path;
   GridCell cell = goal;
   for (;;)
   {
      path.push_back(cell);
      const Node& node = nodes[U32(cell.y) * width + U32(cell.x)];
      if (node.direction() == StartDirection)
         break;
      cell = gridParentCell(cell, node.word0);
   }
   std::reverse(path.begin(), path.end());
   return path;
}
} // namespace

// --- grids ---------------------------------------------------------------------------------------

WalkGrid WalkGrid::open(U32 width, U32 height)
{
   WalkGrid grid;
   grid.width = width;
   grid.height = height;
   // The product is taken in 64 bits so it cannot wrap. A grid that is too large gets no cells and
   // then fails wellFormed.
   if (U64(width) * height <= MaxCells)
      grid.cells.assign(size_t(width) * height, 1);
   return grid;
}

bool WalkGrid::wellFormed() const
{
   const U64 count = U64(width) * height;
   return count <= MaxCells && cells.size() == count;
}

// --- the search ----------------------------------------------------------------------------------

GridCell gridParentCell(GridCell cell, U32 nodeWord0)
{
   // The mask drops the top direction bit, so the start's marker would read as 7; callers must
   // check for it first.
   const GridCell step = GridSteps[(nodeWord0 >> 2) & 7u];
   return {cell.x - step.x, cell.y - step.y};
}

// An A* search over both grids, returning an empty path on failure. The start cell itself is not
// tested for being open, but any other cell must be open in both grids to be entered.
std::vector<GridCell> findGridPath(GridCell start, GridCell goal, const WalkGrid& walk, const WalkGrid& second,
                                   U32 limit)
{
   if (!gridsFit(start, goal, walk, second))
      return {};
   const U32 width = walk.width;
   const auto index = [width](GridCell c) { return U32(c.y) * width + U32(c.x); };
   std::vector<Node> nodes(size_t(width) * walk.height);
   // A cell's index is its heap tag, which lets a cheaper route update the queued entry instead of
   // adding a second one.
   BinaryHeap<F32> open(U32(nodes.size()));
   Node& first = nodes[index(start)];
   first.set(Open, StartDirection, 0);
   first.f = F32(estimate(start, goal));
   open.push(first.f, index(start));
   U32 pops = 0;
   while (!open.empty())
   {
      const U32 at = open.pop().tag;
      // The check precedes the goal test, so a limit of 1 finds nothing, not even a goal equal to
      // the start. A reopened cell counts again each time it is popped.
      if (++pops >= limit)
         return {};
      // Reverses the index: with width 10, 23 is x 3, y 2.
      const GridCell cell{S32(at % width), S32(at / width)};
      if (cell == goal)
         return tracePath(goal, nodes, width);
      Node& node = nodes[at];
      node.set(Closed, node.direction(), node.g());
      gridNeighbourWalk(cell, width, walk.height, [&](U32 d, GridCell next) {
         const U32 k = index(next);
         if (!walk.cells[k] || !second.cells[k])
            return;
         Node& n = nodes[k];
         const U32 g = node.g() + stepCost(d);
         // An equal cost keeps the earlier parent. The start has g 0 and so is never given a
         // direction, which tracePath relies on to end. A closed cell reached more cheaply passes
         // and is opened again.
         if (n.state() != Unvisited && g >= n.g())
            return;
         // Must be read before set overwrites the state: only open cells are in the heap, and push
         // refuses a tag already there while update needs one.
         const bool queued = n.state() == Open;
         n.set(Open, d, g);
         n.f = F32(g + estimate(next, goal));
         if (queued)
            open.update(k, n.f);
         else
            open.push(n.f, k);
      });
   }
   return {};
}

// --- the process-wide grids ----------------------------------------------------------------------

namespace
{
struct PathGrids
{
   WalkGrid walk;
   WalkGrid second;
};

std::unique_ptr<PathGrids>& pathGrids()
{
   // Returning a reference to the pointer lets the functions below replace or reset the grids
   // through it.
   static std::unique_ptr<PathGrids> grids;
   return grids;
}

// Open in both installed grids (false outside them or without grids).
bool isOpenCell(GridCell c)
{
   const PathGrids* grids = pathGrids().get();
   return grids && grids->walk.isOpen(c.x, c.y) && grids->second.isOpen(c.x, c.y);
}

// A world coordinate's cell along one axis, or a value outside any grid
// (also for an empty mission area).
S32 cellAlong(F32 world, S32 areaCorner, S32 areaSize, U32 cells)
{
   if (areaSize <= 0)
      return -1;
   // With corner 0, size 100 and 50 cells, world 30 lands in cell 15.
   const F32 cell = (world - F32(areaCorner)) / F32(areaSize) * F32(cells);
   // Written as a negated range so that NaN fails it too; converting a value outside the integer
   // range would be undefined.
   if (!(cell > -2147483520.0f && cell < 2147483520.0f))
      return -1;
   return S32(cell);
}
} // namespace

bool setPathGrids(WalkGrid walk, WalkGrid second)
{
   if (!walk.wellFormed() || !second.wellFormed() || walk.width != second.width || walk.height != second.height)
   {
      Con::errorf("setPathGrids: the grids are malformed or differ in size (%u x %u, %u x %u); refused", walk.width,
                  walk.height, second.width, second.height);
      return false;
   }
   // Replacing the grids destroys the old pair, so pointers obtained from getPathWalkGrid go stale
   // here and in clearPathGrids.
   pathGrids() = std::make_unique<PathGrids>(PathGrids{std::move(walk), std::move(second)});
   return true;
}

void clearPathGrids()
{
   pathGrids().reset();
}

const WalkGrid* getPathWalkGrid()
{
   return pathGrids() ? &pathGrids()->walk : nullptr;
}

GridCell worldToGridCell(F32 x, F32 y)
{
   const WalkGrid* grid = getPathWalkGrid();
   // Without grids the cell count is 0 and ordinary points map to cell 0, so callers must check
   // for grids themselves.
   const U32 width = grid ? grid->width : 0, height = grid ? grid->height : 0;
   const RectI& area = MissionArea::getGlobalArea();
   return {cellAlong(x, area.point.x, area.extent.x, width), cellAlong(y, area.point.y, area.extent.y, height)};
}

GridCell nearestOpenGridCell(GridCell cell)
{
   static constexpr GridCell RingSteps[4] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
   // A cell this far out has no grid cell in reach (and its rings would
   // overflow).
   constexpr S32 Far = 1 << 30;
   if (cell.x < -Far || cell.x > Far || cell.y < -Far || cell.y > Far)
      return cell;
   // Each ring is a diamond of 4r cells: from (0, r) four diagonal legs pass (r, 0), (0, -r) and
   // (-r, 0). For r = 1 that is the four straight neighbours. The given cell is not tested and
   // comes back when seven rings find nothing.
   for (S32 r = 1; r <= 7; ++r)
   {
      GridCell c{cell.x, cell.y + r};
      for (const GridCell& step : RingSteps)
         for (S32 i = 0; i < r; ++i)
         {
            if (isOpenCell(c))
               return c;
            c = {c.x + step.x, c.y + step.y};
         }
   }
   return cell;
}

GridCell lastOpenCellTowards(GridCell start, GridCell goal)
{
   const WalkGrid* walk = getPathWalkGrid();
   // 64 bits, since the difference of two 32-bit coordinates may not fit in 32.
   const S64 dx = S64(goal.x) - start.x, dy = S64(goal.y) - start.y;
   const bool xMajor = std::llabs(dx) > std::llabs(dy);
   const S64 major = std::llabs(xMajor ? dx : dy), minor = std::llabs(xMajor ? dy : dx);
   const GridCell majorStep = xMajor ? GridCell{dx > 0 ? 1 : -1, 0} : GridCell{0, dy > 0 ? 1 : -1};
   const GridCell minorStep = xMajor ? GridCell{0, dy > 0 ? 1 : -1} : GridCell{dx > 0 ? 1 : -1, 0};
   // Bresenham's line: dx 5, dy 2 starts at -1 and visits (1,0), (2,1), (3,1), (4,2), (5,2) from
   // the origin.
   S64 error = 2 * minor - major;
   GridCell cell = start;
   // The walk stops at the first cell outside the grid: at most the grid's
   // width or height steps.
   for (S64 i = 0; i < major; ++i)
   {
      GridCell next = cell;
      if (error >= 0)
         next = {next.x + minorStep.x, next.y + minorStep.y};
      next = {next.x + majorStep.x, next.y + majorStep.y};
      // The error read here is still the old one, so the correction matches the sideways step
      // taken above.
      error += 2 * minor - (error >= 0 ? 2 * major : 0);
      // Only the walk grid is consulted, unlike isOpenCell. A block on the first step returns the
      // start.
      if (!walk || !walk->isOpen(next.x, next.y))
         break;
      cell = next;
   }
   return cell;
}

std::vector<GridCell> findPathBetweenCells(GridCell start, GridCell goal)
{
   const PathGrids* grids = pathGrids().get();
   if (!grids)
   {
      Con::warnf("findPathBetweenCells: no path grids are set");
      return {};
   }
   return findGridPath(start, goal, grids->walk, grids->second, PathStepLimit);
}

std::vector<GridCell> findPathBetweenPoints(F32 startX, F32 startY, F32 goalX, F32 goalY)
{
   const WalkGrid* walk = getPathWalkGrid();
   if (!walk)
   {
      Con::warnf("findPathBetweenPoints: no path grids are set");
      return {};
   }
   GridCell start = worldToGridCell(startX, startY), goal = worldToGridCell(goalX, goalY);
   const F32 worldX[2] = {startX, goalX}, worldY[2] = {startY, goalY};
   const GridCell ends[2] = {start, goal};
   // Both ends must lie inside the grid before any snapping; the first bad one is logged with its
   // world point and ends the call.
   for (U32 k = 0; k < 2; ++k)
      if (!walk->contains(ends[k].x, ends[k].y))
      {
         Con::errorf("Invalid coords %f %f -> %d %d", worldX[k], worldY[k], ends[k].x, ends[k].y);
         return {};
      }
   if (!isOpenCell(goal))
      goal = nearestOpenGridCell(goal);
   if (!isOpenCell(start))
      start = nearestOpenGridCell(start);
   // This needs the start already moved, because the line begins there. It applies when no open
   // cell lay within seven rings of the goal, which the search could otherwise never enter.
   if (!isOpenCell(goal))
      goal = lastOpenCellTowards(start, goal);
   return findPathBetweenCells(start, goal);
}

// --- script functions ----------------------------------------------------------------------------

namespace
{
void printPath(const std::vector<GridCell>& path)
{
   if (path.empty())
      Con::printf("Path not found");
   else
   {
      Con::printf("Path found");
      for (const GridCell& cell : path)
         Con::printf("Cell pos %d %d", cell.x, cell.y);
   }
   Con::printf("Testing is finished");
}

struct HeapScenario
{
   std::vector<S32> keys;
   std::vector<std::pair<U32, S32>> updates; // (tag, new key), tags in push order
   const char* expected;
};

// Prints the popped keys above the expected text; comparing them is left to the reader.
void runHeapScenario(U32 number, const HeapScenario& scenario)
{
   Con::printf("============ Test %u ============", number);
   BinaryHeap<S32> heap(U32(scenario.keys.size()));
   for (U32 tag = 0; tag < scenario.keys.size(); ++tag)
      heap.push(scenario.keys[tag], tag);
   // Updates run after all pushes, so their tags are positions in the key list.
   for (const auto& [tag, key] : scenario.updates)
      heap.update(tag, key);
   while (!heap.empty())
      Con::printf("%d", heap.pop().key);
   Con::printf("%s", scenario.expected);
}
} // namespace

ConsoleFunction(TestPathX, void, 5, 5, "")
{
   // argv[0] is the function name, hence five arguments for four coordinates; atoi turns text that
   // is not a number into 0.
   printPath(findPathBetweenPoints(F32(std::atoi(argv[1])), F32(std::atoi(argv[2])), F32(std::atoi(argv[3])),
                                   F32(std::atoi(argv[4]))));
}

ConsoleFunction(TestPath, void, 1, 1, "")
{
   printPath(findPathBetweenPoints(0.0f, 0.0f, 30.0f, 30.0f));
}

ConsoleFunction(tPath, void, 5, 5, "")
{
   // Takes grid cells directly and so skips the snapping: a blocked goal gives no path unless it
   // is also the start.
   printPath(findPathBetweenCells({std::atoi(argv[1]), std::atoi(argv[2])}, {std::atoi(argv[3]), std::atoi(argv[4])}));
}

ConsoleFunction(TestBinaryHeap, void, 1, 1, "")
{
   // The second case moves an entry up (10 becomes 0), the third moves one down (5 becomes 11),
   // and the last does two updates among equal keys.
   const HeapScenario scenarios[] = {
       {{10, 5, 2, 7}, {}, "Expected result: 2, 5, 7, 10"},
       {{10, 5, 2, 7}, {{0, 0}}, "Expected result: 0, 2, 5, 7"},
       {{10, 5, 2, 7}, {{1, 11}}, "Expected result: 2, 7, 10, 11"},
       {{10, 5, 2, 7, 2, 1}, {}, "Expected result: 1, 2, 2, 5, 7, 10"},
       {{10, 5, 2, 7, 5, 1}, {{5, 3}, {4, 1}}, "Expected result: 1, 2, 3, 5, 7, 10"},
   };
   // The bound must match the number of scenarios above.
   for (U32 k = 0; k < 5; ++k)
      runHeapScenario(k + 1, scenarios[k]);
   Con::printf("Testing is finished");
}
} // namespace Thaumarchs
