// The sky: fog bands against the Python model, the init update against a
// golden from the Python bit writer (with a fog storm under way) and the
// ghost taking the storm over, fog storm traces, the material list (faces,
// clouds from entry 7, more than three cloud layers, names outside the mod
// paths), the wind, and a peer's fog volume count above three.
#include "outdoorTestSupport.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "terrain/sky.h"

#include <cstdio>

namespace
{
using testing::Contains;
using testing::HasSubstr;

// A sky as the tests reach into it: its fields and fog volumes, and a
// client's copy when made with ghost set.
class TestSky : public Sky
{
public:
   typedef Sky Parent;
   DECLARE_CONOBJECT(TestSky);
   // A plain TestSky carries the ghost flag and so acts as a client's copy. Passing false leaves
   // the flag off, which the geometry tests use for a sky on the stack that is not registered.
   explicit TestSky(bool ghost = true)
   {
      if (ghost)
         mNetFlags |= IsGhost;
   }
   // Writes the volume and both places that mark it as a storm volume, the flag and the storm's
   // own active field, so the two agree. It does not refresh the number of volumes: an
   // unregistered sky needs recount() afterwards, while the registered ghosts below report the
   // right count without it.
   void setVolume(U32 i, F32 distance, F32 low, F32 high, F32 percentage, bool storm = false)
   {
      mFogVolumes[i].visibleDistance = distance;
      mFogVolumes[i].minHeight = low;
      mFogVolumes[i].maxHeight = high;
      mFogVolumes[i].percentage = percentage;
      mFogStormFlags[i] = storm;
      mFogVolumeStorms[i].active = storm;
   }
   void recount() { countFogVolumes(); }
   void setVisibleDistance(F32 distance) { mVisibleDistance = distance; }
   void setBanOffset(F32 offset) { mBanOffsetHeight = offset; }
   void setMaterialList(const char* name) { mMaterialListName = StringTable::insert(name); }
   using Sky::takeOverFogStorm;
};
IMPLEMENT_CONOBJECT(TestSky);

// Tests build the host's sky from script and the client's copy in C++, then carry single update
// masks from one to the other with send(), without a connection. Skies handed to keep() are
// deleted in the base class's teardown.
class SkyTest : public OutdoorWorld
{
protected:
   void TearDown() override
   {
      // The hook belongs to the class, not to one sky, so it would outlast the test that set it.
      // It is taken away before the base teardown deletes the skies.
      Sky::setWindHook(nullptr);
      OutdoorWorld::TearDown();
   }

   // Faces in six colours, entry 6 and cloud layers from entry 7 below
   // game/sky, listed in game/sky/<list>.
   std::string installSky(U32 cloudLayers = 2, const std::string& list = "sky.dml")
   {
      std::string text;
      // Entries 0 to 6 are written in any case and the cloud layers follow from 7, so the default
      // of 2 layers lists nine pictures.
      for (U32 i = 0; i < 7 + cloudLayers; ++i)
      {
         const std::string name = "entry" + std::to_string(i) + ".png";
         // The colour tells the entries apart: entry 2 is (60, 180, 90). Red is cut to eight bits,
         // so with five layers entry 11 gets 330 - 256 = 74. Entry 0 is also the one picture of 16
         // pixels, the others being 8.
         putPicture("game/sky/" + name, ColorI(U8(30 * i), U8(200 - 10 * i), 90, 255), i == 0 ? 16 : 8);
         text += name + "\n";
      }
      putText("game/sky/" + list, text);
      // The pictures and the list must be on disk before the mod path is set again, since a later
      // registration looks the list up through it.
      rescan();
      return "game/sky/" + list;
   }

   // A client sky on the list, with fog volumes set by the caller first.
   TestSky* addGhost(TestSky* sky, const std::string& list)
   {
      // The list's name has to be in place before registration, because registerObject() loads the
      // list and fails when it cannot.
      sky->setMaterialList(list.c_str());
      keep(sky);
      EXPECT_TRUE(sky->registerObject());
      return sky;
   }

   Sky* makeServerSky(const std::string& fields)
   {
      Con::evaluate(("new Sky() { " + fields + " };").c_str());
      // The sky is looked up by the name Sky, although the script gives it none. The result is
      // null when no such object exists, so callers check it, and they also hand it to keep()
      // themselves.
      return dynamic_cast<Sky*>(Sim::findObject("Sky"));
   }

