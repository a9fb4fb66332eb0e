// The camera: flight speed and pitch limit, orbits kept clear of walls, the
// orbited object's deletion, the network forms and the script methods.
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "core/bitStream.h"
#include "game/camera/camera.h"
#include "game/connection/moveRecord.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A wall the orbit's ray can hit: its object box in world space.
class TestWall : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(TestWall);
   // The type bit lets a ray that is filtered by object type consider the wall.
   TestWall() { mTypeMask |= InteriorObjectType; }
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      addToScene();
      return true;
   }
   void onRemove() override
   {
      // Undoes onAdd in reverse: the wall leaves the scene before the base class takes it out of
      // the simulation.
      removeFromScene();
      Parent::onRemove();
   }
   // Tests the points against the object box as they are, without transforming them, so the box's
   // numbers serve as world positions. The info is written only on a hit.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      F32 t;
      Point3F normal;
      if (!mObjBox.collideLine(start, end, t, normal))
         return false;
      info->object = this;
      info->t = t;
      info->normal = normal;
      return true;
   }
   void setBox(const Point3F& min, const Point3F& max)
   {
      mObjBox = Box3F(min, max);
      // The world box is derived from the object box, so it has to be refreshed after each change
      // or searches of the scene would use the old extent.
      resetWorldBox();
   }
};
IMPLEMENT_CONOBJECT(TestWall);

// The console, the simulation and one datablock are set up once and shared by all cases. Cameras
// and walls belong to a single test: those listed in "made" are deleted after it, so that a wall
// cannot block an orbit in the next one.
class CameraTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      Con::evaluate("datablock CameraData(TestCameraData) { category = \"test\"; };");
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void TearDown() override
   {
      // The smart pointers become null when their object is deleted, so a test may delete a listed
      // object itself without a second deletion here.
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
   }
   // Creates the camera through the script's own "new". Unlike make(), it does not list the
   // result, so the caller has to add it to "made".
   Camera* camera(const char* name = "")
   {
      Con::evaluate((std::string("new Camera(") + name + ") { dataBlock = TestCameraData; };").c_str());
      return dynamic_cast<Camera*>(Sim::findObject(name));
   }
   Camera* make()
   {
      auto* object = new Camera;
      object->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("TestCameraData")));
      EXPECT_TRUE(object->registerObject());
      made.push_back(object);
      return object;
   }
   // The wall is registered with its default box and gets its real one afterwards; setBox can also
   // be called again later to move it.
   TestWall* wall(const Point3F& min, const Point3F& max)
   {
      auto* object = new TestWall;
      EXPECT_TRUE(object->registerObject());
      object->setBox(min, max);
      made.push_back(object);
      return object;
   }
   std::vector<SimObjectPtr<SimObject>> made;
};

// A move straight ahead; trigger 0 selects the doubled speed. quantize() comes last because it
// works on the values set before it.
MoveRecord forward(bool fast)
{
   MoveRecord move;
   move.y = 1.0f;
   move.trigger[0] = fast;
   move.quantize();
   return move;
}

TEST_F(CameraTest, FlightCoversSpeedTimesTickAlongItsForwardAxis)
{
   Camera* cam = make();
   EXPECT_EQ(Point3F(0.0f, 0.0f, 100.0f), cam->getPosition());
   EXPECT_EQ(Camera::FlyMode, cam->getMode());
   EXPECT_TRUE(cam->getType() & CameraObjectType);
   const MoveRecord fast = forward(true);
   for (int i = 0; i < 50; ++i)
      cam->simulateTick(&fast);
   EXPECT_NEAR(128.0f, cam->getPosition().y, 1e-3f); // 2 x 40 x 0.032 per tick
   EXPECT_NEAR(100.0f, cam->getPosition().z, 1e-4f);
   const MoveRecord slow = forward(false);
   // Without the trigger a tick covers 40 x 0.032 = 1.28, so 128 becomes 129.28.
   cam->simulateTick(&slow);
   EXPECT_NEAR(129.28f, cam->getPosition().y, 1e-3f);

   // Sideways and up follow the camera's own axes once it has turned.
   MoveRecord turn;
   turn.yaw = 3.14159265f / 2.0f;
   turn.quantize();
   cam->simulateTick(&turn);
   // Taken after the turning tick, so the step measured below is purely the flight. A quarter turn
   // swings the forward axis from y to x: the length stays 1.28 while the y part vanishes.
   const Point3F before = cam->getPosition();
   cam->simulateTick(&slow);
   const Point3F step = cam->getPosition() - before;
   EXPECT_NEAR(1.28f, step.len(), 1e-3f);
   EXPECT_NEAR(0.0f, step.y, 1e-3f);
}

