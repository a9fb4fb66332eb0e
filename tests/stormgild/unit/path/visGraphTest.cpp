// The visibility graph in the battle: the mission Glade's path-finding
// script (tools/makeGladePaths.py: a square map with a wall across its
// middle) run by the match on a headless host, a squad walking round the
// wall along the path's nodes, orders outside the map ignored; refused
// boundary indexes, the graph's and its nodes' lifetimes, and the node's
// ghost update. The formulas themselves are checked against a reference by
// visGraphOracle.py (the "visgraph_oracle" test).
#include "../soldierWorld.h"

#include "game/objects/missionArea.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/unit/path/visGraph.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
// The wall of the glade's script: x -10..10, y -60..60.
bool inWall(const Point3F& p)
{
   return std::fabs(p.x) < 10.0f && std::fabs(p.y) < 60.0f;
}

class VisGraphTest : public SoldierWorld
{
protected:
   void SetUp() override { MissionArea::setGlobalArea(MissionArea::DefaultArea); }
   void TearDown() override
   {
      if (SimObject* graph = Sim::findObject("VisibilityGraph"))
         graph->deleteObject();
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }

   // The glade's path-finding script as the tool writes it.
   static std::string gladeScript()
   {
      TempDir folder;
      const std::string command =
         std::string("python3 '") + THAUM_TOOLS + "/makeGladePaths.py' '" + folder.path() + "'";
      EXPECT_EQ(0, std::system(command.c_str()));
      std::ifstream in(folder.path() + "/vexa/data/missions/glade_paths.cs");
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   }

   // The match runs the script as the game server's path-finding data.
   VisGraph* runGladeScript()
   {
      Match* match = startBattleMatch(0.2f);
      const std::string text = gladeScript();
      GameServer::Blob blob;
      blob.size = U32(text.size());
      blob.data.reset(new U8[text.size()]);
      std::memcpy(blob.data.get(), text.data(), text.size());
      match->mVisGraphData = std::make_shared<GameServer::LevelData>(std::move(blob));
      match->trustScripts(true);
      EXPECT_TRUE(match->evaluateVisGraphData());
      return dynamic_cast<VisGraph*>(Sim::findObject("VisibilityGraph"));
   }

   Squad* squadAt(const Point3F& at)
   {
      Squad* squad = makeSquad();
      for (S32 i = 0; i < 3; ++i)
         makeSoldier(at + Point3F(F32(i) * 2.0f, 0, 0), squad)->setSpeed(5.0f);
      squad->setFormationSpacingFactor(2.0f);
      squad->calcCenter();
      return squad;
   }
};

TEST_F(VisGraphTest, TheGladeHostWalksASquadRoundTheWall)
{
   VisGraph* graph = runGladeScript();
   ASSERT_TRUE(graph);
   EXPECT_EQ(static_cast<MapBoundary*>(graph), MapBoundary::get());
   ASSERT_EQ(8u, graph->getNodeCount());

   Squad* squad = squadAt(Point3F(-60, -20, 0));
   const Point3F destination(60, 10, 0);
   ASSERT_TRUE(graph->intersectsMap(squad->getCenter(), destination));
   const std::vector<VGNode*> path = graph->findNodePath(destination, squad->getCenter());
   ASSERT_FALSE(path.empty());
   squad->moveTo(destination, false, true);
   ASSERT_GE(squad->getWaypointCount(), 1u) << "the path's nodes wait behind the first";

   // Every node of the path is passed within a few units of its stand-off
   // point; no unit ever stands in the wall.
   std::vector<F32> nearest(path.size(), 1e9f);
   bool walled = false;
   S32 tick = 0;
   for (; tick < 8000; ++tick)
   {
      squad->simulateTick(nullptr);
      for (Unit* unit : squad->getUnits())
      {
         unit->simulateTick(nullptr);
         walled |= inWall(unit->getPosition());
      }
      squad->calcCenter();
      for (size_t k = 0; k < path.size(); ++k)
      {
         const Point3F d = squad->getCenter() - path[k]->getOffsetPosition();
         nearest[k] = std::min(nearest[k], std::sqrt(d.x * d.x + d.y * d.y));
      }
      bool idle = squad->getWaypointCount() == 0;
      for (Unit* unit : squad->getUnits())
         idle &= unit->getState() == UnitStateIdle;
      if (idle)
         break;
   }
   EXPECT_FALSE(walled);
   for (size_t k = 0; k < path.size(); ++k)
      EXPECT_LT(nearest[k], 12.0f) << "node " << graph->getNodeIndex(path[k]);
   const Point3F d = squad->getCenter() - destination;
   EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), 6.0f) << "after " << tick << " ticks";
}