   // A server sky with three storm volumes, 0-20, 20-40 and 40-60 high, and
   // its client copy, added.
   std::pair<Sky*, TestSky*> makeStormySkies()
   {
      const std::string list = installSky();
      Sky* server = makeServerSky("fogVolume1 = \"200 0 20\"; fogVolume2 = \"300 20 40\"; "
                                  "fogVolume3 = \"400 40 60\"; fogStorm1 = 1; fogStorm2 = 1; fogStorm3 = 1;");
      if (server)
         keep(server);
      auto* ghost = new TestSky;
      // Repeats the host's three volumes by hand, since this ghost gets no init update: i = 2
      // gives distance 400 from 40 to 60 high. All start at percentage 0 and are marked as storm
      // volumes.
      for (U32 i = 0; i < 3; ++i)
         ghost->setVolume(i, 200.0f + 100.0f * F32(i), 20.0f * F32(i), 20.0f * F32(i + 1), 0.0f, true);
      addGhost(ghost, list);
      return {server, ghost};
   }

   // Sends mask from the server's sky to the ghost.
   void send(Sky* from, U32 mask, Sky* to)
   {
      // One zeroed buffer serves both directions: the host packs into it and the ghost reads the
      // same bytes from the start. The mask that packUpdate returns is dropped. The closing check
      // also holds for updates whose values the ghost refuses, so a refusal must not put the
      // stream in error.
      U8 buffer[2048] = {};
      BitStream out(buffer, sizeof(buffer));
      from->packUpdate(nullptr, mask, &out);
      BitStream in(buffer, sizeof(buffer));
      to->unpackUpdate(nullptr, &in);
      EXPECT_FALSE(in.hasError());
   }
};

TEST_F(SkyTest, BandsMatchThePythonModelOverCameraHeightsAndVolumes)
{
   // A row holds the visible distance, the band offset and the volume count n, then four numbers
   // per volume, then the camera height, the fog line's distance above it and the four expected
   // band values. The size check stops the test when the model gives no rows, as the loop would
   // then pass without comparing anything.
   const auto rows = outdoorRows("bans");
   ASSERT_GT(rows.size(), 150u);
   TestSky sky(false);
   for (const auto& row : rows)
   {
      const F32 v = F32(row[0]);
      const U32 n = U32(row[2]);
      sky.setVisibleDistance(v);
      sky.setBanOffset(F32(row[1]));
      // The same sky serves every row, so the slots from n on are overwritten with distance -1 and
      // no height. Otherwise volumes of an earlier row with a larger n would stay in place.
      for (U32 i = 0; i < Sky::MaxFogVolumes; ++i)
         if (i < n)
            sky.setVolume(i, F32(row[3 + 4 * i]), F32(row[4 + 4 * i]), F32(row[5 + 4 * i]), F32(row[6 + 4 * i]));
         else
            sky.setVolume(i, -1.0f, 0.0f, 0.0f, 0.0f);
      // The count must follow the volumes just written, and the scene graph must hold the row's
      // distance, before updateGeometry() derives the fog line that is compared below.
      sky.recount();
      gClientSceneGraph->setVisibleDistance(v);
      sky.updateGeometry();
      // Skips the three leading numbers and n groups of four: with n = 2 the camera height is at
      // index 11 and the last expected value at index 16.
      const size_t at = 3 + 4 * n;
      const F32 z = F32(row[at]);
      ASSERT_NEAR(row[at + 1], sky.getFogLine() - z, 1e-3);
      const Sky::Bans bans = sky.calcBans(z, F32(row[at + 1]));
      // The tolerance grows with the value, since a float's error does too: 0.001 up to a size of
      // 1, but 2 for a height of 2000.
      const double tolerance = 1e-3 * std::max(1.0, std::fabs(row[at + 2]));
      EXPECT_NEAR(row[at + 2], bans.low, tolerance) << "case at V " << v << " z " << z;
      EXPECT_NEAR(row[at + 3], bans.high, 1e-3 * std::max(1.0, std::fabs(row[at + 3])));
      EXPECT_NEAR(row[at + 4], bans.lowAlpha, 1e-4);
      EXPECT_NEAR(row[at + 5], bans.capAlpha, 1e-4);
   }
}

TEST_F(SkyTest, WithoutFogVolumesOrAboveTheFogLineTheBandIsAtZeroAndClear)
{
   TestSky sky(false);
   gClientSceneGraph->setVisibleDistance(500.0f);
   sky.updateGeometry();
   Sky::Bans bans = sky.bansForCamera(10.0f);
   EXPECT_EQ(0.0f, bans.low);
   EXPECT_EQ(50.0f, bans.high);
   EXPECT_EQ(0.0f, bans.lowAlpha);
   EXPECT_EQ(0.0f, bans.capAlpha);
   // The single volume ends at 40, so a camera at 41 is just above the fog and gets the clear band
   // again, while one at 10 is inside and gets some alpha.
   sky.setVolume(0, 200.0f, 0.0f, 40.0f, 1.0f);
   sky.recount();
   sky.updateGeometry();
   bans = sky.bansForCamera(41.0f);
   EXPECT_EQ(0.0f, bans.low);
   EXPECT_EQ(0.0f, bans.capAlpha);
   EXPECT_GT(sky.bansForCamera(10.0f).lowAlpha, 0.0f);
}

TEST_F(SkyTest, TheInitUpdateWithAFogStormUnderWayEqualsTheGolden)
{
   Sky* server = makeServerSky("fogColor = \"0.5 0.25 0.75 1\"; fogVolume1 = \"200 0 50\"; "
                               "fogVolume2 = \"400 50 100\"; fogStorm1 = 1; "
                               "SkySolidColor = \"0.1 0.2 0.3 1\"; renderBanOffsetHeight = 60; "
                               "cloudHeightPer[0] = 0.35; cloudHeightPer[1] = 0.25; "
                               "cloudHeightPer[2] = 0.2; windVelocity = \"2 3 0\";");
   ASSERT_TRUE(server);
   keep(server);
   Con::evaluate("Sky.stormFog(0.8, 10);");
   // The storm goes out (its send time is its start), then 3200 ms pass.
   U8 scratch[256];
   BitStream first(scratch, sizeof(scratch));
   // The bytes of this update are thrown away. It is packed for its effect on the host's storm,
   // whose start time it sets, so that the init update below finds a storm 3200 ms old.
   server->packUpdate(nullptr, Sky::StormFogMask, &first);
   Sim::advanceTime(3200);

   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   ConsoleCapture capture;
   // A result of 0 means no part of the mask is left to send later.
   EXPECT_EQ(0u, server->packUpdate(nullptr, Sky::InitMask, &out));
   std::vector<U8> golden = hexBytes(outdoorReference("skyinit"));
   ASSERT_FALSE(golden.empty());
   // The stream's position counts bits, so it is rounded up to whole bytes: 13 bits would take (13
   // + 7) / 8 = 2. The buffer started as zeros, which gives the unused bits of the last byte a
   // fixed value.
   EXPECT_EQ(golden, std::vector<U8>(buffer, buffer + (out.getCurPos() + 7) / 8));
   EXPECT_THAT(capture.at(Con::Normal), Contains(std::string("WRITE OFFSET: 100.000000")));

   // A joining client takes the storm over where it stands.
   installSky();
   auto* ghost = new TestSky;
   keep(ghost);
   // The ghost reads the golden bytes, not the host's buffer, so reading is checked against the
   // model by itself.
   BitStream in(golden.data(), S32(golden.size()));
   ghost->unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
   EXPECT_THAT(capture.at(Con::Normal), Contains(std::string("Server Storm Time: 3200")));
   EXPECT_THAT(capture.at(Con::Normal), Contains(std::string("READ OFFSET: 100.000000")));
   EXPECT_TRUE(ghost->isStormFogOn());
   EXPECT_EQ(2u, ghost->getNumFogVolumes());
   EXPECT_FLOAT_EQ(0.8f, ghost->getFogVolumeStorm(0).endPercentage);
   // Ten seconds are 320 ticks of 32 ms, shared by two volumes: 160 ticks each. The storm has run
   // 3200 / 32 = 100 ticks, which brings 100 x 0.005 = 0.5 of the target 0.8, so volume 0 is still
   // the current one.
   EXPECT_FLOAT_EQ(0.8f / 160.0f, ghost->getFogVolumeStorm(0).speed);
   EXPECT_EQ(1u, ghost->getFogVolumeStorm(0).state);
   EXPECT_EQ(0, ghost->getFogStorm().current);
   // The ghost dates the start back by the time already run, so later steps count from the host's
   // start and not from the moment of joining.
   EXPECT_EQ(Sim::getCurrentTime() - 3200, ghost->getFogStorm().startTime);
   EXPECT_FLOAT_EQ(0.25f, ghost->getFogColor().green);
   EXPECT_FLOAT_EQ(3.0f, ghost->getWindVelocity().y);
   EXPECT_FLOAT_EQ(50.0f, ghost->getFogVolume(0).maxHeight);
}

// A storm taken over from the host that began at simulation time 0 catches
// up the time it has run at its first step, as any other does.
TEST_F(SkyTest, AStormThatBeganAtTimeZeroCatchesUpItsTime)
{
   auto [server, ghost] = makeStormySkies();
   ASSERT_TRUE(server);
   Sim::advanceTime(3200);
   const U32 now = Sim::getCurrentTime();
   // The fourth argument is the time the storm has already run. Giving it the whole simulation
   // time puts the start at now - now = 0, a valid start that must not be taken for a storm
   // without one.
   ghost->takeOverFogStorm(0.0f, 100.0f, 1, now, 0.9f);
   ASSERT_EQ(0u, ghost->getFogStorm().startTime);
   ConsoleCapture capture;
   ghost->updateFog();
   char expected[64];
   // The expected offset is counted in ticks of 32 ms: a time of 3200 gives 100.000000.
   std::snprintf(expected, sizeof(expected), "OFFSET: %f", F32(now) / 32.0f);
   EXPECT_THAT(capture.at(Con::Normal), Contains(std::string(expected)));
}

TEST_F(SkyTest, AFogStormCarriesItsOvershootOnAndEnds)
{
   auto [server, ghost] = makeStormySkies();
   ASSERT_TRUE(server);
   ASSERT_EQ(3u, ghost->getNumFogVolumes());

   // Duration 0 is stored, not started.
   server->setStormFog(0.9f, 0.0f);
   send(server, Sky::StormFogMask, ghost);
   EXPECT_FALSE(ghost->isStormFogOn());
   EXPECT_FLOAT_EQ(0.9f, ghost->getFogStorm().endPercentage);

   // Three seconds: 0.9 / (3 x 32 / 3) = 0.028125 a tick and volume.
   server->setStormFog(0.9f, 3.0f);
   send(server, Sky::StormFogMask, ghost);
   ASSERT_TRUE(ghost->isStormFogOn());
   EXPECT_EQ(0, ghost->getFogStorm().current);
   EXPECT_FLOAT_EQ(0.028125f, ghost->getFogVolumeStorm(2).speed);
   const U32 start = Sim::getCurrentTime();
   // Volume 0 needs 0.9 / 0.028125 = 32 ticks, so 40 ticks in one step overshoot to 1.125. The
   // 0.225 too much (8 ticks' worth) goes to volume 1 while volume 0 is held at 0.9.
   Sim::advanceTime(40 * 32);
   // Capturing starts after the updates were sent, because the whole list of messages is compared
   // and must hold those of updateFog() alone.
   ConsoleCapture capture;
   ghost->updateFog();
   const std::string now = std::to_string(start + 40 * 32);
   EXPECT_EQ((std::vector<std::string>{"OFFSET: 40.000000", "CURRENT: 0 PERCENTAGE: 1.125000 TIME: " + now,
                                       "CURRENT: 1 PERCENTAGE: 0.225000 TIME: " + now}),
             capture.at(Con::Normal));
   EXPECT_FLOAT_EQ(0.9f, ghost->getFogVolume(0).percentage);
   EXPECT_EQ(1, ghost->getFogStorm().current);
   EXPECT_FLOAT_EQ(0.225f, gClientSceneGraph->getFogVolumes()[1].percentage);

   // Three volumes of 32 ticks need 96, and with these 80 the storm has had 120, so a single step
   // has to finish volumes 1 and 2 and drop the rest.
   Sim::advanceTime(80 * 32);
   ghost->updateFog();
   EXPECT_THAT(capture.at(Con::Normal), Contains(std::string("FOG IS DONE")));
   EXPECT_FALSE(ghost->isStormFogOn());
   for (U32 i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(0.9f, gClientSceneGraph->getFogVolumes()[i].percentage) << i;

   // Switching storms off empties the storm volumes.
   server->setStormFogShow(false);
   send(server, Sky::StormFogOnMask, ghost);
   EXPECT_EQ(0.0f, ghost->getFogVolume(1).percentage);
}

TEST_F(SkyTest, AHostsValuesBeyondAFloatAreRefusedAndAStormOfNoTimeEnds)
{
   auto [server, ghost] = makeStormySkies();
   ASSERT_TRUE(server);
   const Point3F wind = ghost->getWindVelocity();

   // 1e39 is infinite as a float: what carries it is refused, the rest read.
   const struct
   {
      const char* script;
      U32 mask;
      const char* block;
   } refused[] = {
      {"Sky.stormFog(1e39, 3);", Sky::StormFogMask, "fog storm"},
      {"Sky.stormFog(0.5, 1e39);", Sky::StormFogMask, "fog storm"},
      {"Sky.realFog(1, 1e39, 0, 0.1);", Sky::StormRealFogMask, "real fog"},
      {"Sky.setWindVelocity(0, -1e39, 0);", Sky::WindMask, "wind"},
   };
   // The host accepts each value and sends it; the refusal happens as the ghost reads. Exactly one
   // error is expected per case, and the storm, the real fog and the wind keep their earlier
   // state, so the cases can share one ghost.
   for (const auto& c : refused)
   {
      SCOPED_TRACE(c.script);
      ConsoleCapture capture;
      Con::evaluate(c.script);
      send(server, c.mask, ghost);
      EXPECT_EQ(std::vector<std::string>{std::string("Sky::unpackUpdate: refused a value that is not finite in the ") +
                                         c.block},
                capture.errors());
      EXPECT_FALSE(ghost->isStormFogOn());
      EXPECT_EQ(0u, ghost->getRealFog().show);
      EXPECT_EQ(wind, ghost->getWindVelocity());
      for (U32 i = 0; i < 3; ++i)
         EXPECT_EQ(0.0f, ghost->getFogVolumeStorm(i).speed) << i;
   }

   // A storm of almost no time (no per-tick speed a float can hold) moves a
   // volume a tick, and ends with every volume at its target.
   Con::evaluate("Sky.stormFog(0.9, 1e-44);");
   send(server, Sky::StormFogMask, ghost);
   ASSERT_TRUE(ghost->isStormFogOn());
   // With a speed too large for a float, zero ticks times infinity would be NaN, and the
   // percentages checked at the end would show it.
   ghost->updateFog(); // no time has passed
   // One tick for each of the three volumes, as a tick completes one volume here.
   for (U32 tick = 0; tick < 3; ++tick)
   {
      Sim::advanceTime(32);
      ghost->updateFog();
   }
   EXPECT_FALSE(ghost->isStormFogOn());
   for (U32 i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(0.9f, gClientSceneGraph->getFogVolumes()[i].percentage) << i;
}

TEST_F(SkyTest, RepeatedStormTargetsKeepTheDirectionConsistent)
{
   Sky* server = makeServerSky("");
   ASSERT_TRUE(server);
   keep(server);
   // State 1 stands for rising and 2 for falling. Repeating the target 0.5 leaves start and end
   // equal, and the state must stay at 1. Going on to 0.2 starts from the earlier target 0.5 and
   // turns it to 2.
   server->setStormFog(0.5f, 1.0f);
   EXPECT_EQ(1u, server->getFogStorm().state);
   server->setStormFog(0.5f, 1.0f);
   EXPECT_EQ(1u, server->getFogStorm().state);
   EXPECT_FLOAT_EQ(0.5f, server->getFogStorm().startPercentage);
   server->setStormFog(0.2f, 1.0f);
   EXPECT_EQ(2u, server->getFogStorm().state);
   EXPECT_FLOAT_EQ(0.5f, server->getFogStorm().startPercentage);
   EXPECT_NE(0u, server->getDirtyMask() & Sky::StormFogMask);
}

TEST_F(SkyTest, RealFogBreathesBetweenItsBounds)
{
   const std::string list = installSky();
   auto* ghost = new TestSky;
   ghost->setVolume(0, 200.0f, 0.0f, 20.0f, 0.0f, true);
   ghost->setVolume(1, 300.0f, 20.0f, 40.0f, 0.0f, true);
   addGhost(ghost, list);
   Sky* server = makeServerSky("");
   keep(server);
   server->setRealFog(true, 0.8f, 0.2f, 0.1f);
   send(server, Sky::StormRealFogMask, ghost);
   // n = 2: volume 0 speed -(0.1 x 4), volume 1 -(0.1 x 1); then volumes 1
   // and 2 swap theirs.
   EXPECT_FLOAT_EQ(-0.4f, ghost->getFogVolumeStorm(0).speed);
   // Two volumes are in use, yet the swap reaches the third slot: volume 1 gets that slot's speed
   // of 0 and stands still, and the slot gets the -0.1.
   EXPECT_FLOAT_EQ(0.0f, ghost->getFogVolumeStorm(1).speed);
   EXPECT_FLOAT_EQ(-0.1f, ghost->getFogVolumeStorm(2).speed);
   ghost->updateRealFog();
   // 0 - 0.4 falls below 0.2: held there, bounds swapped, speed turned.
   EXPECT_FLOAT_EQ(0.2f, ghost->getFogVolume(0).percentage);
   EXPECT_FLOAT_EQ(0.4f, ghost->getFogVolumeStorm(0).speed);
   EXPECT_FLOAT_EQ(0.8f, ghost->getFogVolumeStorm(0).endPercentage);
   // The turned speed now raises the volume: 0.2 + 0.4 = 0.6, still below the upper bound 0.8, so
   // it does not turn again.
   ghost->updateRealFog();
   EXPECT_FLOAT_EQ(0.6f, ghost->getFogVolume(0).percentage);
}

TEST_F(SkyTest, TheMaterialListGivesFacesAndCloudsAndKeepsAtMostThreeLayers)
{
   auto* sky = new TestSky;
   // The warning comes while registration loads the list, so capturing has to begin before
   // addGhost().
   ConsoleCapture capture;
   addGhost(sky, installSky(5));
   EXPECT_EQ(3u, sky->getNumCloudLayers());
   EXPECT_THAT(capture.warnings(), Contains(std::string("Sky::loadDml - got more than 3 cloud layers, may "
                                                        "not be able to control all the layers properly!")));
   for (U32 face = 0; face < Sky::NumFaces; ++face)
      EXPECT_TRUE(sky->getFaceTexture(face)) << face;
   for (U32 i = 0; i < 3; ++i)
      EXPECT_TRUE(sky->getCloudLayer(i).getTexture()) << i;
   EXPECT_EQ(gClientSceneGraph->getCurrentSky(), sky);
   // The sky gave the client graph its visible distance; the clouds lie at
   // a fifth of it.
   EXPECT_FLOAT_EQ(250.0f, gClientSceneGraph->getVisibleDistance());
   // With the distance 250 the radius is 50. The half size 50 / sqrt(3), about 28.87, is that of a
   // cube whose corners lie on that radius, and the horizon height comes to about 20.41.
   sky->updateGeometry();
   EXPECT_FLOAT_EQ(50.0f, sky->getCloudRadius());
   EXPECT_FLOAT_EQ(50.0f / std::sqrt(3.0f), sky->getHalfSize());
   EXPECT_FLOAT_EQ(sky->getHalfSize() / std::sqrt(2.0f), sky->getHorizonHeight());
}

TEST_F(SkyTest, AListNamedOutsideTheModPathsIsNotOpened)
{
   installSky();
   // This list does exist on disk, so the failure comes from its place outside the mod path and
   // not from a missing file. The third name starts below the mod path but climbs out of it to the
   // same list; the last is inside but was not written.
   putText("elsewhere/sky.dml", "entry0.png\n");
   for (const char* name : {"elsewhere/sky.dml", "../sky.dml", "game/sky/../../elsewhere/sky.dml", "game/sky/none.dml"})
   {
      auto* sky = new TestSky;
      sky->setMaterialList(name);
      ConsoleCapture capture;
      EXPECT_FALSE(sky->registerObject()) << name;
      // Registration failed, so the sky is deleted directly and was not given to keep().
      delete sky;
      EXPECT_THAT(capture.errors(), Contains(std::string("Sky material list is missing: ") + name));
   }
   // A list whose picture is missing.
   putText("game/sky/broken.dml", "nothing.png\n");
   // Now the list itself can be found and just its picture is missing, which has to give a
   // different message from the one above.
   rescan();
   auto* sky = new TestSky;
   sky->setMaterialList("game/sky/broken.dml");
   ConsoleCapture capture;
   EXPECT_FALSE(sky->registerObject());
   delete sky;
   EXPECT_THAT(capture.errors(), Contains(std::string("Sky material list failed to load properly: game/sky/broken.dml")));
}

TEST_F(SkyTest, ThePeersFogVolumeCountAboveThreeIsAPacketError)
{
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // Builds the beginning of an init update by hand, since a host's sky has no more than three
   // volumes to send. The number 4 is the volume count, and nothing follows it that a reader could
   // use as volumes.
   out.writeFlag(true);
   out.writeString("");
   for (F32 c : {0.5f, 0.5f, 0.5f})
      out.write(c);
   out.write(U32(4));
   auto* ghost = new TestSky;
   keep(ghost);
   // The packet error is shared by the whole program: it is cleared first so an older one cannot
   // pass for this one, and again afterwards so it does not reach the next test.
   NetConnection::clearPacketError();
   BitStream in(buffer, sizeof(buffer));
   ghost->unpackUpdate(nullptr, &in);
   EXPECT_STREQ("Invalid packet Sky::unpackUpdate(): 4 fog volumes", NetConnection::getPacketError());
   NetConnection::clearPacketError();
   EXPECT_EQ(0u, ghost->getNumFogVolumes());
}

TEST_F(SkyTest, TheWindGoesToTheHookAndAClientCannotSetIt)
{
   // Static, because the hook is a lambda without captures and could not reach an ordinary local
   // variable. The hook is set before the sky is made, as the wind given in the script already has
   // to arrive there.
   static Point3F hooked;
   Sky::setWindHook([](const Point3F& wind) { hooked = wind; });
   Sky* server = makeServerSky("windVelocity = \"4 5 6\";");
   ASSERT_TRUE(server);
   keep(server);
   EXPECT_EQ(Point3F(4, 5, 6), hooked);
   Con::evaluate("Sky.setWindVelocity(1, 2, 3);");
   EXPECT_EQ(Point3F(1, 2, 3), hooked);
   EXPECT_STREQ("1.000000 2.000000 3.000000", Con::evaluate("Sky.getWindVelocity();"));

   auto* ghost = new TestSky;
   addGhost(ghost, installSky());
   send(server, Sky::WindMask, ghost);
   EXPECT_EQ(Point3F(1, 2, 3), ghost->getWindVelocity());
   // A ghost ignores the call: its wind stays at the 1, 2, 3 that the host's update brought.
   ghost->setWindVelocity(Point3F(9, 9, 9));
   EXPECT_EQ(Point3F(1, 2, 3), ghost->getWindVelocity());
}

// --- cloud layers ----------------------------------------------------------------------------

TEST(CloudLayer, EdgeAlphasFadeTheRim)
{
   // The radius and the storm's progress are shared by all layers, so they are reset to keep an
   // earlier test's values out.
   CloudLayer::shared() = CloudLayer::Shared();
   CloudLayer::setRadius(100.0f);
   CloudLayer layer;
   layer.setHeights(0.3f, 0.25f, 0.0f);
   layer.setPoints();
   const Point3F expected[] = {{-100.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 30.0f}, {-50.0f, 50.0f, 25.0f}};
   // The points form five rows of five, half a radius apart, from (-100, 100). Index 6 is row 1,
   // column 1, so (-50, 50). Heights are fractions of the radius: 0.3 gives 30 in the centre and
   // 0.25 gives 25 on the inner ring.
   const U32 index[] = {0, 12, 6};
   for (U32 i = 0; i < 3; ++i)
   {
      EXPECT_FLOAT_EQ(expected[i].x, layer.getPoint(index[i]).x);
      EXPECT_FLOAT_EQ(expected[i].y, layer.getPoint(index[i]).y);
      EXPECT_FLOAT_EQ(expected[i].z, layer.getPoint(index[i]).z);
   }
   // Alpha is 1.3 less the distance from the centre in radii, then adjusted at both ends: the
   // edge's 0.3 drops to 0, 0.593 is kept, and what lies above 0.8 becomes 1.
   EXPECT_EQ(0.0f, layer.getAlpha(0));  // a corner
   EXPECT_EQ(0.0f, layer.getAlpha(2));  // an edge midpoint: 1.3 - 1
   EXPECT_EQ(1.0f, layer.getAlpha(12)); // the centre
   EXPECT_NEAR(0.593f, layer.getAlpha(8), 0.001f); // (R/2, R/2): 1.3 - 0.707
   EXPECT_NEAR(0.8f, layer.getAlpha(7), 1e-6f); // (0, R/2): 0.8 is not above 0.8
}

TEST(CloudLayer, TheOffsetWrapsAndTheFirstFrameIsOneTick)
{
   CloudLayer layer;
   layer.setSpeed(Point2F(0.002f, 0.25f));
   layer.setOffset(Point2F(0.999f, 0.5f));
   // With no earlier frame to measure from, the time 5000 counts as one tick and not as 5000 ms.
   // The x offset goes to 1.001 and wraps to 0.001.
   layer.advance(5000);
   EXPECT_EQ(1.0f, layer.getElapsedTicks());
   EXPECT_NEAR(0.001f, layer.getOffset().x, 1e-5f);
   EXPECT_NEAR(0.75f, layer.getOffset().y, 1e-6f);
   // 64 ms are two ticks: 0.75 + 2 x 0.25 = 1.25, which wraps to 0.25.
   layer.advance(5064);
   EXPECT_EQ(2.0f, layer.getElapsedTicks());
   EXPECT_NEAR(0.25f, layer.getOffset().y, 1e-6f);
}

TEST(CloudLayer, AStormComesInLayerByLayer)
{
   CloudLayer::shared() = CloudLayer::Shared();
   CloudLayer::setRadius(10.0f);
   CloudLayer layers[2];
   for (CloudLayer& layer : layers)
   {
      layer.setSpeed(Point2F(1.0f, 0.0f));
      layer.setPoints();
   }
   CloudLayer::setStormState(CloudLayer::StormComingIn, 2);
   for (CloudLayer& layer : layers)
      layer.startStorm(5.0f, 0.5f);
   // The storm starts two radii out, 2 x 10 = 20, and moves towards the middle at the given 5 a
   // tick. The layer's own speed of 1 selects the axis and side, not the pace.
   EXPECT_EQ(Point2F(20.0f, 0.0f), layers[0].getStormPosition());
   EXPECT_EQ(Point2F(-5.0f, 0.0f), layers[0].getStormVelocity());
   const CloudLayer::Shared& shared = CloudLayer::shared();
   EXPECT_EQ(0, shared.currentLayer);
   // The planes lie a million units away, far beyond a layer of radius 10, so clipping cannot be
   // why the layer below is not drawn.
   const PlaneF planes[4] = {PlaneF(0, 0, 1, 1e6f), PlaneF(0, 0, 1, 1e6f), PlaneF(0, 0, 1, 1e6f),
                             PlaneF(0, 0, 1, 1e6f)};
   // The layer above the storm's is not drawn (even with a texture).
   layers[1].setTexture(GFXTexHandle());
   EXPECT_FALSE(layers[1].render(32, 1, 2, planes));

   U32 time = 1000;
   U32 ticks = 0;
   // The limit of 100 ticks turns a storm that makes no progress into a failed check instead of an
   // endless loop. The shared state is held by reference, so the loop sees what updateStorm()
   // changes.
   while (!shared.filling && ticks < 100)
   {
      layers[0].advance(time += 32);
      layers[0].updateStorm();
      ++ticks;
   }
   // 20 - 5 k passes 0 at the fifth tick.
   EXPECT_EQ(5u, ticks);
   EXPECT_EQ(Point2F(-5.0f, 0.0f), layers[0].getStormPosition());
   while (shared.filling && ticks < 100)
   {
      layers[0].advance(time += 32);
      layers[0].updateStorm();
      ++ticks;
   }
   // Once layer 0 is filled the storm passes to layer 1. It stays active because two layers were
   // announced and the second has yet to come in.
   EXPECT_EQ(1, shared.currentLayer);
   EXPECT_TRUE(shared.stormActive);
   for (U32 k = 0; k < CloudLayer::NumPoints; ++k)
      EXPECT_EQ(1.0f, layers[0].getStormAlpha(k));
}

TEST(CloudLayer, AStormAlongYOnlyHasNoXDrift)
{
   CloudLayer::shared() = CloudLayer::Shared();
   CloudLayer::setRadius(10.0f);
   CloudLayer layer;
   layer.setSpeed(Point2F(0.0f, 2.0f));
   layer.setPoints();
   CloudLayer::setStormState(CloudLayer::StormComingIn, 1);
   layer.startStorm(4.0f, 0.5f);
   EXPECT_FALSE(CloudLayer::shared().axisX);
   // Along y the signs are the reverse of the x case: a positive layer speed starts the storm at
   // -20 and moves it up by 4 a tick.
   EXPECT_EQ(Point2F(0.0f, -20.0f), layer.getStormPosition());
   EXPECT_EQ(Point2F(0.0f, 4.0f), layer.getStormVelocity());
   // Going out starts from the middle.
   CloudLayer::setStormState(CloudLayer::StormGoingOut, 1);
   layer.startStorm(4.0f, 0.5f);
   EXPECT_EQ(Point2F(0.0f, 0.0f), layer.getStormPosition());
   EXPECT_TRUE(CloudLayer::shared().thinning);
   EXPECT_EQ(0, CloudLayer::shared().currentLayer);
}
} // namespace
