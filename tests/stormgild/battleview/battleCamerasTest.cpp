// The orbit camera, the advanced camera, the dummy it follows and camera
// shakes: orbit limits, the mission area's edges, the dummy's glide, the
// orbit inputs and their damping, the modes, moveToPosition, the view
// rectangle and the shake's fall-off, driven through script methods where
// scripts drive them.
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/battleview/cameraShake.h"
#include "stormgild/battleview/dummyObject.h"
#include "stormgild/battleview/thaumCamera.h"

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../gameserver/socketPair.h"
#include "core/bitStream.h"
#include "game/fx/cameraFXMgr.h"
#include "game/objects/missionArea.h"
#include "game/connection/moveRecord.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
// Drives the battle cameras, the dummy they follow and camera shakes through a simulation that is
// started once for the suite. Script text defines the shared datablocks and recording functions at
// the start, so both outlive a single test. Each test then builds its own objects and registers
// them through add() or keep(), and TearDown deletes whatever is still alive. State moves on by
// explicit simulateTick, advanceFrame or updateInputs calls, which makes positions and angles
// exact enough to compare with worked numbers. Console variables also last from one test to the
// next, so a test that changes or reads them sets the values it depends on.
class BattleCamerasTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      // Each mouse function appends a letter and its argument to $edges, so one string comparison
      // checks both which functions ran and in what order.
      evalScript("datablock ThaumCameraData(TestThaumCamera) { category = \"test\"; };"
                 "datablock AdvancedCameraData(TestAdvancedCamera) { damping = 0.5; };"
                 "datablock PlayerData(TestDummyBlock) { category = \"test\"; };"
                 "function moveLeftMouse(%on) { $edges = $edges @ \"L\" @ %on; }"
                 "function moveRightMouse(%on) { $edges = $edges @ \"R\" @ %on; }"
                 "function moveForwardMouse(%on) { $edges = $edges @ \"F\" @ %on; }"
                 "function moveBackwardMouse(%on) { $edges = $edges @ \"B\" @ %on; }"
                 "function moveEvaluate() { $edges = $edges @ \"E\"; }"
                 "new ScriptObject(PlayGui);"
                 "function PlayGui::overrideMouseCursor(%this, %flags) { $edges = $edges @ \"C\" @ "
                 "%flags; }");
   }
   static void TearDownTestSuite()
   {
      // The coupling goes before the simulation stops, because a match handed to it is a
      // registered simulation object.
      ServerCoupling::destroyInstance();
      stopConsoleAndSimulation();
   }
   void SetUp() override
   {
      // The four numbers are corner and extent, so the area runs from -500 to 500 on both axes;
      // the border test at 500 and -500 relies on this.
      area = dynamic_cast<MissionArea*>(Sim::findObject(
          evalScript("return new MissionArea() { area = \"-500 -500 1000 1000\"; };").c_str()));
      ASSERT_NE(nullptr, area);
      keep(area);
   }
   void TearDown() override
   {
      // The pointers turn null when their object is deleted, so an object a test has already
      // deleted itself is skipped here. Deletion runs in the order the objects were kept, with the
      // mission area first.
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      // The shake list is global, so a shake left in it would be counted by a later test.
      gCameraFXList.clear();
      ServerCoupling::destroyInstance();
   }
   // Hands the object to TearDown for deletion and returns it unchanged, so that a creation can be
   // wrapped in place. An object made without it has to be released some other way.
   template <class T> T* keep(T* object)
   {
      made.emplace_back(object);
      return object;
   }
   template <class T> T* add(T* object, const char* dataBlock)
   {
      // The datablock is set before registration, which needs it. A misspelt name makes the lookup
      // or the cast yield null.
      object->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
      // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
      // returns a pointer.
      EXPECT_TRUE(object->registerObject());
      return keep(object);
   }
   DummyObject* dummy(const Point3F& at, bool clientOnly = true)
   {
      // The underscore keeps the local from hiding the fixture's list of kept objects, which add()
      // fills.
      auto* made_ = new DummyObject(clientOnly);
      made_->setPosition(at);
      return add(made_, "TestDummyBlock");
   }
   // A running match, so that the client's camera ticks its battle steps.
   void runMatch()
   {
      auto* match = new Match;
      // A failed ASSERT leaves only this helper; the calling test carries on.
      ASSERT_TRUE(match->registerObject());
      match->mState = Match::Running;
      // The match is not put in the kept list; it is reached through the coupling, which TearDown
      // destroys.
      ServerCoupling::getInstance()->setMatch(match);
   }

   MissionArea* area = nullptr;
   std::vector<SimObjectPtr<SimObject>> made;
};

