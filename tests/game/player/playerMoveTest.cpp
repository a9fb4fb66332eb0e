// Player movement and the collision sweep on blocks of geometry: standing,
// slopes, landings and recovery, stepping up, crease sliding, jumping,
// physical zones, pushing, the base box and the hit location.
#include "playerTestSupport.h"

#include "../../core/consoleCapture.h"
#include "game/connection/moveRecord.h"
#include "math/mMathFn.h"
#include "sim/container.h"

#include <cmath>

namespace
{
class PlayerMoveTest : public PlayerWorld
{
protected:
   // A wide static floor whose top is at z = 0.
   TestBlock* floor(bool isStatic = true)
   {
      return keep(TestBlock::make(Box3F(-50, -50, -2, 50, 50, 0), isStatic));
   }
   static void tick(Player* player, const MoveRecord& move, U32 ticks = 1)
   {
      for (U32 i = 0; i < ticks; ++i)
         player->simulateTick(&move);
   }
   static MoveRecord forward()
   {
      MoveRecord move = neutralMove;
      move.y = 1.0f;
      return move;
   }
   // Falls straight down onto the floor from just above it at speed; the
   // state and recover ticks after the landing.
   PlayerProbe* land(F32 speed)
   {
      PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.0f, 0.0f, 0.2f));
      player->mVelocity.set(0.0f, 0.0f, -speed);
      player->refreshCollisionSet();
      player->sweepPosition(Player::TickSec);
      return player;
   }
};

TEST_F(PlayerMoveTest, StandingStillOnFlatGroundDoesNotCreep)
{
   floor();
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(3.0f, 4.0f, 0.0f));
   tick(player, neutralMove, 100);
   const Point3F p = player->getPosition();
   EXPECT_NEAR(3.0f, p.x, 1e-4f);
   EXPECT_NEAR(4.0f, p.y, 1e-4f);
   EXPECT_NEAR(0.0f, p.z, 0.02f);
   EXPECT_LT(player->getVelocity().len(), 0.01f);
   EXPECT_TRUE(player->getContactCache().run);
   const F32 settled = p.z;
   tick(player, neutralMove, 100);
   EXPECT_FLOAT_EQ(settled, player->getPosition().z);
}

TEST_F(PlayerMoveTest, ASurfaceAtSeventyNineDegreesRunsButDoesNotJump)
{
   // The top of a block tilted so that its normal is 79 degrees from up.
   const F32 angle = 79.0f * M_PI_F / 180.0f;
   const Point3F normal(0.0f, std::sin(angle), std::cos(angle));
   MatrixF rotation;
   rotation.setColumn(0, Point3F(1, 0, 0));
   rotation.setColumn(1, Point3F(0, std::cos(angle), -std::sin(angle)));
   rotation.setColumn(2, normal);
   keep(TestBlock::makeOriented(-normal * 1.0f, Point3F(20, 20, 1), rotation, true));
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.0f, 0.0f, 0.0f));
   player->refreshCollisionSet();
   bool run = false, jump = true;
   Point3F contact(0, 0, 0);
   player->findGroundContact(&run, &jump, &contact);
   EXPECT_TRUE(run);
   EXPECT_FALSE(jump);
   EXPECT_NEAR(std::cos(angle), contact.z, 1e-4f);
}

TEST_F(PlayerMoveTest, LandingsRecoverByHowHardTheyHit)
{
   floor();
   // minImpactSpeed 25, recoverDelay 30.
   struct Case
   {
      F32 speed;
      S32 state;
      S32 ticks;
   };
   const Case cases[] = {{25.0f, Player::MoveStateMove, 0},
                         {25.0f + 0.9f * 25.0f, Player::MoveStateRecover, 30},
                         {25.0f + 0.45f * 25.0f, Player::MoveStateRecover, 16}};
   for (const Case& c : cases)
   {
      PlayerProbe* player = land(c.speed);
      SCOPED_TRACE(c.speed);
      EXPECT_EQ(c.state, player->getMoveState());
      if (c.state == Player::MoveStateRecover)
         EXPECT_EQ(c.ticks, player->getRecoverTicks());
      EXPECT_NEAR(0.0f, player->getPosition().z, 0.03f);
      EXPECT_FALSE(player->isFalling());
      player->deleteObject();
   }
   // A recovering player is back in Move once its ticks run out.
   PlayerProbe* player = land(25.0f + 0.9f * 25.0f * 0.05f);
   ASSERT_EQ(Player::MoveStateRecover, player->getMoveState());
   ASSERT_EQ(2, player->getRecoverTicks());
   tick(player, neutralMove, 4);
   EXPECT_EQ(Player::MoveStateMove, player->getMoveState());
   EXPECT_STREQ("Move", player->describeState());
}

