// Precipitation: how many drops the percentage, the count and the density
// preference give, storms and their fade against the virtual clock, the
// drop cells, the hit mask, the refused sizes and counts, the datablock and
// the updates against the golden bits of
// tests/fixtures/game/fx/makePrecipitationBits.py; with a camera, the box
// that follows it, wrapping from far away and splashes where drops hit.
#include "../gameViewTestSupport.h"
#include "fxTestSupport.h"
#include "game/fx/precipitation.h"
#include "sceneGraph/sceneState.h"

#include <set>

namespace
{
// Plays both sides of precipitation in one process: script makes the host objects, the class below
// makes client copies without a connection, and updates pass between them as plain bytes. Client
// copies hold the drops, which the tests read through their linked list. Storms and turbulence
// fade by the virtual clock and not by the number of ticks, so a test advances the clock first and
// then calls simulateTick. The later tests add a real camera and a recording device to check where
// drops fall, where they splash and how they are drawn.
class GhostPrecipitation : public Precipitation
{
public:
   // Set in the constructor so that registerObject already sees a client object. The drops are
   // there as soon as it returns.
   GhostPrecipitation() { mNetFlags |= IsGhost; }
};

// Returns null if the script made no such datablock. The caller must hand the result to its
// fixture for deletion.
PrecipitationData* makeData(const std::string& name, const std::string& fields)
{
   Con::evaluate(("datablock PrecipitationData(" + name + ") { " + fields + " };").c_str());
   PrecipitationData* data = nullptr;
   Sim::findObject(name.c_str(), data);
   return data;
}

// A client's precipitation (no camera needed for what it is asked).
Precipitation* makeGhost(PrecipitationData* data, S32 numDrops, bool followCam = true)
{
   auto* object = new GhostPrecipitation;
   // The members and the datablock are set before registering, because registering checks the
   // count and creates the drops from it.
   object->mNumDrops = numDrops;
   object->mFollowCam = followCam;
   object->setDataBlock(data);
   if (!object->registerObject())
   {
      // An object whose registration failed is not in the simulation, so nothing else would free
      // it.
      delete object;
      return nullptr;
   }
   return object;
}

// Collects the drops in list order. The pointers belong to the precipitation object, and those
// past a lowered count must not be followed after a resize.
std::vector<const PrecipitationDrop*> dropsOf(const Precipitation* object)
{
   std::vector<const PrecipitationDrop*> drops;
   for (const PrecipitationDrop* drop = object->getFirstDrop(); drop; drop = drop->next)
      drops.push_back(drop);
   return drops;
}

class PrecipitationTest : public EffectsTest
{
protected:
   void SetUp() override
   {
      EffectsTest::SetUp();
      // An empty preference counts as full density. It is a global console variable, so it is
      // cleared here and again in TearDown to keep one test's density from reaching the next.
      Con::setVariable("$pref::precipitationDensity", "");
      // Four drops per side give a texture of 4 x 4 = 16 cells, which the cell tests rely on.
      data = keep(makeData("TestRain" + std::to_string(++sCount), "dropsPerSide = 4;"));
      ASSERT_TRUE(data);
   }
   void TearDown() override
   {
      Con::setVariable("$pref::precipitationDensity", "");
      EffectsTest::TearDown();
   }
   Precipitation* ghost(S32 numDrops, bool followCam = true)
   {
      Precipitation* object = makeGhost(data, numDrops, followCam);
      EXPECT_TRUE(object);
      return object ? keep(object) : nullptr;
   }
   // A host object made by script with the given fields.
   Precipitation* host(const std::string& fields)
   {
      const std::string name = "TestPrecipitation" + std::to_string(++sCount);
      // Script sets the fields before the object is registered. Bad values therefore get the
      // object refused, and the lookup below then returns null.
      fxEval("new Precipitation(" + name + ") { dataBlock = " + data->getName() + "; " + fields +
             " };");
      auto* object = find<Precipitation>(name.c_str());
      return object ? keep(object) : nullptr;
   }
   PrecipitationData* data = nullptr;
   static inline U32 sCount = 0;
};

struct CountCase
{
   S32 numDrops;
   F32 percentage;
   const char* density;
   U32 want;
};

TEST_F(PrecipitationTest, DropsFollowCountPercentageAndDensity)
{
   // The count is drops x percentage x density, with the percentage first held to 0..1. So 1024 x
   // 0.5 x 0.5 = 256, 1000 x 0.333 gives 333, a percentage of 2 still gives 10 and one of -1 gives
   // none.
   const CountCase cases[] = {
       {1024, 0.5f, "0.5", 256}, {1024, 1.0f, "", 1024}, {1024, 1.0f, "0", 0},
       {1000, 0.333f, "1", 333}, {10, 2.0f, "1", 10},    {10, -1.0f, "1", 0},
   };
   for (const CountCase& c : cases)
   {
      // The options dialog writes the preference in lower case.
      Con::setVariable("$pref::precipitationdensity", c.density);
      Precipitation* object = ghost(c.numDrops);
      ASSERT_TRUE(object);
      object->setPercentage(c.percentage);
      // Called directly so that the count can be checked without running a tick.
      object->resizeDropList();
      EXPECT_EQ(c.want, object->getDropCount())
          << c.numDrops << " at " << c.percentage << " density '" << c.density << "'";
   }
}

TEST_F(PrecipitationTest, LoweringTheCountKeepsTheFirstDrops)
{
   Precipitation* object = ghost(300);
   ASSERT_TRUE(object);
   // Addresses are saved, not contents, so the comparison below shows that the first hundred drops
   // are the same objects and were not made again.
   const std::vector<const PrecipitationDrop*> before = dropsOf(object);
   ASSERT_EQ(300u, before.size());
   object->mNumDrops = 100;
   object->resizeDropList();
   const std::vector<const PrecipitationDrop*> after = dropsOf(object);
   ASSERT_EQ(100u, after.size());
   // Compares the pointers without following them. The comparison stops after 100 entries, before
   // those of the dropped ones.
   EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
   // Growing again has to add 20 drops to the hundred that stayed.
   object->mNumDrops = 120;
   object->resizeDropList();
   EXPECT_EQ(120u, object->getDropCount());
}

TEST_F(PrecipitationTest, StormOverNoTimeIsSetPercentage)
{
   // The rows come in pairs: the same value through the plain setter and through a storm of zero
   // length must end the same, with 7 held to 1 and -2 held to 0.
   struct Case
   {
      const char* call;
      F32 want;
   } cases[] = {
       {"setPercentange(0.3)", 0.3f}, {"modifyStorm(0.3, 0)", 0.3f},
       {"setPercentange(7)", 1.0f},   {"modifyStorm(7, 0)", 1.0f},
       {"setPercentange(-2)", 0.0f},  {"modifyStorm(-2, 0)", 0.0f},
   };
   for (const Case& c : cases)
   {
      Precipitation* object = ghost(100);
      ASSERT_TRUE(object);
      fxEval("$p = " + std::to_string(object->getId()) + "; $p." + c.call + ";");
      EXPECT_FLOAT_EQ(c.want, object->getPercentage()) << c.call;
      EXPECT_FALSE(object->isStormRunning()) << c.call;
   }
   // A timed storm on the host only marks the storm for sending.
   Precipitation* server = host("");
   ASSERT_TRUE(server);
   fxEval("$p = " + std::to_string(server->getId()) + "; $p.modifyStorm(0.5, 3);");
   EXPECT_FLOAT_EQ(1.0f, server->getPercentage());
   EXPECT_FALSE(server->isStormRunning());
}

TEST_F(PrecipitationTest, StormFadesTheDropsAgainstTheClock)
{
   Precipitation* object = ghost(1000);
   ASSERT_TRUE(object);
   // Script gives the length in seconds: the drops go from all to none in 10,000 ms.
   fxEval("$p = " + std::to_string(object->getId()) + "; $p.modifyStorm(0, 10);");
   EXPECT_TRUE(object->isStormRunning());
   // 156 ticks of 32 ms: 4,992 ms.
   for (U32 tick = 0; tick < 156; ++tick)
   {
      // The clock moves before the tick, because the tick works out the fade from the current
      // time.
      Platform::advanceTime(32);
      object->simulateTick(nullptr);
   }
   // 4,992 of 10,000 ms leaves about 0.5008 of the 1,000 drops, so near 501. The margin of 15
   // leaves room for rounding.
   EXPECT_NEAR(500.0, double(object->getDropCount()), 15.0);
   // 316 ticks in all make 10,112 ms, just past the end of the storm, so the last ticks must both
   // empty the list and stop the storm.
   for (U32 tick = 0; tick < 160; ++tick)
   {
      Platform::advanceTime(32);
      object->simulateTick(nullptr);
   }
   EXPECT_EQ(0u, object->getDropCount());
   EXPECT_FALSE(object->isStormRunning());
}

TEST_F(PrecipitationTest, TurbulenceFadesToItsEnd)
{
   Precipitation* object = ghost(10);
   ASSERT_TRUE(object);
   // A length of 0 takes effect at once, and a maximum above 0 switches turbulence on.
   object->setTurbulence(0.4f, 0.6f, 0);
   EXPECT_TRUE(object->getUseTurbulence());
   // Fades from 0.4 and 0.6 to 0 and 0.2 over 1,000 ms. At 500 ms the maximum is therefore 0.2 and
   // the speed 0.4.
   object->setTurbulence(0.0f, 0.2f, 1000);
   Platform::advanceTime(500);
   object->simulateTick(nullptr);
   EXPECT_NEAR(0.2f, object->getMaxTurbulence(), 1e-3f);
   EXPECT_NEAR(0.4f, object->getTurbulenceSpeed(), 1e-3f);
   // 1,100 ms in all, past the end. The maximum must land on exactly 0, and reaching 0 also
   // switches turbulence off.
   Platform::advanceTime(600);
   object->simulateTick(nullptr);
   EXPECT_FLOAT_EQ(0.0f, object->getMaxTurbulence());
   EXPECT_FALSE(object->getUseTurbulence());
}

TEST_F(PrecipitationTest, DensityZeroLeavesNothingToDraw)
{
   Precipitation* object = ghost(200);
   ASSERT_TRUE(object);
   ASSERT_EQ(200u, object->getDropCount());
   Con::setVariable("$pref::precipitationDensity", "0");
   // No resize is asked for here: the tick itself notices that the preference has changed.
   object->simulateTick(nullptr);
   EXPECT_EQ(0u, object->getDropCount());
   std::vector<Precipitation::Vertex> quads;
   object->buildQuads(quads, Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(1, 0, 0),
                      Point3F(0, 0, 1));
   EXPECT_TRUE(quads.empty());
   Con::setVariable("$pref::precipitationDensity", "0.5");
   // The list must also recover from being empty: 200 x 0.5 = 100 drops come back at the next
   // tick.
   object->simulateTick(nullptr);
   EXPECT_EQ(100u, object->getDropCount());
}

TEST_F(PrecipitationTest, FixedCellsWithoutDropAnimation)
{
   Precipitation* object = ghost(200, false);
   ASSERT_TRUE(object);
   object->mDoCollision = false;
   // A box too deep for any drop to reach its bottom: nothing respawns.
   object->mBoxHeight = 10000;
   // The members were written directly, so the object has to be told before it works with the new
   // box.
   object->afterFieldEdit();
   std::set<U32> cells;
   std::vector<U32> before;
   for (const PrecipitationDrop* drop : dropsOf(object))
   {
      EXPECT_LT(drop->texCoordIndex, 16u);
      cells.insert(drop->texCoordIndex);
      before.push_back(drop->texCoordIndex);
   }
   // With 200 drops spread over 16 cells nearly every cell should turn up. More than 10 shows that
   // drops pick different cells, without tying the test to one random sequence.
   EXPECT_GT(cells.size(), 10u);
   // A few ticks: the cells hold.
   for (U32 tick = 0; tick < 3; ++tick)
   {
      Platform::advanceTime(32);
      object->advanceDrops(Point3F(0, 0, 0), Point3F(0, 1, 0), 0.5f, Platform::getVirtualTime());
   }
   std::vector<U32> after;
   for (const PrecipitationDrop* drop : dropsOf(object))
      after.push_back(drop->texCoordIndex);
   EXPECT_EQ(before, after);
   // Animated drops run through the cells instead.
   object->mDropAnimateMS = 100;
   // Half of the 100 ms animation, far enough to bring drops to other cells than the ones they
   // started with.
   Platform::advanceTime(50);
   object->advanceDrops(Point3F(0, 0, 0), Point3F(0, 1, 0), 0.5f, Platform::getVirtualTime());
   std::vector<U32> animated;
   for (const PrecipitationDrop* drop : dropsOf(object))
      animated.push_back(drop->texCoordIndex);
   EXPECT_NE(before, animated);
   // The texture's cells: 16 of four corners, cell 5 at column 1, row 1.
   ASSERT_EQ(64u, object->getDropTexCoords().size());
   // Each cell has four corners, so cell 5 starts at index 5 x 4 = 20. Entries 20 and 22 are
   // opposite corners, one cell width of 0.25 apart on both axes.
   EXPECT_EQ(Point2F(0.25f, 0.25f), object->getDropTexCoords()[20]);
   EXPECT_EQ(Point2F(0.5f, 0.5f), object->getDropTexCoords()[22]);
}

TEST_F(PrecipitationTest, BoxFollowsTheCameraAQuarterAhead)
{
   // No drops are needed, since the test asks just for the box.
   Precipitation* object = ghost(0);
   ASSERT_TRUE(object);
   object->mBoxWidth = 40;
   object->mBoxHeight = 20;
   // The centre moves ahead by a quarter of the box's size along the view. Looking along y that is
   // 40 / 4 = 10, so y goes from 20 to 30. Looking down it is a quarter of the height, 20 / 4 = 5,
   // so z goes from 5 to 0.
   struct Case
   {
      Point3F forward;
      Point3F centre;
   } cases[] = {
       {Point3F(0, 1, 0), Point3F(10, 30, 5)},
       {Point3F(-1, 0, 0), Point3F(0, 20, 5)},
       {Point3F(0, 0, -1), Point3F(10, 20, 0)},
   };
   for (const Case& c : cases)
   {
      const Box3F box = object->dropBox(Point3F(10, 20, 5), c.forward);
      EXPECT_EQ(c.centre, box.getCenter());
      EXPECT_EQ(Point3F(40, 40, 20), box.getExtents());
   }
   // A fixed box is the object's own.
   object->mFollowCam = false;
   object->afterFieldEdit();
   // The same camera is passed but has no effect: the box stays centred on the object, here at the
   // origin, with half sizes 20, 20 and 10.
   const Box3F fixed = object->dropBox(Point3F(10, 20, 5), Point3F(0, 1, 0));
   EXPECT_EQ(Point3F(-20, -20, -10), fixed.minExtents);
   EXPECT_EQ(Point3F(20, 20, 10), fixed.maxExtents);
}

TEST_F(PrecipitationTest, FarDropsWrapInOneStep)
{
   // With a box this small, wrapping by repeated steps from 10,000 away
   // would take millions of steps per drop.
   Precipitation* object = ghost(50);
   ASSERT_TRUE(object);
   object->mBoxWidth = 0.05f;
   object->mBoxHeight = 0.05f;
   object->mDoCollision = false;
   const Point3F camera(10000, -10000, 10000);
   // The clock stands still during these steps, so what brings the drops to the box is the
   // wrapping.
   for (U32 tick = 0; tick < 4; ++tick)
      object->advanceDrops(camera, Point3F(0, 1, 0), 0.5f, Platform::getVirtualTime());
   const Box3F box = object->dropBox(camera, Point3F(0, 1, 0));
   for (const PrecipitationDrop* drop : dropsOf(object))
      for (U32 i = 0; i < 3; ++i)
      {
         // Near 10,000 neighbouring F32 values lie about 0.001 apart, so a drop on the edge of the
         // box can be off by that much.
         EXPECT_GE(drop->position[i], box.minExtents[i] - 1e-3f) << "axis " << i;
         EXPECT_LE(drop->position[i], box.maxExtents[i] + 1e-3f) << "axis " << i;
      }
}

TEST_F(PrecipitationTest, SizesAndCountsOutOfRangeAreRefused)
{
   // The largest count allowed is 100,000 itself. Sizes must be above zero, however small, and a
   // size that is not a number is refused like a negative one.
   struct Case
   {
      const char* fields;
      bool added;
   } cases[] = {
       {"boxWidth = 0;", false},         {"boxHeight = 0;", false},
       {"boxWidth = -5;", false},        {"boxHeight = \"nan\";", false},
       {"numDrops = 100001;", false},    {"numDrops = -1;", false},
       {"numDrops = 100000;", true},     {"boxWidth = 0.01; boxHeight = 0.01;", true},
   };
   for (const Case& c : cases)
   {
      // A new capture for each row, so a message from an earlier row cannot count for this one.
      ConsoleCapture log;
      Precipitation* object = host(c.fields);
      EXPECT_EQ(c.added, object != nullptr) << c.fields;
      bool refused = false;
      for (const std::string& line : log.errors())
         refused = refused || line.find("refused") != std::string::npos;
      // The message and the missing object have to go together: a refusal says so in the log, and
      // an accepted object logs no such error.
      EXPECT_EQ(!c.added, refused) << c.fields;
   }
   // An edit to a bad size falls back to the last good one.
   Precipitation* object = host("boxWidth = 30;");
   ASSERT_TRUE(object);
   // Unlike a bad size at creation, a bad edit does not lose the object. The width returns to the
   // 30 it was registered with.
   object->mBoxWidth = 0;
   object->afterFieldEdit();
   EXPECT_FLOAT_EQ(30.0f, object->mBoxWidth);
}

TEST_F(PrecipitationTest, HitMaskFollowsOnlyHitPlayers)
{
   // hitPlayers adds the bit 0x4000 to the mask. hitVehicles changes nothing, alone or together
   // with hitPlayers.
   struct Case
   {
      const char* fields;
      U32 mask;
   } cases[] = {
       {"", 0x100209C},
       {"hitVehicles = 1;", 0x100209C},
       {"hitPlayers = 1;", 0x100609C},
       {"hitPlayers = 1; hitVehicles = 1;", 0x100609C},
   };
   for (const Case& c : cases)
   {
      Precipitation* server = host(c.fields);
      ASSERT_TRUE(server) << c.fields;
      U8 bytes[512] = {};
      BitStream write(bytes, sizeof(bytes));
      // The mask is checked on the client after a trip through the update, since hitPlayers has to
      // be sent for the client to build its mask.
      server->packUpdate(nullptr, Precipitation::DataMask, &write);
      BitStream read(bytes, sizeof(bytes));
      GhostPrecipitation client;
      client.unpackUpdate(nullptr, &read);
      EXPECT_EQ(c.mask, client.getHitMask()) << c.fields;
   }
}

TEST_F(PrecipitationTest, DatablockTravelsAsTheGolden)
{
   const std::vector<U8> golden = fxFixture("precipitationData.bin");
   ASSERT_EQ(20u, golden.size());
   PrecipitationData* block = makeData("GoldenRain", "dropTexture = \"ZQ\"; dropShader = \"QJZ\";"
                                                     " splashShader = \"XQ\";");
   ASSERT_TRUE(block);
   keep(block);
   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   block->packData(&write);
   EXPECT_EQ(golden, fxWritten(write, out));

   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   PrecipitationData copy;
   // Cleared first so that the 4 and 2 checked below have to come from the stream and cannot be
   // the constructor's own values.
   copy.dropsPerSide = copy.splashesPerSide = 0;
   copy.unpackData(&read);
   ASSERT_FALSE(read.hasError());
   EXPECT_STREQ("ZQ", copy.dropTexture);
   EXPECT_STREQ("QJZ", copy.dropShader);
   EXPECT_STREQ("", copy.splashTexture);
   EXPECT_STREQ("XQ", copy.splashShader);
   EXPECT_EQ(4, copy.dropsPerSide);
   EXPECT_EQ(2, copy.splashesPerSide);
   EXPECT_EQ(0, copy.soundProfileId);

   // A sound profile travels as its id; one the client lacks is an error
   // when the datablock is added, which still succeeds.
   std::vector<U8> sound = fxFixture("precipitationDataSound.bin");
   BitStream soundRead(sound.data(), S32(sound.size()));
   // On the heap, unlike the copy above, because it is registered and then deleted by the fixture.
   auto* received = new PrecipitationData;
   received->unpackData(&soundRead);
   ASSERT_FALSE(soundRead.hasError());
   EXPECT_EQ(1000, received->soundProfileId);
   EXPECT_STREQ("XQ", received->splashShader);
   // Starts after the unpacking, so the single expected error belongs to the registration. The
   // comparison is with the whole list, so a second error would fail it.
   ConsoleCapture log;
   EXPECT_TRUE(received->registerObject());
   keep(received);
   EXPECT_EQ(std::vector<std::string>{"Error, unable to load sound profile for precipitation datablock"},
             log.errors());
}

TEST_F(PrecipitationTest, UpdatesTravelAsTheGolden)
{
   Precipitation* server = host(
       "dropSize = 0.25; splashSize = 0.75; splashMS = 300; dropAnimateMS = 40; numDrops = 512;"
       " minSpeed = 1; maxSpeed = 3; boxWidth = 64; boxHeight = 32; minMass = 0.5; maxMass = 1.5;"
       " maxTurbulence = 0.2; turbulenceSpeed = 0.4; fadeDist = 10; fadeDistEnd = 20;"
       " glowIntensity = \"0.5 0.25 1 1\"; reflect = 1; rotateWithCamVel = 0; hitPlayers = 1;"
       " useTrueBillboards = 0; useTurbulence = 1; useWind = 1; followCam = 0;");
   ASSERT_TRUE(server);
   server->setTransform(MatrixF(EulerF(0, 0, 0), Point3F(5, -6, 7)));
   server->setPercentage(0.5f);
   // The rows share one server and run in order, each preparing it on top of what the earlier rows
   // left. Moving a row can change the bytes that it packs.
   struct Case
   {
      const char* fixture;
      U32 mask;
      void (*prepare)(Precipitation*);
   } cases[] = {
       {"precipitationUpdate.bin",
        Precipitation::TransformMask | Precipitation::DataMask | Precipitation::PercentageMask,
        [](Precipitation*) {}},
       {"precipitationStorm.bin", Precipitation::PercentageMask | Precipitation::StormMask,
        [](Precipitation* p) {
           // The first update was sent at 0.5. Going back to 1 first gives the storm a known
           // start.
           p->setPercentage(1.0f);
           p->modifyStorm(0.25f, 10000);
        }},
       {"precipitationTurbulence.bin", Precipitation::TurbulenceMask,
        [](Precipitation* p) { p->setTurbulence(0.5f, 0.3f, 2000); }},
   };
   for (const Case& c : cases)
   {
      c.prepare(server);
      U8 out[512] = {};
      BitStream write(out, sizeof(out));
      // The mask is given by hand instead of taken from the object's dirty bits, so each fixture
      // holds exactly the parts named in its row.
      server->packUpdate(nullptr, c.mask, &write);
      EXPECT_EQ(fxFixture(c.fixture), fxWritten(write, out)) << c.fixture;
   }

   // The client reads the fixture and not the server's output, so a mistake made alike in packing
   // and unpacking cannot cancel out.
   std::vector<U8> in = fxFixture("precipitationUpdate.bin");
   BitStream read(in.data(), S32(in.size()));
   GhostPrecipitation client;
   client.unpackUpdate(nullptr, &read);
   ASSERT_FALSE(read.hasError());
   EXPECT_EQ(Point3F(5, -6, 7), client.getTransform().getPosition());
   EXPECT_FLOAT_EQ(0.25f, client.mDropSize);
   EXPECT_EQ(300, client.mSplashMS);
   EXPECT_EQ(512, client.mNumDrops);
   EXPECT_FLOAT_EQ(64.0f, client.mBoxWidth);
   EXPECT_FLOAT_EQ(0.25f, client.mGlowIntensity.green);
   EXPECT_TRUE(client.mReflect);
   EXPECT_FALSE(client.mRotateWithCamVel);
   EXPECT_TRUE(client.mUseWind);
   EXPECT_FALSE(client.mFollowCam);
   // AnimateSplashes was not set on the server, so this is its default arriving through the
   // update.
   EXPECT_TRUE(client.mAnimateSplashes);
   EXPECT_FLOAT_EQ(0.5f, client.getPercentage());
   EXPECT_EQ(0x100609Cu, client.getHitMask());

   std::vector<U8> storm = fxFixture("precipitationStorm.bin");
   BitStream stormRead(storm.data(), S32(storm.size()));
   client.unpackUpdate(nullptr, &stormRead);
   EXPECT_TRUE(client.isStormRunning());
   // The percentage is the storm's starting value. The clock has not moved since the update, so
   // nothing has faded yet.
   EXPECT_FLOAT_EQ(1.0f, client.getPercentage());

   std::vector<U8> turbulence = fxFixture("precipitationTurbulence.bin");
   BitStream turbulenceRead(turbulence.data(), S32(turbulence.size()));
   client.unpackUpdate(nullptr, &turbulenceRead);
   ASSERT_FALSE(turbulenceRead.hasError());
   // Still the value from the first update: the new maximum of 0.5 is where the fade ends, and no
   // time has passed.
   EXPECT_FLOAT_EQ(0.2f, client.getMaxTurbulence());
   // Exactly the fade's length of 2,000 ms, so the next tick must reach the end value.
   Platform::advanceTime(2000);
   client.simulateTick(nullptr);
   EXPECT_FLOAT_EQ(0.5f, client.getMaxTurbulence());
}

TEST_F(PrecipitationTest, BadUpdatesAreRefused)
{
   for (const char* fixture : {"precipitationZeroBox.bin", "precipitationHugeCount.bin"})
   {
      // The packet error is shared by the whole process. Without clearing it, the first fixture's
      // error would make the second one pass.
      NetConnection::clearPacketError();
      std::vector<U8> in = fxFixture(fixture);
      ASSERT_FALSE(in.empty()) << fixture;
      BitStream read(in.data(), S32(in.size()));
      GhostPrecipitation client;
      ConsoleCapture log;
      client.unpackUpdate(nullptr, &read);
      EXPECT_NE('\0', NetConnection::getPacketError()[0]) << fixture;
      // The width and the count must keep the values of a new object, so a refused update does not
      // leave its bad numbers behind.
      EXPECT_FLOAT_EQ(200.0f, client.mBoxWidth) << fixture;
      EXPECT_EQ(1024, client.mNumDrops) << fixture;
   }
   // A body cut short is an error too.
   NetConnection::clearPacketError();
   std::vector<U8> cut = fxFixture("precipitationUpdate.bin");
   // Half of a valid update: every byte left is correct, and the early end alone has to cause the
   // error.
   cut.resize(cut.size() / 2);
   BitStream read(cut.data(), S32(cut.size()));
   GhostPrecipitation client;
   client.unpackUpdate(nullptr, &read);
   EXPECT_NE('\0', NetConnection::getPacketError()[0]);
   NetConnection::clearPacketError();
}

// --- with a camera --------------------------------------------------------------------------------

class PrecipitationViewTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      Platform::randomGenerator().setSeed(99);
      Con::setVariable("$pref::precipitationDensity", "");
      data = makeData("ViewRain" + std::to_string(++sCount), "splashesPerSide = 2;");
      ASSERT_TRUE(data);
      mMade.push_back(data);
   }
   Precipitation* rain(const std::string& fields, S32 numDrops = 300)
   {
      Precipitation* object = makeGhost(data, numDrops);
      EXPECT_TRUE(object);
      if (!object)
         return nullptr;
      mMade.push_back(object);
      // The box is changed after registering, then the caller's fields are applied on top. One
      // afterFieldEdit makes the object take up all of them together.
      object->mBoxWidth = 20;
      object->mBoxHeight = 40;
      Con::evaluate(("$p = " + std::to_string(object->getId()) + "; " + fields).c_str());
      object->afterFieldEdit();
      object->markRendered();
      return object;
   }
   // Moves the clock by 32 ms before each tick, so that time and ticks stay in step for fades,
   // splashes and falling drops.
   void ticks(Precipitation* object, U32 count)
   {
      for (U32 i = 0; i < count; ++i)
      {
         Platform::advanceTime(32);
         object->simulateTick(nullptr);
      }
   }
   PrecipitationData* data = nullptr;
   static inline U32 sCount = 0;
};

