// The camera spline against a model written from its description
// (tests/fixtures/game/makeSplineTable.py: Catmull-Rom, slerp, easing and
// the time map), and the path camera: its knot window, travel to a target
// with "onNode", its ghost over a local connection pair and its refusal of
// a bad window from the peer.
#include "../gameViewTestSupport.h"

#include "core/bitStream.h"
#include "game/camera/cameraSpline.h"
#include "game/camera/pathCamera.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
// One spline of the fixture table: the knots to build it from, then the time map and the sampled
// values expected of it.
struct SplineCase
{
   std::vector<CameraSpline::Knot> knots;
   std::vector<std::pair<F32, F32>> map;
   struct Value
   {
      F32 t;
      Point3F position;
      QuatF orientation;
      F32 speed;
   };
   std::vector<Value> values;
};

// Each line starts with its kind. A "spline" line opens a new case and the others add to the
// latest one, so it has to come first: back() on an empty list is undefined. Lines of another kind
// are ignored. If the file cannot be opened the list stays empty, which the caller's count check
// catches.
std::vector<SplineCase> readSplineTable()
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/game/splineTable.txt");
   std::vector<SplineCase> cases;
   std::string line;
   while (std::getline(file, line))
   {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      if (kind == "spline")
         cases.emplace_back();
      else if (kind == "knot")
      {
         CameraSpline::Knot knot;
         in >> knot.position.x >> knot.position.y >> knot.position.z >> knot.orientation.x >>
             knot.orientation.y >> knot.orientation.z >> knot.orientation.w >> knot.speed >> knot.type >>
             knot.pathKind;
         cases.back().knots.push_back(knot);
      }
      else if (kind == "map")
      {
         F32 t, d;
         in >> t >> d;
         cases.back().map.emplace_back(t, d);
      }
      else if (kind == "value")
      {
         SplineCase::Value v;
         in >> v.t >> v.position.x >> v.position.y >> v.position.z >> v.orientation.x >> v.orientation.y >>
             v.orientation.z >> v.orientation.w >> v.speed;
         cases.back().values.push_back(v);
      }
   }
   return cases;
}

TEST(CameraSpline, PositionsOrientationsSpeedsAndTimeMapsFollowTheModel)
{
   // Emptied so that a value set earlier in the same process cannot influence the comparison with
   // the table.
   Con::setVariable("$CameraSpline::epsilon", "");
   const std::vector<SplineCase> cases = readSplineTable();
   ASSERT_EQ(4u, cases.size());
   for (size_t c = 0; c < cases.size(); ++c)
   {
      CameraSpline spline;
      for (const CameraSpline::Knot& k : cases[c].knots)
         spline.pushBack(new CameraSpline::Knot(k.position, k.orientation, k.speed, k.type, k.pathKind));
      // Called once the knots are all in, since the map describes the finished spline.
      spline.buildTimeMap();
      const auto& map = spline.getTimeMap();
      // Stops the test on a mismatch, because the loop below uses one index for both maps.
      ASSERT_EQ(cases[c].map.size(), map.size()) << "spline " << c;
      for (size_t i = 0; i < map.size(); ++i)
      {
         EXPECT_NEAR(cases[c].map[i].first, map[i].t, 1e-5f) << "spline " << c << " entry " << i;
         EXPECT_NEAR(cases[c].map[i].second, map[i].distance, 2e-3f) << "spline " << c << " entry " << i;
      }
      for (const SplineCase::Value& v : cases[c].values)
      {
         CameraSpline::Knot knot;
         spline.value(v.t, &knot);
         EXPECT_NEAR(0.0f, (knot.position - v.position).len(), 1e-3f) << "spline " << c << " t " << v.t;
         // A quaternion and its negative describe the same rotation, so a dot product of 1 or -1
         // counts as equal.
         EXPECT_NEAR(1.0f, std::fabs(knot.orientation.dot(v.orientation)), 1e-4f) << "spline " << c << " t " << v.t;
         EXPECT_NEAR(v.speed, knot.speed, 2e-3f) << "spline " << c << " t " << v.t;
      }
   }
}

TEST(CameraSpline, DistanceAndTimeAreInverseAndASingleKnotHasNone)
{
   CameraSpline spline;
   spline.pushBack(new CameraSpline::Knot(Point3F(0, 0, 0), QuatF(), 10.0f, 0, CameraSpline::Knot::Linear));
   EXPECT_EQ(0.0f, spline.getDistance(0.0f));
   EXPECT_EQ(0.0f, spline.advanceTime(0.0f, 1000)) << "a single knot: no travel";
   spline.pushBack(new CameraSpline::Knot(Point3F(0, 20, 0), QuatF(), 10.0f, 0, CameraSpline::Knot::Linear));
   EXPECT_NEAR(20.0f, spline.getDistance(1.0f), 1e-4f);
   EXPECT_NEAR(0.25f, spline.getTime(spline.getDistance(0.25f)), 1e-4f);
   // A quarter of the 20 units is 5; 5 more make 10, which is half way, so the time is 0.5.
   EXPECT_NEAR(0.5f, spline.advanceDistance(0.25f, 5.0f), 1e-4f);
   // A ring: the knot after the last is the front again.
   EXPECT_EQ(spline.front(), spline.getKnot(2));
   // remove() takes the knot out of the ring and hands it back, and the caller deletes it.
   delete spline.remove(spline.front());
   EXPECT_EQ(1u, spline.size());
   EXPECT_EQ(spline.front(), spline.back());
}

