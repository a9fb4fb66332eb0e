// Player actions on the fixture shape: starting, forcing, the index range,
// when an action is done and "animationDone", the idle choice, the look
// threads and velocity-scaled playback.
#include "playerTestSupport.h"

#include "../../core/consoleCapture.h"
#include "math/mMathFn.h"
#include "shapes/tsShapeInstance.h"

namespace
{
// Drives a player's actions by hand on a fixture shape: setActionThread picks an action,
// advanceActionThread does one upkeep step, and no world tick runs in between. Results are read
// back from getActionAnimation, the shape instance's thread and the script variable $log, which
// the "animationDone" callback extends. The player is made anew for each test, so each one starts
// with its own action state and an empty log.
class PlayerAnimTest : public PlayerWorld
{
protected:
   void SetUp() override
   {
      // Each callback appends one word, so the log shows how often an action was done, not just
      // that it was.
      eval("$log = \"\"; function ShapedPlayer::animationDone(%db, %obj) { $log = $log @ \"done \"; }");
      player = makePlayer("ShapedPlayer", Point3F(0, 0, 100));
   }
   // Positions are fractions of the sequence, 0 at its start and 1 at its end.
   F32 position(TSThread* thread) { return player->getShapeInstance()->getPos(thread); }
   static std::string log() { return Con::getVariable("log"); }

