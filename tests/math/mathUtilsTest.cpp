// Geometric queries: segment and oriented box against a box, ray against
// triangle, areas and barycentric coordinates, transformed boxes, directions
// and angles, random cone directions and plane transforms.
#include "math/mathUtils.h"
#include "math/mMath.h"
#include "math/mRandom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Compares each component on its own, so a failure tells which one is off. It records failures
// without stopping the test.
void expectNear(const Point3F& expected, const Point3F& actual, F32 tolerance = 1e-5f)
{
   EXPECT_NEAR(expected.x, actual.x, tolerance);
   EXPECT_NEAR(expected.y, actual.y, tolerance);
   EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The box runs from 0 to 1 and is not centred on the origin; its centre is at 0.5 on each axis,
// which the positions in the tests below count on.
const Box3F kUnitBox(0, 0, 0, 1, 1, 1);
} // namespace

TEST(SegmentBox, HitsMissesAndStartsInside)
{
   // The expected t is a fraction of the segment, not a distance: from x = -1 to 2 the face at x =
   // 0 is reached after 1 of 3 units, so 1/3. The normal points out of the face entered, and is
   // zero for a start inside, where no face is crossed.
   const struct
   {
      Point3F start, end;
      bool hit;
      F32 t;
      Point3F normal;
   } cases[] = {
       {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true, 1.0f / 3.0f, {-1, 0, 0}},
       {{0.5f, 3, 0.5f}, {0.5f, -1, 0.5f}, true, 0.5f, {0, 1, 0}},   // from above y
       {{0.5f, 0.5f, 5}, {0.5f, 0.5f, 1}, true, 1.0f, {0, 0, 1}},    // ends on the face
       {{-1, 2, 0.5f}, {2, 2, 0.5f}, false, 0, {}},                  // wholly beside
       {{-1, -1, 0.5f}, {0.4f, 3, 0.5f}, false, 0, {}},              // passes the corner
       {{0.5f, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true, 0.0f, {0, 0, 0}}, // starts inside
       {{0.5f, 0.5f, 2}, {0.5f, 0.5f, 2}, false, 0, {}},             // a point outside
   };
   for (const auto& c : cases)
   {
      // Neither preset is a result that any case expects, so a hit that leaves an output unwritten
      // fails.
      F32 t = -7.0f;
      Point3F normal(9, 9, 9);
      EXPECT_EQ(c.hit, kUnitBox.collideLine(c.start, c.end, t, normal))
          << c.start.x << " " << c.start.y << " " << c.start.z;
      // The form without outputs has to agree with the full one on every row.
      EXPECT_EQ(c.hit, kUnitBox.collideLine(c.start, c.end));
      // On a miss the outputs are not checked, so nothing may be concluded here about what they
      // hold.
      if (!c.hit) continue;
      EXPECT_NEAR(c.t, t, 1e-6f);
      EXPECT_EQ(c.normal, normal);
   }
}

TEST(OrientedBox, SeparatingAxes)
{
   const Point3F half(0.5f, 0.5f, 0.5f);
   MatrixF at;
   at.setPosition(Point3F(1.4f, 0.5f, 0.5f));
   // With a half size of 0.5 the box at 1.4 starts at x = 0.9, inside the face at 1; at 1.6 it
   // starts at 1.1 and is clear of it.
   EXPECT_TRUE(kUnitBox.collideOrientedBox(half, at)) << "overlapping along x";
   at.setPosition(Point3F(1.6f, 0.5f, 0.5f));
   EXPECT_FALSE(kUnitBox.collideOrientedBox(half, at)) << "apart along x";

   // Turned 45 degrees about z, the box's corner reaches 0.707 from its centre.
   MatrixF turned(EulerF(0, 0, M_PI_F / 4), Point3F(1.65f, 0.5f, 0.5f));
   // At 1.65 the corner reaches down to about 0.943, so the boxes meet, though an unturned box
   // there would start at 1.15 and miss. At 1.75 the corner stops at about 1.043.
   EXPECT_TRUE(kUnitBox.collideOrientedBox(half, turned));
   turned.setPosition(Point3F(1.75f, 0.5f, 0.5f));
   EXPECT_FALSE(kUnitBox.collideOrientedBox(half, turned));

   // A thin rod passing an edge of the box: no face axis of either box
   // separates them, only the cross product of an edge of each.
   const Point3F rod(0.05f, 0.05f, 2.0f);
   MatrixF edge(EulerF(0.52f, 1.24f, 0.94f), Point3F(1.0f, 1.2f, 0.69f));
   EXPECT_FALSE(kUnitBox.collideOrientedBox(rod, edge));
   // Same rod and same turn, moved only about 0.1 nearer on each axis, so the change of result
   // comes from the position alone.
   edge.setPosition(Point3F(0.9f, 1.1f, 0.6f));
   EXPECT_TRUE(kUnitBox.collideOrientedBox(rod, edge));
}

TEST(RayTriangle, FrontBackAndOutside)
{
   const Point3F a(0, 0, 0), b(1, 0, 0), c(0, 1, 0); // counter-clockwise seen from +z
   F32 t = 0, u = 0, v = 0;
   // The hit point is a + u(b - a) + v(c - a), so x = 0.25 and y = 0.5 come back directly as u and
   // v. The direction has length 1, which makes t the distance of 2.
   EXPECT_TRUE(mRayTriangle(Point3F(0.25f, 0.5f, 2), Point3F(0, 0, -1), a, b, c, t, u, v));
   EXPECT_NEAR(2.0f, t, 1e-6f);
   EXPECT_NEAR(0.25f, u, 1e-6f);
   EXPECT_NEAR(0.5f, v, 1e-6f);

   EXPECT_FALSE(mRayTriangle(Point3F(0.25f, 0.5f, -2), Point3F(0, 0, 1), a, b, c, t, u, v))
       << "seen from behind";
   // Here u and v are both 0.8, each within 0 to 1; only their sum of 1.6 puts the point outside.
   EXPECT_FALSE(mRayTriangle(Point3F(0.8f, 0.8f, 2), Point3F(0, 0, -1), a, b, c, t, u, v));
   EXPECT_FALSE(mRayTriangle(Point3F(0, 0, 2), Point3F(1, 0, 0), a, b, c, t, u, v)) << "parallel";
   // A true result does not mean that the hit lies ahead: a caller that wants a ray and not a line
   // has to test the sign of t itself.
   EXPECT_TRUE(mRayTriangle(Point3F(0.2f, 0.2f, -1), Point3F(0, 0, -1), a, b, c, t, u, v));
   EXPECT_NEAR(-1.0f, t, 1e-6f) << "behind the origin: reported with negative t";
}

TEST(Barycentric, AreasAndWeights)
{
   const Point3F square[] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
   EXPECT_FLOAT_EQ(6.0f, mPolygonArea(square, 4));
   EXPECT_EQ(0.0f, mPolygonArea(square, 0));

   const Point3F triangle[] = {{0, 0, 1}, {4, 0, 1}, {0, 4, 1}};
   Point3F w;
   mBarycentric(w, triangle[0], triangle);
   expectNear(Point3F(1, 0, 0), w);
   // The point is a quarter of the way along each edge from the first corner, so the second and
   // third weights are 0.25 and the first takes the remaining 0.5.
   mBarycentric(w, Point3F(1, 1, 1), triangle);
   expectNear(Point3F(0.5f, 0.25f, 0.25f), w);
   const Point3F flat[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
   // The three corners lie on one line and span no area. The weights are then all zero instead of
   // the result of a division by zero, and so do not add up to 1.
   mBarycentric(w, Point3F(1, 1, 1), flat);
   EXPECT_EQ(Point3F(0, 0, 0), w);
}

TEST(TransformBox, BoundsTheMovedCorners)
{
   const Box3F box(-1, -2, -3, 1, 2, 3);
   const MatrixF turn(EulerF(0, 0, M_PI_F / 2), Point3F(10, 0, 0));
   Box3F out;
   // The quarter turn swaps the half sizes in x and y, from (1, 2, 3) to (2, 1, 3), and the move
   // puts the centre at x = 10: x runs from 8 to 12 and y from -1 to 1.
   mTransformBox(box, turn, out);
   expectNear(Point3F(8, -1, -3), out.minExtents);
   expectNear(Point3F(12, 1, 3), out.maxExtents);
   Box3F viaTable = box;
   // This form overwrites the box it is given, hence the copy. Both routes have to give the same
   // bounds.
   mMatrixMulBox(turn, viaTable);
   expectNear(viaTable.minExtents, out.minExtents);
   expectNear(viaTable.maxExtents, out.maxExtents);
}

TEST(Directions, MatrixFromDirection)
{
   MatrixF m;
   matrixFromDirection(m, Point3F(0, 0, 1));
   EXPECT_EQ(Point3F(0, -1, 0), m.getColumn(0)) << "a vertical direction uses right = -y";
   EXPECT_EQ(Point3F(0, 0, 1), m.getColumn(1));
   EXPECT_EQ(Point3F(-1, 0, 0), m.getColumn(2));

   matrixFromDirection(m, Point3F(0, 2, 0));
   EXPECT_EQ(Point3F(1, 0, 0), m.getColumn(0));
   EXPECT_EQ(Point3F(0, 2, 0), m.getColumn(1)) << "the direction is not normalised";
   // The third column is the cross product of the first two, so the direction's length of 2
   // carries over into it; a caller that needs a pure rotation has to pass a unit vector.
   EXPECT_EQ(Point3F(0, 0, 2), m.getColumn(2));
   EXPECT_EQ(Point3F(0, 0, 0), m.getPosition());
}

TEST(Directions, AnglesAndVectors)
{
   Point3F v;
   // Yaw is counted from +y towards +x, so a quarter turn gives +x.
   mGetVectorFromAngles(v, M_PI_F / 2, 0);
   expectNear(Point3F(1, 0, 0), v);
   F32 yaw = 0, pitch = 0;
   mGetAnglesFromVector(Point3F(0, -1, 0), yaw, pitch);
   EXPECT_NEAR(M_PI_F, yaw, 1e-6f);
   EXPECT_NEAR(0.0f, pitch, 1e-6f);

   // The yaw of 4.0 is more than half a turn and has to come back as 4.0, not as its negative
   // equivalent.
   const F32 pairs[][2] = {{0.3f, 0.2f}, {4.0f, -0.7f}, {2.0f, 1.2f}};
   for (const auto& p : pairs)
   {
      mGetVectorFromAngles(v, p[0], p[1]);
      expectNear(
          Point3F(std::sin(p[0]) * std::cos(p[1]), std::cos(p[0]) * std::cos(p[1]), std::sin(p[1])),
          v);
      mGetAnglesFromVector(v, yaw, pitch);
      EXPECT_NEAR(p[0], yaw, 1e-5f);
      EXPECT_NEAR(p[1], pitch, 1e-5f);
   }
}

TEST(Directions, RandomDirectionStaysInTheCone)
{
   const Point3F direction(0, 0, 3);
   // The generator is a shared global, so a fixed seed is needed for the same fifty directions in
   // each run, whatever drew from it before.
   gDirectionRandom.setSeed(S32(0xDEADBEEFu));
   for (U32 i = 0; i < 50; ++i)
   {
      Point3F out;
      mRandomDirection(out, direction, 10.0f, 20.0f, 0.0f, 360.0f);
      // The input length of 3 is kept; only the direction changes.
      EXPECT_NEAR(3.0f, out.len(), 1e-4f);
      const F32 tilt = mRadToDeg(std::acos(out.z / out.len()));
      // The small slack allows for rounding in the arc cosine and the rotation.
      EXPECT_GE(tilt, 10.0f - 1e-3f);
      EXPECT_LE(tilt, 20.0f + 1e-3f);
   }

   // Two raw values per call: the first sets the tilt, the second the turn.
   gDirectionRandom.setSeed(1);
   Point3F out;
   mRandomDirection(out, Point3F(0, 1, 0), 90.0f, 90.0f, 0.0f, 0.0f);
   // The seed left behind shows how many values were drawn, so one draw more or less fails here
   // even if the direction is right.
   EXPECT_EQ(S32(282475249), gDirectionRandom.getSeed());
   expectNear(Point3F(0, 0, -1), out); // tilted 90 degrees about the right axis
}

TEST(PlaneTransformer, ScaleAndMove)
{
   PlaneTransformer transformer;
   transformer.set(MatrixF(), Point3F(2, 1, 1));
   PlaneF out;
   // A plane holds the points where normal times point plus d is 0, so d = -1 with normal +x means
   // x = 1.
   transformer.transform(PlaneF(1, 0, 0, -1), out);
   EXPECT_NEAR(1.0f, out.x, 1e-6f);
   EXPECT_NEAR(-2.0f, out.d, 1e-6f) << "x = 1 scaled by 2 is x = 2";

   // A quarter turn about z with a move: the plane y = 1 becomes x = 1 + 5.
   transformer.set(MatrixF(EulerF(0, 0, M_PI_F / 2), Point3F(5, 0, 0)), Point3F(1, 1, 1));
   transformer.transform(PlaneF(0, 1, 0, -1), out);
   expectNear(Point3F(1, 0, 0), out.getNormal());
   // The plane lies at x = 6 after the move, which makes d its negative.
   EXPECT_NEAR(-6.0f, out.d, 1e-5f);

   PlaneTransformer::getIdentity().transform(PlaneF(0, 0, 1, -4), out);
   EXPECT_EQ(PlaneF(0, 0, 1, -4), out);
}
