// The render traversal: what a camera's view prepares after the distance,
// fog, frustum and terrain tests, zone managers before their objects, and
// the planes it culls with.
#include "sceneGraphTestSupport.h"

#include "../core/consoleCapture.h"

namespace
{
struct CullCase
{
   const char* what;
   Box3F box;
   Point3F position;
   bool prepared;
};

class TraversalTest : public SceneGraphTest
{
protected:
   // Adds a box per case, traverses from a camera at (0, 0, 10) looking
   // along +y (90 degrees across, visible to 500) and checks which were
   // prepared: once, in that state, and visible in their zones.
   void expectCulling(const std::vector<CullCase>& cases)
   {
      std::vector<TestBox*> boxes;
      for (const CullCase& c : cases)
         boxes.push_back(addBox(c.box, c.position));
      auto state = makeState(Point3F(0, 0, 10));
      traverse(state.get());
      for (U32 i = 0; i < boxes.size(); ++i)
      {
         EXPECT_EQ(cases[i].prepared ? 1u : 0u, boxes[i]->prepared) << cases[i].what;
         if (boxes[i]->prepared)
         {
            EXPECT_EQ(state.get(), boxes[i]->preparedState);
            EXPECT_TRUE(boxes[i]->visibleWhenPrepared) << cases[i].what;
         }
      }
   }