TEST_F(BattleCamerasTest, TheOrbitsAzimuthWrapsOnceAndItsElevationAndDistanceAreHeld)
{
   auto* camera = add(new ThaumCamera, "TestThaumCamera");
   const std::string id = camera->getIdString();
   struct Case
   {
      const char* call;
      F32 azimuth, elevation, radius;
   };
   // The cases share one camera and build on each other, so their order matters. The start is
   // azimuth 0, elevation 90, radius 20: the first call gives 400 - 360 = 40, and the elevation of
   // 90 drops to the limit of 80.
   const Case cases[] = {
       {"rotateOrbit(400, 0)", 40, 80, 20},   // the first turn brings 90 into 10..80
       {"rotateOrbit(-400, 0)", 0, 80, 20},   // 40 - 400 = -360, +360 once
       {"rotateOrbit(-400, 0)", -40, 80, 20}, // -400 + 360
       {"rotateOrbit(0, 5)", 320, 80, 20},    // below 0: +360 once; above 80: 80
       {"rotateOrbit(0, -70)", 320, 10, 20},  // 10 exactly: 10
       {"rotateOrbit(0, -5)", 320, 10, 20},   // below: 10
       {"zoomOrbit(100)", 320, 10, 80},       {"zoomOrbit(-75)", 320, 10, 10},
       {"zoomOrbit(\"12.9\")", 320, 10, 22}, // whole numbers
   };
   ConsoleCapture capture;
   for (const Case& c : cases)
   {
      evalScript(id + "." + c.call + ";");
      EXPECT_FLOAT_EQ(c.azimuth, camera->getOrbitAzimuth()) << c.call;
      EXPECT_FLOAT_EQ(c.elevation, camera->getOrbitElevation()) << c.call;
      EXPECT_FLOAT_EQ(c.radius, camera->getOrbitRadius()) << c.call;
   }
   EXPECT_FALSE(capture.warnings().empty())
       << "without a connection the camera warns and still moves";
   // The distance agrees with the radius the last case left behind.
   EXPECT_FLOAT_EQ(22.0f, camera->getOrbitDistance());
}

TEST_F(BattleCamerasTest, AnOrbitLooksDownAtItsTarget)
{
   auto* camera = add(new ThaumCamera, "TestThaumCamera");
   evalScript(std::string(camera->getIdString()) + ".rotateOrbit(90, -40);"); // azimuth 90, elevation 50
   // 50 degrees from the vertical: looking down at 40 degrees, toward -y.
   EXPECT_NEAR(40.0f, camera->getPitch() * 180.0f / 3.14159265f, 0.01f);
   EXPECT_NEAR(180.0f, camera->getYaw() * 180.0f / 3.14159265f, 0.01f);
   EXPECT_EQ(camera->getPitch(), camera->getCurrentPitch()) << "applied at once";
}

TEST_F(BattleCamerasTest, TheOrbitCameraStopsAtTheMissionAreaAndSlidesAlongIt)
{
   auto* camera = add(new ThaumCamera, "TestThaumCamera");
   // With yaw 0 the move's x and y run along the world axes, which the expected edge positions
   // depend on.
   camera->setYaw(0.0f, false, false);
   // The area shrinks to 10 by 10. At 1.28 a tick eight ticks cross it, so thirty ticks push
   // against the corner for most of the run.
   area->setArea(RectI(0, 0, 10, 10));
   MoveRecord move;
   move.x = 1.0f; // 1.28 a tick toward +x
   move.y = 1.0f;
   for (int i = 0; i < 30; ++i)
      camera->simulateTick(&move);
   camera->simulateTick(nullptr);
   EXPECT_FLOAT_EQ(10.0f, camera->getPosition().x);
   EXPECT_FLOAT_EQ(10.0f, camera->getPosition().y);
   // Along the top edge toward -x: y stays on the edge, x slides.
   move.x = -1.0f;
   move.y = 1.0f;
   camera->simulateTick(&move);
   camera->simulateTick(&move);
   camera->simulateTick(nullptr);
   // Two steps of 1.28 from 10 give 7.44 and a single one 8.72, so the bound of 9 shows real
   // sliding without fixing the exact count.
   EXPECT_LT(camera->getPosition().x, 9.0f);
   EXPECT_FLOAT_EQ(10.0f, camera->getPosition().y);
}

