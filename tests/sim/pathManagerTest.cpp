// The path tables of the server and the client: entries, their times, the
// event that carries them over a local connection pair, the script functions
// and the recorded form.
#include "../core/consoleCapture.h"
#include "net/netRecordingSupport.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "core/memStream.h"
#include "sim/net/netEvent.h"
#include "sim/pathManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One path of n markers, marker i at (i, 2i, 3i) with the given times.
struct Markers
{
   // The four lists run in parallel: element i of each belongs to marker i. They stand in the
   // order in which updatePath takes them.
   Vector<Point3F> positions;
   Vector<QuatF> rotations;
   Vector<U32> msToNext;
   Vector<U32> smoothing;
};
// Makes one marker for each time given, so the four lists have equal lengths, which updatePath
// demands. An empty list of times gives a path without markers.
Markers markers(const std::vector<U32>& times)
{
   Markers m;
   F32 i = 0.0f;
   for (U32 time : times)
   {
      m.positions.push_back(Point3F(i, 2 * i, 3 * i));
      // A rotation of unit length: 0.36 + 0.64 = 1.
      m.rotations.push_back(QuatF(0.0f, 0.0f, 0.6f, 0.8f));
      m.msToNext.push_back(time);
      // Smoothing runs 0, 1, 0, ... so that an entry shifted by one marker or a constant value
      // shows up in a comparison.
      m.smoothing.push_back(U32(i) & 1);
      i += 1.0f;
   }
   return m;
}

// Adds the script variable $host and the helpers for paths and raw events to the connection pair
// of LocalPairTest. In these tests both path tables live in one process, so a test can compare the
// server's table with the client's directly.
class PathManagerTest : public LocalPairTest
{
protected:
   void SetUp() override
   {
      LocalPairTest::SetUp();
      // Script text in the tests names the host connection by its id through $host.
      Con::setVariable("host", std::to_string(host->getId()).c_str());
   }
   void TearDown() override
   {
      LocalPairTest::TearDown();
      PathManager::shutdown(); // harmless twice
      EXPECT_FALSE(PathManager::isInitialized());
   }
   // A PathManagerEvent unpacked from bytes, holding one reference; the
   // packet error tells how the reading went.
   NetEvent* unpackEvent(std::vector<U8>& bytes)
   {
      // The event is made by its class name, as its type is not visible here. A failed creation or
      // cast gives null, which the callers assert against.
      auto* event = dynamic_cast<NetEvent*>(AbstractClassRep::createByName("PathManagerEvent"));
      if (!event)
         return nullptr;
      // This reference passes to the caller, who gives it back with decRef when done with the
      // event.
      event->incRef();
      BitStream stream(bytes.data(), S32(bytes.size()));
      // The packet error is static state. It is cleared first so that what the caller reads
      // afterwards comes from this unpack alone.
      NetConnection::clearPacketError();
      // The client end does the reading, since it is the end that may take paths.
      event->unpack(client, &stream);
      return event;
   }
   // Appends a path to the server table and returns its index. The id has to be allocated before
   // the update, because updatePath refuses an id the table does not hold.
   U32 addServerPath(const std::vector<U32>& times)
   {
      U32 id = gServerPathManager->allocatePathId();
      Markers m = markers(times);
      gServerPathManager->updatePath(id, m.positions, m.rotations, m.msToNext, m.smoothing);
      return id;
   }

};

// Compares two entries field by field and exactly, floats included: the event carries whole 32-bit
// values, so nothing is rounded on the way. The ASSERT keeps the loop from indexing past a shorter
// list, but it leaves only this helper and not the test that called it.
void expectSameEntry(const PathEntry& expected, const PathEntry& actual)
{
   EXPECT_EQ(expected.totalTime, actual.totalTime);
   ASSERT_EQ(expected.positions.size(), actual.positions.size());
   for (U32 i = 0; i < expected.positions.size(); ++i)
   {
      EXPECT_EQ(expected.positions[i], actual.positions[i]);
      EXPECT_EQ(expected.rotations[i], actual.rotations[i]);
      EXPECT_EQ(expected.msToNext[i], actual.msToNext[i]);
      EXPECT_EQ(expected.smoothingTypes[i], actual.smoothingTypes[i]);
   }
}

