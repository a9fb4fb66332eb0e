// The strategy camera: its limits and steps through the script methods, its
// ticks and smoothing, the view rectangle, the update event's bits against
// tests/fixtures/stormgild/battle/makeBattleFixtures.py, and a local battle
// connection pair on which a client's updates reach only its own camera.
#include "stormgild/battleview/rtsCamera.h"

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "game/connection/gameConnection.h"
#include "game/gameProcess.h"
#include "game/connection/moveRecord.h"
#include "../../localConnectionFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace
{
using Bytes = std::vector<U8>;
// Pitch and yaw are set in degrees, in script and through setPitch and setYaw, while the C++
// getters such as getPitch and getCurrentYaw answer in radians; expectations on those getters need
// this factor.
constexpr F32 Pi = 3.14159265f;

// A file that cannot be opened fails here by name and yields no bytes, so the comparison against
// it fails as well.
Bytes fixture(const char* name)
{
   std::ifstream in(std::string(THAUM_FIXTURES) + "/stormgild/battle/" + name, std::ios::binary);
   EXPECT_TRUE(in.good()) << name;
   return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The console and simulation are shared by the whole suite, while the cameras belong to one test
// and are deleted after it.
class RTSCameraTest : public testing::Test
{
protected:
   // The data blocks are declared once for the suite. FreeRTSCamera lowers minAngle to 0 because
   // the default limit of 20 degrees would stop a pitch on its way down to 0.
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      evalScript("datablock RTSCameraData(TestRTSCamera) { category = \"test\"; };"
                 "datablock RTSCameraData(FreeRTSCamera) { minAngle = 0; };");
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   // The pointers turn null when their object goes, so a camera that a test has already deleted is
   // skipped.
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
   }
   // Creates the camera through script, so the data block and position are set as a mission script
   // would set them, and finds it by the id the script returns. The fixture deletes it at
   // TearDown. A failed creation is reported but still returns null.
   RTSCamera* camera(const char* dataBlock = "TestRTSCamera", const char* position = "0 0 0")
   {
      const std::string id = evalScript(std::string("return new RTSCamera() { dataBlock = ") + dataBlock +
                                        "; position = \"" + position + "\"; };");
      auto* made_ = dynamic_cast<RTSCamera*>(Sim::findObject(id.c_str()));
      EXPECT_NE(nullptr, made_);
      made.emplace_back(made_);
      return made_;
   }
   // Text that is no number reads as 0, so an expectation of 0 would not notice an empty answer.
   static F32 number(const std::string& text) { return F32(std::atof(text.c_str())); }

   std::vector<SimObjectPtr<SimObject>> made;
};

TEST_F(RTSCameraTest, PitchIsHeldToItsLimitsAndYawWrapsWithItsHistory)
{
   RTSCamera* cam = camera();
   const std::string id = cam->getIdString();
   struct Case
   {
      const char* given;
      F32 stored;
   };
   // One value below the range 20 to 90, one above it and one inside. The last leaves a target
   // pitch of 45, from which the decrease at the end of the test starts.
   for (const Case& c : {Case{"10", 20.0f}, Case{"120", 90.0f}, Case{"45", 45.0f}})
   {
      evalScript(id + ".setPitchAngle(" + c.given + ");");
      EXPECT_NEAR(c.stored, number(evalScript("return " + id + ".getPitchAngle();")), 0.001f) << c.given;
   }
   // The script's changes are deferred: the current pitch still stands.
   EXPECT_NEAR(Pi / 2, cam->getCurrentPitch(), 0.0001f);

   evalScript(id + ".setYawAngle(400);");
   // 400 is stored as 400 - 360 = 40, and the current and previous yaw go back by the same full
   // turn, from 0 to -2 Pi. The distance still to turn stays 400 degrees, so the wrap causes no
   // jump in the motion.
   EXPECT_NEAR(40.0f, number(evalScript("return " + id + ".getYawAngle();")), 0.001f);
   EXPECT_NEAR(-2 * Pi, cam->getCurrentYaw(), 0.0001f);
   EXPECT_NEAR(-2 * Pi, cam->getPrevYaw(), 0.0001f);
   evalScript(id + ".setYawAngle(-400);");
   // The wrap keeps the sign: -400 + 360 = -40, not 320.
   EXPECT_NEAR(-40.0f, number(evalScript("return " + id + ".getYawAngle();")), 0.001f);

   // A huge yaw ends in one turn at once instead of never.
   cam->setYaw(3.0e30f, false, true);
   // At 3.0e30 neighbouring floats lie much further apart than a turn, so subtracting single turns
   // would leave the value unchanged.
   EXPECT_LE(std::fabs(cam->getYaw()), 2 * Pi);
   EXPECT_LE(std::fabs(cam->getCurrentYaw() - cam->getYaw()), 4 * Pi);

   evalScript(id + ".increaseYawAngle();");
   // The increase before this starts from whatever the huge yaw left, so its result is not
   // checked. This one starts from a known 10 and adds the default angleStep of 5.
   evalScript(id + ".setYawAngle(10); " + id + ".increaseYawAngle();");
   EXPECT_NEAR(15.0f, number(evalScript("return " + id + ".getYawAngle();")), 0.001f);
   evalScript(id + ".decreasePitchAngle();");
   EXPECT_NEAR(40.0f, number(evalScript("return " + id + ".getPitchAngle();")), 0.001f);
}

TEST_F(RTSCameraTest, NinetyDegreesOfPitchTakeFortyFiveTicks)
{
   RTSCamera* cam = camera("FreeRTSCamera");
   // With true as the last argument only the target changes and the ticks step towards it; false,
   // as in later tests, puts the current angle there at once.
   cam->setPitch(0.0f, false, true);
   for (int tick = 0; tick < 44; ++tick)
      cam->simulateTick(nullptr);
   // At 2 degrees a tick, 44 ticks cover 88 of the 90 degrees. The remaining 2 are about 0.035
   // radians, above the bound of 0.01.
   EXPECT_GT(cam->getCurrentPitch(), 0.01f);
   cam->simulateTick(nullptr);
   // The comparison is exact: the last step must land on the target itself, not on a rounding
   // remainder beside it.
   EXPECT_EQ(0.0f, cam->getCurrentPitch());
   cam->simulateTick(nullptr);
   EXPECT_EQ(0.0f, cam->getCurrentPitch()) << "it stops at the target";
}

TEST_F(RTSCameraTest, HeightClimbsAtTheMovementSpeedWithoutAnUpperLimit)
{
   RTSCamera* cam = camera();
   const std::string id = cam->getIdString();
   {
      ConsoleCapture capture;
      // The distance starts at 100 and gains 10 a call: 100 + 200 * 10 = 2100. No client controls
      // this camera, so each call also warns once.
      for (int i = 0; i < 200; ++i)
         evalScript(id + ".increaseOrbitDistance();");
      EXPECT_NEAR(2100.0f, number(evalScript("return " + id + ".getOrbitDistance();")), 0.01f);
      EXPECT_EQ(200u, capture.warnings().size());
      EXPECT_EQ("This camera's not in control of anything!", capture.warnings().front());
   }
   cam->simulateTick(nullptr);
   // The target is 2100 by now, but one tick raises the current height by just 1.28, and the
   // position's z follows within that same tick.
   EXPECT_NEAR(100.0f + 1.28f, cam->getCurrentHeight(), 0.001f);
   EXPECT_NEAR(101.28f, cam->getPosition().z, 0.001f);

   ConsoleCapture yaw;
   evalScript(id + ".setYawAngle(5);");
   // This message holds the single byte B4 where the other has an apostrophe. The escape ends
   // before the s, which is no hex digit.
   EXPECT_EQ(std::vector<std::string>{"This camera\xB4s not in control of anything!"},
             yaw.warnings());
}

TEST_F(RTSCameraTest, MovesSlideItTurnedByItsYawAndTheClientSmoothsBetweenTicks)
{
   RTSCamera* cam = camera();
   MoveRecord move;
   move.x = 1.0f;
   cam->simulateTick(&move);
   EXPECT_NEAR(1.28f, cam->getGroundPosition().x, 0.0001f);
   // The transform follows at the next tick.
   cam->simulateTick(nullptr);
   EXPECT_NEAR(1.28f, cam->getPosition().x, 0.0001f);

   // Turned a quarter: the step's x becomes -y.
   cam->setYaw(90.0f, false, false);
   cam->simulateTick(&move);
   // The x of 1.28 is left from the first move; the turned step adds nothing to it and takes y
   // from 0 to -1.28.
   EXPECT_NEAR(1.28f, cam->getGroundPosition().x, 0.001f);
   EXPECT_NEAR(-1.28f, cam->getGroundPosition().y, 0.001f);

   // Halfway through the next tick the position is shown halfway.
   cam->simulateTick(&move);
   // After this tick the transform stands at y = -1.28 and the ground position is already at
   // -2.56. Blending by 0.5 shows the point between them, -1.92.
   cam->blendTick(0.5f);
   EXPECT_NEAR(-1.28f - 0.64f, cam->getPosition().y, 0.001f);
   const F32 before = cam->getPosition().y;
   cam->blendTick(0.0f);
   EXPECT_EQ(before, cam->getPosition().y) << "nothing at 0";
}

TEST_F(RTSCameraTest, SetCameraPositionFacesTheWholeNumberPoint)
{
   RTSCamera* cam = camera();
   // At the default pitch of 90 the camera would hang straight above the point and the distance
   // across the ground would be 0; 45 makes that distance equal the height.
   cam->setPitch(45.0f, false, false);
   evalScript(std::string(cam->getIdString()) + ".setCameraPosition(\"100.7\", \"50.2\");");
   const Point3F forward = cam->getTransform().getColumn(1);
   const Point3F position = cam->getPosition();
   // The point is the middle of the view: the camera stands back from it by
   // h / sin(45 degrees) along its forward axis, h across the ground.
   const Point3F focus = cam->getLookAtPoint();
   // The fractions are dropped: 100.7 becomes 100 and 50.2 becomes 50.
   EXPECT_NEAR(100.0f, focus.x, 0.001f);
   EXPECT_NEAR(50.0f, focus.y, 0.001f);
   EXPECT_NEAR(0.0f, focus.z, 0.001f) << "on the (absent) terrain";
   EXPECT_GT(std::fabs(forward.y), 0.1f) << "the camera stands back from the point";
   EXPECT_NEAR(cam->getOrbitDistance(), std::hypot(position.x - 100.0f, position.y - 50.0f), 0.01f);
   EXPECT_EQ(position.x, cam->getGroundPosition().x);
   const std::string shown =
       evalScript(std::string("return ") + cam->getIdString() + ".getCameraPosition();");
   EXPECT_EQ(2u, std::count(shown.begin(), shown.end(), '.')) << shown;
}

// A place given right after a new orbit distance is where the camera looks
// once its height has stepped there, not where the old height would have it.
TEST_F(RTSCameraTest, APlaceGivenBeforeTheHeightSettlesIsTheSettledMiddle)
{
   RTSCamera* cam = camera();
   cam->setPitch(45.0f, false, false);
   cam->setOrbitDistance(40.0f, false);
   ASSERT_GT(std::fabs(cam->getCurrentHeight() - 40.0f), 10.0f) << "the height has yet to step";
   cam->placeAt(100.0f, 50.0f);
   // From 100 down to 40 at 1.28 a tick takes 47 ticks; the bound of 400 merely keeps a height
   // that never settles from hanging the test.
   for (S32 i = 0; i < 400 && std::fabs(cam->getCurrentHeight() - 40.0f) > 0.001f; ++i)
      cam->simulateTick(nullptr);
   cam->simulateTick(nullptr);
   ASSERT_NEAR(40.0f, cam->getCurrentHeight(), 0.001f);
   const Point3F focus = cam->getLookAtPoint();
   EXPECT_NEAR(100.0f, focus.x, 0.01f);
   EXPECT_NEAR(50.0f, focus.y, 0.01f);
}

TEST_F(RTSCameraTest, TheViewRectangleIsWorldAligned)
{
   RTSCamera* cam = camera("TestRTSCamera", "10 20 0");
   // Pitch 90: the focus is straight along the forward axis; half width h
   // sin(fov), half depth that / sin(pitch) * 0.75.
   const Point3F focus = cam->getLookAtPoint();
   const F32 a = 100.0f * std::sin(cam->getCameraFov() * Pi / 180.0f);
   const F32 b = a * 0.75f;
   const RectF view = cam->getGroundViewRect();
   EXPECT_NEAR(focus.x - a, view.point.x, 0.01f);
   EXPECT_NEAR(focus.y - b, view.point.y, 0.01f);
   const std::string id = cam->getIdString();
   auto inView = [&](F32 x, F32 y)
   {
      // The position goes in as one string, and its z of 999 must not affect the answer.
      return evalScript("return " + id + ".isInCameraView(\"" + std::to_string(x) + " " +
                        std::to_string(y) + " 999\");") == "1";
   };
   EXPECT_TRUE(inView(focus.x, focus.y));
   // The margin of 0.01 keeps the points clear of the edges, where rounding could decide either
   // way.
   EXPECT_TRUE(inView(focus.x - a + 0.01f, focus.y - b + 0.01f));
   EXPECT_FALSE(inView(focus.x + a + 0.01f, focus.y));
   EXPECT_FALSE(inView(focus.x, focus.y - b - 0.01f));
}

TEST_F(RTSCameraTest, TheUpdateEventsBitsAndTheDataBlocksNetworkForm)
{
   RTSCameraUpdate update;
   // A made-up ghost index lets the event be packed and read without a connection. mPitch stays
   // unset so that the absence of an optional value is tested too.
   update.mIndex = 5;
   update.mTransform.setPosition(Point3F(1, 2, 3));
   update.mFromGhostingSide = true;
   update.mHeight = 150.0f;
   update.mYaw = 45.0f;
   U8 buffer[128] = {};
   BitStream stream(buffer, sizeof(buffer));
   update.pack(nullptr, &stream);
   const Bytes expected = fixture("rtsCameraUpdate.bin");
   // The bit count is rounded up to whole bytes. The unused bits of the last byte are 0 because
   // the buffer was cleared, so they compare reliably.
   EXPECT_EQ(expected, Bytes(buffer, buffer + (stream.getCurPos() + 7) / 8));
   stream.setCurPos(0);
   RTSCameraUpdate read;
   read.unpack(nullptr, &stream);
   EXPECT_EQ(5, read.mIndex);
   EXPECT_EQ(150.0f, read.mHeight.value_or(0));
   EXPECT_FALSE(read.mPitch.has_value());
   EXPECT_EQ(45.0f, read.mYaw.value_or(0));
   EXPECT_EQ(Point3F(1, 2, 3), read.mTransform.getPosition());

   RTSCameraUpdate none;
   U8 small[8] = {};
   BitStream noIndex(small, sizeof(small));
   none.pack(nullptr, &noIndex);
   // An event without an index is a single bit, and nothing follows it.
   EXPECT_EQ(1, noIndex.getCurPos());
   EXPECT_EQ(fixture("rtsCameraUpdateNoIndex.bin"), Bytes(small, small + 1));

   // angleStep and the angle limits never travel.
   evalScript("datablock RTSCameraData(SentRTSCamera) { movementSpeed = 12; orbitStep = 3; angleStep = 7;"
              " minAngle = 1; maxAngle = 80; };");
   auto* sent = dynamic_cast<RTSCameraData*>(Sim::findObject("SentRTSCamera"));
   ASSERT_NE(nullptr, sent);
   U8 dataBuffer[1024] = {};
   BitStream dataStream(dataBuffer, sizeof(dataBuffer));
   sent->packData(&dataStream);
   dataStream.setCurPos(0);
   RTSCameraData received;
   received.unpackData(&dataStream);
   // The sent values all differ from the defaults, so a field that travels shows the sent value,
   // and one that does not keeps the receiver's default of 5, 20 or 90.
   EXPECT_EQ(12.0f, received.movementSpeed);
   EXPECT_EQ(3.0f, received.orbitStep);
   EXPECT_EQ(5.0f, received.angleStep);
   EXPECT_EQ(20.0f, received.minAngle);
   EXPECT_EQ(90.0f, received.maxAngle);
}

// A host and its client over a local game connection: the host ghosts two
// cameras, the client controls one of them.
class RTSCameraPair : public RTSCameraTest
{
protected:
   // The client's connectLocal also creates the host's end. The other camera is always in scope so
   // that the client gets a ghost of a camera it does not control. Ghosts arrive over several
   // frames, hence the bounded wait.
   void SetUp() override
   {
      client = new GameConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      own = camera("TestRTSCamera", "10 10 0");
      other = camera("TestRTSCamera", "50 50 0");
      other->setScopeAlways();
      host->setControlObject(own);
      host->activateGhosting();
      for (int i = 0; i < 40 && !(ghostOf(own) && ghostOf(other)); ++i)
         frame();
      ASSERT_TRUE(ghostOf(own) && ghostOf(other));
   }
   // The control object is released and both connections are deleted before the base class deletes
   // the cameras. Each pointer is tested right before its use, since it may have cleared by then.
   void TearDown() override
   {
      if (host)
         host->setControlObject(nullptr);
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      RTSCameraTest::TearDown();
   }
   void frame() { stepLocalFrame(host, client); }
   // The host's ghost index names the same object on the client's side. The result is null until
   // the host has given an index and the client has received the ghost.
   RTSCamera* ghostOf(RTSCamera* served)
   {
      const S32 index = host->getGhostIndex(served);
      return index < 0 ? nullptr : dynamic_cast<RTSCamera*>(client->resolveGhost(index));
   }
   // The client sends an update of its ghost of served with the transform
   // moved to (x, y, z).
   void sendFromClient(RTSCamera* served, F32 x, F32 y, F32 z, std::optional<F32> height = {})
   {
      // An update without a height leaves that value out. The forced packet send delivers the
      // event before this returns, so callers can check the host's camera at once.
      RTSCamera* ghost = ghostOf(served);
      ASSERT_NE(nullptr, ghost);
      auto* update = new RTSCameraUpdate(ghost, client, height);
      update->mTransform.setPosition(Point3F(x, y, z));
      client->queueEvent(update);
      client->checkPacketSend(true);
   }

   SimObjectPtr<GameConnection> client;
   SimObjectPtr<GameConnection> host;
   RTSCamera* own = nullptr;
   RTSCamera* other = nullptr;
};

TEST_F(RTSCameraPair, AClientMovesOnlyItsOwnCameraOnTheHostWithFiniteValues)
{
   sendFromClient(own, 30, 40, 5, 250.0f);
   EXPECT_EQ(Point3F(30, 40, 5), own->getPosition());
   EXPECT_EQ(250.0f, own->getOrbitDistance());

   ConsoleCapture capture;
   const Point3F before = other->getPosition();
   sendFromClient(other, 1, 2, 3, 7.0f);
   EXPECT_EQ(before, other->getPosition());
   // The refused update carried a height of 7, but the distance stays at its starting 100.
   EXPECT_EQ(100.0f, other->getOrbitDistance());
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   sendFromClient(own, nan, 0, 0);
   sendFromClient(own, 0, 0, 0, std::numeric_limits<F32>::infinity());
   // An update is refused as a whole: the infinite height came with a valid position of (0, 0, 0),
   // and that is not applied either.
   EXPECT_EQ(Point3F(30, 40, 5), own->getPosition());
   EXPECT_EQ(250.0f, own->getOrbitDistance());
   // One error for each refused update; none of them counts as a packet error on the connection.
   EXPECT_EQ(3u, capture.errors().size());
   EXPECT_STREQ("", NetConnection::getPacketError());
}

TEST_F(RTSCameraPair, TheClientsMovesReachTheHostAndItsScriptChangesComeBack)
{
   // The client's ghost ticks with a move and tells the host where it is.
   RTSCamera* ghost = ghostOf(own);
   MoveRecord move;
   move.y = 1.0f;
   ghost->simulateTick(&move);
   ghost->simulateTick(nullptr);
   // The first move takes the ground position to 1.28, the empty tick brings the transform there,
   // and this move takes the ground on to 2.56 with the transform still at 1.28, which is what the
   // host receives.
   ghost->simulateTick(&move);
   client->checkPacketSend(true);
   EXPECT_NEAR(ghost->getPosition().y, own->getPosition().y, 0.001f);
   EXPECT_NEAR(1.28f, own->getPosition().y, 0.001f)
       << "the ghost starts from its own ground position";

   // The host's script sets a pitch; the client's copy takes the target.
   evalScript(std::string(own->getIdString()) + ".setPitchAngle(30);");
   host->checkPacketSend(true);
   // getPitch is the target, so no tick is needed before it can be checked.
   EXPECT_NEAR(30.0f * Pi / 180.0f, ghost->getPitch(), 0.0001f);
}
} // namespace
