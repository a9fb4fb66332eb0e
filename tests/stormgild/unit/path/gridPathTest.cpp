// The grid path search: its open list (the heap's order and the
// TestBinaryHeap lines), findGridPath's ends and limits, the search between
// world points (blocked ends moved to rings around them or along the line,
// points outside the grid) and the script functions' lines, with grids drawn
// as pictures. Paths on random grids are checked against a shortest-path
// reference by gridPathOracle.py (the "gridpath_oracle" test).
#include "../../../consoleTestSupport.h"

#include "game/objects/missionArea.h"
#include "stormgild/unit/path/binaryHeap.h"
#include "stormgild/unit/path/gridPath.h"

#include <climits>
#include <ostream>
#include <string>
#include <vector>

using namespace Thaumarchs;

namespace Thaumarchs
{
// Kept in the namespace of the cells it prints, because GoogleTest finds PrintTo by
// argument-dependent lookup; a failed path comparison then shows cells as (x, y) instead of raw
// bytes.
void PrintTo(const GridCell& cell, std::ostream* out)
{
   *out << "(" << cell.x << ", " << cell.y << ")";
}
} // namespace Thaumarchs

namespace
{
// A grid from rows of '.' (open) and '#' (blocked), the first row y = 0.
WalkGrid gridPicture(const std::vector<std::string>& rows)
{
   // The width comes from the first row alone, so a picture needs at least one row and all its
   // rows equally long. Only '#' blocks, stored as 0; any other character is stored as 1, open.
   WalkGrid grid = WalkGrid::open(U32(rows[0].size()), U32(rows.size()));
   for (U32 y = 0; y < rows.size(); ++y)
      for (U32 x = 0; x < rows[y].size(); ++x)
         grid.set(S32(x), S32(y), rows[y][x] == '#' ? 0 : 1);
   return grid;
}

// Builds the full output of a successful script search, one line for each cell in path order: {{0,
// 0}, {1, 0}} gives "Path found", "Cell pos 0 0", "Cell pos 1 0", "Testing is finished".
std::vector<std::string> pathLines(const std::vector<GridCell>& path)
{
   std::vector<std::string> lines = {"Path found"};
   for (const GridCell& c : path)
      lines.push_back("Cell pos " + std::to_string(c.x) + " " + std::to_string(c.y));
   lines.push_back("Testing is finished");
   return lines;
}

const std::vector<std::string> NotFoundLines = {"Path not found", "Testing is finished"};

// The installed grids and the mission area are global state that the script functions read, so
// each test sets up what it needs and the fixture puts both back afterwards.
class GridPathTest : public ConsoleSuite
{
protected:
   void SetUp() override { MissionArea::setGlobalArea(RectI(0, 0, 16, 16)); }
   void TearDown() override
   {
      // Without this a later test would search the grids left here, and the tests that expect no
      // grids would depend on the running order.
      clearPathGrids();
      MissionArea::setGlobalArea(MissionArea::DefaultArea);
   }

   // The walkability grid from the picture, the second grid all open.
   static void install(const std::vector<std::string>& rows)
   {
      WalkGrid walk = gridPicture(rows);
      // Built before the call below, which moves walk away. The sizes have to agree, since
      // setPathGrids refuses a pair that differs.
      WalkGrid second = WalkGrid::open(walk.width, walk.height);
      ASSERT_TRUE(setPathGrids(std::move(walk), std::move(second)));
   }