TEST_F(PlayerMoveTest, PlayersStepUpOntoStaticLedgesOnly)
{
   for (bool isStatic : {true, false})
   {
      SCOPED_TRACE(isStatic);
      floor();
      TestBlock* ledge = keep(TestBlock::make(Box3F(-5, 2, 0, 5, 8, 0.5f), isStatic));
      PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.0f, 0.0f, 0.0f));
      tick(player, forward(), 20);
      const Point3F p = player->getPosition();
      if (isStatic)
      {
         EXPECT_GT(p.y, 3.0f);
         EXPECT_NEAR(0.51f, p.z, 0.01f); // the ledge and the step margin
      }
      else
      {
         EXPECT_LT(p.y, 1.51f);
         EXPECT_NEAR(0.0f, p.z, 0.05f);
      }
      player->deleteObject();
      ledge->deleteObject();
   }
}

TEST_F(PlayerMoveTest, ACreaseKeepsTheSpeedAndTurnsItAlongTheCrease)
{
   // Two walls whose faces meet along the x axis in a steep V.
   const Point3F nA(0.0f, 0.8f, 0.6f), nB(0.0f, -0.8f, 0.6f);
   MatrixF a, b;
   a.setColumn(0, Point3F(1, 0, 0));
   a.setColumn(1, Point3F(0, 0.6f, -0.8f));
   a.setColumn(2, nA);
   b.setColumn(0, Point3F(1, 0, 0));
   b.setColumn(1, Point3F(0, 0.6f, 0.8f));
   b.setColumn(2, nB);
   keep(TestBlock::makeOriented(Point3F(0, -3, 4) - nA, Point3F(20, 5, 1), a, true));
   keep(TestBlock::makeOriented(Point3F(0, 3, 4) - nB, Point3F(20, 5, 1), b, true));
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.0f, -0.3f, 1.5f));
   const Point3F v0(2.0f, 0.0f, -60.0f);
   player->mVelocity = v0;
   player->refreshCollisionSet();
   player->sweepPosition(Player::TickSec);

   const Point3F v1 = v0 + nA * (-mDot(v0, nA) + 0.01f);
   const Point3F v2 = v1 + nB * (-mDot(v1, nB) + 0.01f);
   const Point3F v = player->getVelocity();
   EXPECT_NEAR(v2.len(), v.len(), 0.01f);
   EXPECT_GT(v.x, 0.0f);
   EXPECT_NEAR(0.0f, v.y, 1e-3f);
   EXPECT_NEAR(0.0f, v.z, 1e-3f);
}

TEST_F(PlayerMoveTest, JumpingNeedsGroundUnderTheFeet)
{
   floor();
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.0f, 0.0f, 0.0f));
   tick(player, neutralMove, 2);
   MoveRecord jump = neutralMove;
   jump.trigger[2] = true;
   tick(player, jump);
   // jumpForce 75 / mass 9; the ground still holds the tick's gravity.
   EXPECT_NEAR(75.0f / 9.0f, player->getVelocity().z, 0.01f);
   EXPECT_EQ(30, player->mJumpDelay);
   // In the air and within the jump delay: no second jump.
   const F32 before = player->getVelocity().z;
   tick(player, jump);
   EXPECT_LT(player->getVelocity().z, before);
}

TEST_F(PlayerMoveTest, JumpsWeakenWithUpwardSpeedAndStopAboveTheLimit)
{
   eval("datablock PlayerData(LowJumper) { boundingBox = \"0.5 0.5 2\"; minJumpSpeed = 0; maxJumpSpeed = 1; };");
   floor();
   MoveRecord jump = neutralMove;
   jump.trigger[2] = true;
   struct Case
   {
      F32 upward;
      F32 after;
   };
   // On the ground the run force first takes the upward speed away (it is
   // under the tick's 1.28), then half the jump (zScale 0.5) or none.
   for (const Case& c : {Case{0.5f, 75.0f / 9.0f * 0.5f}, Case{2.0f, 2.0f - 1.28f}})
   {
      PlayerProbe* player = makePlayer("LowJumper", Point3F(0.0f, 0.0f, 0.0f));
      tick(player, neutralMove, 2);
      player->mVelocity.set(0.0f, 0.0f, c.upward);
      tick(player, jump);
      EXPECT_NEAR(c.after, player->getVelocity().z, 0.01f) << c.upward;
      EXPECT_EQ(c.upward < 1.0f ? 30 : 0, player->mJumpDelay) << c.upward;
      player->deleteObject();
   }
}

TEST_F(PlayerMoveTest, APhysicalZoneScalesTheSpeedOfAPlayerSweepingIntoIt)
{
   eval("new PhysicalZone(SlowZone) { position = \"0 4 0\"; velocityMod = 0.5;"
        " polyhedron = \"-5 4 0 10 0 0 0 -4 0 0 0 3\"; };");
   auto* zone = dynamic_cast<PhysicalZone*>(Sim::findObject("SlowZone"));
   ASSERT_TRUE(zone);
   keep(zone);
   // Each contact with an active zone scales the velocity once: the player
   // floats clear of the zone's bottom so that only its face is met.
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.0f, 2.0f, 0.5f));
   player->mVelocity.set(0.0f, 10.0f, 0.0f);
   player->refreshCollisionSet();
   player->sweepPosition(Player::TickSec);
   EXPECT_EQ(Point3F(0.0f, 2.32f, 0.5f), player->getPosition()); // not yet in it
   EXPECT_EQ(10.0f, player->getVelocity().y);
   player->setPositionYaw(Point3F(0.0f, 3.48f, 0.5f), Point3F(0, 0, 0));
   player->mVelocity.set(0.0f, 10.0f, 0.0f);
   player->refreshCollisionSet();
   player->sweepPosition(Player::TickSec);
   EXPECT_NEAR(5.0f, player->getVelocity().y, 1e-4f);
   // Switched off, it slows nothing.
   zone->deactivate();
   player->mVelocity.set(0.0f, 10.0f, 0.0f);
   player->sweepPosition(Player::TickSec);
   EXPECT_NEAR(10.0f, player->getVelocity().y, 1e-4f);
}