TEST_F(BattleCamerasTest, ADummyGlidesToItsTargetAtMostFourPointEightATick)
{
   DummyObject* glider = dummy(Point3F(0, 0, 0));
   glider->setTargetPoint(Point3F(100, 0, 0));
   int ticks = 0;
   // The cap of 100 ticks keeps a dummy that never arrives from hanging the test. The exact
   // comparison means the last step has to land on the target and not just close to it.
   while (ticks < 100 && glider->getPosition().x != 100.0f)
   {
      const F32 before = glider->getPosition().x;
      glider->simulateTick(nullptr);
      ++ticks;
      EXPECT_LE(glider->getPosition().x - before, 4.8f + 0.0001f);
   }
   // Twenty steps of 4.8 cover 96, and the twenty-first covers the remaining 4.
   EXPECT_EQ(21, ticks);
   EXPECT_NEAR(100.0f, glider->getPosition().x, 0.001f);
   EXPECT_FALSE(glider->prepareRender(nullptr, 0, 0, false)) << "never drawn";
}

TEST_F(BattleCamerasTest, OrbitInputsTurnZoomAndDampOut)
{
   // The preference is cleared before the camera is built, so the starting declination is the
   // plain 55 degrees.
   Con::setVariable("$pref::camera::pitch", "0");
   auto* camera = add(new AdvancedCamera(true), "TestAdvancedCamera");
   EXPECT_NEAR(55.0f, camera->getDeclination() * 180.0f / 3.14159265f, 0.001f);

   Con::setVariable("$advCamera::azimuth", "359");
   Con::setVariable("$advCamera::Yaw", "2");
   camera->updateInputs(1.0f);
   // 359 + 2 degrees a second for one second is 361, which wraps to 1.
   EXPECT_NEAR(1.0f, camera->getAzimuth() * 180.0f / 3.14159265f, 0.001f);
   // Inputs are used up when read: the absolute azimuth becomes empty and the yaw speed 0. If they
   // stayed set, each update would apply them again.
   EXPECT_STREQ("", Con::getVariable("$advCamera::azimuth"));
   EXPECT_EQ(0.0f, Con::getFloatVariable("$advCamera::Yaw"));
   // The velocity left (2 x 0.5^10) still turns a little, then dies out.
   camera->updateInputs(1.0f);
   EXPECT_NEAR(1.0f + 2.0f / 1024.0f, camera->getAzimuth() * 180.0f / 3.14159265f, 0.0001f);

   Con::setVariable("$advCamera::zoomDistance", "5000");
   // No time passes here, so the distance is taken as an absolute value and does not depend on the
   // frame's length.
   camera->updateInputs(0.0f);
   EXPECT_EQ(1000.0f, camera->getZoom()) << "held to the range";
   Con::setVariable("$advCamera::Zoom", "-100000");
   // In a tenth of a second the speed would take off 10,000 units, far below the lower limit of 1.
   camera->updateInputs(0.1f);
   EXPECT_EQ(1.0f, camera->getZoom());

   Con::setVariable("$advCamera::Pitch", "1000");
   camera->updateInputs(1.0f);
   // 55 + 1000 degrees is held at the upper limit of 100.
   EXPECT_NEAR(100.0f, camera->getDeclination() * 180.0f / 3.14159265f, 0.001f);
   // While locked, the declination comes from the preference: it ends at 30 although the pitch
   // input asks for -1000.
   Con::setVariable("$pref::camera::locked", "1");
   Con::setVariable("$pref::camera::pitch", "30");
   Con::setVariable("$advCamera::Pitch", "-1000");
   camera->updateInputs(1.0f);
   EXPECT_NEAR(30.0f, camera->getDeclination() * 180.0f / 3.14159265f, 0.001f);
   // These preferences outlive the test, so they are put back for the tests that follow.
   Con::setVariable("$pref::camera::locked", "0");
   Con::setVariable("$pref::camera::pitch", "0");
}

