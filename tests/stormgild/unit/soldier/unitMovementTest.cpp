// A battle soldier's movement: the step and arrival, separation from
// neighbours, building edges, steering round neighbours, side-stepping a
// fighting friend, oscillation, the map boundary, and a host walking a unit
// round a building to its goal.
#include "../soldierWorld.h"

#include "console/consoleTypes.h"

#include <cmath>

using namespace Thaumarchs;

namespace
{
// A building's ground rectangle: a scene object with a world box.
class BuildingBox : public SceneObject
{
public:
   typedef SceneObject Parent;
   // The box spans z 0 to 3. With an identity transform its object box and world box coincide, so
   // the arguments can be read as map coordinates.
   static BuildingBox* make(F32 minX, F32 minY, F32 maxX, F32 maxY, bool collision)
   {
      auto* box = new BuildingBox;
      box->mObjBox = Box3F(Point3F(minX, minY, 0.0f), Point3F(maxX, maxY, 3.0f));
      MatrixF identity;
      box->setTransform(identity);
      // The flag goes in as field text, "1" or "0". Units walk through a box that has it off,
      // which the building edge test relies on.
      box->setDataField(StringTable::insert("collision"), nullptr, collision ? "1" : "0");
      return registerOrDelete(box);
   }
};

// The map is the half plane x < limit; its one boundary edge runs along x = limit.
class HalfPlane : public MapBoundary
{
public:
   explicit HalfPlane(F32 limit) : mLimit(limit) {}
   bool isInsideMap(const Point3F& point) const override { return point.x < mLimit; }
   // The origin as a result means no crossing. With the limit at 10, a step from x = 9.99 to x =
   // 10.15 gives t = 0.01 / 0.16 = 0.0625 and a point at x = 10.
   Point3F findClosestIntersection(const Point3F& start, const Point3F& end) const override
   {
      // An end exactly on the limit makes the product 0 and counts as no crossing. Equal x values
      // give a square, which is not negative, so the division below never has a zero divisor.
      if ((start.x - mLimit) * (end.x - mLimit) >= 0.0f)
         return Point3F(0, 0, 0);
      const F32 t = (mLimit - start.x) / (end.x - start.x);
      return start + (end - start) * t;
   }
   bool findCrossedBoundaryEdge(const Point3F& start, const Point3F& end, Edge* out) const override
   {
      // Reading the origin as no crossing needs a limit other than 0; with the 10 used here a real
      // crossing always has x = 10.
      if (findClosestIntersection(start, end) == Point3F(0, 0, 0))
         return false;
      // Both nodes carry the direction (-1, 0, 0), which points into the map. A redirected unit is
      // expected one radius along it from the chosen node.
      out->a = {Point3F(mLimit, -100, 0), Point3F(-1, 0, 0)};
      out->b = {Point3F(mLimit, 100, 0), Point3F(-1, 0, 0)};
      return true;
   }
   std::vector<Point3F> getIntersections(const Point3F& start, const Point3F& end) const override
   {
      const Point3F at = findClosestIntersection(start, end);
      return at == Point3F(0, 0, 0) ? std::vector<Point3F>{} : std::vector<Point3F>{at};
   }

private:
   F32 mLimit;
};

class UnitMovementTest : public SoldierWorld
{
protected:
   // A host unit of the squad at p, moving toward goal at speed.
   SoldierProbe* mover(Squad* squad, const Point3F& p, const Point3F& goal, F32 speed = 5.0f,
                       const char* dataBlock = "TestSoldierData")
   {
      SoldierProbe* unit = makeSoldier(p, squad, false, dataBlock);
      unit->setSpeed(speed);
      unit->mPosition = p;
      unit->moveToward(Point3F(0, 0, 0), goal);
      // The state is set after the goal, so the unit already has a destination when it counts as
      // moving.
      unit->setState(UnitStateMove);
      return unit;
   }
};

TEST_F(UnitMovementTest, AStepWithinTheDistanceArrivesWithoutMoving)
{
   // One step is 5 x 0.032 = 0.16 long, so a goal 0.15 away lies within it.
   Squad* squad = makeSquad();
   SoldierProbe* unit = mover(squad, Point3F(0, 0, 0), Point3F(0, 0.15f, 0));
   unit->stepMovement();
   // Arrival does not snap to the goal: the unit stays where it stood, 0.15 short.
   EXPECT_EQ(Point3F(0, 0, 0), unit->mPosition);
   EXPECT_EQ(UnitStateIdle, unit->getState()); // the goal: stopped
   EXPECT_EQ(0.0f, unit->getDestinationDistance());
   EXPECT_EQ(Point3F(0, 0, 0), unit->getVelocity());

   // Further away it steps 5 x 0.032 along the way, and a client ghost never arrives.
   SoldierProbe* far = mover(squad, Point3F(5, 0, 0), Point3F(5, 10, 0));
   far->stepMovement();
   EXPECT_NEAR(0.16f, far->mPosition.y, 1e-6f);
   // The next position runs one step ahead of the current one: 0.16 after this step, 0.32 after
   // the following one.
   EXPECT_NEAR(0.32f, far->mNextPosition.y, 1e-6f);
   EXPECT_NEAR(5.0f, far->getVelocity().y, 1e-4f);
   SoldierProbe* ghost = makeSoldier(Point3F(9, 0, 0), squad, true);
   ghost->setSpeed(5.0f);
   ghost->mState = UnitStateMove;
   ghost->mPosition = Point3F(9, 0, 0);
   // 0.1 is less than the 0.16 step, so a host unit would have arrived here.
   ghost->mDestination = Point3F(9, 0.1f, 0);
   ghost->stepMovement();
   EXPECT_EQ(UnitStateMove, ghost->getState());
   // Holding position or a squad whose movement is off does not move.
   squad->setHoldPosition(true);
   far->stepMovement();
   // Still the 0.16 of the first step: the hold on the squad reaches a unit that was already on
   // its way.
   EXPECT_NEAR(0.16f, far->mPosition.y, 1e-6f);
}

TEST_F(UnitMovementTest, SeparationNeighboursTable)
{
   Squad* squad = makeSquad();
   Squad* enemies = makeSquad();
   // The enemy row depends on this link, because a neighbour is exempt through the squad's target,
   // not through the unit's own, which is unset until the end.
   squad->setTargetSquad(enemies);
   SoldierProbe* unit = mover(squad, Point3F(0, 0, 0), Point3F(0, 10, 0));
   const F32 r = unit->getScaledRadius();
   struct Case
   {
      const char* what;
      Point3F at;
      Squad* of;
      const char* dataBlock;
      // A 1 demands a push in the positive direction and a 0 demands none beyond 1e-4; the size of
      // the push is not checked.
      F32 x, y; // sign of the push
   };
   // The offset (0.1, 0.5) is about 11 degrees off the heading, well inside 30. The same spot is
   // reused for the enemy and the short unit, so only the exemption differs between those rows.
   const Case cases[] = {
      {"ahead within 30 degrees pushes right", Point3F(0.1f, 0.5f, 0), nullptr, "TestSoldierData", 1, 0},
      {"behind pushes forward", Point3F(0, -0.5f, 0), nullptr, "TestSoldierData", 0, 1},
      {"beside pushes away", Point3F(-0.5f, 0, 0), nullptr, "TestSoldierData", 1, 0},
      {"a target-squad unit never pushes", Point3F(0.1f, 0.5f, 0), enemies, "TestSoldierData", 0, 0},
      {"a unit less than half as tall never pushes", Point3F(0.1f, 0.5f, 0), nullptr, "ShortData", 0, 0},
      {"bodies apart do not push", Point3F(0, 3 * r, 0), nullptr, "TestSoldierData", 0, 0},
      {"a unit on the same spot is skipped", Point3F(0, 0, 0), nullptr, "TestSoldierData", 0, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      SoldierProbe* other = makeSoldier(c.at, c.of, false, c.dataBlock);
      const Point3F push = unit->computeSeparation();
      // This matters for the neighbour on the same spot, where a zero-length offset could turn
      // into NaN. Comparisons with NaN are false, so the three checks below would pass without it.
      EXPECT_TRUE(std::isfinite(push.x) && std::isfinite(push.y));
      EXPECT_EQ(c.x > 0, push.x > 1e-4f) << push.x;
      EXPECT_EQ(c.y > 0, push.y > 1e-4f) << push.y;
      EXPECT_FALSE(push.x < -1e-4f || push.y < -1e-4f);
      // The neighbour must go before the next row, or its push would be added to that of the next
      // one.
      other->deleteObject();
   }
   // A fighting squad mate beside is passed on the right; the own target never pushes.
   SoldierProbe* mate = makeSoldier(Point3F(-0.5f, 0.2f, 0), squad);
   mate->mState = UnitStateAttack;
   EXPECT_GT(unit->computeSeparation().x, 0.0f);
   // The mate stands 0.2 ahead as well as to the left, yet the push is purely sideways.
   EXPECT_NEAR(0.0f, unit->computeSeparation().y, 1e-5f);
   // The mate keeps its place and state, so the push can only vanish because it is now the target.
   unit->setTarget(mate);
   EXPECT_EQ(Point3F(0, 0, 0), unit->computeSeparation());
}

TEST_F(UnitMovementTest, ABuildingEdgeRedirectsToTheCornerNearerTheGoal)
{
   Squad* squad = makeSquad();
   BattleRoster::get(false).addBuilding(keep(BuildingBox::make(-1, -1, 1, 1, false)));
   SoldierProbe* walker = mover(squad, Point3F(0.2f, -1.2f, 0), Point3F(0.2f, 10, 0));
   walker->stepMovement(); // collision off: walked through
   EXPECT_EQ(Point3F(0.2f, 10, 0), walker->getDestination());

   // The box that can be walked through has to leave the roster before the solid one takes the
   // same rectangle.
   BattleRoster::get(false).clear();
   BattleRoster::get(false).addBuilding(keep(BuildingBox::make(-1, -1, 1, 1, true)));
   SoldierProbe* unit = mover(squad, Point3F(0.2f, -1.2f, 0), Point3F(0.2f, 10, 0));
   unit->stepMovement();
   // The lower edge ends at (-1, -1) and (1, -1). The goal at x = 0.2 is 0.8 sideways from the
   // right corner and 1.2 from the left. The turn comes while the unit's centre is still outside,
   // since a step from y = -1.2 reaches only -1.04.
   EXPECT_EQ(Point3F(1, -1, 0), unit->getDestination());
   EXPECT_TRUE(unit->isDirectToGoal());
   SoldierProbe* left = mover(squad, Point3F(-0.2f, -1.2f, 0), Point3F(-0.4f, 10, 0));
   left->stepMovement();
   // Here the goal is at x = -0.4, 0.6 from the left corner and 1.4 from the right, so the choice
   // flips.
   EXPECT_EQ(Point3F(-1, -1, 0), left->getDestination());
}

TEST_F(UnitMovementTest, SteerAroundStopsOrRegoalsCloseToTheGoal)
{
   Squad* squad = makeSquad();
   // This soldier only supplies the radius for the table and stands far from the units at the
   // origin.
   SoldierProbe* probe = makeSoldier(Point3F(50, 50, 0), squad);
   const F32 r = probe->getScaledRadius();
   struct Case
   {
      F32 goalDistance;
      S32 state;
      bool regoal;
   };
   // Goal distances are in radii. At 3 the unit takes a detour, at 1.5 it gives up and stops, and
   // at 0.5 it keeps moving with a new goal.
   const Case cases[] = {{3.0f, UnitStateMove, false}, {1.5f, UnitStateIdle, false}, {0.5f, UnitStateMove, true}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.goalDistance);
      SoldierProbe* unit = mover(squad, Point3F(0, 0, 0), Point3F(0, c.goalDistance * r, 0));
      const Point3F push(1, 0, 0);
      unit->steerAround(push);
      EXPECT_EQ(c.state, unit->getState());
      // The heading (0, 1) plus the push (1, 0) points along (1, 1). Scaled to 1.5 radii from the
      // origin, that is about 1.06 radii on each axis.
      const Point3F candidate = Point3F(1, 1, 0) * (1.5f * r / std::sqrt(2.0f));
      if (c.state == UnitStateMove && !c.regoal)
         EXPECT_TRUE((unit->getDestination() - candidate).len() < 1e-4f);
      if (c.regoal)
         EXPECT_TRUE((unit->getGoal() - candidate).len() < 1e-4f);
      // The goal may change only in the row that expects it; a detour or a stop leaves it alone.
      EXPECT_EQ(c.regoal, false == (unit->getGoal() == Point3F(0, c.goalDistance * r, 0)));
      EXPECT_TRUE(unit->isDirectToGoal() || c.regoal);
   }
}

TEST_F(UnitMovementTest, AFightingFriendMakesASquareUnitStepAsideButNotAnElongatedOne)
{
   Squad* squad = makeSquad();
   struct Case
   {
      const char* dataBlock;
      bool steps;
   };
   for (const Case& c : {Case{"TestSoldierData", true}, Case{"LongData", false}})
   {
      SCOPED_TRACE(c.dataBlock);
      SoldierProbe* unit = mover(squad, Point3F(0, 0, 0), Point3F(0, 10, 0), 5.0f, c.dataBlock);
      unit->mState = UnitStateAttackMove;
      unit->setTeam(1);
      // The friend belongs to no squad, so the shared team alone makes it a friend.
      SoldierProbe* friendUnit = makeSoldier(Point3F(0, 0, 0), nullptr);
      friendUnit->setTeam(1);
      friendUnit->mState = UnitStateAttack;
      const F32 sum = unit->getScaledRadius() + friendUnit->getScaledRadius();
      // The radii are known only once both units exist, so the friend is moved afterwards. At 0.6
      // of the summed radii the two bodies overlap.
      friendUnit->setPositionYaw(Point3F(0, 0.6f * sum, 0), Point3F(0, 0, 0));
      EXPECT_EQ(c.steps, unit->sidestepFriendly(Point3F(0, 10, 0)));
      if (c.steps)
      {
         // Away from the enemy is -y; its right side is -x.
         EXPECT_NEAR(-unit->getScaledRadius(), unit->getDestination().x, 1e-4f);
         EXPECT_NEAR(0.0f, unit->getDestination().y, 1e-4f);
         EXPECT_TRUE(unit->isDirectToGoal());
      }
      // Nothing but the friend's state changes, which shows that an idle friend does not cause a
      // side-step even for the square unit.
      friendUnit->mState = UnitStateIdle;
      EXPECT_FALSE(unit->sidestepFriendly(Point3F(0, 10, 0)));
      friendUnit->deleteObject();
      unit->deleteObject();
   }
}

TEST_F(UnitMovementTest, OscillationSendsTheUnitStraightToItsGoal)
{
   Squad* squad = makeSquad();
   SoldierProbe* unit = mover(squad, Point3F(0, 0, 0), Point3F(0, 10, 0));
   EXPECT_FALSE(unit->isOscillating());
   // The points are 0.2 apart and the last two repeat the first two, the back and forth that
   // counts as oscillation.
   for (F32 x : {0.1f, -0.1f, 0.1f, -0.1f})
      unit->setMoveDestination(Point3F(x, 0, 5));
   EXPECT_EQ(4u, unit->getRecentDestinations().size());
   EXPECT_EQ(5.0f, unit->getRecentDestinations().back().z); // kept with the z it was given
   EXPECT_TRUE(unit->isOscillating());
   // Reaching a destination while oscillating drops the detours and makes the goal itself the
   // destination.
   unit->onDestinationReached();
   EXPECT_TRUE(unit->isDirectToGoal());
   EXPECT_EQ(unit->getGoal(), unit->getDestination());
   // Bad destinations are ignored entirely.
   unit->setMoveDestination(Point3F(std::nanf(""), 0, 0));
   EXPECT_EQ(unit->getGoal(), unit->getDestination());
}

TEST_F(UnitMovementTest, TheMapBoundaryRedirectsAndStops)
{
   // The boundary is installed by address, so this local has to outlive the steps below.
   HalfPlane boundary(10.0f);
   MapBoundary::install(&boundary);
   Squad* squad = makeSquad();
   // A step across the boundary heads for the edge's node nearer the goal, beside it.
   SoldierProbe* unit = mover(squad, Point3F(9.99f, 0, 0), Point3F(20, 50, 0));
   unit->stepMovement();
   EXPECT_NEAR(10.0f - unit->getScaledRadius(), unit->getDestination().x, 1e-4f);
   // The node at y = 100 is 50 from the goal's y and the one at -100 is 150 from it. Keeping x one
   // radius inside leaves room for the body.
   EXPECT_NEAR(100.0f, unit->getDestination().y, 1e-4f);
   // Steering toward outside the map near the goal stops the unit.
   SoldierProbe* near = mover(squad, Point3F(9.5f, 0, 0), Point3F(9.5f, 0.5f, 0));
   // A push of 5 outweighs the heading of 1, so the point to steer for lies almost straight toward
   // the boundary.
   near->steerAround(Point3F(5, 0, 0));
   EXPECT_EQ(UnitStateIdle, near->getState());
}

TEST_F(UnitMovementTest, AHostUnitWalksRoundABuildingAndStops)
{
   Squad* squad = makeSquad();
   BattleRoster::get(false).addBuilding(keep(BuildingBox::make(-1, 2, 1, 4, true)));
   // The straight way from (0, 0) to (2, 6) runs through the rectangle.
   const Point3F goal(2, 6, 0);
   // The straight line meets y = 2 at x = 0.67, between the corners at -1 and 1, so a detour is
   // needed.
   SoldierProbe* unit = mover(squad, Point3F(0, 0, 0), goal);
   bool entered = false, turned = false;
   // The detour by (1, 2) is about 6.4 long, some 40 steps of 0.16. The cap of 400 only ends the
   // loop if the unit never stops.
   for (int tick = 0; tick < 400 && unit->getState() == UnitStateMove; ++tick)
   {
      unit->simulateTick(nullptr);
      const Point3F p = unit->getPosition();
      // The comparisons are strict, so touching an edge or standing on the corner does not count
      // as entering.
      entered |= p.x > -1 && p.x < 1 && p.y > 2 && p.y < 4;
      turned |= unit->getDestination() == Point3F(1, 2, 0);
   }
   EXPECT_TRUE(turned);
   EXPECT_FALSE(entered);
   EXPECT_EQ(UnitStateIdle, unit->getState());
   // A unit stops up to one step, 0.16, short of its goal, hence the tolerance of 0.2.
   EXPECT_LT((unit->getPosition() - goal).len(), 0.2f);
}
} // namespace
