// Collision queries of shape instances on the limb fixture
// (makeInstanceShapes.py) whose ball (on the lower node at (0, 0, 1)) and
// flag (on the root) meshes are replaced by probe meshes (probeMesh.h).
// The instance's part is checked: node spaces, the nearer hit, the early
// answer without a record, invisible objects, pre-scaled lists.
#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"
#include "collision/concretePolyList.h"
#include "core/memStream.h"
#include "probeMesh.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The limb's objects are the limb, the ball and the flag.
constexpr U32 BallObject = 1;

class CollisionTest : public ConsoleSuite
{
protected:
   void SetUp() override { ASSERT_TRUE(limb.instance); }

   ProbedLimb limb{0.3f, 4, 0.5f, 6}; // the ball's plane at z = 1.3 in shape space
   TSShapeInstance* instance = limb.instance.get();
   ProbeMesh& ball = limb.ball;
   ProbeMesh& flag = limb.flag;
};

TEST_F(CollisionTest, TheNearerHitOfObjectsOnDifferentNodesWins)
{
   RayInfo info;
   ASSERT_TRUE(instance->castRay(Point3F(0, 0, 3), Point3F(0, 0, -1), &info, 0));
   EXPECT_NEAR(0.425f, info.t, 1e-6f); // the ball at 1.3, before the flag at 0.5
   EXPECT_EQ(Point3F(0, 0, 3) + Point3F(0, 0, -4) * info.t, info.point);
   EXPECT_EQ(4, info.face);
   EXPECT_EQ(11u, info.data[0]);
   EXPECT_EQ(12u, info.data[1]);
   // From below the flag is met first.
   ASSERT_TRUE(instance->castRay(Point3F(0, 0, -1), Point3F(0, 0, 3), &info, 0));
   EXPECT_NEAR(0.375f, info.t, 1e-6f);
   EXPECT_EQ(6, info.face);
}

TEST_F(CollisionTest, NormalsTurnWithTheNodeOfTheHit)
{
   TSThread* thread = instance->addThread();
   instance->setSequence(thread, 0, 0.25f); // swing: lower 90 degrees about y
   instance->animate();
   RayInfo info;
   // In the lower node's space the segment runs along its turned z axis.
   const MatrixF& lower = instance->mNodeTransforms[2];
   Point3F a, b;
   lower.mulPoint(Point3F(0, 0, 2), a);
   lower.mulPoint(Point3F(0, 0, -2), b);
   ASSERT_TRUE(instance->castRay(a, b, &info, 0));
   Point3F expected;
   lower.mulVector(Point3F(1, 0, 0), expected);
   EXPECT_NEAR(expected.x, info.normal.x, 1e-5f);
   EXPECT_NEAR(expected.z, info.normal.z, 1e-5f);
   EXPECT_NEAR(0.0f, info.normal.x, 1e-3f); // (1, 0, 0) turned about y
}

TEST_F(CollisionTest, WithoutARecordTheFirstHitAnswers)
{
   EXPECT_TRUE(instance->castRay(Point3F(0, 0, 3), Point3F(0, 0, -1), nullptr, 0));
   EXPECT_EQ(1, ball.casts);
   EXPECT_EQ(0, flag.casts);
}

TEST_F(CollisionTest, NearlyInvisibleObjectsAndDetailMinusOneTakeNoPart)
{
   instance->mMeshObjects[BallObject].visible = 0.005f;
   RayInfo info;
   ASSERT_TRUE(instance->castRay(Point3F(0, 0, 3), Point3F(0, 0, -1), &info, 0));
   EXPECT_NEAR(0.625f, info.t, 1e-6f);
   EXPECT_EQ(0, ball.casts);
   RayInfo untouched;
   EXPECT_FALSE(instance->castRay(Point3F(0, 0, 3), Point3F(0, 0, -1), &untouched, -1));
   EXPECT_EQ(1e8f, untouched.t);
   ConcretePolyList list;
   EXPECT_FALSE(instance->buildPolyList(&list, -1));
   EXPECT_TRUE(instance->buildPolyList(&list, 0));
   EXPECT_EQ(0, ball.lists);
   EXPECT_EQ(1, flag.lists);
}