TEST_F(BattleCamerasTest, ModesNeedTheirObjectsAndPlaceTheCamera)
{
   auto* camera = add(new AdvancedCamera(true), "TestAdvancedCamera");
   const std::string id = camera->getIdString();
   ConsoleCapture capture;
   // The call returns 1 even though the change is refused, so only the mode and the logged error
   // show the refusal.
   EXPECT_EQ("1", evalScript("return " + id + ".setOrbitMode();"));
   EXPECT_EQ(AdvancedCamera::ThirdPersonMode, camera->getMode());
   EXPECT_EQ(
       std::vector<std::string>{"AdvancedCamera: missing player object prior to changing mode"},
       capture.errors());

   DummyObject* player = dummy(Point3F(10, 20, 0));
   EXPECT_EQ("1", evalScript("return " + id + ".setPlayerObject(" + player->getIdString() + ");"));
   EXPECT_EQ("0", evalScript("return " + id + ".setTargetObject(NoSuchObject);"));
   evalScript(id + ".setThirdPersonTargetMode();");
   EXPECT_EQ(AdvancedCamera::ThirdPersonMode, camera->getMode());
   // The capture still holds the first error, so only the newest entry is compared.
   EXPECT_EQ("AdvancedCamera: missing player and target object prior to changing mode",
             capture.errors().back());
   EXPECT_EQ(player->getIdString(), evalScript("return " + id + ".getDummyObject();"));

   // God view: above and behind the player, looking at its look-at point.
   evalScript(id + ".setGodViewMode();");
   camera->advanceFrame(0.032f);
   // The player stands at (10, 20, 0), so the offset is 10 back along y and 10 up.
   EXPECT_EQ(Point3F(10, 10, 10), camera->getPosition());
   const Point3F forward = camera->getTransform().getColumn(1);
   // The look-at point lies 2 above the player's position. Column 1 of the transform is the
   // forward axis, so a dot product near 1 means the two directions agree.
   Point3F toLookAt = Point3F(10, 20, 2) - Point3F(10, 10, 10);
   toLookAt.normalize();
   EXPECT_NEAR(1.0f, mDot(forward, toLookAt), 0.0001f);

   // Track: at the stored position, turning toward the player.
   evalScript(id + ".setCameraPosition(\"0 0 50\"); " + id + ".setTrackMode();");
   camera->advanceFrame(0.032f);
   // Only the position is exact after one frame; the turn is still under way, so the direction is
   // not compared.
   EXPECT_EQ(Point3F(0, 0, 50), camera->getPosition());

   // Deleting the player drops it; the modes that need it keep their place.
   player->deleteObject();
   EXPECT_EQ(nullptr, camera->getPlayerObject());
   EXPECT_EQ("-1", evalScript("return " + id + ".getDummyObject();"));
   // The camera is still in track mode with nobody to track, and the frame has to run without
   // using the deleted object.
   camera->advanceFrame(0.032f);
}

TEST_F(BattleCamerasTest, MoveToPositionStepsByTheSpeedAndEndsNearTheTarget)
{
   runMatch();
   auto* camera = add(new AdvancedCamera(true), "TestAdvancedCamera");
   DummyObject* player = dummy(Point3F(0, 0, 0));
   camera->setPlayerObject(player);
   // Other tests may have added to the record, so it starts empty here.
   Con::setVariable("$edges", "");
   evalScript(std::string(camera->getIdString()) + ".moveToPosition(\"100 0 0\", 0.1);");
   camera->simulateTick(nullptr);
   // The first step is 11 units, one more than a tenth of the 100 to go.
   EXPECT_NEAR(11.0f, player->getPosition().x, 0.0001f);
   // By the end of the first tick all four mouse edges have been switched off, the movement
   // evaluated and the cursor override cleared, in that order.
   EXPECT_EQ("L0R0F0B0EC0", std::string(Con::getVariable("$edges")));
   for (int i = 0; i < 100 && camera->isMovingToPosition(); ++i)
      camera->simulateTick(nullptr);
   EXPECT_FALSE(camera->isMovingToPosition());
   // The move ends once it is close, so the check asks for more than 90 and not for 100.
   EXPECT_GT(player->getPosition().x, 90.0f);

   // At the target itself the move ends without a step.
   player->setPosition(Point3F(100, 0, 0));
   camera->moveToPosition(Point3F(100, 0, 0), 0.1f);
   camera->simulateTick(nullptr);
   EXPECT_FALSE(camera->isMovingToPosition());
   EXPECT_EQ(Point3F(100, 0, 0), player->getPosition());

   // Beyond the mission area the dummy stops at its border.
   evalScript(std::string(camera->getIdString()) + ".setDummyPosition(\"9000 -9000 3\");");
   // x and y are held separately, each at its own border, and the height of 3 passes through
   // unchanged.
   EXPECT_EQ(Point3F(500, -500, 3), player->getPosition());
}