TEST_F(CameraTest, PitchStopsAtItsLimit)
{
   Camera* cam = make();
   MoveRecord up;
   up.pitch = 1.0f;
   up.quantize();
   // Two ticks ask for 2 radians together, which is past the limit, so the result shows the clamp
   // and not the sum.
   cam->simulateTick(&up);
   cam->simulateTick(&up);
   EXPECT_FLOAT_EQ(Camera::PitchLimit, cam->getRotation().x);
   // A move carries its pitch as 0..2 pi: -1 arrives as 2 pi - 1 and still
   // turns the camera down by 1, not to the lower limit.
   MoveRecord down;
   down.pitch = -1.0f;
   down.quantize();
   cam->simulateTick(&down);
   EXPECT_NEAR(Camera::PitchLimit - 1.0f, cam->getRotation().x, 1e-3f);
}

TEST_F(CameraTest, AnyMatrixBecomesPitchAndYaw)
{
   Camera* cam = make();
   cam->setPosition(Point3F(1.0f, 2.0f, 3.0f), Point3F(0.3f, 0.0f, 0.5f));
   const MatrixF placed = cam->getTransform();
   // The matrix holds no angles, so the camera has to work pitch and yaw out of it again and keep
   // them in its rotation.
   cam->setTransform(placed);
   EXPECT_NEAR(0.3f, cam->getRotation().x, 1e-5f);
   EXPECT_NEAR(0.5f, cam->getRotation().z, 1e-5f);
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), cam->getPosition());
}

// Orbiting the point (0, 0, 10) 10 units away: start there, look along d.
Camera* orbitPoint(Camera* cam, F32 yaw)
{
   // With no object given, the camera orbits the point itself.
   cam->setOrbitMode(nullptr, Point3F(0.0f, 0.0f, 10.0f), Point3F(0.0f, 0.0f, 1.0f), yaw, 0.0f,
                     10.0f, 10.0f, false);
   EXPECT_EQ(Camera::OrbitPointMode, cam->getMode());
   return cam;
}

// validateEyePoint changes the matrix in place, so it is given a copy of the camera's transform
// and the camera itself stays unchanged.
MatrixF eyeOf(Camera* cam)
{
   MatrixF eye = cam->getTransform();
   cam->validateEyePoint(1.0f, &eye);
   return eye;
}

TEST_F(CameraTest, AnOrbitStopsShortOfAWallButNotOfAGlancingHit)
{
   Camera* cam = orbitPoint(make(), 0.0f);
   // Column 1 is the forward axis. The eye lies behind the orbited point, at the point minus d
   // times the distance.
   const Point3F d = cam->getTransform().getColumn(1);
   EXPECT_NEAR(10.0f, (eyeOf(cam).getPosition() - Point3F(0.0f, 0.0f, 10.0f)).len(), 1e-3f);

   // A wall 4 units behind, facing the camera: 0.05 in front of it.
   const Point3F behind = Point3F(0.0f, 0.0f, 10.0f) - d * 4.0f;
   ASSERT_NEAR(0.0f, d.x, 1e-5f);
   TestWall* back = wall(Point3F(0.0f, 0.0f, 0.0f), Point3F(1.0f, 1.0f, 1.0f));
   // The box's face at behind.y is 4 units from the point and looks towards it, so the eye must
   // stop at 4 - 0.05 = 3.95.
   back->setBox(Point3F(-5.0f, behind.y - 1.0f, 5.0f), Point3F(5.0f, behind.y, 15.0f));
   EXPECT_NEAR(3.95f, (eyeOf(cam).getPosition() - Point3F(0.0f, 0.0f, 10.0f)).len(), 1e-3f);
   // Removed so that only the second wall can shorten the next orbit.
   back->deleteObject();

   // Turned so that the ray runs nearly along a wall's face (normal . d
   // below 0.01): the full distance, not the 0 the clearance formula gives.
   orbitPoint(cam, 0.0099f);
   const Point3F tilted = cam->getTransform().getColumn(1);
   ASSERT_NEAR(0.0099f, std::fabs(tilted.x), 1e-5f);
   const F32 side = tilted.x < 0.0f ? 1.0f : -1.0f; // where the backward ray drifts
   // The face runs along y, 0.05 to the side the ray drifts to. Over 10 units the ray drifts about
   // 10 x 0.0099 = 0.099, so it does cross the face, roughly 5 units out. The full distance below
   // therefore comes from the glancing rule and not from a miss.
   wall(Point3F(side > 0.0f ? 0.05f : -10.0f, -40.0f, 0.0f),
        Point3F(side > 0.0f ? 10.0f : -0.05f, 40.0f, 20.0f));
   const Point3F eye = eyeOf(cam).getPosition();
   EXPECT_NEAR(10.0f, (eye - Point3F(0.0f, 0.0f, 10.0f)).len(), 1e-3f);
}

