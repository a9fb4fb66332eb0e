// A mob squad's orders: the patrol an empty list gives, the orders a match
// update leaves out, the arrivals that advance the queue, the counted turn
// orders, the waypoint patrol's walk back and forth, the names scripts see,
// and an order whose script deletes its squad.
#include "mobWorld.h"

#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/unit/squad/mobSquadOrder.h"

#include <bit>

using namespace Thaumarchs;
using Thaumarchs::GameServer::MobOrderRecord;

namespace
{
// The tests start orders by hand and let time pass by calling simulateTick. Where a walk has to
// end, a test plays the arrival itself by setting the unit's state.
class MobOrderTest : public MobWorld
{
protected:
   MobSquad* loneMob(const Point3F& at = Point3F(0, 0, 0))
   {
      MobSquad* made = squadOf(new MobSquad("Wolves", 1, 5), 1, 9, at, 1.0f);
      made->setPost(at);
      return made;
   }
   static SoldierProbe* unitOf(Squad* squad) { return static_cast<SoldierProbe*>(squad->getUnits().front()); }
   static Point2F goalOf(Squad* squad)
   {
      const Point3F goal = unitOf(squad)->getGoal();
      return Point2F(goal.x, goal.y);
   }
   static MobOrderRecord order(U8 kind, U32 target = 0)
   {
      MobOrderRecord record;
      record.mKind = kind;
      record.mTargetId = target;
      record.mDuration = MobOrderRecord::DefaultDuration;
      return record;
   }
   // An action point of the match at (x, y).
   void actionPoint(U32 id, F32 x, F32 y)
   {
      // Orders find a point by its id in the match's table, so the last line of this helper is
      // what makes a target id valid. The place is set before the location is registered, and the
      // record is registered before it is linked.
      auto* location = keep(new ActionPointLocation);
      MatrixF at;
      at.setPosition(Point3F(x, y, 0));
      location->setTransform(at);
      EXPECT_TRUE(location->registerObject());
      auto* record = new GameServer::ActionPoint;
      record->mActionPointId = id;
      EXPECT_TRUE(record->registerObject());
      location->setRecord(record);
      match->mActionPoints[id] = location;
   }
};

TEST_F(MobOrderTest, AnEmptyListPatrolsWithinFiveOfThePost)
{
   const Point3F post(30, 40, 0);
   MobSquad* wolves = loneMob(post);
   wolves->setInitialOrders({}, 7);
   ASSERT_EQ(1u, wolves->getQueuedOrderCount());
   wolves->startNextOrder();
   EXPECT_STREQ("Patrol", wolves->getCurrentOrderName());
   EXPECT_EQ(7, wolves->getCurrentOrder()->getActionPointId());

   // A step every 63 ticks (more than 2 s) while the unit stands idle; each
   // lands within the radius of 5 of the post, then 4 toward the origin.
   const Point2F inward = Point2F(-post.x, -post.y) * (4.0f / Point2F(post.x, post.y).len());
   // The post is 50 from the origin, so the shift of 4 is (-30, -40) * 4 / 50 = (-2.4, -3.2).
   std::vector<Point2F> steps;
   for (S32 t = 1; t <= 63 * 8; ++t)
   {
      wolves->simulateTick(nullptr);
      if (unitOf(wolves)->getState() == UnitStateIdle)
         continue;
      EXPECT_EQ(0, t % 63) << "a step at tick " << t;
      steps.push_back(goalOf(wolves));
      unitOf(wolves)->setState(UnitStateIdle); // arrived
   }
   ASSERT_EQ(8u, steps.size());
   for (const Point2F& step : steps)
   {
      // The inward shift is almost the same for every point this near the post.
      const Point2F offset = step - Point2F(post.x, post.y) - inward;
      // The shift points to the origin from the step's own point, not from the post. A point 5 to
      // the side turns it by about 5 / 50, which moves it by some 4 * 0.1 = 0.4, within the margin
      // of 0.5.
      EXPECT_LE(std::fabs(offset.x), 5.0f + 0.5f) << step.x << ", " << step.y;
      EXPECT_LE(std::fabs(offset.y), 5.0f + 0.5f) << step.x << ", " << step.y;
   }
   EXPECT_NE(steps[0].x, steps[1].x);

   // A patrol that strayed beyond radius + 5 without a threat walks back to
   // where its order started.
   unitOf(wolves)->setPosition(Point3F(60, 40, 0));
   // The unit now stands 30 from the post, beyond the 10 allowed. The centre is worked out again
   // after the move, so that the squad's place matches its unit's.
   wolves->calcCenter();
   wolves->simulateTick(nullptr);
   // The way back leads to the exact post, without a random offset or the shift toward the origin,
   // and it starts on the next tick instead of after 63.
   EXPECT_NEAR(post.x, goalOf(wolves).x, 1e-3f);
   EXPECT_NEAR(post.y, goalOf(wolves).y, 1e-3f);
}

// The same list goes through both entrances. A spawn keeps the first three records and drops code
// 42; an update also drops the intro and the waypoint patrol, so that Idle alone is left.
TEST_F(MobOrderTest, AnUpdateLeavesIntroAndWaypointPatrolOutAndASpawnKeepsThem)
{
   std::vector<MobOrderRecord> list{order(MobOrderRecord::Intro), order(MobOrderRecord::WaypointPatrol),
                                    order(MobOrderRecord::Idle), order(42)};
   MobSquad* spawned = loneMob();
   spawned->setInitialOrders(list, 3);
   EXPECT_EQ(3u, spawned->getQueuedOrderCount()) << "code 42 names no order";
   spawned->startNextOrder();
   EXPECT_EQ(UnitStateIntroPending, unitOf(spawned)->getState());
   EXPECT_STREQ("Idle", spawned->getCurrentOrderName()) << "an intro is named Idle";

   MobSquad* updated = loneMob(Point3F(50, 0, 0));
   updated->setInitialOrders({order(MobOrderRecord::Move, 99)}, 3);
   // An update starts its first order itself, which is why the queue is empty afterwards without a
   // call of startNextOrder.
   updated->applyOrderUpdate(list, 4);
   EXPECT_EQ(0u, updated->getQueuedOrderCount());
   ASSERT_NE(nullptr, updated->getCurrentOrder());
   // The kind is checked and not the name, since an intro is named Idle too.
   EXPECT_EQ(MobSquadOrder::IdleKind, updated->getCurrentOrder()->getKind());
   EXPECT_EQ(4, updated->getCurrentOrder()->getActionPointId());
   EXPECT_EQ(UnitStateIdle, unitOf(updated)->getState());
}

// A move ends when it is updated, not when it starts, so even a target 3 away needs one tick.
TEST_F(MobOrderTest, AMoveWithinFiveEndsOnItsFirstUpdateAndAMissingTargetKeepsTheSquad)
{
   actionPoint(11, 3, 0);
   actionPoint(12, 40, 0);
   struct Case
   {
      std::vector<MobOrderRecord> list;
      const char* after; // the current order after one update
      U32 queued;
   };
   // Point 11 is 3 from the squad and ends the order; point 12 is 40 away and does not. One update
   // moves on by one order: in the third row Aggressive ends and the move to 12 becomes current. A
   // turn order stays current after the update, so the last row still has its move queued.
   const Case cases[] = {
      {{order(MobOrderRecord::Move, 11), order(MobOrderRecord::Patrol)}, "Patrol", 0},
      {{order(MobOrderRecord::Move, 11)}, "Idle", 0},
      {{order(MobOrderRecord::Aggressive, 11), order(MobOrderRecord::Move, 12)}, "Move", 0},
      {{order(MobOrderRecord::Move, 12), order(MobOrderRecord::Patrol)}, "Move", 1},
      {{order(MobOrderRecord::TurnInvulnerable), order(MobOrderRecord::Move, 11)}, "Unknown", 1},
   };
   for (const Case& c : cases)
   {
      MobSquad* wolves = loneMob();
      wolves->setInitialOrders(c.list, 1);
      wolves->startNextOrder();
      unitOf(wolves)->setState(UnitStateIdle); // standing where it was
      wolves->simulateTick(nullptr);
      EXPECT_STREQ(c.after, wolves->getCurrentOrderName()) << c.list.size() << " " << S32(c.list[0].mKind);
      EXPECT_EQ(c.queued, wolves->getQueuedOrderCount());
      wolves->deleteObject();
   }

   // The empty queue's Idle is never started: the unit keeps its state.
   MobSquad* wolves = loneMob();
   wolves->setInitialOrders({order(MobOrderRecord::Move, 11)}, 1);
   wolves->startNextOrder();
   unitOf(wolves)->setState(UnitStateIdle);
   wolves->simulateTick(nullptr);
   EXPECT_STREQ("Idle", wolves->getCurrentOrderName());
   // The id 0 tells this fallback Idle from an order out of the list, which would carry the 1
   // given above.
   EXPECT_EQ(0, wolves->getCurrentOrder()->getActionPointId());

   MobSquad* lost = loneMob(Point3F(0, 30, 0));
   // The match holds points 11 and 12, so 77 finds nothing. The order then logs an error on each
   // update and stays current, so two ticks give two lines.
   lost->setInitialOrders({order(MobOrderRecord::Move, 77)}, 1);
   lost->startNextOrder();
   ConsoleCapture capture;
   lost->simulateTick(nullptr);
   lost->simulateTick(nullptr);
   EXPECT_STREQ("Move", lost->getCurrentOrderName());
   EXPECT_EQ(2, std::count_if(capture.all().begin(), capture.all().end(), [](const auto& line) {
                return line.second == "ERROR, faulty actionpoint in current mission for moborder move";
             }));
   EXPECT_EQ(UnitStateIdle, unitOf(lost)->getState()) << "the squad stays where it is";
}

// Turn orders are counted: two invulnerable and one vulnerable leave 2 - 1 = 1, still
// invulnerable, and the second vulnerable order brings the count to 0.
TEST_F(MobOrderTest, TurnOrdersCountSoTwoInvulnerableListsOutlastOneVulnerable)
{
   MobSquad* wolves = loneMob();
   // The turn takes effect when the update starts it, so no tick is needed. The Idle behind it
   // stays queued, which is why the current order is named Unknown.
   const auto update = [&](U8 kind) { wolves->applyOrderUpdate({order(kind), order(MobOrderRecord::Idle)}, 2); };
   update(MobOrderRecord::TurnInvulnerable);
   update(MobOrderRecord::TurnInvulnerable);
   update(MobOrderRecord::TurnVulnerable);
   EXPECT_TRUE(wolves->isInvulnerable());
   EXPECT_TRUE(wolves->isImmune());
   EXPECT_STREQ("Unknown", wolves->getCurrentOrderName());
   update(MobOrderRecord::TurnVulnerable);
   EXPECT_FALSE(wolves->isInvulnerable());
   EXPECT_FALSE(wolves->isImmune());

   update(MobOrderRecord::TurnInactive);
   EXPECT_FALSE(wolves->isAttackEnabled());
   EXPECT_FALSE(wolves->isAbilitiesEnabled());
   EXPECT_FALSE(wolves->isMovementEnabled());
   update(MobOrderRecord::TurnActive);
   EXPECT_TRUE(wolves->isAttackEnabled());
   EXPECT_TRUE(wolves->isAbilitiesEnabled());
   EXPECT_TRUE(wolves->isMovementEnabled());
}

// At an end of the path the squad turns round without repeating the point it stands on: a, b, c,
// then b, a, then b, c.
TEST_F(MobOrderTest, AWaypointPatrolWalksToTheEndAndBack)
{
   const Point3F a(0, 0, 0), b(10, 0, 0), c(10, 10, 0);
   // The points are stored as the bit patterns of floats in U32 fields, hence the bit_cast below;
   // a plain conversion would turn 10.0 into the integer 10.
   MobOrderRecord path = order(MobOrderRecord::WaypointPatrol);
   for (const Point3F& p : {a, b, c})
      path.mPoints.emplace_back(std::bit_cast<U32>(p.x), std::bit_cast<U32>(p.y));
   MobSquad* wolves = loneMob();
   wolves->setInitialOrders({path}, 1);
   wolves->startNextOrder();
   EXPECT_STREQ("Unknown", wolves->getCurrentOrderName());

   // Each leg: the first point walked at once, the rest queued; the next
   // leg starts when the unit stands idle at the end of the last.
   const std::vector<std::pair<Point3F, Point3F>> legs{{b, c}, {b, a}, {b, c}, {b, a}};
   for (const auto& [first, then] : legs)
   {
      EXPECT_NEAR(first.x, goalOf(wolves).x, 1e-3f);
      EXPECT_NEAR(first.y, goalOf(wolves).y, 1e-3f);
      ASSERT_EQ(1u, wolves->getQueuedDestinations().size());
      EXPECT_EQ(Point2F(then.x, then.y), Point2F(wolves->getQueuedDestinations()[0].x,
                                                 wolves->getQueuedDestinations()[0].y));
      wolves->simulateTick(nullptr);
      EXPECT_NEAR(first.x, goalOf(wolves).x, 1e-3f) << "busy: the leg goes on";
      // The walk of the leg's last point, then the arrival.
      wolves->moveTo(then, false, true);
      // Idle is what marks the arrival; while the unit was still walking, the tick above did not
      // start a new leg.
      unitOf(wolves)->setState(UnitStateIdle);
      wolves->simulateTick(nullptr);
   }

   // One waypoint: nothing to walk.
   MobOrderRecord single = order(MobOrderRecord::WaypointPatrol);
   single.mPoints.emplace_back(std::bit_cast<U32>(5.0f), std::bit_cast<U32>(5.0f));
   MobSquad* still = loneMob(Point3F(0, 50, 0));
   still->setInitialOrders({single}, 1);
   still->startNextOrder();
   still->simulateTick(nullptr);
   EXPECT_EQ(UnitStateIdle, unitOf(still)->getState());
   EXPECT_TRUE(still->getQueuedDestinations().empty());
}

TEST_F(MobOrderTest, ScriptsSeeTheOrderKindsAndAnIntroWhoseScriptDeletesTheSquadEndsThere)
{
   actionPoint(11, 30, 0);
   struct Case
   {
      MobOrderRecord record;
      const char* name;
   };
   MobOrderRecord swap = order(MobOrderRecord::SwapTeam);
   swap.mNewTeam = 0; // no team change
   const Case cases[] = {{order(MobOrderRecord::Idle), "Idle"},
                         {order(MobOrderRecord::Patrol), "Patrol"},
                         {order(MobOrderRecord::Aggressive, 11), "AttackMove"},
                         {order(MobOrderRecord::Move, 11), "Move"},
                         {swap, "Unknown"},
                         {order(MobOrderRecord::Vanish), "Unknown"}};
   for (const Case& c : cases)
   {
      MobSquad* wolves = loneMob(Point3F(0, 60, 0));
      wolves->setInitialOrders({c.record}, 1);
      wolves->startNextOrder();
      EXPECT_EQ(c.name, eval("return " + std::to_string(wolves->getId()) + ".getCurrentOrder();"));
   }

   // The intro's script deletes the squad: the order and the tick stop there.
   MobSquad* doomed = loneMob(Point3F(0, 90, 0));
   doomed->assignName("DoomedWolves");
   // Replaces the function the intro calls on a unit with one that deletes the squad, by the name
   // assigned above, in the middle of the order's start.
   eval("function Unit::pickIntroAnimation(%this, %n) { $introRuns++; DoomedWolves.delete(); }");
   eval("$introRuns = 0;");
   MobOrderRecord intro = order(MobOrderRecord::Intro);
   // The flag asks for a step after the script has run, one that would touch the squad once it is
   // gone.
   intro.mSecondFlag = true; // and reset threat afterwards
   doomed->setInitialOrders({intro, order(MobOrderRecord::Idle)}, 1);
   // This pointer turns null when its object is deleted; the raw pointer doomed must not be used
   // after startNextOrder.
   SimObjectPtr<MobSquad> held(doomed);
   doomed->startNextOrder();
   EXPECT_FALSE(held);
   EXPECT_EQ("1", eval("return $introRuns;"));
   // Script functions are global to the console, so the deleting version is replaced before
   // another intro can run it.
   eval("function Unit::pickIntroAnimation(%this, %n) {}");
}
} // namespace