TEST_F(PlayerMoveTest, APlayerStandingStillIsNotPushed)
{
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.0f, 0.0f, 10.0f));
   player->mVelocity.set(0.0f, 0.0005f, 0.0f);
   EXPECT_FALSE(player->applyDisplacement(Point3F(1.0f, 0.0f, 0.0f)));
   EXPECT_EQ(Point3F(0.0f, 0.0f, 10.0f), player->getPosition());
   EXPECT_EQ(Point3F(0.0f, 0.0f, 0.0f), player->getVelocity());
   player->mVelocity.set(2.0f, 0.0f, 0.0f);
   player->refreshCollisionSet();
   EXPECT_TRUE(player->applyDisplacement(Point3F(1.0f, 0.0f, 0.0f)));
   EXPECT_NEAR(1.0f, player->getPosition().x, 1e-4f);
   EXPECT_EQ(player->getPosition(), player->getTickDelta().basePosition);
}

TEST_F(PlayerMoveTest, DamageLocationsAndTheTargetBox)
{
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(10.0f, 0.0f, 0.0f));
   const std::string id = player->getIdString();
   // Box 0.5 x 0.5 x 2: legs to 1.1, torso to 1.7, head above.
   struct Case
   {
      const char* point;
      const char* expected;
   };
   const Case cases[] = {{"9.9 -0.1 1.2", "torso back_left"},  {"10.1 0.1 0.5", "legs front_right"},
                         {"9.9 0.1 0.2", "legs front_left"},   {"10.2 -0.2 1.0", "legs back_right"},
                         {"10 0 1.9", "head middle_middle"},   {"9.6 -0.3 1.9", "head left_back"},
                         {"10.4 0.3 1.9", "head right_front"}, {"10 0.3 1.9", "head middle_front"}};
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, eval("return " + id + ".getDamageLocation(\"" + c.point + "\");")) << c.point;

   eval(id + ".setTargetBox(0.5, 0.5, 2, 0);");
   EXPECT_EQ("0.50 0.50 2.00 0.00", eval("return " + id + ".getTargetBox();"));
   EXPECT_FLOAT_EQ(std::sqrt(0.5f), player->getScaledRadius());
   // Rays see the base box in place of the object box when asked to.
   eval(id + ".setTargetBox(2, 2, 4, 0);");
   RayInfo hit;
   EXPECT_TRUE(gServerContainer.castRay(Point3F(7.0f, 0.0f, 1.0f), Point3F(13.0f, 0.0f, 1.0f), PlayerObjectType, &hit,
                                        true));
   EXPECT_NEAR(8.0f, hit.point.x, 1e-4f);
   EXPECT_TRUE(gServerContainer.castRay(Point3F(7.0f, 0.0f, 1.0f), Point3F(13.0f, 0.0f, 1.0f), PlayerObjectType,
                                        &hit));
   EXPECT_NEAR(9.5f, hit.point.x, 1e-4f);
   EXPECT_EQ("Move", eval("return " + id + ".getState();"));
}

TEST_F(PlayerMoveTest, ControlObjectsNeverLoop)
{
   PlayerProbe* a = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   PlayerProbe* b = makePlayer("PlainPlayer", Point3F(5, 0, 0));
   PlayerProbe* c = makePlayer("PlainPlayer", Point3F(9, 0, 0));
   const std::string ia = a->getIdString(), ib = b->getIdString(), ic = c->getIdString();
   EXPECT_EQ("1", eval("return " + ia + ".setControlObject(" + ia + ");"));
   EXPECT_EQ(nullptr, a->getControlObject());
   EXPECT_EQ("1", eval("return " + ic + ".setControlObject(" + ib + ");"));
   EXPECT_EQ("1", eval("return " + ia + ".setControlObject(" + ib + ");"));
   EXPECT_EQ(b, a->getControlObject());
   EXPECT_EQ(nullptr, c->getControlObject());
   EXPECT_EQ(a, b->getControllingObject());
   EXPECT_EQ(ib, eval("return " + ia + ".getControlObject();"));
   // b driving a would close a loop.
   b->setControlObject(a);
   EXPECT_EQ(nullptr, b->getControlObject());
   EXPECT_EQ("0", eval("return " + ia + ".setControlObject(NoSuchObject);"));
   EXPECT_EQ(nullptr, a->getControlObject());
}
} // namespace
