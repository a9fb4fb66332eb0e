// PlayerData: the action table built from the fixture shapes, the values
// preload derives and clamps, and the network form against
// tests/fixtures/game/player/makePlayerFixtures.py.
#include "playerTestSupport.h"

#include "../../core/consoleCapture.h"
#include "audio/audioDataBlock.h"
#include "core/stringTable.h"
#include "shapes/tsShapeInstance.h"

#include <cmath>

namespace
{
// Fills datablocks through script fields, runs preload on them and checks what it derives: the
// action table, the clamped values and the pickup margin. The last test follows a datablock across
// the network instead: packData writes it, unpackData reads it into a second object holding plain
// ids, and a client-side preload turns those ids into pointers. Derived values are therefore valid
// only after preload, and object references on a client likewise.
class PlayerDataTest : public PlayerWorld
{
protected:
   // The field text addresses the datablock as $pd, which is set in the same eval. All fields must
   // be in place before preload, since it computes from them.
   PlayerData* preloaded(const std::string& fields)
   {
      auto* data = new PlayerData;
      data->assignId();
      EXPECT_TRUE(data->registerObject());
      keep(data);
      // Fields through the console, as a datablock's script sets them.
      const std::string name = std::string("$pd = ") + data->getIdString() + ";";
      eval(name + fields);
      char error[256] = {};
      EXPECT_TRUE(data->preload(true, error)) << error;
      return data;
   }
};

TEST_F(PlayerDataTest, TheActionTableHoldsRootThenEveryOtherSequenceInOrder)
{
   PlayerData* data = preloaded("$pd.shapeFile = \"common/shapes/playerTest.dts\";");
   ASSERT_EQ(6, data->actionCount);
   struct Row
   {
      const char* name;
      S32 sequence;
      bool death;
      F32 speed;
   };
   // The row is the table entry, the second column the shape's own sequence number. "root" is
   // sequence 1 but takes entry 0, which pushes sequence 0, "Death1", to entry 1; from entry 2 on
   // the two numbers agree.
   const Row rows[] = {{"root", 1, false, 0.0f}, {"Death1", 0, true, 0.0f}, {"look", 2, false, 0.0f},
                       {"run", 3, false, 4.0f},  {"look", 4, false, 0.0f},  {"still", 5, false, 0.0f}};
   for (S32 i = 0; i < 6; ++i)
   {
      const PlayerAction& action = data->action(i);
      SCOPED_TRACE(i);
      EXPECT_STREQ(rows[i].name, action.name);
      EXPECT_EQ(rows[i].sequence, action.sequence);
      EXPECT_EQ(rows[i].death, action.isDeath);
      EXPECT_NEAR(rows[i].speed, action.groundSpeed, 0.001f);
   }
   // Velocity scaling comes from the entry, not from having ground speed: "root" has it at speed
   // 0, "run" lacks it at speed 4.
   EXPECT_TRUE(data->action(0).scaleByVelocity);
   EXPECT_FALSE(data->action(3).scaleByVelocity);
   EXPECT_NEAR(1.0f, data->action(3).groundDirection.y, 0.0001f);
   EXPECT_EQ(Point3F(0, 0, 0), data->action(1).groundDirection);
   // The later of the two "look" entries is the arm's action.
   EXPECT_EQ(4, data->lookAction);
   // The argument is a sequence number, not an entry: sequence 1 is "root", sequence 0 is
   // "Death1".
   EXPECT_TRUE(data->isTableEntrySequence(1));
   EXPECT_FALSE(data->isTableEntrySequence(0));
   // Entries past the table's end are cleared, not left as they were.
   EXPECT_EQ(-1, data->action(511).sequence);
   EXPECT_EQ(nullptr, data->action(512).name);

   // A second preload keeps the direction of a still sequence it found
   // before: speed 1 along it, not scaled by velocity.
   data->actionList[5].groundDirection.set(1.0f, 0.0f, 0.0f);
   TSShapeInstance instance(data->getShape(), false);
   TSThread* thread = instance.addThread();
   data->computeGroundMotion(&instance, thread, &data->actionList[5]);
   // This speed was 0 after the first preload, when the entry had no direction to keep.
   EXPECT_FLOAT_EQ(1.0f, data->action(5).groundSpeed);
   EXPECT_EQ(Point3F(1, 0, 0), data->action(5).groundDirection);
}

TEST_F(PlayerDataTest, AShapeWithMoreSequencesThanTheTableStopsAtItsEnd)
{
   ConsoleCapture console;
   PlayerData* data = preloaded("$pd.shapeFile = \"common/shapes/playerMany.dts\";");
   EXPECT_EQ(PlayerData::MaxActions, data->actionCount);
   EXPECT_EQ(-1, data->action(0).sequence); // no "root"
   // Entry 0 stays reserved for the missing "root", so sequence n lands at entry n + 1. The last
   // entry, 512, gets sequence 511 and later sequences are dropped.
   EXPECT_EQ(0, data->action(1).sequence);
   EXPECT_EQ(511, data->action(512).sequence);
   // One warning covers the whole shape, however many sequences are left out.
   ASSERT_EQ(1u, console.warnings().size());
   EXPECT_NE(std::string::npos, console.warnings()[0].find("more sequences than the action table holds"));
}

TEST_F(PlayerDataTest, PreloadDerivesAndClampsItsValues)
{
   struct Case
   {
      const char* fields;
      F32 pickupRadius;
      S32 pickupMargin;
   };
   // The radius is kept between the box's wider horizontal side and twice that side; the margin is
   // the whole part of radius minus side. For side 1, radius 5 becomes 2 with margin 1, while 1.5
   // stays and its 0.5 drops to 0. Huge margins stop at 2147483520, the largest F32 below 2^31, or
   // at S32_MIN. With a nan width the other side, 1, is used.
   const Case cases[] = {{"$pd.pickupRadius = 0; $pd.boundingBox = \"1 1 2.3\";", 1.0f, 0},
                         {"$pd.pickupRadius = 5; $pd.boundingBox = \"1 1 2.3\";", 2.0f, 1},
                         {"$pd.pickupRadius = 1.5; $pd.boundingBox = \"1 0.5 2\";", 1.5f, 0},
                         // Sizes past what the margin's whole number holds, or not numbers.
                         {"$pd.pickupRadius = 1.5e30; $pd.boundingBox = \"1e30 1 1\";", 1.5e30f,
                          2147483520},
                         {"$pd.pickupRadius = 1; $pd.boundingBox = \"-1e30 -1e30 1\";", -2e30f,
                          S32_MIN},
                         {"$pd.pickupRadius = 1; $pd.boundingBox = \"nan 1 1\";", 1.0f, 0}};
   for (const Case& c : cases)
   {
      // None of these cases names a shape file; preload must succeed without one.
      PlayerData* data = preloaded(c.fields);
      EXPECT_FLOAT_EQ(c.pickupRadius, data->pickupRadius) << c.fields;
      EXPECT_EQ(c.pickupMargin, data->pickupDelta) << c.fields;
   }

   ConsoleCapture console;
   PlayerData* data = preloaded("$pd.recoverDelay = 200; $pd.jumpDelay = 127; $pd.minJumpSpeed = 10;"
                                "$pd.maxJumpSpeed = 10; $pd.jumpEnergyDrain = 7; $pd.minJumpEnergy = 2;"
                                "$pd.runSurfaceAngle = 60;");
   EXPECT_EQ(127, data->recoverDelay);
   EXPECT_EQ(127, data->jumpDelay);
   // A maximum not above the minimum is moved to 0.1 over it: 10 becomes 10.1.
   EXPECT_FLOAT_EQ(10.1f, data->maxJumpSpeed);
   // Raised from 2 to the drain of 7, so a jump never starts with less energy than it costs.
   EXPECT_FLOAT_EQ(7.0f, data->minJumpEnergy);
   // The cosine of the 60 degree run angle.
   EXPECT_NEAR(0.5f, data->runSurfaceCos, 1e-6f);
   bool reported = false;
   for (const auto& line : console.all())
      reported = reported || line.second == "PlayerData:: Recover delay exceeds range (0-127)";
   EXPECT_TRUE(reported);
   // 127 is itself allowed, so the jump delay passes without a message.
   for (const auto& line : console.all())
      EXPECT_EQ(std::string::npos, line.second.find("Jump delay"));
}

TEST_F(PlayerDataTest, TheNetworkFormMatchesTheGoldenAndReadsBack)
{
   auto* profile = new AudioProfile;
   // The id is written into the packed bits, so it must be fixed for the golden file to match.
   ASSERT_TRUE(profile->registerObject(109701u));
   keep(profile);
   PlayerData* data = preloaded("$pd.runForce = 500; $pd.recoverDelay = 20; $pd.jumpDelay = 12;"
                                "$pd.boundingBox = \"1.2 1.2 2.5\"; $pd.groundImpactMinSpeed = 12;");
   data->sound[PlayerData::FootHard] = profile;

   U8 bytes[1024] = {};
   BitStream out(bytes, sizeof(bytes));
   // Packing the base class alone measures its length. The full pack then starts again at bit 0,
   // and only the bits after that length, PlayerData's own, are compared.
   data->ShapeBaseData::packData(&out);
   const U32 shapePart = U32(out.getCurPos());
   out.setCurPos(0);
   data->packData(&out);
   const U32 end = U32(out.getCurPos());
   EXPECT_EQ(playerFixture("playerData.bin"), streamBits(out, bytes, shapePart, end));

   // A client reads it, keeps the sound as an id and resolves it at preload;
   // an emitter id naming no emitter is reported and left empty.
   PlayerData copy;
   BitStream in(bytes, sizeof(bytes));
   copy.unpackData(&in);
   // The reader must consume exactly what was written, or whatever follows in a stream would be
   // misread.
   EXPECT_EQ(S32(end), in.getCurPos());
   EXPECT_FLOAT_EQ(500.0f, copy.runForce);
   EXPECT_EQ(20, copy.recoverDelay);
   EXPECT_EQ(12, copy.jumpDelay);
   EXPECT_EQ(Point3F(1.2f, 1.2f, 2.5f), copy.boxSize);
   EXPECT_EQ(109701, copy.soundId[PlayerData::FootHard]);
   EXPECT_EQ(nullptr, copy.sound[PlayerData::FootHard]);
   // The id names an existing object of the wrong class, so finding an object is not enough; its
   // type must match too.
   copy.dustId = S32(profile->getId());
   ConsoleCapture console;
   char error[256] = {};
   // A bad emitter id is reported but does not make preload fail.
   ASSERT_TRUE(copy.preload(false, error)) << error;
   EXPECT_EQ(profile, copy.sound[PlayerData::FootHard]);
   EXPECT_EQ(nullptr, copy.sound[PlayerData::FootSoft]);
   EXPECT_EQ(nullptr, copy.dustEmitter);
   ASSERT_EQ(1u, console.errors().size());
   // 0x1ac85 is 109701, the profile's id, in hexadecimal.
   EXPECT_EQ("PlayerData::preload - Invalid packet, bad datablockId(dustEmitter): 0x1ac85", console.errors()[0]);
}
} // namespace
