// Connection recordings: a client of a local connection pair records what it
// receives, a fresh connection plays the file back; the file's bytes, bad
// files, the recorded state, and the connection's script methods.
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "netRecordingSupport.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "sim/net/netEvent.h"
#include "sim/net/netStringTable.h"
#include "sim/pathManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// "recv <value>" for every test event run, in order.
std::vector<std::string> gRuns;
// A played-back connection is deleted at the end of its file, so the count lives outside it, where
// a test can still read it. playBack() expects 1 but does not reset it.
U32 gRecordingsEnded = 0;

// An event that carries one number. pack() and unpack() must move the same U32, or whatever
// follows in the packet is read from the wrong bit.
class RecordedEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(RecordedEvent);
   explicit RecordedEvent(U32 value = 0) : mValue(value) {}
   void pack(NetConnection*, BitStream* stream) override { stream->write(mValue); }
   void unpack(NetConnection*, BitStream* stream) override { stream->read(&mValue); }
   void onReceived(NetConnection*) override { gRuns.push_back("recv " + std::to_string(mValue)); }

private:
   U32 mValue;
};
IMPLEMENT_CO_NETEVENT_V1(RecordedEvent);

class PlaybackConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(PlaybackConnection);
   void onRecordingEnded() override { ++gRecordingsEnded; }
};
IMPLEMENT_CONOBJECT(PlaybackConnection);

constexpr const char* kFile = "demos/test.rec";
// Offsets in the state block of a connection without remote strings and with
// an empty path table: the protocol's 153 bytes, round trip, loss, the path
// count, 32 absent-string flags, packets in flight, next receive sequence.
constexpr size_t kRoundTripAt = 153;
// 153 + 4 (round trip) + 4 (loss) + 4 (path count) + 4 (32 one-bit flags) = 169, and 4 bytes for
// the packets in flight give 173. In a file the state block comes after 8 bytes of version and
// length.
constexpr size_t kInFlightAt = 169;
constexpr size_t kNextSequenceAt = 173;

class NetRecordingTest : public LocalPairTest
{
protected:
   void SetUp() override
   {
      ASSERT_FALSE(dir.path().empty());
      ResManager::create();
      NetStringTable::create();
      gRuns.clear();
      gRecordingsEnded = 0;
      LocalPairTest::SetUp();
   }
   void TearDown() override
   {
      LocalPairTest::TearDown();
      ResManager::destroy();
   }
   void send(U32 first, U32 count)
   {
      for (U32 i = first; i < first + count; ++i)
         ASSERT_TRUE(host->queueEvent(new RecordedEvent(i)));
   }
   // A fresh connection to a server, as the recorded client was.
   PlaybackConnection* newPlayer()
   {
      // Playback deletes the connection when it ends; a caller whose playback does not start has
      // to delete it.
      auto* player = new PlaybackConnection;
      EXPECT_TRUE(player->registerObject());
      player->setTypeFlag(NetConnection::ConnectionToServer);
      return player;
   }
   // Plays the file to its end; the events the player ran.
   std::vector<std::string> playBack(const char* file = kFile)
   {
      gRuns.clear();
      SimObjectPtr<NetConnection> player(newPlayer());
      EXPECT_TRUE(player->startPlayback(file));
      // The limit of 10000 blocks turns a playback that never ends into a failure instead of a
      // hang: the loop stops with the connection still alive, and the isNull check fails.
      for (U32 block = 0; block < 10000 && player->playNextBlock(); ++block)
         ;
      EXPECT_TRUE(player.isNull()) << "the connection is deleted at the end";
      EXPECT_TRUE(wire.sent.empty()) << "a played-back connection sends nothing";
      EXPECT_EQ(1u, gRecordingsEnded);
      return gRuns;
   }

   // Must be declared before cwd: members are built in this order, and cwd takes its path from
   // dir.
   TempDir dir;
   WorkingDirectory cwd{dir.path()};
};

std::vector<std::string> runs(U32 first, U32 count)
{
   std::vector<std::string> out;
   for (U32 i = first; i < first + count; ++i)
      out.push_back("recv " + std::to_string(i));
   return out;
}

// --- recording and playback ---------------------------------------------------------------

