// gridPathProbe: runs grid path searches that a reference written in
// another language checks (tests/stormgild/unit/path/gridPathOracle.py
// drives it).
//
//   gridPathProbe < SEARCHES
//
// Each search line: W H SX SY GX GY LIMIT WALK SECOND, where WALK and
// SECOND are the two grids as W * H characters row after row, '0' blocked
// and anything else open. Each gives one answer line: "=" and then "x y"
// for every cell of the path from start to goal (nothing for no path).
// Console lines go out as "log: <text>".
#include "console/console.h"
#include "core/stringTable.h"
#include "stormgild/unit/path/gridPath.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

using Thaumarchs::GridCell;
using Thaumarchs::WalkGrid;

namespace
{
void printMessage(U32, const char* line)
{
   std::printf("log: %s\n", line);
}

WalkGrid readGrid(U32 width, U32 height, const std::string& text)
{
   WalkGrid grid;
   grid.width = width;
   grid.height = height;
   for (char c : text)
      grid.cells.push_back(c == '0' ? 0 : 1);
   return grid;
}

void answer(const std::string& line)
{
   std::istringstream in(line);
   U32 width = 0, height = 0, limit = 0;
   GridCell start, goal;
   std::string walk, second;
   in >> width >> height >> start.x >> start.y >> goal.x >> goal.y >> limit >> walk >> second;
   std::printf("=");
   for (const GridCell& cell : Thaumarchs::findGridPath(start, goal, readGrid(width, height, walk),
                                                        readGrid(width, height, second), limit))
      std::printf(" %d %d", cell.x, cell.y);
   std::printf("\n");
}
} // namespace

int main()
{
   StringTable::create();
   Con::init();
   Con::addConsumer(printMessage);
   std::string line;
   while (std::getline(std::cin, line))
   {
      answer(line);
      std::fflush(stdout);
   }
   Con::removeConsumer(printMessage);
   Con::shutdown();
   return 0;
}