// --- the path camera -------------------------------------------------------------------------------

class PathCameraTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      // The datablock is created only if it is not there yet, while the node list and the callback
      // are set again for each test. That also undoes the callback one of the tests replaces with
      // its own.
      eval("if (!isObject(RideData)) datablock PathCameraData(RideData) { category = \"test\"; };"
           "$nodes = \"\";"
           "function RideData::onNode(%this, %camera, %node) { $nodes = $nodes @ %node @ \" \"; }");
   }
   // Adding the camera gives it its first knot, at its position, the origin. A null result means
   // that the script could not create it, which callers check before use.
   PathCamera* makeCamera(const char* name)
   {
      eval(std::string("new PathCamera(") + name + ") { dataBlock = RideData; position = \"0 0 0\"; };");
      auto* camera = dynamic_cast<PathCamera*>(Sim::findObject(name));
      if (camera)
         mMade.emplace_back(camera);
      return camera;
   }
   // A straight line along x: knot i at (10 i, 0, 0), 10 units a second.
   void pushLine(const char* name, S32 from, S32 to)
   {
      // Both ends are included. The numbering fits the path position because knot 0 already exists
      // at the origin, so tests start their lines at 1.
      for (S32 i = from; i <= to; ++i)
         eval(std::string(name) + ".pushBack(\"" + std::to_string(10 * i) + " 0 0 0 0 1 0\", 10, \"Normal\", \"Linear\");");
   }
};

TEST_F(PathCameraTest, TheWindowKeepsTwentyKnots)
{
   PathCamera* camera = makeCamera("Window");
   ASSERT_TRUE(camera);
   EXPECT_EQ(1, camera->getKnotCount()) << "the place it was added at";
   eval("Window.popFront();");
   EXPECT_EQ(1, camera->getKnotCount()) << "the last knot stays";
   // One knot plus twenty makes 21, one more than the window holds. The front one is dropped and
   // the base moves from 0 to 1, so knots keep their path positions.
   pushLine("Window", 1, 20);
   EXPECT_EQ(20, camera->getKnotCount());
   EXPECT_EQ(1, camera->getKnotBase());
   // The camera stood at 0, which is no longer in the window, so it is moved to the window's first
   // knot.
   EXPECT_FLOAT_EQ(1.0f, camera->getPathPosition()) << "moved onto the window";
   EXPECT_EQ(20u, camera->getSpline().size());
   EXPECT_EQ(Point3F(10, 0, 0), camera->getSpline().front()->position);

   // A knot at the front of a full window drops the last one.
   eval("Window.pushFront(\"-5 0 0 0 0 1 0\", 10, \"Kink\", \"Spline\");");
   EXPECT_EQ(20, camera->getKnotCount());
   EXPECT_EQ(0, camera->getKnotBase());
   EXPECT_EQ(Point3F(-5, 0, 0), camera->getSpline().front()->position);
   EXPECT_EQ(U32(CameraSpline::Knot::Kink), camera->getSpline().front()->type);
   // The knot at 200 was the last one and had to make room for the new front.
   EXPECT_EQ(Point3F(190, 0, 0), camera->getSpline().back()->position);

   eval("Window.popFront();");
   EXPECT_EQ(19, camera->getKnotCount());
   EXPECT_EQ(0, camera->getKnotBase()) << "popFront leaves the base";

   eval("Window.setPosition(500);");
   // 19 knots from base 0 end at path position 18.
   EXPECT_FLOAT_EQ(18.0f, camera->getPathPosition()) << "clamped to the window";
   eval("Window.reset(7);");
   // A reset leaves a single knot, numbered from 0 again, and the argument becomes its speed.
   EXPECT_EQ(1, camera->getKnotCount());
   EXPECT_EQ(0, camera->getKnotBase());
   EXPECT_FLOAT_EQ(7.0f, camera->getSpline().front()->speed);
}

