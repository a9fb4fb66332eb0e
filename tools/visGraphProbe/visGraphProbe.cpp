// visGraphProbe: answers questions about a visibility graph that a script
// builds, so that a reference written in another language can check the
// answers (tests/stormgild/unit/path/visGraphOracle.py drives it).
//
//   visGraphProbe WIDTH HEIGHT SCRIPT < QUESTIONS
//
// The mission area is WIDTH x HEIGHT; SCRIPT builds the graph (a VisGraph
// named "VisibilityGraph"). Each question line gives one answer line that
// starts with "= "; console lines go out as "log: <text>". Numbers print
// with 9 significant digits (single precision round-trips).
//   in X Y Z                 inside the map: 0 or 1
//   seg X Y Z X Y Z          crosses (0/1), closest crossing x y z, number
//                            of crossings, crossed edge's nodes A B (or -1 -1)
//   near X Y Z MUST          index of the nearest node (MUST 0/1) or -1
//   path DX DY DZ SX SY SZ   indexes of the path's nodes, destination first
//   search I J               indexes of the search's nodes from I to J
#include "console/console.h"
#include "console/sim.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "game/objects/missionArea.h"
#include "stormgild/unit/path/visGraph.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using Thaumarchs::VGNode;
using Thaumarchs::VisGraph;

namespace
{
void printMessage(U32, const char* line)
{
   std::printf("log: %s\n", line);
}

std::string readText(const char* path)
{
   FileStream stream;
   if (!stream.open(path, Stream::Read))
      return {};
   std::string text(stream.getStreamSize(), '\0');
   if (!text.empty() && !stream.readBytes(U32(text.size()), text.data()))
      text.clear();
   return text;
}

Point3F readPoint(std::istream& in)
{
   Point3F p;
   in >> p.x >> p.y >> p.z;
   return p;
}

void printNodes(const VisGraph& graph, const std::vector<VGNode*>& nodes)
{
   std::printf("=");
   for (VGNode* node : nodes)
      std::printf(" %d", graph.getNodeIndex(node));
   std::printf("\n");
}

void answer(VisGraph& graph, const std::string& line)
{
   std::istringstream in(line);
   std::string what;
   in >> what;
   if (what == "in")
      std::printf("= %d\n", int(graph.isInsideMap(readPoint(in))));
   else if (what == "seg")
   {
      const Point3F s = readPoint(in), t = readPoint(in);
      const Point3F c = graph.findClosestIntersection(s, t);
      Thaumarchs::MapBoundary::Edge edge;
      S32 a = -1, b = -1;
      if (graph.findCrossedBoundaryEdge(s, t, &edge))
         for (U32 i = 0; i < graph.getNodeCount(); ++i)
         {
            if (graph.getNode(S32(i))->getPosition() == edge.a.position && a < 0)
               a = S32(i);
            if (graph.getNode(S32(i))->getPosition() == edge.b.position && b < 0)
               b = S32(i);
         }
      std::printf("= %d %.9g %.9g %.9g %u %d %d\n", int(graph.intersectsMap(s, t)), c.x, c.y, c.z,
                  U32(graph.getIntersections(s, t).size()), a, b);
   }
   else if (what == "near")
   {
      const Point3F p = readPoint(in);
      int must = 0;
      in >> must;
      std::printf("= %d\n", graph.getNodeIndex(graph.findNearestNode(p, must != 0)));
   }
   else if (what == "path")
   {
      const Point3F d = readPoint(in), s = readPoint(in);
      printNodes(graph, graph.findNodePath(d, s));
   }
   else if (what == "search")
   {
      S32 i = -1, j = -1;
      in >> i >> j;
      printNodes(graph, graph.search(graph.getNode(i), graph.getNode(j)));
   }
   else
      std::printf("= ?\n");
}
} // namespace

int main(int argc, char** argv)
{
   if (argc != 4)
   {
      std::fprintf(stderr, "usage: visGraphProbe WIDTH HEIGHT SCRIPT < QUESTIONS\n");
      return 2;
   }
   StringTable::create();
   Con::init();
   Sim::init();
   Con::addConsumer(printMessage);
   MissionArea::setGlobalArea(RectI(0, 0, std::atoi(argv[1]), std::atoi(argv[2])));
   const std::string script = readText(argv[3]);
   Con::evaluate(script.c_str(), false);
   auto* graph = dynamic_cast<VisGraph*>(Sim::findObject("VisibilityGraph"));
   if (!graph)
   {
      std::fprintf(stderr, "visGraphProbe: the script made no graph\n");
      return 1;
   }
   std::string line;
   while (std::getline(std::cin, line))
   {
      answer(*graph, line);
      std::fflush(stdout);
   }
   graph->deleteObject();
   Con::removeConsumer(printMessage);
   return 0;
}
