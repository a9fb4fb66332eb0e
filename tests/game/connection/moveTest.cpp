// Moves: quantising, the record's bytes and the wire form against goldens
// written by an independent writer (tests/fixtures/game/makeMoves.py), the
// move variables through script, and the client's and the host's queues.
#include "../../consoleTestSupport.h"
#include "core/bitStream.h"
#include "game/connection/moveList.h"
#include "game/connection/moveRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
std::vector<U8> moveFixture(const char* name)
{
   // A stream that fails to open yields an empty vector and no error, so a missing fixture shows
   // up as a failed comparison in the test that uses it.
   std::ifstream file(std::string(THAUM_FIXTURES) + "/game/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class Moves : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      registerMoveVariables();
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   static void eval(const char* text) { Con::evaluate(text); }
};

// The two moves of the fixtures.
MoveRecord level()
{
   // Built from the float side: quantize turns the axes 1, 0 and -1 into 32, 16 and 0. The angles
   // stay at zero, which is what gives this move the short wire form.
   MoveRecord move;
   move.x = 1.0f;
   move.z = -1.0f;
   move.freeLook = true;
   move.trigger[0] = move.trigger[5] = true;
   move.quantize();
   return move;
}

MoveRecord turning()
{
   // Built from the integer side, with dequantize filling in the floats. The angles include 1 and
   // 65535, the least and greatest non-zero values that 16 bits hold, and px and py sit at the two
   // ends of the axis range.
   MoveRecord move;
   move.pyaw = 64493;
   move.ppitch = 1;
   move.proll = 65535;
   move.px = 0;
   move.py = 32;
   move.pz = 17;
   move.deviceIsKeyboardMouse = true;
   move.trigger[1] = move.trigger[2] = true;
   move.dequantize();
   return move;
}

std::vector<U8> packed(const MoveRecord& move, S32* bits)
{
   // The buffer starts as zeros so that the spare bits of the last byte have a known value when
   // compared with a fixture. The bit count comes back through bits, since the byte length alone
   // cannot tell 77 bits from 80.
   std::vector<U8> bytes(16, 0);
   BitStream stream(bytes.data(), S32(bytes.size()));
   move.pack(&stream);
   *bits = stream.getCurPos();
   bytes.resize(stream.getPosition());
   return bytes;
}

TEST_F(Moves, QuantisingGivesWhatTheOtherSideComputes)
{
   struct Case
   {
      F32 axis;
      S32 quantised;
      F32 back;
   };
   // An axis is held to -1..1 and stored as (axis + 1) x 16 cut to a whole number, so 16 is rest.
   // For -0.01 that is 15.84, stored as 15, and 15 / 16 - 1 gives back -0.0625.
   for (const Case& c : {Case{0.0f, 16, 0.0f}, Case{-0.01f, 15, -0.0625f}, Case{2.0f, 32, 1.0f},
                         Case{-3.0f, 0, -1.0f}, Case{0.5f, 24, 0.5f}})
   {
      MoveRecord move;
      move.x = move.y = move.z = c.axis;
      move.quantize();
      EXPECT_EQ(c.quantised, move.px) << c.axis;
      EXPECT_EQ(c.quantised, move.pz) << c.axis;
      // quantize also writes the rounded value back into the float, so the sender moves by the
      // same number the receiver will compute and not by its finer input.
      EXPECT_FLOAT_EQ(c.back, move.x) << c.axis;
      EXPECT_FLOAT_EQ(c.back, move.y) << c.axis;
   }
   MoveRecord move;
   move.yaw = -0.1f;
   move.pitch = 0.5f;
   move.quantize();
   // An angle is a share of a full turn in 65536 steps and wraps instead of going negative: -0.1
   // rad is about -1043 steps, kept as 65536 - 1043 = 64493, which reads back as 6.1832 rad.
   EXPECT_EQ(64493u, move.pyaw);
   EXPECT_NEAR(6.1832f, move.yaw, 1e-4f);
   EXPECT_EQ(5215u, move.ppitch);
   EXPECT_EQ(0u, move.proll);

   // Numbers outside any range neither overflow nor turn.
   move.yaw = 1e30f;
   move.pitch = std::numeric_limits<F32>::quiet_NaN();
   move.x = std::numeric_limits<F32>::quiet_NaN();
   move.quantize();
   // For the huge yaw only the 16-bit range is fixed, not a value. A NaN must become the neutral
   // value of its kind: 0 for an angle, 16 for an axis.
   EXPECT_LT(move.pyaw, 65536u);
   EXPECT_EQ(0u, move.ppitch);
   EXPECT_EQ(16, move.px);
}

TEST_F(Moves, TheRecordIsSixtyFourLittleEndianBytes)
{
   MoveRecord move = turning();
   move.sequence = 7;
   move.timesSent = 2;
   std::vector<U8> bytes(sizeof(MoveRecord));
   // The object is copied whole, so moving, resizing or adding a field breaks the match with the
   // fixture, and so would padding with other contents.
   std::memcpy(bytes.data(), &move, bytes.size());
   EXPECT_EQ(moveFixture("moveRecord.bin"), bytes);
}

TEST_F(Moves, TheWireFormsEqualTheGoldens)
{
   struct Case
   {
      MoveRecord move;
      const char* file;
      S32 bits;
   };
   // The short form is three angle flags, three axes of 6 bits and 8 bits for the switches and
   // triggers: 3 + 18 + 8 = 29. Each non-zero angle adds 16 bits, so three of them make 29 + 48 =
   // 77.
   for (const Case& c : {Case{level(), "move29.bin", 29}, Case{turning(), "move77.bin", 77}})
   {
      S32 bits = 0;
      EXPECT_EQ(moveFixture(c.file), packed(c.move, &bits)) << c.file;
      EXPECT_EQ(c.bits, bits) << c.file;

      std::vector<U8> bytes = moveFixture(c.file);
      BitStream stream(bytes.data(), S32(bytes.size()));
      MoveRecord read;
      read.pyaw = read.ppitch = read.proll = 99; // absent angles read as 0
      read.unpack(&stream);
      EXPECT_EQ(c.bits, stream.getCurPos());
      // The byte comparison stops before sequence because sequence and timesSent are not part of a
      // packed move. It takes in the floats, so unpack has to dequantise to exactly the sender's
      // values.
      EXPECT_EQ(0, std::memcmp(&c.move, &read, offsetof(MoveRecord, sequence))) << c.file;
      EXPECT_EQ(c.move.freeLook, read.freeLook);
      EXPECT_EQ(c.move.deviceIsKeyboardMouse, read.deviceIsKeyboardMouse);
      EXPECT_EQ(0, std::memcmp(c.move.trigger, read.trigger, sizeof(read.trigger)));
   }
}

TEST_F(Moves, AnAxisAboveItsRangeOnTheWireIsHeldAtTheEnd)
{
   U8 bytes[16] = {};
   BitStream out(bytes, sizeof(bytes));
   // Three clear flags mean no angles follow. The axes come next in 6 bits, which can hold up to
   // 63 although the range ends at 32, so unpack has to clamp both 63 and 40.
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeInt(63, 6);
   out.writeInt(16, 6);
   out.writeInt(40, 6);
   BitStream in(bytes, sizeof(bytes));
   MoveRecord move;
   move.unpack(&in);
   EXPECT_EQ(32, move.px);
   EXPECT_FLOAT_EQ(1.0f, move.x);
   EXPECT_FLOAT_EQ(1.0f, move.z);
}

TEST_F(Moves, TheMoveVariablesBuildTheNextMove)
{
   eval("$mvForwardAction = 1; $mvBackwardAction = 0.25; $mvYAxis_L = -0.25;"
        "$mvRightAction = 0.5; $mvLeftAction = 1; $mvXAxis_L = 0;"
        "$mvUpAction = 0; $mvDownAction = 1;"
        "$mvYaw = 0.1; $mvYawLeftSpeed = 0.2; $mvYawRightSpeed = 0.05;"
        "$mvPitch = 0; $mvPitchUpSpeed = 0.1; $mvPitchDownSpeed = 0;"
        "$mvFreeLook = 1; $mvDeviceIsKeyboardMouse = 1;"
        "$mvTriggerCount0 = 1; $mvTriggerCount1 = 2; $mvTriggerCount2 = 0;");
   MoveRecord move;
   // Each axis is the positive action less the negative one plus the stick, then quantised:
   // forward gives 0.5, so (0.5 + 1) x 16 = 24. Yaw is the mouse delta plus left less right: 0.1 +
   // 0.2 - 0.05 = 0.25.
   buildMoveFromInput(&move);
   EXPECT_EQ(24, move.py);  // 1 - 0.25 - 0.25
   EXPECT_EQ(8, move.px);   // 0.5 - 1
   EXPECT_EQ(0, move.pz);
   EXPECT_NEAR(0.25f, move.yaw, 1e-3f);
   EXPECT_NEAR(0.1f, move.pitch, 1e-3f);
   EXPECT_TRUE(move.freeLook && move.deviceIsKeyboardMouse);
   EXPECT_TRUE(move.trigger[0]); // held
   // The triggers are press and release counters. An odd count is a held trigger; a change from
   // one even count to another is a tap that fell between two moves, and it is reported in one
   // move only.
   EXPECT_TRUE(move.trigger[1]); // pressed and released since the last move
   EXPECT_FALSE(move.trigger[2]);
   EXPECT_EQ(0.0f, Con::getFloatVariable("mvYaw")); // mouse deltas count once

   // The next move: the speeds turn again, the delta does not; the held
   // trigger stays set, the released one is clear, a new tap sets it once.
   eval("$mvTriggerCount2 = 2;");
   buildMoveFromInput(&move);
   EXPECT_NEAR(0.15f, move.yaw, 1e-3f);
   EXPECT_TRUE(move.trigger[0]);
   EXPECT_FALSE(move.trigger[1]);
   EXPECT_TRUE(move.trigger[2]);
   buildMoveFromInput(&move);
   EXPECT_FALSE(move.trigger[2]);
   eval("$mvTriggerCount1 = 4;"); // pressed and released again within a move
   buildMoveFromInput(&move);
   EXPECT_TRUE(move.trigger[1]);
   eval("$mvTriggerCount0 = 0; $mvTriggerCount1 = 0; $mvTriggerCount2 = 0; $mvYawLeftSpeed = 0;"
        "$mvYawRightSpeed = 0; $mvPitchUpSpeed = 0;");
   // The variables and the counts remembered from the last build outlive this test, so one more
   // build takes in the zeros. Without it a later build could see a change of count as a tap.
   buildMoveFromInput(&move);
}

TEST_F(Moves, AClientBuildsNoMoveWithMoreThanFortyFiveQueued)
{
   MoveList list;
   MoveRecord move;
   for (U32 i = 0; i < 45; ++i)
      list.queueMove(move);
   // buildNextMove only fills the move and leaves queueing to the caller. At 45 queued it still
   // builds; the limit bites at 46, which queueMove itself accepts.
   EXPECT_TRUE(list.buildNextMove(&move));
   list.queueMove(move);
   move.px = 3;
   EXPECT_FALSE(list.buildNextMove(&move));
   EXPECT_EQ(3, move.px); // untouched
   EXPECT_EQ(46u, list.size());
   EXPECT_EQ(45u, list[45].sequence);
}

// Reads what a client wrote as a host would, returning the start and count.
std::pair<U32, U32> header(const std::vector<U8>& bytes)
{
   BitStream stream(const_cast<U8*>(bytes.data()), S32(bytes.size()));
   U32 start = U32(stream.readInt(32));
   return {start, U32(stream.readInt(5))};
}

std::vector<U8> written(MoveList& list)
{
   std::vector<U8> bytes(400, 0);
   BitStream stream(bytes.data(), S32(bytes.size()));
   // Writing is not a mere look at the list: it raises the sent count of the moves it writes, so
   // each call stands for one packet sent.
   list.writeMoves(&stream);
   return bytes;
}

TEST_F(Moves, AClientSendsAMoveAtMostFourTimesUnlessItIsTheLast)
{
   MoveList list;
   MoveRecord move;
   list.queueMove(move);
   list.queueMove(move);
   for (U32 i = 0; i < 4; ++i)
      EXPECT_EQ(std::make_pair(0u, 2u), header(written(list)));
   // Both sent four times: only the last goes again.
   EXPECT_EQ(std::make_pair(1u, 1u), header(written(list)));
   // A later move exists: the ones sent four times stay behind.
   list.queueMove(move);
   // Moves 0 and 1 have used up their sends, and 1 is no longer the last, so the packet's start
   // skips to 2 although both are still queued. They leave the list only with the acknowledgement
   // below.
   EXPECT_EQ(std::make_pair(2u, 1u), header(written(list)));
   list.readAcknowledgement(2);
   EXPECT_EQ(1u, list.size());
   EXPECT_EQ(std::make_pair(2u, 1u), header(written(list)));

   // 40 queued: 30 per packet at most.
   MoveList many;
   for (U32 i = 0; i < 40; ++i)
      many.queueMove(move);
   EXPECT_EQ(std::make_pair(0u, 30u), header(written(many)));
}

TEST_F(Moves, TheAcknowledgementRemovesAppliedMovesAndStaysInRange)
{
   MoveList list;
   MoveRecord move;
   for (U32 i = 0; i < 10; ++i)
      list.queueMove(move);
   const MoveRecord* moves = nullptr;
   EXPECT_EQ(10u, list.getClientMoves(&moves));
   list.consumeClientMoves(3);
   // Consuming marks moves as applied but keeps them until the host acknowledges them, so the
   // unapplied ones now begin at sequence 3.
   EXPECT_EQ(7u, list.getClientMoves(&moves));
   EXPECT_EQ(3u, moves[0].sequence);

   list.readAcknowledgement(5); // beyond what was applied: applied follows it
   EXPECT_EQ(5u, list.firstMoveSequence());
   EXPECT_EQ(5u, list.lastAppliedMove());
   EXPECT_EQ(5u, list.size());
   list.readAcknowledgement(2); // stale: nothing goes back
   EXPECT_EQ(5u, list.lastAckedMove());
   list.readAcknowledgement(500); // more than was ever sent
   EXPECT_EQ(10u, list.lastAckedMove());
   EXPECT_EQ(0u, list.size());
   EXPECT_FALSE(list.clientHasMoves());
}

TEST_F(Moves, TheBacklogIsThirtyAppliedMovesWaitingForTheHost)
{
   MoveList list;
   MoveRecord move;
   for (U32 i = 0; i < 30; ++i)
      list.queueMove(move);
   EXPECT_FALSE(list.isBacklogged());
   list.consumeClientMoves(29);
   EXPECT_TRUE(list.clientHasMoves());
   EXPECT_FALSE(list.isBacklogged());
   list.consumeClientMoves(1);
   EXPECT_FALSE(list.clientHasMoves());
   EXPECT_TRUE(list.isBacklogged());
}

// A packet of count moves from start, move i with px = start + i (mod 33).
std::vector<U8> clientPacket(U32 start, U32 count)
{
   std::vector<U8> bytes(400, 0);
   BitStream stream(bytes.data(), S32(bytes.size()));
   stream.writeInt(S32(start), 32);
   stream.writeInt(S32(count), 5);
   for (U32 i = 0; i < count; ++i)
   {
      MoveRecord move;
      // px is set directly because pack writes the integers. The modulus keeps it within 0..32,
      // where unpacking leaves it unchanged; move 40, for example, carries 7.
      move.px = S32((start + i) % 33);
      move.pack(&stream);
   }
   return bytes;
}

void readPacket(MoveList& list, std::vector<U8> bytes)
{
   BitStream stream(bytes.data(), S32(bytes.size()));
   list.readMoves(&stream);
}

TEST_F(Moves, AHostQueuesOnlyTheMovesItHasNotSeen)
{
   MoveList list;
   readPacket(list, clientPacket(0, 12));
   const MoveRecord* moves = nullptr;
   list.consumeServerMoves(list.getServerMoves(&moves));
   EXPECT_EQ(12u, list.getAcknowledgement());

   readPacket(list, clientPacket(10, 5));
   // The packet holds moves 10 to 14 and the host has already had 0 to 11. The two repeats must
   // still be read off the stream, or the moves after them would be decoded from the wrong bits.
   ASSERT_EQ(3u, list.size());
   EXPECT_EQ(15u, list.lastAckedMove());
   for (U32 i = 0; i < 3; ++i)
   {
      EXPECT_EQ(12 + i, list[i].sequence);
      EXPECT_EQ(S32(12 + i), list[i].px);
   }
   // On the host lastAckedMove counts what has arrived, 15, while the acknowledgement counts what
   // has been consumed, still 12.
   EXPECT_EQ(12u, list.getAcknowledgement());

   // A gap: the moves before 20 are lost for good.
   readPacket(list, clientPacket(20, 2));
   EXPECT_EQ(22u, list.lastAckedMove());
   EXPECT_EQ(20u, list[3].sequence);
}

TEST_F(Moves, AHostAppliesMovesWithinItsCredit)
{
   MoveList list;
   readPacket(list, clientPacket(0, 30));
   readPacket(list, clientPacket(30, 10));
   ASSERT_EQ(40u, list.size());
   const MoveRecord* moves = nullptr;
   EXPECT_EQ(30u, list.getServerMoves(&moves));
   EXPECT_EQ(0, list.moveCredit());
   EXPECT_EQ(30u, list.size()); // the other ten are dropped
   EXPECT_EQ(29, moves[29].px);
   list.consumeServerMoves(30);
   // The ten dropped moves count as acknowledged too, so the client lets go of them and does not
   // send them again.
   EXPECT_EQ(40u, list.getAcknowledgement());
   EXPECT_EQ(0u, list.getServerMoves(&moves));

   list.addMoveCredit(12, true);
   list.addMoveCredit(40, true);
   // 0 + 12 + 40 would be 52; credit is capped at 30, so a quiet client cannot save up for a
   // longer burst.
   EXPECT_EQ(30, list.moveCredit());
   readPacket(list, clientPacket(40, 3));
   list.addMoveCredit(1, false); // no control object: the moves go
   EXPECT_EQ(0u, list.size());
}

TEST_F(Moves, AHostKeepsABoundedQueue)
{
   MoveList list;
   for (U32 start = 0; start < 30 * 10; start += 30)
      readPacket(list, clientPacket(start, 30));
   EXPECT_EQ(MoveList::MaxServerQueue, list.size());
   // The arrival count runs on to 300 although the queue has stopped growing, so moves that found
   // no room are not expected again.
   EXPECT_EQ(300u, list.lastAckedMove());
}
} // namespace