TEST_F(PathManagerTest, InitMakesTwoEmptyTablesAndIdsAreIndices)
{
   ASSERT_TRUE(gServerPathManager && gClientPathManager);
   EXPECT_TRUE(gServerPathManager->isServer());
   EXPECT_FALSE(gClientPathManager->isServer());
   EXPECT_EQ(0u, gServerPathManager->allocatePathId());
   EXPECT_EQ(1u, gServerPathManager->allocatePathId());
   EXPECT_EQ(0u, gServerPathManager->getPathTotalTime(1)) << "an empty path";
   // A total of 0 still takes one bit.
   EXPECT_EQ(1u, gServerPathManager->getPathTimeBits(1));
}

// The bits are those needed to write the total itself: 2000 lies below 2048 = 2^11 and needs 11.
// The pair 1023 and 1024 sits on either side of a power of two and gives 10 and 11.
TEST_F(PathManagerTest, TotalTimeIsTheSumOfTheTimesAndTheTimeBitsItsWidth)
{
   struct Case
   {
      std::vector<U32> times;
      U32 total;
      U32 bits;
   };
   const Case cases[] = {
      {{500, 1500}, 2000, 11}, {{1000}, 1000, 10}, {{1000, 23}, 1023, 10},
      {{1024}, 1024, 11},      {{}, 0, 1},         {{1}, 1, 1},
   };
   for (const Case& c : cases)
   {
      // The cases share one server table, so each adds a further entry and is read back under its
      // own id.
      U32 id = addServerPath(c.times);
      EXPECT_EQ(c.total, gServerPathManager->getPathTotalTime(id));
      EXPECT_EQ(c.bits, gServerPathManager->getPathTimeBits(id)) << "total " << c.total;
   }
}

TEST_F(PathManagerTest, UpdatingAnUnknownPathOrUnequalListsIsRefused)
{
   ConsoleCapture capture;
   Markers m = markers({100, 200});
   // The table is still empty, so id 0 is unknown. The update must not create the entry as a side
   // effect.
   gServerPathManager->updatePath(0, m.positions, m.rotations, m.msToNext, m.smoothing);
   EXPECT_EQ(0u, gServerPathManager->getPathCount());
   U32 id = gServerPathManager->allocatePathId();
   // Now two positions face a single time. The refused update leaves the allocated entry as empty
   // as it was.
   m.msToNext.pop_back();
   gServerPathManager->updatePath(id, m.positions, m.rotations, m.msToNext, m.smoothing);
   EXPECT_EQ(0u, gServerPathManager->getPath(id)->positions.size());
   EXPECT_EQ(2u, capture.errors().size());
}

// Follows one connection through its three states: it gets the whole table on transmitPaths, then
// single updates while it is marked as holding the table, and nothing more after clearPaths.
TEST_F(PathManagerTest, TransmitPathsReplacesTheClientTableAndLaterUpdatesFollow)
{
   addServerPath({100, 200});
   addServerPath({300});
   // The client holds three stale entries; the first event clears them.
   for (U32 i = 0; i < 3; ++i)
      ASSERT_TRUE(gClientPathManager->receivePath(i, false, PathEntry()));
   Con::evaluate("$host.transmitPaths();");
   EXPECT_TRUE(host->getPathsTransmitted());
   exchange(2);
   // Two entries and not three or five: the stale ones are gone and both server paths were
   // appended in order.
   ASSERT_EQ(2u, gClientPathManager->getPathCount());
   expectSameEntry(*gServerPathManager->getPath(0), *gClientPathManager->getPath(0));
   expectSameEntry(*gServerPathManager->getPath(1), *gClientPathManager->getPath(1));

   // Connections of "ClientGroup" that hold the table receive each update.
   auto* clients = dynamic_cast<SimGroup*>(Sim::getStandardObject("ClientGroup"));
   ASSERT_TRUE(clients);
   clients->addObject(host);
   // Three markers replace the single one of path 1, so the lists must change their length as
   // well. The new total is 700 + 50 + 5 = 755.
   Markers m = markers({700, 50, 5});
   gServerPathManager->updatePath(1, m.positions, m.rotations, m.msToNext, m.smoothing);
   exchange(2);
   expectSameEntry(*gServerPathManager->getPath(1), *gClientPathManager->getPath(1));
   EXPECT_EQ(755u, gClientPathManager->getPathTotalTime(1));

   // After clearPaths the connection no longer receives updates.
   Con::evaluate("$host.clearPaths();");
   EXPECT_FALSE(host->getPathsTransmitted());
   Markers other = markers({9});
   gServerPathManager->updatePath(1, other.positions, other.rotations, other.msToNext,
                                  other.smoothing);
   exchange(2);
   // The client keeps its old copy with 755 instead of the 9 of the last update: clearPaths ends
   // the updates but leaves this entry in place.
   EXPECT_EQ(755u, gClientPathManager->getPathTotalTime(1));
}

