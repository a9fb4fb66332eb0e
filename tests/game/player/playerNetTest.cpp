// The player on the wire: its first update and control data against
// tests/fixtures/game/player/makePlayerFixtures.py, the ghost's catch-up
// after corrections, the speed limit, and streams a host cannot have
// written.
#include "playerTestSupport.h"

#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"

#include <cmath>

namespace
{
// Sends player state through a real BitStream in both directions. Server and ghost are objects of
// the same PlayerProbe class in one process and differ by the ghost flag set before registration,
// so no ghosting handshake is needed before packUpdate and unpackUpdate can meet.
class PlayerNetTest : public PlayerWorld
{
protected:
   // The ghost reads what the server player writes for mask.
   static void send(Player* server, Player* ghost, U32 mask)
   {
      NetConnection connection;
      U8 bytes[512] = {};
      // One zeroed buffer serves both streams: the reader starts at bit 0 of what the writer has
      // just filled.
      BitStream out(bytes, sizeof(bytes));
      server->packUpdate(&connection, mask, &out);
      BitStream in(bytes, sizeof(bytes));
      ghost->unpackUpdate(&connection, &in);
      // The reader must stop at the very bit where the writer stopped. A field packed but not
      // unpacked, or read with another width, shows up here even when the values happen to look
      // right.
      EXPECT_EQ(out.getCurPos(), in.getCurPos());
   }
   // A server player and its ghost, both standing at position with velocity.
   std::pair<PlayerProbe*, PlayerProbe*> pair(const Point3F& position, const Point3F& velocity)
   {
      PlayerProbe* server = makePlayer("PlainPlayer", position);
      // The ghost starts at the origin, away from the server's position, so finding it at position
      // afterwards proves that the update moved it.
      PlayerProbe* ghost = makePlayer("PlainPlayer", Point3F(0, 0, 0), true);
      server->mVelocity = velocity;
      send(server, ghost, 0xFFFFFFFF);
      return {server, ghost};
   }
};

// The fixture holds the player's own bits alone. The shape's part is written first just to measure
// its length, then the stream is rewound and the complete update is written over it. This works
// because the player's update starts with the same shape part, in the same state and under the
// same mask.
TEST_F(PlayerNetTest, AFirstUpdateWithAnActionMatchesTheGolden)
{
   PlayerProbe* player = makePlayer("ShapedPlayer", Point3F(10.0f, 20.0f, 5.0f));
   player->mVelocity.set(0.0f, 4.0f, 0.0f);
   player->setEnergyLevel(30.0f);
   ASSERT_EQ("1", eval(std::string("return ") + player->getIdString() + ".setActionThread(\"run\");"));
   ASSERT_EQ(3, player->getActionAnimation().action);
   // Half way is not carried exactly: (0.5 + 1) / 2 * 63 = 47.25 becomes step 47, which reads back
   // as 47 / 63 * 2 - 1, about 0.492.
   player->getShapeInstance()->setPos(player->getActionAnimation().thread, 0.5f);
   ASSERT_EQ(4, player->getArmAction());

   NetConnection connection;
   U8 bytes[512] = {};
   BitStream out(bytes, sizeof(bytes));
   player->ShapeBase::packUpdate(&connection, 0xFFFFFFFF, &out);
   const U32 shapePart = U32(out.getCurPos());
   out.setCurPos(0);
   player->packUpdate(&connection, 0xFFFFFFFF, &out);
   EXPECT_EQ(playerFixture("playerFirstUpdate.bin"), streamBits(out, bytes, shapePart, U32(out.getCurPos())));

   // A ghost reads it: placed at once, running "run" from half way.
   PlayerProbe* ghost = makePlayer("ShapedPlayer", Point3F(0, 0, 0), true);
   BitStream in(bytes, sizeof(bytes));
   ghost->unpackUpdate(&connection, &in);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   EXPECT_EQ(Point3F(10.0f, 20.0f, 5.0f), ghost->getPosition());
   EXPECT_NEAR(4.0f, ghost->getVelocity().y, 1e-3f);
   EXPECT_EQ(3, ghost->getActionAnimation().action);
   EXPECT_NEAR(47.0f / 63.0f * 2.0f - 1.0f, ghost->getActionPosition(), 1e-5f);
   // Energy 30 of 60 falls between two of the 31 steps, at 15.5, and arrives as step 15, about
   // 29.03.
   EXPECT_NEAR(15.0f / 31.0f * 60.0f, ghost->getEnergyLevel(), 1e-4f);
   // A first update leaves no ticks to catch up, unlike the later corrections tested below.
   EXPECT_EQ(0, ghost->getTickDelta().catchUpTicks);
}

// The fields get differing values, so that two of them swapped between writer and reader would be
// noticed. The floats are exact in binary, which lets most of the checks below compare for
// equality.
TEST_F(PlayerNetTest, ControlDataMatchesTheGoldenAndReadsBack)
{
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   player->setPositionYaw(Point3F(1.5f, -2.0f, 3.0f), Point3F(0, 0, 1.0f));
   player->mMoveState = Player::MoveStateRecover;
   player->mRecoverTicks = 12;
   player->mJumpDelay = 5;
   player->mVelocity.set(0.25f, 0.0f, -1.0f);
   player->mContactTimer = 20;
   player->mHead.set(0.5f, 0.0f, -0.25f);
   player->mRot.set(0.0f, 0.0f, 1.0f);

   NetConnection connection;
   U8 bytes[512] = {};
   BitStream out(bytes, sizeof(bytes));
   // As in the first update, this pass only finds where the player's own bits begin, and the
   // rewind lets the full write replace it.
   player->ShapeBase::writeControlData(&connection, &out);
   const U32 shapePart = U32(out.getCurPos());
   out.setCurPos(0);
   player->writeControlData(&connection, &out);
   EXPECT_EQ(playerFixture("playerControl.bin"), streamBits(out, bytes, shapePart, U32(out.getCurPos())));

   PlayerProbe* client = makePlayer("PlainPlayer", Point3F(0, 0, 0), true);
   BitStream in(bytes, sizeof(bytes));
   client->readControlData(&connection, &in);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(Player::MoveStateRecover, client->getMoveState());
   EXPECT_EQ(12, client->getRecoverTicks());
   EXPECT_EQ(5, client->mJumpDelay);
   // The timer was 20 but comes back as 15, the largest value four bits can hold.
   EXPECT_EQ(15, client->mContactTimer);
   EXPECT_EQ(Point3F(1.5f, -2.0f, 3.0f), client->getPosition());
   EXPECT_EQ(Point3F(0.25f, 0.0f, -1.0f), client->getVelocity());
   EXPECT_EQ(Point3F(0.5f, 0.0f, -0.25f), client->getHeadRotation());
   EXPECT_FLOAT_EQ(1.0f, client->getRotation().z);
   // The tick delta has to start from the received position too, or the next interpolation would
   // begin at the old place.
   EXPECT_EQ(Point3F(1.5f, -2.0f, 3.0f), client->getTickDelta().basePosition);
}

TEST_F(PlayerNetTest, CorrectionsGlideOrCatchUpInAFewTicks)
{
   // The server is shifted by offset along y, and ticks is the number of catch-up ticks the ghost
   // should then plan, 0 meaning that it moves at once.
   struct Case
   {
      const char* what;
      F32 speed;
      F32 offset;
      S32 ticks;
   };
   // At 10 a tick's travel is 0.32.
   const Case cases[] = {{"small correction", 10.0f, 0.1f, 0},
                         {"ten ticks' travel", 10.0f, 3.2f, 3},
                         {"two ticks' travel", 10.0f, 0.64f, 2},
                         {"standing", 0.0f, 1.0f, 3}};
   // The plan follows the offset measured in ticks of travel: 0.1 is less than one tick's 0.32 and
   // glides, 0.64 / 0.32 gives 2, and 3.2 / 0.32 gives 10 but is held to 3. With no speed there is
   // no travel to divide by, and an offset of 1 also takes 3.
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      const Point3F start(0.0f, 0.0f, 50.0f), velocity(0.0f, c.speed, 0.0f);
      auto [server, ghost] = pair(start, velocity);
      ASSERT_EQ(start, ghost->getPosition());
      ghost->mDelta.blendSpan = 1.0f; // as after a tick
      const Point3F moved = start + Point3F(0.0f, c.offset, 0.0f);
      // Only the place changes while the velocity stays, so the ghost sees a pure position error
      // of c.offset.
      server->setPositionYaw(moved, Point3F(0, 0, 0));
      send(server, ghost, Player::MoveMask);
      EXPECT_EQ(c.ticks, ghost->getTickDelta().catchUpTicks);
      if (c.ticks == 0)
      {
         // The drawn player glides from where it was drawn.
         EXPECT_NEAR(moved.y, ghost->getPosition().y, 1e-4f);
         // The backstep leads from the new position back to the old one, hence the minus sign: an
         // offset of 0.1 gives -0.1.
         EXPECT_NEAR(-c.offset, ghost->getTickDelta().positionBackstep.y, 1e-4f);
      }
      else
      {
         // With ticks planned, the update itself must not move the ghost; the ticks do.
         EXPECT_EQ(start, ghost->getPosition());
         for (S32 i = 0; i < c.ticks; ++i)
            ghost->simulateTick(nullptr);
         // The ghost ends on the corrected position and not beyond it, although its velocity of 10
         // would have carried it further in the same ticks.
         EXPECT_NEAR(moved.y, ghost->getPosition().y, 1e-4f);
         EXPECT_EQ(0, ghost->getTickDelta().catchUpTicks);
      }
      // Both go before the next case, which puts a new pair at the same start.
      server->deleteObject();
      ghost->deleteObject();
   }
}