TEST_F(NetRecordingTest, PlaybackRunsTheRecordedEventsInTheSameOrder)
{
   // Events 0 to 2 run before the recording starts, so the file does not hold them. The live
   // client runs 3 + 10 + 5 + 40 = 58 events, the playback the last 55.
   send(0, 3);
   exchange(2);
   ASSERT_TRUE(client->startRecording(kFile));
   send(3, 10);
   exchange(2);
   host->setSimulatedNetParams(1.0f, 0); // one packet of events is lost and resent
   send(13, 5);
   exchange();
   host->setSimulatedNetParams(0.0f, 0);
   send(18, 40);
   exchange(8);
   client->stopRecording();
   ASSERT_EQ(runs(0, 58), gRuns);

   EXPECT_EQ(runs(3, 55), playBack());
}

// The waiting event keeps its sequence: the one it waits for arrives in a
// recorded packet, and both then run in order.
TEST_F(NetRecordingTest, AnEventWaitingAtTheStartRunsAfterTheOneItWaitedFor)
{
   client->setTranslatesStrings(true);
   host->setTranslatesStrings(true);
   U32 id = NetStringTable::addString("Hello");
   bool confirmed = false;
   // Gives the text a slot on the host's side, so that the client learns it in the next two rounds
   // and the recorded state has a remote string to keep.
   host->getStringTable()->getSendIndex(id, &confirmed);
   exchange(2);
   host->setSimulatedNetParams(1.0f, 0);
   send(0, 1); // lost
   exchange();
   host->setSimulatedNetParams(0.0f, 0);
   send(1, 1); // arrives first and waits
   // Just the host gets a turn. The empty log shows that event 1 has not run ahead of event 0, and
   // the recording then starts with event 1 in its state block, not in a packet.
   Platform::advanceTime(200);
   wire.host.processServer();
   ASSERT_TRUE(gRuns.empty());
   ASSERT_TRUE(client->startRecording(kFile));
   exchange(4);
   client->stopRecording();
   ASSERT_EQ(runs(0, 2), gRuns);

   gRuns.clear();
   // Played by hand and not with playBack(), because the restored string table has to be looked at
   // between the start and the last block, after which the connection is gone.
   SimObjectPtr<NetConnection> player(newPlayer());
   ASSERT_TRUE(player->startPlayback(kFile));
   ASSERT_TRUE(player->getStringTable()) << "a recording with remote strings translates them";
   U32 remote = player->getStringTable()->lookupRemoteString(0);
   EXPECT_STREQ("Hello", NetStringTable::lookupString(remote));
   NetStringTable::releaseString(remote);
   while (player->playNextBlock())
      ;
   EXPECT_EQ(runs(0, 2), gRuns);
   NetStringTable::releaseString(id);
}

TEST_F(NetRecordingTest, TheFileStartsWithTheVersionTheStateAndTheBlocks)
{
   send(0, 3);
   exchange(2);
   // Four different bytes make the byte order visible: the file has to begin 04 03 02 01.
   client->setProtocolVersion(0x01020304);
   U32 inFlight = client->getLastSendSequence() - client->getHighestAckedSequence();
   std::vector<U8> protocol(153);
   MemStream protocolState(153, protocol.data());
   // The qualified call writes the protocol's 153 bytes alone, without what the connection adds
   // after them. Nothing is exchanged between here and startRecording(), so the file must hold
   // these same values.
   client->ConnectionProtocol::writeProtocolState(&protocolState);
   F32 roundTrip = client->getRoundTripTime();
   ASSERT_TRUE(client->startRecording(kFile));
   exchange();
   client->stopRecording();

   std::vector<U8> expected;
   putU32(expected, 0x01020304);
   putU32(expected, 0); // n, checked below
   expected.insert(expected.end(), protocol.begin(), protocol.end());
   putF32(expected, roundTrip);
   putF32(expected, 0.0f);  // packet loss
   putU32(expected, 0);     // no paths
   putU32(expected, 0);     // 32 absent remote strings
   putU32(expected, inFlight);
   putU32(expected, 3);     // next receive sequence
   expected.push_back(0);   // no waiting event (flag 0); the ghost state may follow

   std::vector<U8> file = readFileBytes(dir / kFile);
   ASSERT_GT(file.size(), expected.size());
   U32 n = getU32(file, 4);
   ASSERT_LE(8 + n, file.size());
   for (size_t i = 0; i < expected.size(); ++i)
   {
      // Bytes 4 to 7 are n, which depends on the length of the ghost state and is checked by
      // itself.
      if (i < 4 || i >= 8)
      {
         EXPECT_EQ(int(expected[i]), int(file[i])) << "byte " << i;
      }
   }
   // Bits are filled from the lowest up, so the waiting-event flag is bit 0 of state byte 177,
   // which is byte 185 of the file.
   EXPECT_EQ(0, file[8 + kNextSequenceAt + 4] & 1);
   EXPECT_EQ(0, file[8 + n - 1]) << "n is the bytes used plus one";

   // The blocks: the client's send opportunity (type 1, no data), then the
   // host's packet (type 0, its bytes), and nothing else.
   size_t at = 8 + n;
   // A block header is 16 bits, low byte first, with the type in the top 4 bits and the size in
   // the low 12: 00 10 is 0x1000, type 1 with 0 bytes. exchange() runs the client before the host,
   // which fixes the order of the two blocks.
   ASSERT_LE(at + 2, file.size());
   EXPECT_EQ(0x00, file[at]);
   EXPECT_EQ(0x10, file[at + 1]);
   at += 2;
   ASSERT_LE(at + 2, file.size());
   U32 header = U32(file[at]) | U32(file[at + 1]) << 8;
   EXPECT_EQ(0u, header >> 12);
   // The second block has to end where the file ends, which rules out a third one.
   EXPECT_EQ(file.size(), at + 2 + (header & 0xFFF));
   EXPECT_EQ(0x01, file[at + 2] & 0x01) << "a game packet starts with the game flag";
   EXPECT_EQ(kInFlightAt + 4, kNextSequenceAt);
   EXPECT_EQ(kRoundTripAt + 16, kInFlightAt);
}

