// The collision test harness: its query boxes for a camera, the clip planes
// of the clipped test, the swept box of the extruded test, the depth test's
// view box, and which objects each switched-on test asks for polygons (those
// the query box reaches).
#include "../consoleTestSupport.h"
#include "collision/collisionTest.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A unit-half box that gives its six faces to every polygon query.
class BoxProp : public SceneObject
{
public:
   explicit BoxProp(const Point3F& at)
   {
      mTypeMask |= StaticObjectType;
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
      MatrixF transform;
      transform.setPosition(at);
      setTransform(transform);
   }
   bool buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&) override
   {
      ++queries;
      list->setObject(this);
      list->setTransform(&getTransform(), getScale());
      list->addBox(mObjBox);
      return true;
   }
   U32 queries = 0;
};

class CollisionHarness : public ConsoleSuite
{
protected:
   void SetUp() override
   {
      CollisionTest::sBoxSize = 2.0f;
      switchTests(false, false, false, false);
   }
   void TearDown() override
   {
      switchTests(false, false, false, false);
      for (auto& prop : props)
         container.removeObject(prop.get());
   }
   static void switchTests(bool polytope, bool clipped, bool extruded, bool depth)
   {
      CollisionTest::sTestPolytope = polytope;
      CollisionTest::sTestClippedPolyList = clipped;
      CollisionTest::sTestExtrudedPolyList = extruded;
      CollisionTest::sTestDepthSortList = depth;
   }
   BoxProp* add(const Point3F& at)
   {
      props.push_back(std::make_unique<BoxProp>(at));
      container.addObject(props.back().get());
      return props.back().get();
   }
   static MatrixF cameraAt(const Point3F& at)
   {
      MatrixF camera;
      camera.setPosition(at);
      return camera;
   }

   Container container;
   std::vector<std::unique_ptr<BoxProp>> props;
   CollisionTest test;
};
} // namespace

TEST_F(CollisionHarness, WithEveryTestOffOnlyTheQueryBoxIsMade)
{
   BoxProp* near = add(Point3F(10, 0, 5));
   test.run(cameraAt(Point3F(10, 0, 5)), container);
   EXPECT_EQ(Box3F(8, -2, 3, 12, 2, 7), test.mBoundingBox);
   EXPECT_EQ(Point3F(10, 0, 5), test.mBoundingSphere.center);
   EXPECT_FLOAT_EQ(3.0f, test.mBoundingSphere.radius);
   EXPECT_EQ(0u, test.mVisited);
   EXPECT_EQ(0u, near->queries);
   EXPECT_TRUE(test.mClippedList.mPlaneList.empty());
}

TEST_F(CollisionHarness, TheClippedTestKeepsWhatLiesInTheBoxRoundTheCamera)
{
   switchTests(false, true, false, false);
   BoxProp* near = add(Point3F(11.5f, 0, 5));
   BoxProp* far = add(Point3F(40, 0, 5));
   test.run(cameraAt(Point3F(10, 0, 5)), container);
   const PlaneF expected[6] = {{-1, 0, 0, 8},  {0, 1, 0, -2}, {1, 0, 0, -12},
                               {0, -1, 0, -2}, {0, 0, -1, 3}, {0, 0, 1, -7}};
   ASSERT_EQ(6u, test.mClippedList.mPlaneList.size());
   for (U32 k = 0; k < 6; ++k)
      EXPECT_EQ(expected[k], test.mClippedList.mPlaneList[k]) << k;
   EXPECT_EQ(1u, test.mVisited);
   EXPECT_EQ(1u, near->queries);
   EXPECT_EQ(0u, far->queries);
   // The prop reaches x = 12.5: every kept point lies within the box.
   ASSERT_FALSE(test.mClippedList.mPolyList.empty());
   for (const PolyListPoly& poly : test.mClippedList.mPolyList)
      for (U32 k = 0; k < poly.vertexCount; ++k)
      {
         const Point3F& p =
             test.mClippedList.mVertexList[test.mClippedList.mIndexList[poly.vertexStart + k]]
                 .point;
         EXPECT_LE(p.x, 12.0f + 1e-5f);
         EXPECT_GE(p.x, 10.5f - 1e-5f);
      }
   // A second frame starts afresh.
   const U32 kept = test.mClippedList.mPolyList.size();
   test.run(cameraAt(Point3F(10, 0, 5)), container);
   EXPECT_EQ(kept, test.mClippedList.mPolyList.size());
}

TEST_F(CollisionHarness, TheExtrudedTestSweepsTheBoxThreeForwardAxesAhead)
{
   switchTests(false, false, true, false);
   BoxProp* ahead = add(Point3F(0, 14, 0));
   test.run(cameraAt(Point3F(0, 10, 0)), container);
   EXPECT_EQ(Box3F(-2, 8, -2, 2, 15, 2), test.mBoundingBox);
   EXPECT_FLOAT_EQ(6.0f, test.mBoundingSphere.radius);
   EXPECT_EQ(Point3F(0, 3, 0), test.mExtrudeVelocity);
   EXPECT_EQ(1u, ahead->queries);
   // The box meets the prop's near face (y = 13) after a third of the sweep.
   ASSERT_GT(test.mCollisionList.count, 0);
   EXPECT_NEAR(1.0f / 3.0f, test.mCollisionList.t, 0.02f);
}

TEST_F(CollisionHarness, TheDepthTestSortsWhatLiesAheadOfTheCamera)
{
   switchTests(false, false, false, true);
   BoxProp* ahead = add(Point3F(1, 4.5f, 0));
   BoxProp* beyond = add(Point3F(1, 10, 0)); // in the view box, not in the query box
   test.run(cameraAt(Point3F(1, 2, 0)), container);
   EXPECT_EQ(Box3F(-1.5f, 2, -2.5f, 3.5f, 22, 2.5f), test.mDepthBox);
   EXPECT_EQ(Point3F(1, 12, 0), test.mDepthSphere.center);
   EXPECT_FLOAT_EQ(std::sqrt(25.0f + 400.0f + 25.0f), test.mDepthSphere.radius);
   EXPECT_EQ(Point3F(5, 20, 5), test.mDepthExtent);
   // Only the prop's face towards the camera faces the light of the view.
   EXPECT_EQ(1u, ahead->queries);
   EXPECT_EQ(0u, beyond->queries);
   ASSERT_EQ(1u, test.mDepthSortList.mPolyList.size());
   EXPECT_FLOAT_EQ(1.5f, test.mDepthSortList.getExtents()[0].yMin); // y = 3.5, 1.5 ahead
}

TEST_F(CollisionHarness, ScriptVariablesSwitchTheTests)
{
   CollisionTest::registerVars();
   evalScript("$Collision::boxSize = 3; $Collision::testClippedPolyList = true;");
   EXPECT_EQ(3.0f, CollisionTest::sBoxSize);
   EXPECT_TRUE(CollisionTest::sTestClippedPolyList);
   BoxProp* near = add(Point3F(0, 0, 0));
   test.run(cameraAt(Point3F(0, 0, 0)), container);
   EXPECT_EQ(Box3F(-3, -3, -3, 3, 3, 3), test.mBoundingBox);
   EXPECT_EQ(1u, near->queries);
   evalScript("$Collision::testClippedPolyList = false; $Collision::testDepthSortList = 1;");
   EXPECT_FALSE(CollisionTest::sTestClippedPolyList);
   EXPECT_TRUE(CollisionTest::sTestDepthSortList);
   EXPECT_STREQ("0", Con::getVariable("$Collision::renderAlways"));
}