TEST_F(VisGraphTest, AnOrderOutsideTheMapIsIgnored)
{
   ASSERT_TRUE(runGladeScript());
   Squad* squad = squadAt(Point3F(-60, -20, 0));
   const Point3F goal = squad->getUnits()[0]->getGoal();
   for (const Point3F& outside : {Point3F(230, 0, 0), Point3F(0, 0, 0), Point3F(-199, 250, 0)})
   {
      squad->moveTo(outside, false, true);
      EXPECT_EQ(0u, squad->getWaypointCount());
      EXPECT_EQ(goal, squad->getUnits()[0]->getGoal());
      EXPECT_EQ(UnitStateIdle, squad->getUnits()[0]->getState());
   }
   squad->moveTo(Point3F(-100, 50, 0), false, true);
   EXPECT_EQ(UnitStateMove, squad->getUnits()[0]->getState()) << "inside, beside the wall";
}

TEST_F(VisGraphTest, BoundaryIndexesOutsideTheNodesAreRefused)
{
   eval("new VisGraph(VisibilityGraph) { toolMapSize = \"512 512\"; };"
        "VisibilityGraph.addNode(10, 10); VisibilityGraph.addNode(100, 10); VisibilityGraph.addNode(10, 100);");
   auto* graph = dynamic_cast<VisGraph*>(Sim::findObject("VisibilityGraph"));
   ASSERT_TRUE(graph);
   const struct
   {
      const char* args;
      bool kept;
   } cases[] = {{"0, 1", true}, {"2, 2", true}, {"0, 3", false}, {"3, 0", false},
                {"-1, 1", false}, {"1, 99999", false}, {"\"x\", 1", true}};
   for (const auto& c : cases)
   {
      ConsoleCapture console;
      const size_t before = graph->getBoundary().size();
      eval(std::string("VisibilityGraph.addBoundary(") + c.args + ");");
      EXPECT_EQ(before + (c.kept ? 1 : 0), graph->getBoundary().size()) << c.args;
      EXPECT_EQ(c.kept ? 0u : 1u, console.errors().size()) << c.args;
   }
   // Normals read only edges between nodes: node 0's two edges (to 1 and,
   // from the text "x", to 1 again) point the same way.
   graph->calcNormals();
   EXPECT_EQ(Point3F(0, 1, 0), graph->getNode(0)->getNormal());
   EXPECT_EQ(Point3F(0, 0, 0), graph->getNode(2)->getNormal()) << "an edge from a node to itself has no direction";

   // Nodes cannot be placed before the drawing's size is known.
   ConsoleCapture console;
   graph->setToolMapSize(Point2I(0, 512));
   EXPECT_EQ("0", eval("return VisibilityGraph.addNode(1, 1);"));
   EXPECT_EQ(1u, console.errors().size());
   EXPECT_EQ(3u, graph->getNodeCount());
}