   // The normal lines a script call printed.
   static std::vector<std::string> printed(const std::vector<std::string>& call)
   {
      // The capture has to exist before the call to catch its lines. Errors are left out of the
      // result, so tests that expect them use a capture of their own.
      ConsoleCapture capture;
      callScriptTexts(call);
      return capture.at(Con::Normal);
   }
};

// --- the open list -------------------------------------------------------------------------------

TEST(GridBinaryHeap, EqualKeysLeaveInTheHeapsOrder)
{
   // Ties matter because the path tests compare exact cells: among equally good routes, the order
   // in which equal keys leave the open list can decide which one is found.
   struct Case
   {
      std::vector<S32> keys;
      std::vector<U32> tags; // popped
   };
   // Both orders follow from a heap that swaps only for a strictly smaller key and fills the root
   // with the last entry on a pop. With four equal keys, popping tag 0 puts tag 3 at the root,
   // where it stays; then 2 and 1 follow in the same way.
   const Case cases[] = {
       {{1, 1, 1, 1}, {0, 3, 2, 1}},
       {{3, 1, 1, 2, 1}, {1, 4, 2, 3, 0}},
   };
   for (const Case& c : cases)
   {
      // The capacity is exactly the number of keys, so the last push fills the heap completely.
      BinaryHeap<S32> heap(U32(c.keys.size()));
      for (U32 tag = 0; tag < c.keys.size(); ++tag)
         heap.push(c.keys[tag], tag);
      std::vector<U32> tags;
      while (!heap.empty())
         tags.push_back(heap.pop().tag);
      EXPECT_EQ(c.tags, tags) << "keys " << ::testing::PrintToString(c.keys);
   }
}

TEST_F(GridPathTest, TestBinaryHeapPrintsItsFiveScenarios)
{
   const std::vector<std::string> expected = {
       "============ Test 1 ============", "2", "5", "7", "10", "Expected result: 2, 5, 7, 10",
       "============ Test 2 ============", "0", "2", "5", "7", "Expected result: 0, 2, 5, 7",
       "============ Test 3 ============", "2", "7", "10", "11", "Expected result: 2, 7, 10, 11",
       "============ Test 4 ============", "1", "2", "2", "5", "7", "10", "Expected result: 1, 2, 2, 5, 7, 10",
       "============ Test 5 ============", "1", "2", "3", "5", "7", "10", "Expected result: 1, 2, 3, 5, 7, 10",
       "Testing is finished"};
   EXPECT_EQ(expected, printed({"TestBinaryHeap"}));
}

TEST_F(GridPathTest, ScriptFunctionsRefuseOtherArgumentCounts)
{
   // The first text of each call is the function's name and the rest are its arguments. TestPathX
   // is tried with one too few and one too many around the four it takes; TestPath and
   // TestBinaryHeap take none.
   for (const std::vector<const char*>& call : {std::vector<const char*>{"TestPathX", "1", "2", "3"},
                                                {"TestPathX", "1", "2", "3", "4", "5"},
                                                {"TestPath", "1"},
                                                {"tPath", "1", "2", "3"},
                                                {"TestBinaryHeap", "1"}})
      expectCountRefused(call);
}

// --- findGridPath ---------------------------------------------------------------------------------

TEST_F(GridPathTest, FindGridPathEnds)
{
   const WalkGrid open = WalkGrid::open(6, 6);
   // The goal (5, 4) is itself open, but row 2 and column 3 wall off its corner, so the search has
   // to run out of cells rather than reject the goal.
   const WalkGrid enclosed = gridPicture({"......", "......", "...###", "...#..", "...#..", "...#.."});
   const WalkGrid corridor = WalkGrid::open(5, 3);
   // A cell must be open in both grids: the walk grid is clear, yet the route has to go through
   // (4, 1), the one gap here. Its step from (3, 0) to (4, 1) also shows that a diagonal may pass
   // the blocked corner (3, 1).
   const WalkGrid secondWall = gridPicture({".....", "####.", "....."});
   const std::vector<GridCell> diagonal = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
   struct Case
   {
      const char* name;
      GridCell start, goal;
      const WalkGrid& walk;
      const WalkGrid& second;
      // A goal reached on pop n needs a limit of at least n + 1. Even a start that is the goal
      // takes one pop, so a limit of 1 finds nothing.
      U32 limit;
      std::vector<GridCell> path;
   };
   const Case cases[] = {
       {"start is goal", {2, 3}, {2, 3}, open, open, 100, {{2, 3}}},
       {"three diagonal steps", {0, 0}, {3, 3}, open, open, 100, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
       {"limit 1", {2, 3}, {2, 3}, open, open, 1, {}},
       // The goal is the sixth pop: it needs a limit of 7.
       {"limit 7", {0, 0}, {5, 5}, open, open, 7, diagonal},
       {"limit 6", {0, 0}, {5, 5}, open, open, 6, {}},
       {"goal shut in", {0, 0}, {5, 4}, enclosed, open, 1000, {}},
       {"only the second grid's gap", {0, 0}, {0, 2}, corridor, secondWall, 1000,
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}}},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.path, findGridPath(c.start, c.goal, c.walk, c.second, c.limit)) << c.name;
}

