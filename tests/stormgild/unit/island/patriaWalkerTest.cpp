// The island map's walker: a display unit of a unit type walking its route
// with "Move01", then standing with "Idle01" or attacking every 2 seconds.
#include "stormgild/unit/island/patriaWalker.h"

#include "../soldierWorld.h"

#include "game/player/player.h"
#include "math/mRandom.h"
#include "stormgild/unit/unitType.h"

#include <cmath>
#include <string>

using namespace Thaumarchs;

namespace
{
const char* actionOf(const Unit* unit)
{
   auto* data = dynamic_cast<PlayerData*>(unit->getDataBlock());
   const S32 action = unit->getActionAnimation().action;
   return data && action >= 0 && action < data->actionCount ? data->actionList[action].name : "";
}

F32 yawOf(const MatrixF& transform)
{
   Point3F y;
   transform.getColumn(1, y);
   return std::atan2(y.x, y.y);
}

class PatriaWalkerTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      eval("datablock UnitData(PveIslandUnitDataBlock2 : TestSoldierData) { category = \"Units\"; };");
      type = new UnitType;
      type->setUnitId(2);
      type->setDatablockPrefix("PveIsland");
      ASSERT_TRUE(type->registerObject());
      keep(type);
   }
   void TearDown() override
   {
      walker.reset();
      UnitType::clearRegistry();
      SoldierWorld::TearDown();
   }
   UnitType* type = nullptr;
   std::unique_ptr<PatriaWalker> walker;
};
} // namespace

TEST_F(PatriaWalkerTest, WalksItsRouteThenStandsIdle)
{
   walker = std::make_unique<PatriaWalker>("PatriaSplinePath", type);
   Unit* figure = walker->getFigure();
   ASSERT_NE(nullptr, figure);
   ASSERT_NE(nullptr, walker->getPath());
   EXPECT_EQ(walker->getPath(), Sim::findObject("PatriaSplinePath"));
   EXPECT_FLOAT_EQ(6.0f, walker->getPath()->mSpeed);

   ASSERT_TRUE(walker->setRoute({Point3F(0, 0, 0), Point3F(15, 0, 0), Point3F(30, 0, 0)}));
   walker->advance(2.5f);
   EXPECT_STREQ("Move01", actionOf(figure));
   EXPECT_NEAR(14.99f, figure->getPosition().x, 1e-3);
   // Walking along +x the figure faces +x.
   EXPECT_NEAR(M_PI / 2, yawOf(figure->getTransform()), 1e-4);
   EXPECT_FALSE(walker->hasArrived());
   walker->advance(2.5f);
   walker->advance(0.1f);
   EXPECT_TRUE(walker->hasArrived());
   EXPECT_STREQ("Idle01", actionOf(figure));
   EXPECT_NEAR(29.99f, figure->getPosition().x, 1e-3);

   // A route walked back along -x faces the other way.
   ASSERT_TRUE(walker->setRoute({Point3F(30, 0, 0), Point3F(0, 0, 0)}));
   walker->advance(1.0f);
   EXPECT_NEAR(-M_PI / 2, yawOf(figure->getTransform()), 1e-4);
   EXPECT_FALSE(walker->setRoute({Point3F(5, 5, 5)}));
   EXPECT_NEAR(24.0f, walker->getPath()->pointAtDistance(6.0f).x, 1e-3); // the route kept
   // A route of two equal points gives no direction: the facing stays.
   ASSERT_TRUE(walker->setRoute({Point3F(4, 4, 0), Point3F(4, 4, 0)}));
   walker->advance(0.5f);
   EXPECT_NEAR(-M_PI / 2, yawOf(figure->getTransform()), 1e-4);
   EXPECT_NEAR(4.0f, figure->getPosition().x, 1e-4);
}

TEST_F(PatriaWalkerTest, AnAttackingWalkerAttacksOnArrivalAndEveryTwoSeconds)
{
   walker = std::make_unique<PatriaWalker>("Hero", type);
   Unit* figure = walker->getFigure();
   ASSERT_NE(nullptr, figure);
   walker->mAttacking = true;
   ASSERT_TRUE(walker->setRoute({Point3F(0, 0, 0), Point3F(0, 6, 0)}));
   walker->advance(0.5f);
   EXPECT_STREQ("Move01", actionOf(figure));
   EXPECT_FLOAT_EQ(0.0f, walker->mAttackTimer);
   // The attack is drawn from the global generator; the test soldier has
   // Attack01 and Attack02 but no Attack03, so the draw is made to pick
   // one it has, whatever earlier tests left in the generator.
   S32 seed = 1;
   while (MRandomLCG(seed).randI(0, 2) == 2)
      ++seed;
   gRandomGenerator.setSeed(seed);
   const std::string expected = "Attack0" + std::to_string(MRandomLCG(seed).randI(0, 2) + 1);
   walker->advance(0.6f); // arrives: attacks at once
   EXPECT_TRUE(walker->hasArrived());
   EXPECT_FLOAT_EQ(PatriaWalker::AttackInterval, walker->mAttackTimer);
   EXPECT_EQ(expected, actionOf(figure));
   EXPECT_NEAR(PatriaWalker::AttackYaw, yawOf(figure->getRenderTransform()), 1e-4);
   walker->advance(1.5f);
   EXPECT_FLOAT_EQ(0.5f, walker->mAttackTimer);
   walker->advance(0.5f); // reaches 0: the next attack
   EXPECT_FLOAT_EQ(PatriaWalker::AttackInterval, walker->mAttackTimer);
   walker->mAttacking = false;
   walker->advance(0.1f);
   EXPECT_STREQ("Idle01", actionOf(figure));
}

TEST_F(PatriaWalkerTest, WithoutADatablockTheRouteStillAdvances)
{
   type->setUnitId(99);
   walker = std::make_unique<PatriaWalker>("Ghost", type);
   EXPECT_EQ(nullptr, walker->getFigure());
   ASSERT_TRUE(walker->setRoute({Point3F(0, 0, 0), Point3F(3, 0, 0)}));
   walker->advance(1.0f);
   EXPECT_TRUE(walker->hasArrived());
   SimObjectPtr<SimObject> path = walker->getPath();
   walker.reset();
   EXPECT_EQ(nullptr, path.getObject());
}
