// The battle's cell-based path search: an A* search over 8-connected cells
// of two byte grids (findGridPath), and the search between world points over
// the two process-wide grids laid over the mission area. Nothing in the
// battle uses it; the script functions TestPathX, TestPath and tPath
// exercise it and TestBinaryHeap checks its open list (binaryHeap.h).
//
// Grids: one byte per cell, row after row (cell (x, y) at y * width + x),
// 0 blocked. A cell is open when it is not blocked in either grid.
//
// Search costs: a straight step 2, a diagonal step 3; the estimate of a cell
// is 2 * (|dx| + |dy|) to the goal. The estimate overestimates diagonals
// (two diagonal steps cost 6, the estimate says 8), so a found path may be
// up to 4/3 as costly as the shortest one. It is kept so: every peer finds
// the same paths.
//
// Node record of one search (two words per cell, index x + y * width):
//   word 0: bits 0-1 state (0 unvisited, 1 open, 2 closed)
//           bits 2-5 direction (index of the step that reached it; 15 start)
//           bits 6-31 cost so far g
//   word 1: the estimated total f = g + h (float)
// Grids hold at most MaxCells cells, so g (at most 3 per cell of a path)
// always fits its 26 bits.
//
// The grid slots are filled only by C++ (tests and benchmarks) and are
// released at exit. Every query checks that the grids exist and that every
// cell it reads lies inside them. Main thread only.
#pragma once

#include "platform/types.h"

#include <vector>

namespace Thaumarchs
{
struct GridCell
{
   S32 x = 0;
   S32 y = 0;
   bool operator==(const GridCell&) const = default;
};

struct WalkGrid
{
   static constexpr U32 MaxCells = 4096u * 4096u;

   U32 width = 0;
   U32 height = 0;
   std::vector<U8> cells; // width * height bytes, 0 blocked

   // A grid of that size with every cell open.
   static WalkGrid open(U32 width, U32 height);
   // Cells as many as the size says, and not more than MaxCells.
   bool wellFormed() const;
   bool contains(S32 x, S32 y) const { return x >= 0 && y >= 0 && U32(x) < width && U32(y) < height; }
   // Inside and not 0.
   bool isOpen(S32 x, S32 y) const { return contains(x, y) && cells[U32(y) * width + U32(x)] != 0; }
   void set(S32 x, S32 y, U8 value) { cells.at(U32(y) * width + U32(x)) = value; }
};

// --- the search over two grids ---
// The path from start to goal (both included) over the cells open in both
// grids; empty when there is none, when limit pops did not reach the goal,
// or (with an error line) when the grids are malformed or differ in size or
// start or goal lies outside them.
std::vector<GridCell> findGridPath(GridCell start, GridCell goal, const WalkGrid& walk, const WalkGrid& second,
                                   U32 limit);

// The 8 neighbours of a cell inside a grid of that size, in step order
// (-1,-1) (0,-1) (+1,-1) (-1,0) (+1,0) (-1,+1) (0,+1) (+1,+1): visit(index,
// cell) for each.
template <class Visit> void gridNeighbourWalk(GridCell cell, U32 width, U32 height, Visit&& visit);
// The cell the search came from to a cell whose node word 0 holds a step
// direction 0 to 7.
GridCell gridParentCell(GridCell cell, U32 nodeWord0);

// --- the process-wide grids ---
// Installs both grids; false (an error line, the slots unchanged) when one
// is malformed or their sizes differ.
bool setPathGrids(WalkGrid walk, WalkGrid second);
void clearPathGrids();
// Null when none is installed.
const WalkGrid* getPathWalkGrid();

// Steps of the search between world points (over the installed grids).
constexpr U32 PathStepLimit = 4096;
// The cell of a world point (the mission area laid over the walkability
// grid), truncated toward zero; out of reach of any grid for a point whose
// cell cannot be represented.
GridCell worldToGridCell(F32 x, F32 y);
// The first open cell in the rings at Manhattan distance 1 to 7 around cell
// (cells outside the grids skipped); cell itself when none is open.
GridCell nearestOpenGridCell(GridCell cell);
// The last cell on the line from start towards goal before the first cell
// blocked in the walkability grid, or goal; start when the first step is
// blocked.
GridCell lastOpenCellTowards(GridCell start, GridCell goal);
// The search between cells with both grids and PathStepLimit; empty without
// grids.
std::vector<GridCell> findPathBetweenCells(GridCell start, GridCell goal);
// Both points must fall inside the grid ("Invalid coords" error otherwise);
// blocked ends move to open cells nearby.
std::vector<GridCell> findPathBetweenPoints(F32 startX, F32 startY, F32 goalX, F32 goalY);

// ------------------------------------------------------------------------------------------------

inline constexpr GridCell GridSteps[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

template <class Visit> void gridNeighbourWalk(GridCell cell, U32 width, U32 height, Visit&& visit)
{
   for (U32 d = 0; d < 8; ++d)
   {
      const GridCell next{cell.x + GridSteps[d].x, cell.y + GridSteps[d].y};
      if (U32(next.x) < width && U32(next.y) < height)
         visit(d, next);
   }
}
} // namespace Thaumarchs
