// The territory path finder on small hand-made islands: positions on a line
// or a plane, neighbour links written per territory.
#include "stormgild/gameserver/worldMap/territoryPathFinder.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace Thaumarchs::GameServer;

class FakeIsland : public TerritoryTransformSource
{
public:
   MatrixF getTerritoryTransform(S32 id) const override
   {
      MatrixF transform;
      auto found = positions.find(id);
      if (found != positions.end())
         transform.setPosition(found->second);
      return transform;
   }
   std::map<S32, Point3F> positions;
};

struct Island
{
   FakeIsland island;
   std::shared_ptr<PatriaMapZone> zone = std::make_shared<PatriaMapZone>();

   // A territory at a position with its outgoing links.
   void add(S32 id, Point3F position, std::vector<S32> neighbours)
   {
      island.positions[id] = position;
      auto territory = std::make_shared<PatriaMapTerritory>();
      territory->id = id;
      territory->neighbours = std::move(neighbours);
      zone->territories[id] = territory;
   }
   std::vector<S32> path(S32 start, S32 goal)
   {
      TerritoryPathFinder finder;
      finder.setup(&island, zone);
      return finder.findPath(start, goal);
   }
};

TEST(TerritoryPathFinderTest, ChainsFollowStoredLinksToTheGoal)
{
   Island map;
   // 1 - 2 - 3 - 4 along x; 4 lists 1 but 1 does not list 4.
   map.add(1, {0, 0, 0}, {2});
   map.add(2, {1, 0, 0}, {1, 3});
   map.add(3, {2, 0, 0}, {2, 4});
   map.add(4, {3, 0, 0}, {3, 1});
   EXPECT_EQ((std::vector<S32>{2, 3, 4}), map.path(1, 4));
   EXPECT_EQ((std::vector<S32>{1}), map.path(4, 1)); // the one-way link
   EXPECT_EQ((std::vector<S32>{2}), map.path(1, 2)); // a neighbour: one id
   EXPECT_EQ(std::vector<S32>{}, map.path(2, 2));
   EXPECT_EQ(std::vector<S32>{}, map.path(1, 9)); // not in the zone
   EXPECT_EQ(std::vector<S32>{}, map.path(9, 1)); // start not in the zone
}

TEST(TerritoryPathFinderTest, ExpansionFollowsDistanceFromTheStart)
{
   Island map;
   // From 1, both 2 and 3 lie at distance 1 and both lead to 4; 2 was
   // listed first, so 4 is reached through 2. A listed-twice neighbour
   // joins once.
   map.add(1, {0, 0, 0}, {2, 3, 2});
   map.add(2, {1, 0, 0}, {4});
   map.add(3, {0, 1, 0}, {4});
   map.add(4, {1, 1, 0}, {});
   EXPECT_EQ((std::vector<S32>{2, 4}), map.path(1, 4));
   map.zone->territories[1]->neighbours = {3, 2};
   EXPECT_EQ((std::vector<S32>{3, 4}), map.path(1, 4));
   // A nearer territory is expanded first even when it leads away: 5 lies
   // next to the start and reaches 4 before 2 is expanded.
   map.add(5, {0, 0, 0.5f}, {4});
   map.zone->territories[1]->neighbours = {2, 5};
   EXPECT_EQ((std::vector<S32>{5, 4}), map.path(1, 4));
}

TEST(TerritoryPathFinderTest, UnreachableGoalAndMissingIslandGiveNothing)
{
   Island map;
   map.add(1, {0, 0, 0}, {2});
   map.add(2, {1, 0, 0}, {1});
   map.add(3, {2, 0, 0}, {2});
   EXPECT_EQ(std::vector<S32>{}, map.path(1, 3));
   TerritoryPathFinder finder;
   finder.setup(nullptr, map.zone);
   EXPECT_EQ(std::vector<S32>{}, finder.findPath(1, 2));
}

TEST(TerritoryPathFinderTest, PointsAreTheTerritoriesPositions)
{
   Island map;
   map.add(1, {0, 0, 0}, {2});
   map.add(2, {1, 2, 3}, {7});
   map.zone->territories[7] = std::make_shared<PatriaMapTerritory>(); // no node: the origin
   map.zone->territories[7]->id = 7;
   TerritoryPathFinder finder;
   finder.setup(&map.island, map.zone);
   std::vector<Point3F> points = finder.findPathPoints(1, 7);
   ASSERT_EQ(2u, points.size());
   EXPECT_EQ(Point3F(1, 2, 3), points[0]);
   EXPECT_EQ(Point3F(0, 0, 0), points[1]);
}
} // namespace