TEST_F(PrecipitationViewTest, DropsStayInTheBoxAheadOfTheCamera)
{
   placeCamera(Point3F(0, 0, 50), 0.0f);
   exchange();
   Precipitation* object = rain("$p.doCollision = 0;");
   ASSERT_TRUE(object);
   ticks(object, 30);
   // Looking along +y: the box reaches from y -5 to 15 around the camera.
   for (const PrecipitationDrop* drop : dropsOf(object))
   {
      // The box is 20 wide and sits a quarter, 5, ahead of the camera: its centre is at y 5 and it
      // reaches 10 either way. In height it is 40 around the camera's z of 50, so from 30 to 70.
      EXPECT_GE(drop->position.y, -5.0f - 1e-3f);
      EXPECT_LE(drop->position.y, 15.0f + 1e-3f);
      EXPECT_GE(drop->position.z, 30.0f - 1e-3f);
      EXPECT_LE(drop->position.z, 70.0f + 1e-3f);
   }
   EXPECT_EQ(0u, object->getSplashCount());
}

TEST_F(PrecipitationViewTest, DropsSplashWhereTheyHitUnlessSplashesAreOff)
{
   placeCamera(Point3F(0, 0, 50), 0.0f);
   exchange();
   // A slab whose top (z 45) lies inside the box.
   addBox(Point3F(0, 0, 15), 30.0f);
   struct Case
   {
      const char* fields;
      bool splashes;
   } cases[] = {{"$p.splashMS = 250;", true}, {"$p.splashMS = 0;", false}};
   for (const Case& c : cases)
   {
      Precipitation* object = rain(c.fields);
      ASSERT_TRUE(object);
      U32 cutOff = 0, splashed = 0;
      // One tick at a time, keeping the highest count seen, because a splash can start and end
      // between the first tick and the last.
      for (U32 i = 0; i < 12; ++i)
      {
         ticks(object, 1);
         splashed = std::max(splashed, object->getSplashCount());
      }
      // Drops that ended on the slab are the invalid ones now below its top. Each must have
      // recorded its hit at the surface and not at the depth it had reached. These hits are
      // expected with splashes off as well.
      for (const PrecipitationDrop* drop : dropsOf(object))
         if (!drop->valid && drop->position.z < 45.0f)
         {
            ++cutOff;
            EXPECT_NEAR(45.0f, drop->hitPosition.z, 1e-3f);
         }
      EXPECT_GT(cutOff, 0u) << c.fields;
      EXPECT_EQ(c.splashes, splashed > 0) << c.fields;
      // A splash lasts splashMS.
      ticks(object, 20);
      for (const PrecipitationDrop* drop = object->getFirstSplash(); drop; drop = drop->nextSplash)
         EXPECT_LT(Platform::getVirtualTime() - drop->animStartMS, 250u);
   }
}

