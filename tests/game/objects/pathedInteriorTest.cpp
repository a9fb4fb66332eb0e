// Pathed interiors over a local connection pair: a sub-object of the house
// of tests/fixtures/interior/makeInteriorFixtures.py ("pathed.dif") beside a
// path of two markers, (0, 0, 0) and (10, 0, 0), 50 ms apart and looping
// (total time 100 ms). The server's steps toward a target and its runs
// without end, the clamps of the script methods, the updates against
// tests/fixtures/game/makePathedInteriorBits.py, the ghost's place along the
// path and its checks of the file its host names.
#include "../../interior/interiorTestSupport.h"
#include "../gameViewTestSupport.h"

#include "collision/concretePolyList.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "interior/interiorRes.h"
#include "interior/pathedInterior.h"
#include "sim/container.h"
#include "sim/path.h"
#include "sim/pathManager.h"

#include <filesystem>

namespace
{
// The flag is set in the constructor, before registration or any update, so the object takes the
// client's path without a connection having created it.
class GhostPathed : public PathedInterior
{
public:
   GhostPathed() { mNetFlags |= IsGhost; }
};

std::vector<U8> pathedBits(const char* name)
{
   return readFileBytes(std::string(THAUM_FIXTURES) + "/game/" + name);
}

// Returns the written bits rounded up to whole bytes, so 5 bits give (5 + 7) / 8 = 1 byte. The
// buffer starts zeroed, which keeps the unused bits of the last byte at 0 and lets whole vectors
// be compared.
std::vector<U8> packPathed(PathedInterior& object, U32 mask)
{
   U8 out[512] = {};
   BitStream stream(out, sizeof(out));
   object.packUpdate(nullptr, mask, &stream);
   return std::vector<U8>(out, out + (stream.getCurPos() + 7) / 8);
}

constexpr const char* kPathed = "common/interiors/pathed.dif";

class PathedInteriorTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      // Read before init(), which would make the answer true in every case. TearDown uses it to
      // shut down the path managers only if this fixture started them.
      mOwnPaths = !PathManager::isInitialized();
      PathManager::init();
      std::filesystem::create_directories(mRoot / "common/interiors");
      std::filesystem::copy_file(interiorFixtures() + "/pathed.dif", mRoot / kPathed);
      // The loader is registered for the .dif extension, so opening an interior under this root
      // builds it from the file copied above.
      mRoot.open({{".dif", createInteriorResource}});
      eval("datablock PathedInteriorData(PathedTestData) { category = \"test\"; };");
   }
   void TearDown() override
   {
      // The base class goes first, so whatever it takes down still finds the data root open and
      // the path managers alive.
      GameViewTest::TearDown();
      mRoot.close();
      if (mOwnPaths)
         PathManager::shutdown();
   }
   // A group with (when withPath) the path and a pathed interior at base.
   PathedInterior* place(bool withPath, U32 msToNext = 50)
   {
      const std::string ms = std::to_string(msToNext);
      const std::string path =
          withPath ? "new Path() { new Marker() { position = \"0 0 0\"; seqNum = 0; "
                     "msToNext = " +
                         ms +
                         "; }; new Marker() { position = \"10 0 0\"; "
                         "seqNum = 1; msToNext = " +
                         ms + "; }; };"
                   : "";
      // The path and the interior are put in one group, and the interior comes last, so
      // group->last() finds it with or without a path.
      eval("$group = new SimGroup() { " + path + " new PathedInterior() { interiorResource = \"" +
           kPathed +
           "\"; dataBlock = PathedTestData; interiorIndex = 0; basePosition = \"100 0 0\"; }; };");
      auto* group = dynamic_cast<SimGroup*>(Sim::findObject(Con::getVariable("group")));
      if (!group || group->empty())
         return nullptr;
      // Only the group is recorded, since deleting a group deletes its members.
      mMade.emplace_back(group);
      // The mission's paths take their entries as a mission load does.
      for (SimObject* member : *group)
         if (auto* p = dynamic_cast<Path*>(member))
            p->updatePath();
      return dynamic_cast<PathedInterior*>(group->last());
   }
   void call(PathedInterior* object, const char* method, S32 value)
   {
      // The object has no name, so the script addresses it by its id.
      eval(std::string(object->getIdString()) + "." + method + "(" + std::to_string(value) + ");");
   }
   // Each entry is the position after a tick, so the starting position is not in the result.
   std::vector<F64> ticks(PathedInterior* object, U32 count)
   {
      std::vector<F64> out;
      for (U32 i = 0; i < count; ++i)
      {
         object->simulateTick(nullptr);
         out.push_back(object->getPathPosition());
      }
      return out;
   }

   TestDataRoot mRoot;
   bool mOwnPaths = false;
};