// --- bad recordings ---------------------------------------------------------------------------

class BadRecordingTest : public NetRecordingTest
{
protected:
   // A recording of the state alone; blocks are appended by hand.
   std::vector<U8> stateOnly()
   {
      // Nothing is exchanged between start and stop, so no block follows the state.
      EXPECT_TRUE(client->startRecording(kFile));
      client->stopRecording();
      return readFileBytes(dir / kFile);
   }
   // Plays a hand-made file: whether startPlayback succeeded, the blocks
   // played before the end, and the errors printed.
   bool play(const std::vector<U8>& bytes, U32* played, std::vector<std::string>* errors)
   {
      writeFileBytes(dir / kFile, bytes);
      ConsoleCapture capture;
      SimObjectPtr<NetConnection> player(newPlayer());
      bool started = player->startPlayback(kFile);
      *played = 0;
      // The call that returns false also deletes the connection, so that block is not counted and
      // player is not used again. After a refused start the connection is still alive and is
      // deleted below.
      while (started && player->playNextBlock())
         ++*played;
      *errors = capture.errors();
      if (!started)
         player->deleteObject();
      return started;
   }
};

TEST_F(BadRecordingTest, AnOversizedOrCutBlockEndsThePlaybackWithAnError)
{
   std::vector<U8> state = stateOnly();
   struct Case
   {
      const char* name;
      std::vector<U8> blocks;
      bool starts;
      U32 played;
   };
   // 0xDD 0x05 is 0x05DD: type 0, size 1501, one above the limit. All 1501 bytes are present, so
   // the size alone is wrong.
   std::vector<U8> oversized = {0x00, 0x10, 0xDD, 0x05}; // type 1, then 1501 bytes
   oversized.resize(oversized.size() + 1501, 0);
   std::vector<U8> cutData = {0x00, 0x10, 0x64, 0x00, 1, 2, 3}; // 100 bytes promised
   // The counts show that headers are read one block ahead: startPlayback() reads the first, and
   // playNextBlock() plays a block and reads the next header. A bad second header therefore fails
   // the first call (played 0), a good second header with cut data fails the second call (played
   // 1), and a bad first header fails the start.
   const Case cases[] = {
      {"oversized", oversized, true, 0},
      {"oversized first", {0xDD, 0x05}, false, 0},
      {"cut data", cutData, true, 1},
      {"cut header", {0x00, 0x10, 0x00}, true, 0},
      {"at the limit", {0x00, 0x10, 0xDC, 0x25}, true, 1}, // type 2, 1500 bytes, cut
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      std::vector<U8> bytes = state;
      bytes.insert(bytes.end(), c.blocks.begin(), c.blocks.end());
      // 0xDC 0x25 is 0x25DC: type 2, size 1500, which is still allowed. One byte is held back, so
      // the error comes from the missing data and not from the size.
      if (std::string(c.name) == "at the limit")
         bytes.resize(bytes.size() + 1500 - 1, 0);
      gRecordingsEnded = 0;
      U32 played = 0;
      std::vector<std::string> errors;
      EXPECT_EQ(c.starts, play(bytes, &played, &errors));
      EXPECT_EQ(c.played, played);
      EXPECT_EQ(1u, errors.size());
      EXPECT_EQ(c.starts ? 1u : 0u, gRecordingsEnded);
   }
}