TEST_F(CameraTest, ADeletedOrbitObjectLeavesOrbitingItsLastPoint)
{
   Camera* target = make();
   target->setPosition(Point3F(5.0f, 6.0f, 7.0f), Point3F(0.0f, 0.0f, 0.0f));
   Camera* cam = make();
   cam->setOrbitMode(target, Point3F(0.0f, 0.0f, 0.0f), Point3F(0.0f, 0.0f, 1.0f), 0.0f, 1.0f,
                     4.0f, 4.0f, true);
   EXPECT_EQ(Camera::OrbitObjectMode, cam->getMode());
   EXPECT_EQ(target, cam->getOrbitObject());
   // The orbiting camera ticks after its target, so that it follows the position the target has
   // reached in the same tick. The link has to go with the target, as checked below.
   EXPECT_EQ(target, cam->getTickAfter());
   target->deleteObject();
   EXPECT_EQ(Camera::OrbitPointMode, cam->getMode());
   EXPECT_EQ(nullptr, cam->getOrbitObject());
   EXPECT_EQ(nullptr, cam->getTickAfter());
   MoveRecord still;
   cam->simulateTick(&still); // no object to follow: the last point stays
   EXPECT_NEAR(5.0f, cam->getOrbitPoint().x, 1e-4f);
}

TEST_F(CameraTest, ScriptsOrbitAndFly)
{
   Camera* cam = camera("ScriptCam");
   ASSERT_TRUE(cam);
   // camera() does not list what it makes, so this hands it to TearDown.
   made.push_back(cam);
   Con::evaluate("ScriptCam.setOrbitMode(ScriptCam, \"1 2 3 0 0 1 0\", 1, 5, 5);");
   EXPECT_EQ(Camera::OrbitObjectMode, cam->getMode());
   {
      ConsoleCapture capture;
      Con::evaluate("ScriptCam.setOrbitMode(NoSuchObject, \"1 2 3\", 1, 5, 5);");
      EXPECT_EQ(std::vector<std::string>{"Cannot orbit non-existing object."}, capture.warnings());
   }
   // The failed call does not keep the earlier orbit: the camera falls back to flying.
   EXPECT_EQ(Camera::FlyMode, cam->getMode());
   cam->setPosition(Point3F(1.5f, -2.0f, 3.0f), Point3F(0.0f, 0.0f, 0.0f));
   EXPECT_EQ(std::string("1.5 -2 3"), Con::evaluate("return ScriptCam.getPosition();"));
}

TEST_F(CameraTest, ControlDataCarriesTheWholeState)
{
   Camera* source = make();
   orbitPoint(source, 0.7f);
   // Moves the camera off its orbit, so the copy can only match if the position itself is sent and
   // not worked out from the orbit.
   source->setPosition(Point3F(3.0f, 4.0f, 5.0f), Point3F(0.2f, 0.0f, 0.7f));
   NetConnection connection;
   U8 bytes[128] = {};
   BitStream out(bytes, sizeof(bytes));
   source->writeControlData(&connection, &out);
   BitStream in(bytes, sizeof(bytes));
   Camera* copy = make();
   copy->readControlData(&connection, &in);
   // The reader must use exactly the bits the writer produced, or everything after this data in a
   // packet would be misread.
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   EXPECT_EQ(Camera::OrbitPointMode, copy->getMode());
   EXPECT_EQ(Point3F(3.0f, 4.0f, 5.0f), copy->getPosition());
   EXPECT_NEAR(0.7f, copy->getRotation().z, 1e-6f);
   EXPECT_NEAR(10.0f, copy->getOrbitPoint().z, 0.01f);

   // An orbited ghost index that names nothing is a packet error.
   U8 bad[64] = {};
   // Written by hand in the order readControlData reads; a change to that format has to be
   // repeated here.
   BitStream badOut(bad, sizeof(bad));
   badOut.write(0.0f); // the shape's part: energy and recharge rate
   badOut.write(0.0f);
   for (int i = 0; i < 5; ++i)
      badOut.write(0.0f);
   badOut.writeRangedU32(3, 0, 4);
   for (int i = 0; i < 3; ++i)
      badOut.write(1.0f);
   badOut.writeFlag(false);
   badOut.writeInt(17, 12);
   // The table starts empty, so index 17 refers to no ghost.
   connection.allocateReceivingTable();
   NetConnection::clearPacketError();
   BitStream badIn(bad, sizeof(bad));
   copy->readControlData(&connection, &badIn);
   EXPECT_STREQ("Invalid packet Camera::readControlData()", NetConnection::getPacketError());
   EXPECT_EQ(Camera::OrbitPointMode, copy->getMode());
   // The packet error is kept outside any one connection, so it is cleared before the read and
   // again here, where it could otherwise show up in a later test.
   NetConnection::clearPacketError();
}
} // namespace