TEST_F(PathedInteriorTest, TheServerStepsTowardTheTargetAndRunsWithoutEnd)
{
   PathedInterior* object = place(true);
   ASSERT_TRUE(object);
   EXPECT_EQ(InteriorObjectType, object->getType() & InteriorObjectType);
   // One tick moves the position by at most 32 ms. From 90 toward 20 it goes 90 - 32 = 58, 58 - 32
   // = 26, and then only the 6 ms left. A run without end wraps at the total time, whereas a
   // target of 100 is reached and held.
   const struct
   {
      S32 start, target;
      std::vector<F64> positions;
   } cases[] = {
       {0, 100, {32, 64, 96, 100, 100}},            // 100 ms ahead: 32, 32, 32, 4
       {0, 10, {10, 10}},                           // 10 ms ahead in one tick
       {90, 20, {58, 26, 20}},                      // back toward a lower target
       {80, PathedInterior::RunForward, {12, 44}},  // 80 + 32 wraps at 100 to 12
       {10, PathedInterior::RunBackward, {78, 46}}, // 10 - 32 wraps below 0 to 78
   };
   for (const auto& c : cases)
   {
      // The position must be set before the target, because setPathPosition also replaces the
      // target, as the clamp checks further down show.
      call(object, "setPathPosition", c.start);
      call(object, "setTargetPosition", c.target);
      // RunForward and RunBackward pass through the script method unchanged; ordinary numbers are
      // clamped to the path.
      EXPECT_EQ(c.target, object->getTargetPosition());
      // The comparison is exact, which works because the steps are whole milliseconds and an F64
      // holds them without rounding.
      EXPECT_EQ(c.positions, ticks(object, U32(c.positions.size())))
          << c.start << " to " << c.target;
   }
   // The script methods clamp to the path.
   call(object, "setPathPosition", 500);
   EXPECT_EQ(100.0, object->getPathPosition());
   EXPECT_EQ(100, object->getTargetPosition());
   call(object, "setPathPosition", -7);
   EXPECT_EQ(0.0, object->getPathPosition());
   call(object, "setTargetPosition", 999);
   EXPECT_EQ(100, object->getTargetPosition());
   call(object, "setTargetPosition", -3);
   EXPECT_EQ(0, object->getTargetPosition());
}

TEST_F(PathedInteriorTest, APathOfNoLengthOrNoneNeverSteps)
{
   // Two markers of 0 ms give a total time of 0, which leaves a run no length to wrap at.
   PathedInterior* zero = place(true, 0);
   PathedInterior* none = place(false);
   ASSERT_TRUE(zero && none);
   for (PathedInterior* object : {zero, none})
   {
      // A run without end is the harder case, as it has no target at which to stop; both objects
      // must still stay at 0.
      call(object, "setTargetPosition", PathedInterior::RunForward);
      EXPECT_EQ(std::vector<F64>({0, 0}), ticks(object, 2));
   }
   // Without a path nothing but the configuration is sent.
   EXPECT_EQ(-1, none->getPathIndex());
   U8 out[512] = {};
   BitStream stream(out, sizeof(out));
   // Position and target are both asked for, yet without a path their flags stay clear and no
   // values follow them.
   none->packUpdate(nullptr, PathedInterior::PositionMask | PathedInterior::TargetMask, &stream);
   EXPECT_EQ(5, stream.getCurPos()); // scale, datablock, configuration, position, target: all clear
}