TEST_F(CollisionTest, PolygonListsGetVerticesAlreadyScaled)
{
   ConcretePolyList list;
   MatrixF placed;
   placed.setPosition(Point3F(10, 0, 0));
   list.setTransform(&placed, Point3F(2, 2, 2));
   ASSERT_TRUE(instance->buildPolyList(&list, 0));
   EXPECT_EQ(Point3F(1, 1, 1), ball.seenScale);
   // Ball: (1, 0, 0.3) on lower at (0, 0, 1), scaled by 2, moved by 10.
   EXPECT_NEAR(12.0f, ball.seenPoint.x, 1e-5f);
   EXPECT_NEAR(2.6f, ball.seenPoint.z, 1e-5f);
   EXPECT_EQ(Point3F(12, 0, 1), flag.seenPoint);
   EXPECT_EQ(Point3F(2, 2, 2), list.mScale);
   EXPECT_EQ(placed, list.mTransformMatrix);
}
} // namespace

// ---- The fixture's own meshes -----------------------------------------------

class MeshCollisionTest : public ConsoleSuite
{
protected:
   void SetUp() override
   {
      shape = loadShapeFixture("limb24.dts");
      ASSERT_TRUE(shape);
      instance = std::make_unique<TSShapeInstance>(shape.get(), false);
   }

   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
};

TEST_F(MeshCollisionTest, MergeVerticesCollideOnTheirTargets)
{
   // The flag's quad at y = -1: its upper corners (1, -1, 1) and (-1, -1, 1)
   // fold onto (1, -1, 0) and (-1, -1, 0).
   ConcretePolyList list;
   ASSERT_TRUE(instance->buildPolyList(&list, 0));
   S32 onTargets = 0;
   for (const Point3F& p : list.mVertexList)
   {
      if (p.y != -1.0f)
         continue;
      EXPECT_EQ(0.0f, p.z) << p.x;
      onTargets += p.z == 0.0f;
   }
   EXPECT_EQ(4, onTargets);
   // Drawing and later queries see the mesh as stored again.
   const TSMesh* flag = shape->meshes[2];
   EXPECT_EQ(Point3F(1, -1, 1), flag->verts[2]);
   EXPECT_EQ(Point3F(-1, -1, 1), flag->verts[3]);
}

TEST_F(MeshCollisionTest, RaysMeetTheBallInItsNodeAndPassTheFoldedFlag)
{
   // The ball's box spans z 1.7 to 2.3 (lower sits at (0, 0, 1)) and y from
   // -0.3 to 0.3.
   for (const F32 z : {1.9f, 2.2f})
   {
      RayInfo info;
      ASSERT_TRUE(instance->castRay(Point3F(0, -5, z), Point3F(0, 5, z), &info, 0)) << z;
      EXPECT_NEAR(0.47f, info.t, 1e-5f) << z;
      EXPECT_NEAR(-1.0f, info.normal.y, 1e-5f) << z;
      EXPECT_NEAR(-0.3f, info.point.y, 1e-5f) << z;
      EXPECT_EQ(0, info.face) << z; // the ball's material
   }
   TSThread* thread = instance->addThread();
   instance->setSequence(thread, 0, 0.25f); // swing: lower (and the ball) 90 degrees about y
   instance->animate();
   RayInfo info;
   // Turned about y the box now spans x -1.3 to -0.7 around the height 1.
   ASSERT_TRUE(instance->castRay(Point3F(-5, 0, 1.0f), Point3F(5, 0, 1.0f), &info, 0));
   EXPECT_NEAR(0.37f, info.t, 1e-4f);
   EXPECT_NEAR(-1.0f, info.normal.x, 1e-4f);
   // The flag's quad (x -1 to 1 at y = -1, z 0 to 1) lies folded onto its
   // lower edge: nothing to meet at z 0.5.
   EXPECT_FALSE(instance->castRay(Point3F(0.6f, -5, 0.5f), Point3F(0.6f, 5, 0.5f), &info, 0));
}
