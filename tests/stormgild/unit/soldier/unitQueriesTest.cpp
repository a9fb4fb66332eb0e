// Unit scene queries: ground heights over a streamed-terrain stand-in,
// the range query's order and team filters, and the damage-position list
// through the script functions.
#include "../soldierWorld.h"

#include "stormgild/unit/soldier/unitQueries.h"

namespace
{

// Tests pick a soldier from battleUnit or a plain probe from makeUnit, depending on whether the
// object should carry the type bit that the team filter looks for.
class UnitQueriesTest : public UnitWorld
{
protected:
   static void SetUpTestSuite()
   {
      UnitWorld::SetUpTestSuite();
      eval("datablock UnitData(QuerySoldierData) { boundingBox = \"2 2 2\"; maxDamage = 100; };");
   }
   // A soldier (it carries the battle-unit type bit) of a team.
   SoldierProbe* battleUnit(const Point3F& position, S32 team)
   {
      SoldierProbe* unit = placeUnit(new SoldierProbe, position, false, "QuerySoldierData");
      EXPECT_TRUE(unit->getType() & UnitRangeQuery::UnitObjectType);
      unit->setTeam(team);
      return unit;
   }
};

TEST_F(UnitQueriesTest, GroundHeightsFollowTheTerrainBeyondAHundredth)
{
   // Both slabs cover the same square, so the height tells which terrain was read: ghosts stand on
   // the one at 10, host units on the one at 20.
   keep(GroundSlab::make(-50, -50, 50, 50, 10.0f, true));
   keep(GroundSlab::make(-50, -50, 50, 50, 20.0f, false));
   struct Case
   {
      F32 z;
      bool ghost;
      F32 expected;
   };
   // A height within a hundredth of the ground is returned as it stands, so 10.005 stays while
   // 10.5 drops to 10. The last row shows a unit below the ground being raised from 9 to 10.
   const Case cases[] = {{10.005f, true, 10.005f}, {10.5f, true, 10.0f}, {20.5f, false, 20.0f},
                         {20.005f, false, 20.005f}, {9.0f, true, 10.0f}};
   for (const Case& c : cases)
   {
      UnitProbe* unit = makeUnit(Point3F(1.0f, 2.0f, c.z), c.ghost);
      EXPECT_FLOAT_EQ(c.expected, getObjectGroundHeight(unit)) << c.z;
   }
   // The last argument runs against the ghost flag: false reads the slab at 10 that ghosts use,
   // true the host's slab at 20.
   EXPECT_FLOAT_EQ(10.0f, getGroundHeightAt(0.0f, 0.0f, 12.0f, false));
   EXPECT_FLOAT_EQ(20.0f, getGroundHeightAt(0.0f, 0.0f, 12.0f, true));
   EXPECT_FLOAT_EQ(10.004f, getGroundHeightAt(0.0f, 0.0f, 10.004f, false));
   // Beyond the terrain: the given height.
   EXPECT_FLOAT_EQ(7.0f, getGroundHeightAt(200.0f, 0.0f, 7.0f, false));
   UnitProbe* off = makeUnit(Point3F(200.0f, 0.0f, 3.0f), true);
   EXPECT_FLOAT_EQ(3.0f, getObjectGroundHeight(off));
}

TEST_F(UnitQueriesTest, RangeQueriesAnswerNearestFirstWithinTheirRadius)
{
   UnitProbe* far = makeUnit(Point3F(30, 0, 0), false);
   UnitProbe* nearA = makeUnit(Point3F(0, 2, 0), false);
   UnitProbe* nearB = makeUnit(Point3F(2, 0, 0), false);
   UnitProbe* middle = makeUnit(Point3F(0, 0, 5), false);

   UnitRangeQuery within(Point3F(0, 0, 0), 10.0f);
   // middle is offered before nearB yet comes out after it, so the order follows distance first,
   // not acceptance.
   for (SceneObject* object : {static_cast<SceneObject*>(far), static_cast<SceneObject*>(nearA),
                               static_cast<SceneObject*>(middle), static_cast<SceneObject*>(nearB)})
      within.test(object);
   EXPECT_EQ(nearA, within.next());
   // The distance reported is squared: nearA lies 2 away and reads 4.
   EXPECT_FLOAT_EQ(4.0f, within.getCurrentDistance());
   EXPECT_EQ(nearB, within.next()); // the same distance keeps the order of acceptance
   EXPECT_EQ(middle, within.next());
   EXPECT_EQ(nullptr, within.next());
   EXPECT_EQ(0.0f, within.getCurrentDistance());

   // A radius of 0 means no limit, so even the unit 30 away is accepted.
   UnitRangeQuery everywhere(Point3F(0, 0, 0), 0.0f);
   everywhere.test(far);
   EXPECT_EQ(far, everywhere.next());
}

TEST_F(UnitQueriesTest, TeamFiltersApplyToBattleUnitsOnly)
{
   SoldierProbe* ours = battleUnit(Point3F(1, 0, 0), 2);
   SoldierProbe* theirs = battleUnit(Point3F(2, 0, 0), 1);
   UnitProbe* plain = makeUnit(Point3F(3, 0, 0), false); // no battle-unit bit
   plain->setTeam(1);
   UnitProbe* impostor = makeUnit(Point3F(4, 0, 0), false); // the bit, but no soldier: refused
   impostor->addTypeBits(UnitRangeQuery::UnitObjectType);
   struct Case
   {
      const char* what;
      bool own, other;
      std::vector<SceneObject*> expected;
   };
   // The query's own team is 2. The plain unit passes each row although it is on team 1, because
   // it lacks the type bit. With both flags off nothing is filtered, so the last row equals the
   // one for both.
   const Case cases[] = {
      {"own team only", true, false, {ours, plain}},
      {"other teams only", false, true, {theirs, plain}},
      {"both", true, true, {ours, theirs, plain}},
      {"neither", false, false, {ours, theirs, plain}},
   };
   for (const Case& c : cases)
   {
      UnitRangeQuery query(0.0, c.own, c.other, 2, 0.0, 0.0, 0.0);
      for (SceneObject* object : {static_cast<SceneObject*>(theirs), static_cast<SceneObject*>(plain),
                                  static_cast<SceneObject*>(impostor), static_cast<SceneObject*>(ours)})
         query.test(object);
      std::vector<SceneObject*> found;
      while (SceneObject* object = query.next())
         found.push_back(object);
      EXPECT_EQ(c.expected, found) << c.what;
   }
}

TEST_F(UnitQueriesTest, RemovingADamagePositionMatchesWithinSixteenAndTheId)
{
   struct Case
   {
      F32 x, y;
      S32 id;
      bool removed;
   };
   // The match is strict and taken per axis: 116 is exactly 16 off and fails, while 84.5 and 115.9
   // are 15.5 and 15.9 off and match, though the straight line between the points is about 22.
   const Case cases[] = {{110, 90, 5, true}, {116, 100, 5, false}, {100, 100, 6, false}, {84.5f, 115.9f, 5, true}};
   for (const Case& c : cases)
   {
      DamagePositions::clear();
      eval("onAddDamage(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.id) + ");");
      ConsoleCapture capture;
      eval("onRemoveDamage(100, 100, 5);");
      EXPECT_EQ(c.removed ? 0u : 1u, DamagePositions::list().size()) << c.x << " " << c.y << " " << c.id;
      EXPECT_EQ(c.removed ? std::vector<std::string>{} : std::vector<std::string>{"Unable to find the position to remove"},
                capture.errors());
   }
   // The first match goes, the rest keep their order.
   DamagePositions::clear();
   // All three lie within 16 of (2, 2) and share the id, so the request takes (1, 1), the first in
   // the list, and not the closest entry.
   DamagePositions::add(1, 1, 7);
   DamagePositions::add(2, 2, 7);
   DamagePositions::add(3, 3, 7);
   eval("onRemoveDamage(2, 2, 7);");
   ASSERT_EQ(2u, DamagePositions::list().size());
   EXPECT_EQ(2.0f, DamagePositions::list()[0].x);
   EXPECT_EQ(3.0f, DamagePositions::list()[1].x);
   DamagePositions::clear();
}

} // namespace