TEST_F(BadRecordingTest, ACutStateOrAMissingFileDoesNotStart)
{
   std::vector<U8> state = stateOnly();
   std::vector<U8> longer = state;
   longer[4] = 0xFF; // n beyond the file
   // Six bytes end in the middle of n; without its last byte the state is one shorter than n says;
   // with 0xFF as its low byte n asks for more than the file has.
   const std::vector<U8> files[] = {
      std::vector<U8>(state.begin(), state.begin() + 6),
      std::vector<U8>(state.begin(), state.end() - 1),
      longer,
   };
   for (const std::vector<U8>& bytes : files)
   {
      U32 played = 0;
      std::vector<std::string> errors;
      EXPECT_FALSE(play(bytes, &played, &errors));
      EXPECT_EQ(1u, errors.size()) << testing::PrintToString(errors);
   }
   ConsoleCapture capture;
   SimObjectPtr<NetConnection> player(newPlayer());
   EXPECT_FALSE(player->startPlayback("demos/none.rec"));
   EXPECT_FALSE(player->startRecording("../outside.rec"));
   EXPECT_EQ(3u, capture.errors().size()) << "missing, refused path, cannot write";
   player->deleteObject();
}

// --- the recorded state -----------------------------------------------------------------------

class RecordedStateTest : public NetRecordingTest
{
protected:
   std::vector<U8> state()
   {
      InfiniteBitStream stream;
      client->writeProtocolState(&stream);
      // The extra byte matches n in a file, the bytes used plus one. No version or length stands
      // in front, so kRoundTripAt and the other offsets apply directly.
      return std::vector<U8>(stream.getBuffer(), stream.getBuffer() + stream.getPosition() + 1);
   }
   // The stream works on a copy, so the caller's bytes stay as they were. The script results are
   // stored before the connection is deleted, for a refused state too.
   bool restore(std::vector<U8> bytes)
   {
      SimObjectPtr<NetConnection> player(newPlayer());
      BitStream stream(bytes.data(), S32(bytes.size()));
      bool restored = player->readProtocolState(&stream);
      lastPing = Con::executefObject(player, 1, "getPing");
      lastLoss = Con::executefObject(player, 1, "getPacketLoss");
      player->deleteObject();
      return restored;
   }
   std::string lastPing, lastLoss;
};

TEST_F(RecordedStateTest, RoundTripAndLossAreRestoredAndReadByScript)
{
   std::vector<U8> bytes = state();
   std::vector<U8> values;
   putF32(values, 123.75f);
   putF32(values, 0.256f);
   std::copy(values.begin(), values.end(), bytes.begin() + kRoundTripAt);
   ASSERT_TRUE(restore(bytes));
   // Both values are cut, not rounded: 123.75 gives 123, and 0.256 is 25.6 percent and gives 25.
   EXPECT_EQ("123", lastPing);
   EXPECT_EQ("25", lastLoss);
}

TEST_F(RecordedStateTest, BadCountsAndValuesAreRefusedWithAnError)
{
   std::vector<U8> good = state();
   auto patchedFrom = [](std::vector<U8> bytes, size_t at, U32 value) {
      for (U32 i = 0; i < 4; ++i)
         bytes[at + i] = U8(value >> (8 * i));
      return bytes;
   };
   auto patched = [&](size_t at, U32 value) { return patchedFrom(good, at, value); };
   F32 nan = std::numeric_limits<F32>::quiet_NaN();
   U32 nanBits;
   std::memcpy(&nanBits, &nan, 4);
   struct Case
   {
      const char* name;
      std::vector<U8> bytes;
   };
   // 0x40000000 is the float 2.0. The two sequences at the top of the range are just 15 apart, so
   // their distance alone does not give them away. The string flags start at byte 165, so 166
   // bytes end after 8 of the 32.
   const Case cases[] = {
      {"packets in flight beyond the window", patched(kInFlightAt, 33)},
      {"round trip not a number", patched(kRoundTripAt, nanBits)},
      {"loss above 1", patched(kRoundTripAt + 4, 0x40000000)},
      {"path count beyond the bytes", patched(kRoundTripAt + 8, 1000)},
      {"next sequence out of range", patched(kNextSequenceAt, 0x80000000)},
      // The protocol's sequences: last received at 128, highest acknowledged
      // at 132, last sent at 136. Acknowledging up to a sent sequence at the
      // top of the range would never end the acknowledgement loop.
      {"acknowledged beyond the last sent", patched(132, 1000)},
      {"more sent than the window", patched(136, 1000)},
      {"sent sequence at the top of its range",
       patchedFrom(patched(132, 0xFFFFFFF0), 136, 0xFFFFFFFF)},
      {"received sequence at the top of its range", patched(128, 0xFFFFFFF0)},
      {"cut inside the strings", std::vector<U8>(good.begin(), good.begin() + 166)},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      EXPECT_FALSE(restore(c.bytes)) << c.name;
      EXPECT_FALSE(capture.errors().empty()) << c.name;
   }
   ConsoleCapture capture;
   // The unpatched state is accepted, which shows that the refusals above come from the patches.
   EXPECT_TRUE(restore(good));
   EXPECT_TRUE(capture.errors().empty());
}