TEST_F(PrecipitationViewTest, QuadsGoOutInBatchesOfTheBuffer)
{
   placeCamera(Point3F(0, 0, 50), 0.0f);
   exchange();
   // More drops in view than the null device's 16,384 dynamic vertices hold.
   Precipitation* object = rain("$p.doCollision = 0;", 12000);
   ASSERT_TRUE(object);
   // At four vertices a quad, 16,384 vertices would make 4,096 quads. The capacity is one fewer,
   // and the batch sizes below depend on it.
   ASSERT_EQ(4095, object->getDropCapacity());
   ticks(object, 3);
   object->blendTick(0.0f);
   std::vector<Precipitation::Vertex> quads;
   const U32 drops = object->buildQuads(quads, Point3F(0, 0, 50), Point3F(0, 0, 0),
                                        Point3F(1, 0, 0), Point3F(0, 0, 1));
   // More than one batch is needed for this test to show the splitting, so too few drops in view
   // stops it here.
   ASSERT_GT(drops, 4095u);
   ASSERT_EQ(quads.size(), 4u * drops) << "no splashes without collisions";

   // The camera at (0, 0, 50) looking along +y.
   MatrixF camera;
   // The matrix is stored by rows, so the camera's position is in the fourth column: z 50 is the
   // twelfth number.
   const F32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 50, 0, 0, 0, 1};
   std::memcpy(camera.m, m, sizeof(m));
   MatrixF view = camera;
   // The device needs the transform from world to camera, which is the inverse of the camera's own
   // placement.
   view.inverse();
   mDevice->setWorldMatrix(view);
   SceneState state(nullptr, 1, -0.1, 0.1, -0.075, 0.075, 0.1, 1000, RectI(0, 0, 64, 48),
                    Point3F(0, 0, 50), view, 500.0f, 1000.0f, ColorF(0, 0, 0, 1), 0, nullptr, 1.0f);
   mDevice->clearLog();
   object->renderObject(&state, nullptr);
   const std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::DrawIndexed);
   // Full batches of 4,095 quads, then the rest; each quad two triangles.
   std::vector<U32> want(drops / 4095u, 4095u), quadsDrawn;
   if (drops % 4095u)
      want.push_back(drops % 4095u);
   for (const GFXRecord& draw : draws)
   {
      EXPECT_EQ(draw.c, 2u * draw.e) << "4 vertices and 2 triangles a quad";
      quadsDrawn.push_back(draw.e / 2u);
   }
   EXPECT_EQ(want, quadsDrawn);
   // The object-to-screen transform in c0-c3; no shader, so nothing in c4-c6.
   const std::vector<GFXRecord> constants = mDevice->recordsOf(GFXRecord::ShaderConstant);
   // One record for several batches: the transform is set once and holds for all the draws.
   ASSERT_EQ(1u, constants.size());
   EXPECT_EQ(0u, constants[0].b);
   EXPECT_EQ(4u, constants[0].c);
}
} // namespace