   PlayerProbe* player = nullptr;
};

TEST_F(PlayerAnimTest, StartingTheCurrentActionAgainNeedsForce)
{
   player->setActionThread(3, true, false, true, false, false);
   TSThread* thread = player->getActionAnimation().thread;
   // Moved off the start so that a restart shows: 0.5 afterwards means the call was ignored, 0
   // means it began again.
   player->getShapeInstance()->setPos(thread, 0.5f);
   player->setActionThread(3, true, false, true, false, false);
   EXPECT_FLOAT_EQ(0.5f, position(thread));
   player->setActionThread(3, true, false, true, false, true);
   EXPECT_FLOAT_EQ(0.0f, position(thread));
   // Backwards starts at the end.
   player->setActionThread(2, false, false, true, false, false);
   EXPECT_FLOAT_EQ(1.0f, position(thread));
}

TEST_F(PlayerAnimTest, ActionIndicesOutsideTheTableAreRefused)
{
   ConsoleCapture console;
   // The table's last index is 512; this shape fills only entries 0 to 5.
   player->setActionThread(512, true, false, false, false, false); // in range, no sequence: ignored quietly
   EXPECT_TRUE(console.errors().empty());
   EXPECT_EQ(PlayerData::NullAction, player->getActionAnimation().action);
   player->setActionThread(513, true, false, false, false, false);
   player->setActionThread(-1, true, false, false, false, false);
   EXPECT_EQ((std::vector<std::string>{"Player::setActionThread(513): Player action out of range",
                                       "Player::setActionThread(-1): Player action out of range"}),
             console.errors());
   EXPECT_EQ(PlayerData::NullAction, player->getActionAnimation().action);
   // Names: entry 0 cannot be started by name, unknown names fail.
   const std::string id = player->getIdString();
   EXPECT_EQ("0", eval("return " + id + ".setActionThread(\"root\");"));
   EXPECT_EQ("0", eval("return " + id + ".setActionThread(\"nothing\");"));
   // The lookup ignores case: this finds the sequence "still" at entry 5.
   EXPECT_EQ("1", eval("return " + id + ".setActionThread(\"STILL\");"));
   EXPECT_EQ(5, player->getActionAnimation().action);
}

TEST_F(PlayerAnimTest, ActionsEndAfterFourTicksUnlessHeldOrWaiting)
{
   // Not waiting for its end: done on the fourth upkeep, then the idle
   // action (root) follows.
   player->setActionThread(2, true, false, false, false, false);
   for (int i = 0; i < 3; ++i)
      player->advanceActionThread();
   EXPECT_EQ(2, player->getActionAnimation().action);
   EXPECT_EQ("", log());
   player->advanceActionThread();
   EXPECT_EQ("done ", log());
   EXPECT_EQ(PlayerData::RootAction, player->getActionAnimation().action);
   // The idle action itself raises nothing when it ends.
   for (int i = 0; i < 6; ++i)
      player->advanceActionThread();
   EXPECT_EQ("done ", log());

   // A held action is never done.
   eval("$log = \"\";");
   // Two entries are called "look", 2 and 4; starting by name takes the first. The second argument
   // holds the action.
   ASSERT_EQ("1", eval(std::string("return ") + player->getIdString() + ".setActionThread(\"look\", true);"));
   // Put at its end, with far more than four upkeeps to follow, so only the hold can keep the
   // action current.
   player->getShapeInstance()->setPos(player->getActionAnimation().thread, 1.0f);
   for (int i = 0; i < 20; ++i)
      player->advanceActionThread();
   EXPECT_EQ("", log());
   EXPECT_EQ(2, player->getActionAnimation().action);
   // Reaching the end and being done are separate: atEnd is set while the held action stays
   // current.
   EXPECT_TRUE(player->getActionAnimation().atEnd);
}

TEST_F(PlayerAnimTest, TheNullActionRaisesAnimationDoneWhileNothingIdles)
{
   // Disabling also swaps the object's type bits from player to corpse, which type-mask searches
   // depend on.
   player->setDamageState(ShapeBase::Disabled);
   ASSERT_EQ(PlayerData::NullAction, player->getActionAnimation().action);
   for (int i = 0; i < 3; ++i)
      player->advanceActionThread();
   EXPECT_EQ("done done done ", log());
   EXPECT_STREQ("Dead", player->describeState());
   EXPECT_TRUE(player->getType() & CorpseObjectType);
   EXPECT_FALSE(player->getType() & PlayerObjectType);
}

TEST_F(PlayerAnimTest, TheArmFollowsTheHeadPitch)
{
   TSThread* arm = player->getArmThread();
   ASSERT_TRUE(arm);
   struct Case
   {
      F32 pitch;
      F32 position;
   };
   // Pitch from -80 to 80 degrees maps evenly onto 0 to 1: 40 gives (40 + 80) / 160 = 0.75. Beyond
   // that range the position stays at the end, as -90 shows.
   const Case cases[] = {{-80.0f, 0.0f}, {0.0f, 0.5f}, {80.0f, 1.0f}, {-90.0f, 0.0f}, {40.0f, 0.75f}};
   for (const Case& c : cases)
   {
      // The head's rotation is in radians, the table above in degrees.
      player->mHead.x = c.pitch * M_PI_F / 180.0f;
      player->updateLookThreads();
      EXPECT_NEAR(c.position, position(arm), 1e-4f) << c.pitch;
   }
}

TEST_F(PlayerAnimTest, VelocityScaledActionsFollowTheGroundSpeed)
{
   auto* data = player->getPlayerData();
   data->actionList[3].scaleByVelocity = true; // "run": 4 a second
   player->setActionThread(3, true, false, false, false, false);
   TSThread* thread = player->getActionAnimation().thread;
   struct Case
   {
      F32 speed;
      F32 scale;
   };
   // The scale is speed over the action's 4 a second, without sign: 2 gives 0.5 and -4 gives 1. At
   // 8 it would be 2, but it is capped at 1.5.
   for (const Case& c : {Case{2.0f, 0.5f}, Case{-4.0f, 1.0f}, Case{8.0f, 1.5f}})
   {
      player->mVelocity.set(0.0f, c.speed, 0.0f);
      player->setActionThread(3, true, false, false, false, true);
      player->advanceActionThread();
      EXPECT_NEAR(c.scale, player->getShapeInstance()->getThreadTimeScale(thread), 1e-5f) << c.speed;
   }
   // The flag belongs to the datablock, not the player, so it is put back for other users of that
   // datablock.
   data->actionList[3].scaleByVelocity = false;
}
} // namespace