// Paths travel from the server to its clients only: a client cannot rewrite
// the client table of a host that also plays.
TEST_F(PathManagerTest, PathsSentByAClientAreRefused)
{
   addServerPath({100});
   ASSERT_TRUE(gClientPathManager->receivePath(0, false, PathEntry()));
   ASSERT_TRUE(gClientPathManager->receivePath(1, false, PathEntry()));
   gServerPathManager->transmitPaths(client); // the client end sends them
   exchange(2);
   // Both empty entries are untouched. Had the event been taken, the table would have been cleared
   // first and would hold one entry with a total of 100.
   EXPECT_EQ(2u, gClientPathManager->getPathCount());
   EXPECT_EQ(0u, gClientPathManager->getPathTotalTime(0));
}

// Each table gets an entry first, so that a function that cleared the wrong table, or both, would
// be noticed by the count of the other one.
TEST_F(PathManagerTest, ClearFunctionsEmptyTheirOwnTable)
{
   addServerPath({10});
   ASSERT_TRUE(gClientPathManager->receivePath(0, false, PathEntry()));
   Con::evaluate("clearServerPaths();");
   EXPECT_EQ(0u, gServerPathManager->getPathCount());
   EXPECT_EQ(1u, gClientPathManager->getPathCount());
   Con::evaluate("clearClientPaths();");
   EXPECT_EQ(0u, gClientPathManager->getPathCount());
}

TEST_F(PathManagerTest, AnEventBeyondTheTableIsRefused)
{
   ConsoleCapture capture;
   // An index may name an existing entry or the one right after the last, which appends. In an
   // empty table that leaves only 0, so 1 would open a gap.
   EXPECT_FALSE(gClientPathManager->receivePath(1, false, PathEntry()));
   EXPECT_EQ(0u, gClientPathManager->getPathCount());
   EXPECT_EQ(1u, capture.errors().size());
   EXPECT_TRUE(gClientPathManager->receivePath(0, false, PathEntry()));
   // With the clear flag the table is emptied before the index is looked at, so index 0 appends
   // again and the count stays 1.
   EXPECT_TRUE(gClientPathManager->receivePath(0, true, PathEntry())) << "cleared first";
   EXPECT_EQ(1u, gClientPathManager->getPathCount());
}

// The event's wire form written by hand: index 0, clear first, total 250,
// one waypoint.
TEST_F(PathManagerTest, TheEventReadsItsWireForm)
{
   std::vector<U8> body;
   putU32(body, 0);
   std::vector<U8> rest;
   putU32(rest, 250);
   putU32(rest, 1);
   // The position takes three floats, the rotation four. The waypoint's time and its smoothing
   // follow as two whole numbers.
   for (F32 v : {1.5f, -2.0f, 3.0f, 0.0f, 0.0f, 0.6f, 0.8f})
      putF32(rest, v);
   putU32(rest, 250);
   putU32(rest, 1);
   // The flag sits between the index and the rest: shift the rest by one bit.
   std::vector<U8> bytes(body);
   // The set flag takes the lowest bit of this byte, the other seven are filled by the loop.
   bytes.push_back(0x01);
   for (U8 b : rest)
   {
      // The low seven bits of b go above the bit already there, and its top bit opens the next
      // byte. For example 0xFA behind the set flag makes 0xF5 and carries 0x01 over.
      bytes.back() |= U8(b << 1);
      bytes.push_back(U8(b >> 7));
   }
   NetEvent* event = unpackEvent(bytes);
   ASSERT_TRUE(event);
   EXPECT_STREQ("", NetConnection::getPacketError());
   // Two entries stand ready so that the clear flag has an effect to observe: without it the table
   // would still count 2 after the event.
   ASSERT_TRUE(gClientPathManager->receivePath(0, false, PathEntry()));
   ASSERT_TRUE(gClientPathManager->receivePath(1, false, PathEntry()));
   // unpack has only read the values; this call puts them into the client table. The event is
   // released before the entry is checked, so the table must hold its own data by then.
   event->onReceived(client);
   event->decRef();
   ASSERT_EQ(1u, gClientPathManager->getPathCount());
   const PathEntry& entry = *gClientPathManager->getPath(0);
   EXPECT_EQ(250u, entry.totalTime);
   ASSERT_EQ(1u, entry.positions.size());
   EXPECT_EQ(Point3F(1.5f, -2.0f, 3.0f), entry.positions[0]);
   EXPECT_EQ(QuatF(0.0f, 0.0f, 0.6f, 0.8f), entry.rotations[0]);
   EXPECT_EQ(1u, entry.smoothingTypes[0]);
}