TEST_F(GridPathTest, FindGridPathRefusesCellsOutsideAndGridsThatDoNotMatch)
{
   const WalkGrid open = WalkGrid::open(4, 4);
   WalkGrid truncated = WalkGrid::open(4, 4);
   // Width and height still say 4 x 4 while only 15 cells remain, so the size check must count the
   // cells too; that is why the expected error names two equal sizes.
   truncated.cells.pop_back();
   struct Case
   {
      GridCell start, goal;
      // A temporary grid bound to this reference in the braces below lives as long as the array,
      // so the loop can still read it.
      const WalkGrid& second;
      const char* error;
   };
   const Case cases[] = {
       {{-1, 0}, {2, 2}, open, "findGridPath: cell -1 0 is outside the 4 x 4 grid"},
       {{0, 0}, {2, 4}, open, "findGridPath: cell 2 4 is outside the 4 x 4 grid"},
       {{0, 0}, {2, 2}, WalkGrid::open(4, 3), "findGridPath: the grids are malformed or differ in size (4 x 4, 4 x 3)"},
       {{0, 0}, {2, 2}, truncated, "findGridPath: the grids are malformed or differ in size (4 x 4, 4 x 4)"},
   };
   for (const Case& c : cases)
   {
      // A fresh capture for each case keeps one case's error out of the next comparison, which
      // demands exactly one line.
      ConsoleCapture capture;
      EXPECT_TRUE(findGridPath(c.start, c.goal, open, c.second, 100).empty()) << c.error;
      EXPECT_EQ(std::vector<std::string>{c.error}, capture.errors());
   }
   // Nothing was installed earlier in this test, so the null grid afterwards shows that the
   // refused pair was not stored.
   EXPECT_FALSE(setPathGrids(WalkGrid::open(4, 4), WalkGrid::open(3, 4)));
   EXPECT_EQ(nullptr, getPathWalkGrid());
}

// --- between world points ------------------------------------------------------------------------

TEST_F(GridPathTest, TheNearestOpenCellIsTheFirstOfTheRings)
{
   // A ring holds the cells whose column and row distances add up to its number, so it is a
   // diamond. In the diagonal case ring 2 meets (2, 4) first, which is blocked, and then (3, 3).
   // When no ring has an open cell the starting cell comes back unchanged, so a result is not
   // proof of an open cell.
   struct Case
   {
      const char* name;
      std::vector<std::string> rows;
      GridCell from, found;
   };
   // Ring 1 around (2, 2) in order: (2, 3), (3, 2), (2, 1), (1, 2).
   const Case cases[] = {
       {"below first", {".....", ".....", "..#..", ".....", "....."}, {2, 2}, {2, 3}},
       {"then right", {".....", ".....", "..#..", "..#..", "....."}, {2, 2}, {3, 2}},
       {"then above", {".....", ".....", "..##.", "..#..", "....."}, {2, 2}, {2, 1}},
       {"then left", {".....", "..#..", "..##.", "..#..", "....."}, {2, 2}, {1, 2}},
       {"ring 2 on the diagonal", {".....", "..#..", ".###.", "..#..", "..#.."}, {2, 2}, {3, 3}},
       {"none within 7", {"###", "###", "###"}, {1, 1}, {1, 1}},
       // Ring cells outside the grid are skipped: (5, 1) would be read as
       // (0, 2) of the next row, (-1, 1) as (4, 0) of the row before, and
       // (2, -1) before the grid.
       {"past the right edge", {"...##", "...##", ".####"}, {4, 1}, {2, 1}},
       {"past the left edge", {"#....", "##...", "#.###"}, {0, 1}, {1, 2}},
       {"past the top", {"..##.", "..#..", "....."}, {2, 0}, {1, 0}},
   };
   for (const Case& c : cases)
   {
      install(c.rows);
      EXPECT_EQ(c.found, nearestOpenGridCell(c.from)) << c.name;
   }
   // Far outside: nothing to find, and the rings do not overflow.
   for (const GridCell far : {GridCell{INT_MAX, 0}, GridCell{0, INT_MIN}})
      EXPECT_EQ(far, nearestOpenGridCell(far));
   // With no grids installed there is nothing to test a cell against, and the cell asked for is
   // returned.
   clearPathGrids();
   EXPECT_EQ((GridCell{3, 3}), nearestOpenGridCell({3, 3}));
}

TEST_F(GridPathTest, TheLineWalkStopsBeforeTheFirstBlockedCell)
{
   // The result is the last open cell on the line, or the start itself if the first step fails.
   // The extreme goals check the arithmetic: from 0 to INT_MIN is 2147483648 cells, one more than
   // an S32 can hold.
   struct Case
   {
      GridCell start, goal, last;
   };
   // Column 6 and beyond blocked from row 2 down.
   const Case cases[] = {
       {{0, 0}, {9, 3}, {5, 2}},  // x major: (1,0) (2,1) (3,1) (4,1) (5,2) then (6,2)
       {{1, 0}, {7, 9}, {5, 6}},  // y major: (2,1) (2,2) (3,3) (4,4) (4,5) (5,6) then (6,7)
       {{5, 2}, {9, 9}, {5, 2}},  // the first step is blocked
       {{0, 5}, {0, 0}, {0, 0}},  // straight to an open goal
       {{0, 0}, {INT_MIN, 0}, {0, 0}}, // leaves the grid at once
       {{9, 1}, {9, INT_MAX}, {9, 1}},
   };
   install({"..........", "..........", "......####", "......####", "......####", "......####", "......####",
            "......####", "......####", "......####"});
   for (const Case& c : cases)
      EXPECT_EQ(c.last, lastOpenCellTowards(c.start, c.goal)) << c.start.x << " " << c.start.y;
}