   // A 2-unit box standing at (x, y) with its bottom at z.
   TestBox* boxAt(F32 x, F32 y, F32 z = 0.0f, F32 half = 1.0f)
   {
      return addBox(Box3F(-half, -half, 0, half, half, 2), Point3F(x, y, z));
   }
};

TEST_F(TraversalTest, ObjectsAreCulledByDistanceAndFrustum)
{
   const std::vector<CullCase> cases = {
       {"nearest point just inside the visible distance", Box3F(-1, 0, 5, 1, 10, 15), {0, 499.9f, 0}, true},
       {"nearest point at the visible distance", Box3F(-1, 0, 5, 1, 10, 15), {0, 500, 0}, false},
       {"behind the camera", Box3F(-1, -1, 5, 1, 1, 15), {0, -30, 0}, false},
       {"beside the view", Box3F(-1, -1, 25, 1, 1, 27), {-200, 100, 0}, false},
       {"above the view", Box3F(-1, -1, 90, 1, 1, 100), {0, 100, 0}, false},
       {"corner reaching into the view", Box3F(-20, -1, 25, 20, 1, 27), {-115, 100, 0}, true},
   };
   expectCulling(cases);
}

TEST_F(TraversalTest, ObjectsHiddenByFogAreCulled)
{
   // The camera stands in a dense fog volume from 0 to 20: 20 units through
   // it gather 0.4, 100 units 2.
   const FogVolume thick{50.0f, 0.0f, 20.0f, 1.0f, ColorF(1, 1, 1, 1)};
   gClientSceneGraph->setFogVolumes(1, &thick);
   const std::vector<CullCase> cases = {
       {"near, in the fog", Box3F(-1, -1, 5, 1, 1, 7), {0, 20, 0}, true},
       {"far, in the fog", Box3F(-1, -1, 5, 1, 1, 7), {0, 100, 0}, false},
       {"far, above the fog", Box3F(-1, -1, 60, 1, 1, 70), {0, 100, 0}, true},
       {"far, just over the fog", Box3F(-20, -1, 25, 20, 1, 27), {-75, 100, 0}, false},
   };
   expectCulling(cases);
}

TEST_F(TraversalTest, TheMaskSelectsWhatIsTraversed)
{
   TestBox* shown = boxAt(0, 50);
   auto* other = keep(new TestBox(Box3F(-1, -1, 0, 1, 1, 2), Point3F(2, 50, 0), true, PlayerObjectType));
   other->addToScene();
   auto state = makeState(Point3F(0, 0, 1));
   traverse(state.get(), StaticObjectType);
   EXPECT_EQ(1u, shown->prepared);
   EXPECT_EQ(0u, other->prepared);
}

TEST_F(TraversalTest, ObjectsBehindAHillAreHiddenUnlessLargeOrSeenFromBelowOrIndoors)
{
   auto* terrain = keep(new StandInTerrain);
   terrain->addToScene();
   TestBox* behind = boxAt(0, 200, 0, 2.5f);
   TestBox* building = addBox(Box3F(-45, -45, 0, 45, 45, 5), Point3F(0, 200, 0));
   TestBox* before = boxAt(0, 60, 0, 2.5f);
   auto state = makeState(Point3F(0, 0, 10));
   traverse(state.get());
   EXPECT_EQ(0u, behind->prepared);
   EXPECT_EQ(1u, building->prepared);
   EXPECT_EQ(1u, before->prepared);

   // From above the hill's top everything shows.
   auto high = makeState(Point3F(0, 0, 120));
   traverse(high.get());
   EXPECT_EQ(1u, behind->prepared);

   // A camera under the ground culls nothing by terrain.
   auto under = makeState(Point3F(0, 95, 20)); // inside the ridge, below its top
   traverse(under.get());
   EXPECT_EQ(2u, behind->prepared);

   // An object in a zone manager's zone is never terrain-culled.
   auto* manager = keep(new TestZoneManager(Box3F(-10, -10, -1, 10, 10, 10), Point3F(60, 200, 0)));
   manager->addToScene();
   TestBox* indoors = boxAt(55, 200, 0, 2.5f);
   ASSERT_TRUE(indoors->getZoneRefHead());
   ASSERT_EQ(U32(manager->firstZone()), indoors->getZoneRefHead()->zone);
   auto again = makeState(Point3F(0, 0, 10));
   traverse(again.get());
   EXPECT_EQ(1u, indoors->prepared);
   EXPECT_EQ(2u, behind->prepared); // still hidden from the low camera
   EXPECT_EQ(0u, manager->prepared); // small, behind the hill, in zone 0
}

TEST_F(TraversalTest, AZoneManagerIsPreparedBeforeTheObjectsInItsZones)
{
   auto* manager = keep(new TestZoneManager(Box3F(-10, -10, -1, 10, 10, 10), Point3F(0, 100, 0)));
   manager->addToScene();
   TestBox* inside = boxAt(-5, 100);
   auto state = makeState(Point3F(0, 0, 5));
   traverse(state.get());
   EXPECT_EQ(1u, manager->prepared);
   EXPECT_EQ(1u, inside->prepared);
   EXPECT_EQ(2u, manager->getTraversalState());
   EXPECT_EQ(2u, inside->getTraversalState());
   // Prepared in zone order: the manager's zones were not marked to render
   // (the camera is outside), so the object inside reports not visible.
   EXPECT_FALSE(inside->visibleWhenPrepared);

   // From inside, the manager's zones render and the walk goes out to the root.
   auto fromInside = makeState(Point3F(-5, 95, 5));
   traverse(fromInside.get());
   EXPECT_TRUE(fromInside->getZoneState(U32(manager->firstZone())).render);
   EXPECT_TRUE(fromInside->getZoneState(0).render);
   EXPECT_EQ(2u, inside->prepared);
   EXPECT_TRUE(inside->visibleWhenPrepared);
}

TEST_F(TraversalTest, AnObjectWhoseZonesAreNotRenderedIsNotVisible)
{
   TestBox* box = boxAt(0, 50);
   auto state = makeState(Point3F(0, 0, 1));
   EXPECT_FALSE(state->isObjectVisible(box));
   gClientSceneRoot->prepareRender(state.get(), SceneGraph::getStateKey(), 0, true);
   EXPECT_TRUE(state->isObjectVisible(box));
   box->setPosition(Point3F(0, -50, 0));
   EXPECT_FALSE(state->isObjectVisible(box));
}

TEST_F(TraversalTest, ARootWithMoreThanOneZoneIsReported)
{
   // A manager standing across another's boundary is in two zones; a camera
   // in it walks outwards through it.
   auto* outer = keep(new TestZoneManager(Box3F(-50, -50, -50, 50, 50, 50), Point3F(0, 100, 0)));
   outer->addToScene();
   auto* inner = keep(new TestZoneManager(Box3F(-5, -5, -5, 5, 5, 5), Point3F(0, 100, 0)));
   inner->addToScene();
   ASSERT_EQ(2u, inner->getZoneCount());
   ConsoleCapture capture;
   auto state = makeState(Point3F(2, 100, 0));
   traverse(state.get());
   ASSERT_FALSE(capture.errors().empty());
   EXPECT_EQ("Error, must have one and only one zone to be a traversal root.   has 2",
             capture.errors()[0]);
}

TEST(FrustumPlanes, FacesInwardAndTurnsForAMirroredApex)
{
   const Point3F apex(0, 0, 0);
   const Point3F lt(-10, 10, 10), lb(-10, 10, -10), rt(10, 10, 10), rb(10, 10, -10);
   PlaneF planes[5];
   buildFrustumPlanes(planes, apex, lt, lb, rt, rb);
   const Point3F inside(0, 5, 0);
   for (U32 i = 0; i < 5; ++i)
      EXPECT_GT(planes[i].distToPlane(inside), 0.0f) << i;
   EXPECT_LT(planes[0].distToPlane(Point3F(-20, 5, 0)), 0.0f); // left
   EXPECT_LT(planes[1].distToPlane(Point3F(0, 5, 20)), 0.0f);  // top
   EXPECT_LT(planes[2].distToPlane(Point3F(20, 5, 0)), 0.0f);  // right
   EXPECT_LT(planes[3].distToPlane(Point3F(0, 5, -20)), 0.0f); // bottom
   EXPECT_LT(planes[4].distToPlane(Point3F(0, 20, 0)), 0.0f);  // far
   // Corners given mirrored (left and right swapped) still face inwards.
   buildFrustumPlanes(planes, apex, rt, rb, lt, lb);
   for (U32 i = 0; i < 5; ++i)
      EXPECT_GT(planes[i].distToPlane(inside), 0.0f) << i;
}

TEST(FrustumPlanes, ViewPlanesBoundTheCameraFrustumInTheWorld)
{
   MatrixF cameraToWorld(EulerF(0, 0, F32(M_PI) / 2.0f)); // looking along -x or +x
   cameraToWorld.setPosition(Point3F(10, 20, 30));
   const F64 frustum[6] = {-1.0, 1.0, -0.5, 0.5, 1.0, 100.0};
   PlaneF farPlane, sides[4];
   buildViewPlanes(frustum, cameraToWorld, Point3F(10, 20, 30), farPlane, sides);
   Point3F forward = cameraToWorld.getColumn(1);
   const Point3F ahead = Point3F(10, 20, 30) + forward * 50.0f;
   EXPECT_NEAR(50.0f, farPlane.distToPlane(ahead), 1e-3f);
   EXPECT_LT(farPlane.distToPlane(Point3F(10, 20, 30) + forward * 150.0f), 0.0f);
   const Point3F right = cameraToWorld.getColumn(0), up = cameraToWorld.getColumn(2);
   const Point3F outside[4] = {ahead - right * 60.0f, ahead + right * 60.0f, ahead + up * 30.0f,
                               ahead - up * 30.0f};
   for (U32 i = 0; i < 4; ++i)
   {
      const F32 in = sides[i].distToPlane(ahead), out = sides[i].distToPlane(outside[i]);
      EXPECT_TRUE((in > 0) != (out > 0)) << "side " << i;
   }
}
} // namespace