TEST_F(PathedInteriorTest, TheUpdatesAreTheGoldenAndReadBack)
{
   PathEntry entry;
   entry.totalTime = 100;
   entry.positions = {Point3F(0, 0, 0), Point3F(10, 0, 0)};
   entry.msToNext = {50, 50};
   // The path is entered in the client's manager by hand at index 0, the index the recorded update
   // refers to, since no host sends it here.
   ASSERT_TRUE(gClientPathManager->receivePath(0, true, entry));

   GhostPathed ghost;
   std::vector<U8> bytes = pathedBits("pathedInitial.bin");
   // The eight extra zero bytes make this copy longer than the recording, so the comparison below
   // reads the file afresh.
   bytes.resize(bytes.size() + 8);
   BitStream in(bytes.data(), U32(bytes.size()));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
   EXPECT_STREQ("Z[$]", ghost.mInteriorResource);
   EXPECT_EQ(2, ghost.mInteriorIndex);
   EXPECT_EQ(Point3F(10, 20, 3), ghost.mBaseTransform.getColumn(3));
   EXPECT_EQ(Point3F(1, 2, 3), ghost.mBaseScale);
   EXPECT_EQ(0, ghost.getPathIndex());
   EXPECT_EQ(75.0, ghost.getPathPosition());
   EXPECT_EQ(40, ghost.getTargetPosition());
   const U32 all =
       U32(GameBase::InitialUpdateMask) | PathedInterior::PositionMask | PathedInterior::TargetMask;
   // Packing what was just unpacked must give the recording back bit for bit. This has to come
   // before the loop, whose updates replace the target of 40.
   EXPECT_EQ(pathedBits("pathedInitial.bin"), packPathed(ghost, all));
   for (const char* name : {"pathedForward.bin", "pathedBackward.bin"})
   {
      std::vector<U8> running = pathedBits(name);
      running.resize(running.size() + 8);
      BitStream stream(running.data(), U32(running.size()));
      ghost.unpackUpdate(nullptr, &stream);
      // The word \"pathed\" takes indexes 0 to 5, so name[6] is the F or B that tells the two
      // recordings apart.
      EXPECT_EQ(name[6] == 'F' ? PathedInterior::RunForward : PathedInterior::RunBackward,
                ghost.getTargetPosition());
      EXPECT_EQ(pathedBits(name), packPathed(ghost, PathedInterior::TargetMask));
   }
   // The path's point at a time: the markers interpolated by time, wrapped.
   const struct
   {
      F64 time;
      Point3F point;
   } points[] = {
       {0, {0, 0, 0}}, {25, {5, 0, 0}}, {50, {10, 0, 0}}, {75, {5, 0, 0}}, {125, {5, 0, 0}}};
   // Each leg takes 50 ms, and the second leads back to the first marker. So 25 is halfway out and
   // 75 halfway back, both at x = 5, and 125 wraps to 125 - 100 = 25.
   for (const auto& p : points)
   {
      Point3F point;
      ASSERT_TRUE(PathedInterior::getPathPoint(*gClientPathManager, 0, p.time, &point));
      EXPECT_EQ(p.point, point) << p.time;
   }
   Point3F unused;
   // No path was entered at index 7, so the lookup reports failure instead of a point.
   EXPECT_FALSE(PathedInterior::getPathPoint(*gClientPathManager, 7, 0, &unused));
}

TEST_F(PathedInteriorTest, TheGhostStandsAtItsPlaceOnThePath)
{
   PathedInterior* server = place(true);
   ASSERT_TRUE(server);
   // The ghost's place is worked out from the client's copy of the path, so the paths are queued
   // before the exchange that brings the ghost.
   gServerPathManager->transmitPaths(mHost);
   call(server, "setPathPosition", 25);
   exchange();
   const S32 index = mHost->getGhostIndex(server);
   ASSERT_GE(index, 0);
   auto* ghost = dynamic_cast<PathedInterior*>(mClient->resolveGhost(index));
   ASSERT_TRUE(ghost);
   EXPECT_EQ(Point3F(100, 0, 0), ghost->getBaseOffset());
   // 25 ms is half of the first leg, 5 units along x, added to the base at 100.
   EXPECT_EQ(Point3F(105, 0, 0), ghost->getPosition());
   // The server object itself stays at its base, and collides there with
   // the sub-object's polygons.
   EXPECT_EQ(Point3F(100, 0, 0), server->getPosition());
   ConcretePolyList polys;
   // The query uses the server object's own world box, so the polygons it returns must be in world
   // space near x = 100 for the containment check to hold.
   EXPECT_TRUE(gServerContainer.buildPolyList(server->getWorldBox(), InteriorObjectType, &polys));
   ASSERT_FALSE(polys.mPolyList.empty());
   for (const Point3F& p : polys.mVertexList)
      EXPECT_TRUE(server->getWorldBox().isContained(p)) << p.x << " " << p.y << " " << p.z;
   // At 75 ms the path is halfway back, so the ghost stands at 105 again; at 50 ms it is on the
   // second marker, at 110.
   call(server, "setPathPosition", 75);
   exchange();
   EXPECT_EQ(Point3F(105, 0, 0), ghost->getPosition());
   call(server, "setPathPosition", 50);
   exchange();
   EXPECT_EQ(Point3F(110, 0, 0), ghost->getPosition());
}