TEST_F(PlayerNetTest, SpeedsTravelInThirtySecondsUpToTheCap)
{
   struct Case
   {
      F32 speed;
      F32 received;
   };
   // The speed is sent as a whole number of 1/32 steps, at most 8191. 300 would need 9600 and is
   // capped at 255.96875, which as the second case passes unchanged; 10.01 is 320.32 steps and
   // arrives as 320, or 10; 0.01 is 0.32 of a step and becomes 0.
   const Case cases[] = {{300.0f, 8191.0f / 32.0f}, {255.96875f, 255.96875f}, {10.01f, 10.0f}, {0.01f, 0.0f}};
   for (const Case& c : cases)
   {
      auto [server, ghost] = pair(Point3F(0, 0, 50), Point3F(c.speed, 0.0f, 0.0f));
      EXPECT_NEAR(c.received, ghost->getVelocity().len(), 1e-3f) << c.speed;
      server->deleteObject();
      ghost->deleteObject();
   }
}

TEST_F(PlayerNetTest, StreamsAHostCannotHaveWrittenArePacketErrors)
{
   PlayerProbe* server = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   NetConnection connection;
   struct Case
   {
      const char* what;
      // A lambda without captures converts to this plain function pointer, so the writers can sit
      // in the table.
      void (*write)(BitStream&);
      const char* error;
   };
   // After the shape's control data: the player's, with a control object
   // whose ghost index names nothing on this connection.
   const Case cases[] = {
      {"control object", [](BitStream& s)
       {
          // The widths and order must follow the player's control data exactly, since one bit too
          // many or too few would shift all later fields and raise a different error.
          s.writeInt(1, 3);
          s.writeFlag(false);
          s.writeFlag(false);
          s.writeFlag(true);
          for (int i = 0; i < 6; ++i)
             s.write(0.0f);
          s.writeInt(0, 4);
          for (int i = 0; i < 3; ++i)
             s.write(0.0f);
          s.writeFlag(true);
          // The connection is new and has no ghosts, so index 5 resolves to nothing; the error
          // text repeats the number.
          s.writeInt(5, NetConnection::GhostIndexBits);
       },
       "Invalid packet (player control object 5)."},
      {"position", [](BitStream& s)
       {
          s.writeInt(1, 3);
          s.writeFlag(false);
          s.writeFlag(false);
          s.writeFlag(true);
          // The NaN takes the place of the position's first coordinate. The remaining fields are
          // well formed, and the closing false flag means that no control object follows.
          s.write(std::nanf(""));
          for (int i = 0; i < 5; ++i)
             s.write(0.0f);
          s.writeInt(0, 4);
          for (int i = 0; i < 3; ++i)
             s.write(0.0f);
          s.writeFlag(false);
       },
       "Invalid packet Player::readControlData()"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      U8 bytes[256] = {};
      BitStream out(bytes, sizeof(bytes));
      // The shape's part is genuine, so reading gets past it and fails in the player's part.
      server->ShapeBase::writeControlData(&connection, &out);
      c.write(out);
      PlayerProbe* client = makePlayer("PlainPlayer", Point3F(7, 7, 7), true);
      BitStream in(bytes, sizeof(bytes));
      client->readControlData(&connection, &in);
      EXPECT_STREQ(c.error, NetConnection::getPacketError());
      EXPECT_EQ(nullptr, client->getControlObject());
      // A refused packet must leave the client as it was: still at its starting place and without
      // a control object.
      EXPECT_EQ(Point3F(7, 7, 7), client->getPosition());
      // The error is static and outlives the connection, so without this the next case could see
      // this one's text.
      NetConnection::clearPacketError();
   }
}
} // namespace