TEST_F(BattleCamerasTest, TheViewRectangleUsesTheZoomAndThePitch)
{
   auto* camera = add(new AdvancedCamera(true), "TestAdvancedCamera");
   DummyObject* player = dummy(Point3F(10, 20, 0));
   camera->setPlayerObject(player);
   // The pitch is set directly, so the rectangle can be worked out without running a frame.
   camera->mCameraRotation.x = 0.5f;
   const F32 b = 55.0f * 0.2f * std::sin(camera->getCameraFov());
   // b is half the width, and a is how far the lower edge lies below the player. At a pitch of 0.5
   // the sine is about 0.479, so a is about 0.52 of b.
   const F32 a = b / std::sin(0.5f) * 0.25f;
   const RectF view = camera->getViewRect();
   EXPECT_NEAR(10.0f - b, view.point.x, 0.001f);
   EXPECT_NEAR(20.0f - a, view.point.y, 0.001f);
   EXPECT_NEAR(2 * b, view.extent.x, 0.001f);
   // A height of 1000 changes nothing, as only x and y are tested.
   EXPECT_TRUE(camera->isInCameraView(Point3F(10, 20, 1000)));
   // 10 + b is exactly the right edge, which counts as outside.
   EXPECT_FALSE(camera->isInCameraView(Point3F(10 + b, 20, 0)));
}

// The battle camera is the control object of a local battle connection.
TEST_F(BattleCamerasTest, AShakeFallsOffWithDistanceUpToMaxDistance)
{
   auto* match = new Match;
   ASSERT_TRUE(match->registerObject());
   match->mLocalPlayerId = 1;
   match->addPlayer(1);
   match->setHostPlayer(1);
   ServerCoupling::getInstance()->setMatch(match);
   auto* client = keep(new ThaumarchsConnection);
   ASSERT_TRUE(client->registerObject());
   // connectLocal returns an error text, and an empty one means success.
   ASSERT_STREQ("", client->connectLocal());
   // The local connection has a second end; it is kept as well so that TearDown deletes both.
   keep(ThaumarchsConnection::getBattleConnection());
   auto* camera = add(new AdvancedCamera(true), "TestAdvancedCamera");
   DummyObject* player = dummy(Point3F(0, 0, 0));
   // The distance of a shake is measured from this followed object at the origin, so the case
   // origins are also the distances.
   camera->setPlayerObject(player);
   client->setControlObject(camera);
   ASSERT_EQ(camera, client->getControlObject());

   evalScript("datablock CameraShakeData(TestShake) { duration = 2; falloff = 3; maxdistance = 100;"
              " frequency = \"1 2 3\"; amplitude = \"4 4 4\"; };");
   struct Case
   {
      const char* origin;
      bool starts;
      F32 amplitude;
   };
   // The amplitude falls in a straight line: 4 x (1 - 50 / 100) = 2, with the falloff of 3 not
   // bending it. At exactly 100 a shake still starts, with amplitude 0; beyond that none does.
   for (const Case& c : {Case{"0 0 0", true, 4.0f}, Case{"50 0 0", true, 2.0f},
                         Case{"0 100 0", true, 0.0f}, Case{"0 100.5 0", false, 0.0f}})
   {
      // Started shakes stay in the list, so it is emptied for the count to speak of this case
      // alone.
      gCameraFXList.clear();
      evalScript(std::string("shakeCamera(\"") + c.origin + "\", TestShake);");
      ASSERT_EQ(c.starts ? 1u : 0u, gCameraFXList.size()) << c.origin;
      if (c.starts)
      {
         auto* shake = dynamic_cast<const CameraShake*>(gCameraFXList.last());
         ASSERT_NE(nullptr, shake);
         EXPECT_NEAR(c.amplitude, shake->startAmplitude.x, 0.0001f) << c.origin;
         EXPECT_EQ(2.0f, shake->duration);
         EXPECT_EQ(Point3F(1, 2, 3), shake->frequency);
      }
   }
   // An unknown name and a datablock of another type must both start nothing. The last case above
   // left the list empty, so the count of 0 needs no further clearing.
   evalScript("shakeCamera(\"0 0 0\", NoSuchShake); shakeCamera(\"0 0 0\", TestAdvancedCamera);");
   EXPECT_EQ(0u, gCameraFXList.size());

   // maxdistance does not travel: the client's copy shakes nothing, not
   // even at the followed object itself.
   auto* sent = dynamic_cast<CameraShakeData*>(Sim::findObject("TestShake"));
   U8 buffer[256] = {};
   BitStream stream(buffer, sizeof(buffer));
   sent->packData(&stream);
   // Reading starts where writing started, so the position goes back to 0.
   stream.setCurPos(0);
   CameraShakeData received;
   received.unpackData(&stream);
   EXPECT_EQ(2.0f, received.duration);
   EXPECT_EQ(3.0f, received.falloff);
   EXPECT_NEAR(4.0f, received.amplitude.y, 0.01f);
   EXPECT_EQ(0.0f, received.maxdistance);
   EXPECT_FALSE(shakeCameraAt(Point3F(0, 0, 0), received));
   // The connection lets go of the camera while both exist; TearDown deletes the connection first
   // and the camera after it.
   client->setControlObject(nullptr);
}