TEST_F(PathedInteriorTest, AGhostOpensOnlyADataFileOfItsMod)
{
   // The second name leads to the same existing file as the first and is still refused, so the
   // spelling itself is checked, not just where it ends up. The last one has an allowed directory
   // but the wrong extension.
   const struct
   {
      const char* name;
      bool allowed;
   } names[] = {{kPathed, true},
                {"common/interiors/../interiors/pathed.dif", false},
                {"../pathed.dif", false},
                {"/etc/pathed.dif", false},
                {"common/interiors/pathed.map", false}};
   for (const auto& entry : names)
   {
      // The packet error is process-wide, so it is cleared before and after each name to keep one
      // refusal from showing up in the next round.
      NetConnection::clearPacketError();
      auto* ghost = new GhostPathed;
      ghost->mInteriorResource = StringTable::insert(entry.name);
      ghost->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("PathedTestData")));
      ConsoleCapture quiet;
      const bool added = ghost->registerObject();
      // The text is copied into a string before the error is cleared, since the checks come after
      // that.
      const std::string error = NetConnection::getPacketError();
      NetConnection::clearPacketError();
      // A registered object has to leave the simulation through deleteObject; one whose
      // registration failed was never part of it and is deleted directly.
      if (added)
         ghost->deleteObject();
      else
         delete ghost;
      EXPECT_EQ(entry.allowed, added) << entry.name;
      // A refusal must also leave a packet error, and an accepted name must leave none.
      EXPECT_EQ(entry.allowed, error.empty()) << entry.name << ": " << error;
   }
}

TEST_F(PathedInteriorTest, TheDatablockCarriesItsThreeSounds)
{
   // SustainSound is left unset, so the second of the three flags is clear and no id follows it.
   eval("datablock AudioProfile(PathedStartSound) { preload = false; };"
        "datablock AudioProfile(PathedStopSound) { preload = false; };"
        "datablock PathedInteriorData(PathedSounds) { StartSound = PathedStartSound; "
        "StopSound = PathedStopSound; };");
   auto* data = dynamic_cast<PathedInteriorData*>(Sim::findObject("PathedSounds"));
   SimObject* start = Sim::findObject("PathedStartSound");
   SimObject* stop = Sim::findObject("PathedStopSound");
   ASSERT_TRUE(data && start && stop);
   U8 bytes[64] = {};
   BitStream out(bytes, sizeof(bytes));
   data->packData(&out);
   // Each sound: a flag, and when set its id less 3 in 17 bits.
   BitStream read(bytes, sizeof(bytes));
   EXPECT_TRUE(read.readFlag());
   EXPECT_EQ(start->getId(), U32(read.readInt(17)) + 3);
   EXPECT_FALSE(read.readFlag());
   EXPECT_TRUE(read.readFlag());
   EXPECT_EQ(stop->getId(), U32(read.readInt(17)) + 3);
   // Equal positions mean nothing else was written: 18 bits for each sound that is set and 1 for
   // the missing one, 37 in all.
   EXPECT_EQ(out.getCurPos(), read.getCurPos());

   // The copy is never registered; unpackData and then preload alone have to turn the ids back
   // into sound pointers.
   PathedInteriorData copy;
   BitStream in(bytes, sizeof(bytes));
   copy.unpackData(&in);
   char error[256] = {};
   ASSERT_TRUE(copy.preload(false, error)) << error;
   EXPECT_EQ(start, copy.sound[PathedInteriorData::StartSound]);
   EXPECT_EQ(nullptr, copy.sound[PathedInteriorData::SustainSound]);
   EXPECT_EQ(stop, copy.sound[PathedInteriorData::StopSound]);

   // An id that names something other than a sound profile gives none.
   U8 other[16] = {};
   BitStream wrong(other, sizeof(other));
   wrong.writeFlag(true);
   // The id of the datablock itself is sent, so it names an object that exists but is no sound
   // profile.
   wrong.writeInt(S32(data->getId() - 3), 17);
   wrong.writeFlag(false);
   wrong.writeFlag(false);
   PathedInteriorData none;
   BitStream back(other, sizeof(other));
   none.unpackData(&back);
   // The wrong id does not make preload fail; the sound is just left null.
   ASSERT_TRUE(none.preload(false, error)) << error;
   EXPECT_EQ(nullptr, none.sound[PathedInteriorData::StartSound]);
}
} // namespace
