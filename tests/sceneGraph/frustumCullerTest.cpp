// The frustum culler's plane masks: a camera at the origin looking along +y
// with a 90 degree frustum (near rectangle -1..1 at distance 1) and a far
// distance of 1000.
#include "sceneGraph/frustumCuller.h"
#include "sceneGraph/sceneGraph.h"

#include <gtest/gtest.h>

namespace
{
// With these numbers the side planes are x = -y and x = y, and the top and bottom planes z = y and
// z = -y, which makes the cases below easy to work out by hand.
FrustumCuller makeCuller(const MatrixF& camera = MatrixF(), bool mirrored = false)
{
   FrustumCuller culler;
   culler.setup(camera, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f, mirrored);
   return culler;
}

Box3F box(F32 x0, F32 y0, F32 z0, F32 x1, F32 y1, F32 z1)
{
   return Box3F(Point3F(x0, y0, z0), Point3F(x1, y1, z1));
}
} // namespace

// In the mask, 0x01 is left, 0x02 right, 0x04 top, 0x08 bottom and 0x40 the far test. The result
// is -1 for a box outside an asked plane, otherwise the asked planes it still crosses, so 0 means
// no further testing is needed.
TEST(FrustumCuller, PlaneMasksOfBoxesAroundTheView)
{
   const FrustumCuller culler = makeCuller();
   struct Case
   {
      const char* what;
      Box3F box;
      S32 mask;
      F32 expand;
      S32 expected;
   };
   // The far cases go by distance plus size: 900 + 100 + 100 passes 1000, so the far bit stays
   // set. In the expand cases the box's nearest corner (-100.5, 100.1) lies 0.4 / sqrt(2), about
   // 0.28, outside the left plane, which an expand of 1 covers.
   const Case cases[] = {
       {"wholly in view", box(-10, 100, -10, 10, 120, 10), 0x0F, 0, 0},
       {"nearest point at 900, x + y size 200", box(-50, 900, -5, 50, 1000, 5), 0x4F, 0, 0x40},
       {"the same without the far test", box(-50, 900, -5, 50, 1000, 5), 0x0F, 0, 0},
       {"nearest point at the far distance", box(-5, 1000, -5, 5, 1010, 5), 0x4F, 0, -1},
       {"across the left plane", box(-200, 100, -5, 0, 110, 5), 0x0F, 0, 0x01},
       {"across the right plane", box(0, 100, -5, 200, 110, 5), 0x0F, 0, 0x02},
       {"across the top plane", box(-5, 100, 0, 5, 110, 200), 0x0F, 0, 0x04},
       {"across the bottom plane", box(-5, 100, -200, 5, 110, 0), 0x0F, 0, 0x08},
       {"across left, only right asked", box(-200, 100, -5, 0, 110, 5), 0x02, 0, 0},
       {"left of the view", box(-300, 100, -5, -150, 110, 5), 0x0F, 0, -1},
       {"left of the view, left not asked", box(-300, 100, -5, -150, 110, 5), 0x0E, 0, 0},
       {"behind the camera", box(-5, -50, -5, 5, -10, 5), 0x0F, 0, -1},
       {"just left, within expand", box(-101, 100, -1, -100.5f, 100.1f, 1), 0x01, 1.0f, 0x01},
       {"just left, without expand", box(-101, 100, -1, -100.5f, 100.1f, 1), 0x01, 0, -1},
       {"around the camera", box(-1, -1, -1, 1, 1, 1), 0x0F, 0, 0x0F},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, culler.testBox(c.box, c.mask, c.expand)) << c.what;
}

TEST(FrustumCuller, SidePlanesFaceIntoTheViewOfATurnedCamera)
{
   // Turned 90 degrees about z and raised: the view runs along -x or +x.
   MatrixF camera(EulerF(0.0f, 0.0f, F32(M_PI) / 2.0f));
   camera.setPosition(Point3F(10.0f, 20.0f, 30.0f));
   const FrustumCuller culler = makeCuller(camera);
   // The points are given in camera space and carried to the world by the camera's own matrix, so
   // the test holds whichever way a positive angle turns.
   Point3F ahead(0.0f, 100.0f, 0.0f);
   camera.mulPointInPlace(ahead);
   const Point3F extent(5.0f, 5.0f, 5.0f);
   EXPECT_EQ(0, culler.testBox(ahead - extent, ahead + extent, 0x0F));
   Point3F behind(0.0f, -100.0f, 0.0f);
   camera.mulPointInPlace(behind);
   EXPECT_EQ(-1, culler.testBox(behind - extent, behind + extent, 0x0F));
   EXPECT_FLOAT_EQ(10.0f, culler.getCamPos().x);
}

TEST(FrustumCuller, AMirroredPassFlipsEveryPlane)
{
   const FrustumCuller culler = makeCuller(MatrixF(), true);
   // This box gives 0 in an ordinary pass. With every plane negated, its inside becomes the
   // outside.
   EXPECT_EQ(-1, culler.testBox(box(-10, 100, -10, 10, 120, 10), 0x0F));
   for (U32 i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(-makeCuller().getPlane(i).x, culler.getPlane(i).x);
}

TEST(FrustumCuller, BoxDistanceAndTheFarPlane)
{
   const FrustumCuller culler = makeCuller();
   EXPECT_FLOAT_EQ(0.0f, culler.getBoxDist(Point3F(-1, -1, -1), Point3F(1, 1, 1)));
   // The nearest point of the box is (3, 4, 0), because its z range spans the camera's height, so
   // the distance is 5.
   EXPECT_FLOAT_EQ(5.0f, culler.getBoxDist(Point3F(3, 4, -1), Point3F(6, 8, 1)));
   // The far plane lies 1000 ahead, facing the camera.
   EXPECT_FLOAT_EQ(-1.0f, culler.getFarPlane().y);
   // The plane is -y + 1000: it gives 100 at y = 900, 0 at y = 1000 and negative values beyond.
   EXPECT_FLOAT_EQ(1000.0f, culler.getFarPlane().d);
}

TEST(FrustumCuller, WithoutASkyTheFarDistanceIs1000)
{
   SceneGraph* saved = gClientSceneGraph;
   SceneGraph graph(true);
   // init finds the graph through the global. graph is a local, so the saved pointer has to go
   // back before this test returns.
   gClientSceneGraph = &graph;
   FrustumCuller culler;
   culler.init(nullptr);
   gClientSceneGraph = saved;
   EXPECT_FLOAT_EQ(1000.0f, culler.getFarDistance());
}