// The data root's camera datablocks: a client-only advanced camera of the
// lobby's kind follows a client-only dummy of "DummyBlock".
TEST_F(BattleCamerasTest, TheDataRootsCameraDataBlocksMakeAWorkingLobbyCamera)
{
   std::ifstream file(std::string(THAUM_DATA) + "/vexa/data/battle/cameras.cs");
   const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   // A file that cannot be opened also reads as empty text, so this catches a wrong data path
   // before the script runs.
   ASSERT_FALSE(text.empty());
   ConsoleCapture capture;
   evalScript(text);
   // The message is evaluated only when the check fails, so front() is not called on an empty
   // list.
   EXPECT_TRUE(capture.errors().empty()) << capture.errors().front();
   for (const char* name : {"BattleStrategyCamera", "BattleOrbitCamera", "BattleCamera",
                            "DummyBlock", "SmallImpactShake", "BuildingCollapseShake"})
      EXPECT_NE(nullptr, dynamic_cast<SimDataBlock*>(Sim::findObject(name))) << name;
   auto* camera = add(new AdvancedCamera(true), "BattleCamera");
   auto* follow = new DummyObject(true);
   follow->setPosition(Point3F(0, 0, 0));
   add(follow, "DummyBlock");
   camera->setPlayerObject(follow);
   camera->setMode(AdvancedCamera::OrbitMode);
   follow->setTargetPoint(Point3F(30, 0, 0));
   // Thirty units at 4.8 a tick take seven ticks, so ten leave some to spare. Each tick is
   // followed by a frame, so the camera follows the dummy as it moves.
   for (int i = 0; i < 10; ++i)
   {
      follow->simulateTick(nullptr);
      camera->advanceFrame(0.032f);
   }
   EXPECT_NEAR(30.0f, follow->getPosition().x, 0.001f);
   Point3F lookAt;
   ASSERT_TRUE(camera->getLookAtPoint(&lookAt));
   const Point3F toFollowed = lookAt - camera->getPosition();
   // The vector is not normalized, so the bound is scaled by its length; 0.99 allows the view to
   // be about 8 degrees off.
   EXPECT_GT(mDot(camera->getTransform().getColumn(1), toFollowed), 0.99f * toFollowed.len());
}

TEST_F(BattleCamerasTest, ControlDataCarriesTheModeOffsetsAndRanges)
{
   auto* sender = add(new AdvancedCamera(true), "TestAdvancedCamera");
   // The values differ from each other, so fields swapped between writing and reading would show.
   sender->mGodViewOffset.set(1, 2, 3);
   sender->mZoomRange.set(5, 50);
   sender->setFollowTerrain(true);
   sender->mCameraPosition.set(7, 8, 9);
   U8 buffer[512] = {};
   BitStream stream(buffer, sizeof(buffer));
   sender->writeControlData(nullptr, &stream);
   const S32 written = stream.getCurPos();
   stream.setCurPos(0);
   auto* receiver = add(new AdvancedCamera(true), "TestAdvancedCamera");
   receiver->readControlData(nullptr, &stream);
   // The reader must use up exactly what the writer produced; otherwise whatever follows in the
   // same stream would be read from the wrong place.
   EXPECT_EQ(written, stream.getCurPos());
   EXPECT_EQ(Point3F(1, 2, 3), receiver->mGodViewOffset);
   EXPECT_EQ(Point2F(5, 50), receiver->mZoomRange);
   EXPECT_EQ(Point3F(7, 8, 9), receiver->mCameraPosition);
   EXPECT_EQ(AdvancedCamera::ThirdPersonMode, receiver->getMode());
}
} // namespace