TEST_F(GridPathTest, ScriptSearchesBetweenWorldPoints)
{
   const std::vector<std::string> rows = {"........", "........", "........", "....#...",
                                          "...###..", "....#...", "....#...", "........"};
   // Sixteen units over eight cells: the point (5, 1) falls into cell (2, 0), and (9, 9) into the
   // blocked (4, 4). The tPath case shows that its arguments are cells already, since 7 stays
   // column 7.
   const RectI twoUnitsACell(0, 0, 16, 16);
   struct Case
   {
      const char* name;
      RectI area;
      std::vector<std::string> call;
      std::vector<GridCell> path;
   };
   const Case cases[] = {
       {"open ends", twoUnitsACell, {"TestPathX", "0", "0", "5", "1"}, {{0, 0}, {1, 0}, {2, 0}}},
       // (4, 4) is blocked with its four neighbours and (4, 6): ring 2 gives (5, 5).
       {"goal on the blocked cross", twoUnitsACell, {"TestPathX", "13", "13", "9", "9"}, {{6, 6}, {5, 5}}},
       {"start on the blocked cross", twoUnitsACell, {"TestPathX", "9", "9", "15", "9"}, {{5, 5}, {6, 4}, {7, 4}}},
       {"TestPath from 0 0 to 30 30", RectI(0, 0, 240, 240), {"TestPath"}, {{0, 0}, {1, 1}}},
       {"tPath", twoUnitsACell, {"tPath", "7", "0", "7", "2"}, {{7, 0}, {7, 1}, {7, 2}}},
   };
   install(rows);
   for (const Case& c : cases)
   {
      // The area sets how many units a cell covers, so it must be in place before the call. At 240
      // units a cell is 30 wide, and the point (30, 30), right on a border, belongs to cell (1,
      // 1).
      MissionArea::setGlobalArea(c.area);
      EXPECT_EQ(pathLines(c.path), printed(c.call)) << c.name;
   }
}

TEST_F(GridPathTest, ABlockedGoalFarFromOpenCellsEndsWhereTheLineMeetsTheObstacle)
{
   // Everything from column 10 on is blocked: no open cell within 7 of the goal.
   std::vector<std::string> rows(5, std::string(10, '.') + std::string(20, '#'));
   install(rows);
   // One unit a cell puts the goal in column 25, 16 columns from the nearest open one. The rings
   // find nothing, and the line from the start supplies (9, 2) as the new goal.
   MissionArea::setGlobalArea(RectI(0, 0, 30, 5));
   std::vector<GridCell> straight;
   for (S32 x = 2; x <= 9; ++x)
      straight.push_back({x, 2});
   EXPECT_EQ(straight, findPathBetweenPoints(2.5f, 2.5f, 25.5f, 2.5f));
}

TEST_F(GridPathTest, PointsOutsideTheGridOrNoGridsFindNothing)
{
   install({"....", "....", "....", "...."});
   // The area's corner is subtracted first: x 9 becomes column -1, and y 24 becomes row 4, just
   // past the last row 3. If both ends are outside, only the start is reported. An area of zero
   // width gives column -1 instead of a division by zero.
   const RectI area(10, 20, 4, 4);
   struct Case
   {
      RectI area;
      std::vector<std::string> call;
      const char* error;
   };
   const Case cases[] = {
       {area, {"TestPathX", "9", "21", "12", "22"}, "Invalid coords 9.000000 21.000000 -> -1 1"},
       {area, {"TestPathX", "11", "21", "12", "24"}, "Invalid coords 12.000000 24.000000 -> 2 4"},
       {area, {"TestPathX", "9", "19", "15", "22"}, "Invalid coords 9.000000 19.000000 -> -1 -1"},
       {area, {"TestPath"}, "Invalid coords 0.000000 0.000000 -> -10 -20"},
       {RectI(10, 20, 0, 4), {"TestPathX", "11", "21", "12", "22"}, "Invalid coords 11.000000 21.000000 -> -1 1"},
   };
   for (const Case& c : cases)
   {
      MissionArea::setGlobalArea(c.area);
      ConsoleCapture capture;
      callScriptTexts(c.call);
      EXPECT_EQ(NotFoundLines, capture.at(Con::Normal)) << c.error;
      EXPECT_EQ(std::vector<std::string>{c.error}, capture.errors());
   }
   // Without grids even points and cells that would be valid end in the ordinary "not found"
   // lines, for all three search functions.
   clearPathGrids();
   for (const std::vector<std::string>& call : {std::vector<std::string>{"TestPathX", "11", "21", "12", "22"},
                                                {"TestPath"},
                                                {"tPath", "0", "0", "1", "1"}})
      EXPECT_EQ(NotFoundLines, printed(call)) << call[0];
}
} // namespace