TEST_F(VisGraphTest, DeletedNodesDropOutAndTheGraphTakesItsNodesAlong)
{
   VisGraph* graph = runGladeScript();
   ASSERT_TRUE(graph);
   // Straight up through the wall's right edge: crossed while the edge lives.
   const Point3F s(12, 0, 0), t(5, 0, 0);
   EXPECT_TRUE(graph->intersectsMap(s, t));
   EXPECT_FALSE(graph->isInsideMap(Point3F(0, 0, 0)));
   graph->getNode(6)->deleteObject();
   EXPECT_FALSE(graph->intersectsMap(s, t)) << "the wall's right edge went with its node";
   EXPECT_EQ(nullptr, graph->getNode(6));
   VGNode* nearest = graph->findNearestNode(Point3F(10, 60, 0), false);
   ASSERT_TRUE(nearest);
   EXPECT_EQ(5, graph->getNodeIndex(nearest)) << "the wall's other top corner, now that 6 is gone";
   const std::vector<VGNode*> path = graph->findNodePath(Point3F(60, 10, 0), Point3F(-60, -20, 0));
   for (VGNode* node : path)
      EXPECT_NE(6, graph->getNodeIndex(node));

   SimObjectPtr<VGNode> node = graph->getNode(0);
   ASSERT_TRUE(node);
   graph->deleteObject();
   EXPECT_FALSE(node) << "the graph deletes its nodes";
   EXPECT_EQ(nullptr, MapBoundary::get());
   EXPECT_EQ(nullptr, VisGraph::getCurrent());
}

// The last graph added is the units' boundary; removing it leaves none
// (a graph added earlier does not come back), and removing another graph
// leaves the current one alone.
TEST_F(VisGraphTest, TheLastGraphAddedIsTheBoundary)
{
   auto* first = new VisGraph;
   ASSERT_TRUE(first->registerObject());
   auto* second = new VisGraph;
   ASSERT_TRUE(second->registerObject());
   EXPECT_EQ(static_cast<MapBoundary*>(second), MapBoundary::get());
   first->deleteObject();
   EXPECT_EQ(second, VisGraph::getCurrent());
   EXPECT_FALSE(MapBoundary::get()->isInsideMap(Point3F(0, 0, 0))) << "no boundary: nothing is inside";
   second->deleteObject();
   EXPECT_EQ(nullptr, MapBoundary::get());
   EXPECT_EQ(nullptr, VisGraph::getCurrent());
}

TEST_F(VisGraphTest, TheNodeUpdateCarriesPositionAndNormalAndRefusesWhatIsNotFinite)
{
   VisGraph* graph = runGladeScript();
   ASSERT_TRUE(graph);
   VGNode* host = graph->getNode(5); // (-10, 60): the wall's north-west corner
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof buffer);
   host->packUpdate(nullptr, VGNode::PositionMask, &out);

   auto* ghost = new VGNode;
   ghost->makeClientOnly();
   ASSERT_TRUE(ghost->registerObject());
   keep(ghost);
   BitStream in(buffer, sizeof buffer);
   NetConnection::clearPacketError();
   ghost->unpackUpdate(nullptr, &in);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_NEAR(-10.0f, ghost->getPosition().x, 0.1f);
   EXPECT_NEAR(60.0f, ghost->getPosition().y, 0.1f);
   EXPECT_NEAR(host->getNormal().x, ghost->getNormal().x, 0.1f);
   EXPECT_NEAR(host->getNormal().y, ghost->getNormal().y, 0.1f);

   // Without the flag nothing changes; raw points that are not finite are
   // packet errors.
   const Point3F before = ghost->getPosition();
   const struct
   {
      bool flag;
      F32 value;
      const char* error;
   } cases[] = {{false, 0.0f, ""}, {true, NAN, "Invalid packet VGNode::unpackUpdate()"},
                {true, INFINITY, "Invalid packet VGNode::unpackUpdate()"}};
   for (const auto& c : cases)
   {
      U8 bytes[64] = {};
      BitStream write(bytes, sizeof bytes);
      if (write.writeFlag(c.flag))
         for (U32 point = 0; point < 2; ++point)
         {
            write.writeInt(3, 2); // a raw point
            for (U32 i = 0; i < 3; ++i)
               write.writeInt(std::bit_cast<S32>(i == 1 ? c.value : 1.0f), 32);
         }
      BitStream read(bytes, sizeof bytes);
      NetConnection::clearPacketError();
      ghost->unpackUpdate(nullptr, &read);
      EXPECT_STREQ(c.error, NetConnection::getPacketError());
      EXPECT_EQ(before, ghost->getPosition());
   }
}
} // namespace