// A waiting event whose class index is past the event classes.
TEST_F(RecordedStateTest, AWaitingEventOfNoEventClassIsRefused)
{
   U32 width = AbstractClassRep::getNetClassBitSize(NetClassGroupGame, NetClassTypeEvent);
   U32 count = AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassTypeEvent);
   ASSERT_LT(count, 1u << width) << "an index past the classes must be writable";
   std::vector<U8> good = state();
   // Keeps the state up to the receive sequence and puts 8 zero bytes after it, room for the flag,
   // the event's sequence and its class index.
   std::vector<U8> bytes(good.begin(), good.begin() + kNextSequenceAt + 4);
   bytes.resize(bytes.size() + 8, 0);
   BitStream tail(bytes.data() + kNextSequenceAt + 4, 8);
   tail.writeFlag(true);
   tail.writeInt(1, NetConnection::EventSequenceBits);
   // Valid indexes run from 0 to count - 1, so count is the first bad one.
   tail.writeInt(S32(count), S32(width));
   ConsoleCapture capture;
   EXPECT_FALSE(restore(bytes));
   EXPECT_EQ(1u, capture.errors().size());
}

// --- script methods ---------------------------------------------------------------------------

TEST_F(NetRecordingTest, SimulatedLossSetByScriptLosesEveryPacket)
{
   Con::setVariable("host", std::to_string(host->getId()).c_str());
   Con::evaluate("$host.setSimulatedNetParams(1.0, -5);");
   send(0, 2);
   exchange(3);
   EXPECT_TRUE(gRuns.empty());
   // Lost events stay due: with the loss turned off, the same two are sent again and run in order.
   Con::evaluate("$host.setSimulatedNetParams(0, 0);");
   exchange(3);
   EXPECT_EQ(runs(0, 2), gRuns);
}

TEST_F(NetRecordingTest, ConnectLocalByScriptPairsOrFailsAndDeletesItself)
{
   host->deleteObject();
   client->deleteObject();
   // Cleared at once because TearDown deletes whatever these hold, also when an ASSERT below ends
   // the test early. The new pair is stored in them later for the same clean-up.
   host = client = nullptr;
   Con::evaluate("$c = new TestConnection(); $r = $c.connectLocal();");
   EXPECT_STREQ("", Con::getVariable("r"));
   NetConnection* made = NetConnection::getLocalClientConnection();
   ASSERT_TRUE(made);
   EXPECT_STREQ("LocalClientConnection", made->getName());
   client = dynamic_cast<NetConnection*>(Sim::findObject(Con::getVariable("c")));
   host = made;

   Con::evaluate("$d = new NetConnection(); $r = $d.connectLocal(); $exists = isObject($d);");
   EXPECT_STREQ("Unknown Error", Con::getVariable("r"));
   EXPECT_STREQ("0", Con::getVariable("exists"));
}

TEST_F(NetRecordingTest, CheckMaxRateByScriptClampsThePreferences)
{
   Con::setVariable("client", std::to_string(client->getId()).c_str());
   Con::setIntVariable("pref::Net::PacketSize", 1000);
   Con::setIntVariable("pref::Net::PacketRateToClient", 0);
   Con::evaluate("$client.checkMaxRate();");
   // The script call writes the clamped size back to the preference and applies it to the
   // connection, so both are checked: 1000 becomes 450. A packet rate of 0 gives an updateDelay of
   // 1024.
   EXPECT_EQ(450, Con::getIntVariable("pref::Net::PacketSize"));
   EXPECT_EQ(450u, client->getMaxRate().packetSize);
   EXPECT_EQ(1024u, client->getMaxRate().updateDelay);
   Con::setIntVariable("pref::Net::PacketSize", 200);
   Con::setIntVariable("pref::Net::PacketRateToClient", 10);
   Con::evaluate("$client.checkMaxRate();");
}
} // namespace