TEST_F(PathCameraTest, ATargetStopsTheCameraExactlyThereAfterItsNodes)
{
   PathCamera* camera = makeCamera("Ride");
   ASSERT_TRUE(camera);
   pushLine("Ride", 1, 4);
   eval("Ride.setTarget(2.5);");
   EXPECT_EQ(PathCamera::Forward, camera->getState());
   // The limit only keeps a camera that never stops from hanging the test. The ride is 25 units at
   // 10 a second, so at 0.032 seconds a tick it needs about 80 ticks.
   for (U32 tick = 0; tick < 400 && camera->getState() != PathCamera::Stop; ++tick)
      camera->simulateTick(nullptr);
   EXPECT_EQ(PathCamera::Stop, camera->getState());
   // Compared exactly: the camera has to end on the target itself and not wherever its last tick
   // would have carried it.
   EXPECT_EQ(2.5f, camera->getPathPosition());
   EXPECT_FALSE(camera->isTargetSet());
   // The start knot 0 is not reported, and knot 3 lies beyond the target.
   EXPECT_EQ("1 2 ", eval("return $nodes;"));
   EXPECT_NEAR(25.0f, camera->getPosition().x, 0.5f);

   // Back to 0.5: node 1 and then 0.
   eval("$nodes = \"\"; Ride.setTarget(0.5);");
   EXPECT_EQ(PathCamera::Backward, camera->getState());
   for (U32 tick = 0; tick < 400 && camera->getState() != PathCamera::Stop; ++tick)
      camera->simulateTick(nullptr);
   EXPECT_EQ(0.5f, camera->getPathPosition());
   // Going backward, a crossing reports the lower knot of the stretch being entered: passing 2
   // enters 1 to 2 and gives 1, and passing 1 enters 0 to 1 and gives 0. That is why 0 appears
   // although the camera stops at 0.5.
   EXPECT_EQ("1 0 ", eval("return $nodes;"));

   // A target where the camera is: stopped at once, no target left.
   eval("Ride.setState(forward); Ride.setTarget(0.5);");
   EXPECT_EQ(PathCamera::Stop, camera->getState());
   EXPECT_FALSE(camera->isTargetSet());
}

TEST_F(PathCameraTest, OnNodeMayDeleteTheCamera)
{
   PathCamera* camera = makeCamera("Doomed");
   ASSERT_TRUE(camera);
   pushLine("Doomed", 1, 3);
   // Replaces the shared callback for this test, so the camera is deleted from inside its own
   // tick. simulateTick must not touch the object once the callback returns.
   eval("function RideData::onNode(%this, %camera, %node) { %camera.delete(); }");
   // Becomes null when the camera is deleted. The loop tests it before each tick, because the
   // plain pointer would then be dangling.
   SimObjectPtr<PathCamera> held(camera);
   for (U32 tick = 0; tick < 200 && held; ++tick)
      camera->simulateTick(nullptr);
   EXPECT_FALSE(held);
}

TEST_F(PathCameraTest, TheGhostFollowsTheHostsCamera)
{
   PathCamera* camera = makeCamera("Shown");
   ASSERT_TRUE(camera);
   pushLine("Shown", 1, 3);
   // Making it the control object lets the client find its ghost as the control shape once the
   // exchange has delivered it.
   mHost->setControlObject(camera);
   exchange();
   auto* ghost = dynamic_cast<PathCamera*>(mClient->getControlShape());
   ASSERT_TRUE(ghost);
   // The knot from adding the camera and the three pushed ones.
   EXPECT_EQ(4, ghost->getKnotCount());
   EXPECT_EQ(Point3F(30, 0, 0), ghost->getSpline().back()->position);
   // Nothing is exchanged during these ticks, so the two only stay together if the ghost advances
   // along its own copy of the knots exactly as the host does.
   for (U32 tick = 0; tick < 20; ++tick)
   {
      camera->simulateTick(nullptr);
      ghost->simulateTick(nullptr);
   }
   EXPECT_NEAR(camera->getPathPosition(), ghost->getPathPosition(), 1e-4f);
   EXPECT_NEAR(0.0f, (camera->getPosition() - ghost->getPosition()).len(), 1e-3f);
   eval("Shown.setPosition(2.25);");
   // A jump cannot be predicted by the ghost, so it has to be sent.
   exchange();
   EXPECT_FLOAT_EQ(2.25f, ghost->getPathPosition());
   EXPECT_EQ("", eval("return $nodes;")) << "only the host hears of nodes";
}

// A window of 21 knots (or fewer than none) from the peer is refused.
TEST_F(PathCameraTest, AKnotCountBeyondTheWindowIsAPacketError)
{
   // 21 is the first count above the window, -1 would turn into a huge number if taken as
   // unsigned, and 1000000 is far more than the packet could hold.
   for (S32 count : {21, -1, 1000000})
   {
      PathCamera reader;
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      // The shape object's part of a plain update, then the sections.
      PathCamera writer;
      writer.packUpdate(mClient, 0, &out);
      const S32 shapeBits = out.getCurPos();
      BitStream rewrite(buffer, sizeof(buffer));
      // With an empty mask the update ends in the camera's own section flags. Stepping back 5 bits
      // keeps the shape's part and replaces those flags, so the 5 has to follow any change to the
      // number of trailing flags.
      rewrite.setCurPos(U32(shapeBits - 5));
      rewrite.writeFlag(false); // state
      rewrite.writeFlag(false); // position
      rewrite.writeFlag(false); // target
      rewrite.writeFlag(true);  // window
      rewrite.write(S32(0));
      // No knots follow the count, so it has to be refused on its own value before any knot is
      // read.
      rewrite.write(count);
      BitStream in(buffer, sizeof(buffer));
      NetConnection::clearPacketError();
      reader.unpackUpdate(mClient, &in);
      EXPECT_STRNE("", NetConnection::getPacketError()) << count;
      // Refusal leaves the window empty and not partly filled.
      EXPECT_EQ(0, reader.getKnotCount()) << count;
      NetConnection::clearPacketError();
   }
}
} // namespace