TEST_F(PathManagerTest, AnEventPromisingMoreWaypointsThanItHoldsIsAnInvalidPacket)
{
   std::vector<U8> bytes;
   putU32(bytes, 0);
   bytes.push_back(0); // flag clear, then total 0 and a huge count (shifted one bit)
   putU32(bytes, 0);
   putU32(bytes, 0);
   // The index fills bits 0 to 31, the flag bit 32 and the total bits 33 to 64, so the count
   // begins at bit 65. 0xFE leaves the total's last bit clear, and the four bytes together make
   // the count 0x7FFFFFFF.
   bytes[8] = 0xFE;
   bytes[9] = 0xFF;
   bytes[10] = 0xFF;
   bytes[11] = 0xFF;
   // Some 50 bytes follow the count, enough for one waypoint of 36 bytes but far from the number
   // promised.
   bytes.resize(64, 0);
   NetEvent* event = unpackEvent(bytes);
   ASSERT_TRUE(event);
   EXPECT_STREQ("Invalid packet.", NetConnection::getPacketError());
   // Left standing, the static error would still be there for whatever reads packets next.
   NetConnection::clearPacketError();
   event->decRef();
}

// The recorded form: U32 entries; per entry U32 total, U32 n, n x (3 F32, U32).
std::vector<U8> recordedTable()
{
   // A table of two entries in 52 bytes: the first has two waypoints and 100 + 200 = 300 ms, the
   // second is empty.
   std::vector<U8> bytes;
   putU32(bytes, 2);
   putU32(bytes, 300);
   putU32(bytes, 2);
   for (F32 v : {0.0f, 0.0f, 0.0f})
      putF32(bytes, v);
   putU32(bytes, 100);
   for (F32 v : {1.0f, 2.0f, 3.0f})
      putF32(bytes, v);
   putU32(bytes, 200);
   putU32(bytes, 0);
   putU32(bytes, 0);
   return bytes;
}

TEST_F(PathManagerTest, TheRecordedFormIsReadAndWrittenAsTheLayoutSays)
{
   std::vector<U8> bytes = recordedTable();
   MemStream in(U32(bytes.size()), bytes.data());
   ASSERT_TRUE(gClientPathManager->readState(&in));
   ASSERT_EQ(2u, gClientPathManager->getPathCount());
   EXPECT_EQ(300u, gClientPathManager->getPathTotalTime(0));
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), gClientPathManager->getPath(0)->positions[1]);
   EXPECT_EQ(0u, gClientPathManager->getPath(0)->rotations.size()) << "positions and times only";

   // The buffer is 8 bytes longer than needed, so a dump that writes too much shows in the stream
   // position. The filler 0xAA keeps bytes that were not written from passing as zeros.
   std::vector<U8> written(bytes.size() + 8, 0xAA);
   MemStream out(U32(written.size()), written.data());
   ASSERT_TRUE(gClientPathManager->dumpState(&out));
   EXPECT_EQ(bytes.size(), out.getPosition());
   written.resize(bytes.size());
   EXPECT_EQ(bytes, written);
}

TEST_F(PathManagerTest, ACutOrOverCountedRecordedTableLeavesItEmptyWithAnError)
{
   std::vector<U8> good = recordedTable();
   std::vector<U8> overCounted = good;
   // The count's low byte goes from 2 to 255. That many waypoints of 16 bytes need 4080 bytes,
   // while 40 are left.
   overCounted[8] = 0xFF; // the first entry's waypoint count
   std::vector<U8> tooManyEntries = good;
   // The highest byte of the entry count: 0x10000002 entries are promised where two follow.
   tooManyEntries[3] = 0x10;
   for (std::vector<U8> bytes :
        {std::vector<U8>(good.begin(), good.end() - 1), overCounted, tooManyEntries})
   {
      // An older entry is in the table before each reading. A failed reading must drop it too,
      // along with entries it had already read: the first variant lacks only the last byte, so its
      // first entry is complete.
      ASSERT_TRUE(gClientPathManager->receivePath(0, false, PathEntry()));
      ConsoleCapture capture;
      MemStream in(U32(bytes.size()), bytes.data());
      EXPECT_FALSE(gClientPathManager->readState(&in));
      EXPECT_EQ(0u, gClientPathManager->getPathCount());
      EXPECT_EQ(1u, capture.errors().size());
   }
}
} // namespace
