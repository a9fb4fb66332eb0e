// The value types' inline operations, the math routine table's formulas and
// the conversions between Euler angles, matrices, quaternions and axis-angles.
#include "math/mMath.h"
#include "../core/consoleCapture.h"
#include "platform/platformProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
void expectNear(const Point3F& expected, const Point3F& actual, F32 tolerance = 1e-5f)
{
   EXPECT_NEAR(expected.x, actual.x, tolerance);
   EXPECT_NEAR(expected.y, actual.y, tolerance);
   EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void expectNear(const MatrixF& expected, const MatrixF& actual, F32 tolerance = 1e-5f)
{
   for (U32 i = 0; i < 16; ++i)
      EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// Elements are listed row by row, so element 4r + c is row r, column c, and the position sits at
// 3, 7 and 11. The list may hold at most sixteen values.
MatrixF fromElements(std::initializer_list<F32> elements)
{
   MatrixF m;
   U32 i = 0;
   for (F32 e : elements)
      m[i++] = e;
   return m;
}
} // namespace

// --- value types ---------------------------------------------------------------------

TEST(MathTypes, PointOperations)
{
   // These components and their results are exactly representable in binary, so the comparisons
   // need no tolerance.
   const Point3F a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 0.5f);
   Point3F out;
   a.difference(b, out);
   EXPECT_EQ(Point3F(-3.0f, 7.0f, 2.5f), out);
   a.mulComponents(b, out);
   EXPECT_EQ(Point3F(4.0f, -10.0f, 1.5f), out);
   Point3F c = a;
   c.setMin(b);
   EXPECT_EQ(Point3F(1.0f, -5.0f, 0.5f), c);
   c = a;
   c.setMax(b);
   EXPECT_EQ(Point3F(4.0f, 2.0f, 3.0f), c);
   EXPECT_FLOAT_EQ(5.0f, Point3F(3.0f, 0.0f, 4.0f).len());
   // The tolerance applies to each component and includes 0.01 itself. It is not a limit on the
   // length: this point is about 0.014 long and passes, while the shorter one below fails.
   EXPECT_TRUE(Point3F(0.01f, -0.01f, 0.0f).isZero());
   EXPECT_FALSE(Point3F(0.0f, 0.0f, 0.0101f).isZero());
}

TEST(MathTypes, FloatRoundHalvesAwayFromZero)
{
   // The halves tell the rounding rules apart: floor(x + 0.5) would turn -0.5 into 0, and rounding
   // to even would turn 2.5 into 2.
   const F32 cases[][2] = {{2.5f, 3.0f},  {-2.5f, -3.0f}, {-0.5f, -1.0f}, {0.0f, 0.0f},
                           {0.49f, 0.0f}, {1.5f, 2.0f},   {-1.49f, -1.0f}};
   for (const auto& c : cases)
      EXPECT_EQ(c[1], floatRound(c[0])) << c[0];
}

TEST(MathTypes, BoxesThatShareAFaceOverlap)
{
   const Box3F unit(0, 0, 0, 1, 1, 1);
   EXPECT_TRUE(unit.isOverlapped(Box3F(1, 0, 0, 2, 1, 1)));
   EXPECT_FALSE(unit.isOverlapped(Box3F(1.001f, 0, 0, 2, 1, 1)));
   // This box overlaps the unit box in x and y, but its z range ends at -0.5. A gap on one axis is
   // enough to separate two boxes.
   EXPECT_FALSE(unit.isOverlapped(Box3F(0, 0, -2, 1, 1, -0.5f)));
   // Each coordinate is clamped to the box on its own: -3 becomes 0, 0.5 stays and 9 becomes 1.
   EXPECT_EQ(Point3F(0.0f, 0.5f, 1.0f), unit.getClosestPoint(Point3F(-3.0f, 0.5f, 9.0f)));
}

TEST(MathTypes, PlanesFromPointsAndNormals)
{
   PlaneF plane;
   // Points on one line give a zero cross product, so the normal falls back to +z. The plane still
   // passes through the points: z = 2 gives d = -2.
   plane.setFromPoints(Point3F(0, 0, 2), Point3F(1, 1, 2), Point3F(2, 2, 2));
   EXPECT_EQ(PlaneF(0, 0, 1, -2), plane) << "collinear points";

   // A plane satisfies normal . p + d = 0, so with normal +z and points at z = 5, d is -5. Listing
   // the points in the opposite order would flip the normal.
   plane.setFromPoints(Point3F(1, 0, 5), Point3F(0, 0, 5), Point3F(0, 1, 5));
   EXPECT_EQ(PlaneF(0, 0, 1, -5), plane) << "normal (p1 - p2) x (p3 - p2) = x cross y";
   EXPECT_NEAR(0.0f, plane.distToPlane(Point3F(3, 4, 5)), 1e-6f);

   plane.setFromPointNormal(Point3F(0, 0, 3), Point3F(0, 0, 0));
   EXPECT_EQ(PlaneF(0, 0, 1, -3), plane) << "a zero normal becomes +z";
   // The normal is brought to unit length before d is worked out: d = -(1 * 2) = -2. With the raw
   // normal it would be -8.
   plane.setFromPointNormal(Point3F(2, 0, 0), Point3F(4, 0, 0));
   EXPECT_EQ(PlaneF(1, 0, 0, -2), plane);
}

TEST(MathTypes, ColorsConvertWithoutClamping)
{
   // Channels are scaled by 255, rounded and cut to their low byte: 0.5 gives 127.5 and then 128,
   // while 2.0 gives 510, which wraps to 510 - 256 = 254.
   EXPECT_EQ(ColorI(0, 128, 255, 254), ColorI(ColorF(0.0f, 0.5f, 1.0f, 2.0f)));
   // Infinity and NaN have no integer value; both become 0.
   EXPECT_EQ(ColorI(0, 0, 0, 0), ColorI(ColorF(INFINITY, NAN, 0.0f, 0.0f)));
   const ColorF f = ColorI(255, 0, 51, 255).toColorF();
   EXPECT_FLOAT_EQ(1.0f, f.red);
   EXPECT_FLOAT_EQ(0.2f, f.blue);
}

// --- routine table -------------------------------------------------------------------

TEST(MathTable, ScalarsAndNormalisation)
{
   // The product 0x40000000 * 6 = 6442450944 does not fit in 32 bits. The divisor is -2^31, so the
   // quotient is exactly -3.
   EXPECT_EQ(-3, mMulDivS32(0x40000000, 6, -0x40000000 * 2)) << "64-bit intermediate";
   EXPECT_EQ(3000000000u, mMulDivU32(-1294967296, 3, 3)); // 3000000000 as an S32
   // The first argument is the curve parameter, followed by four control values. At 0 the curve
   // passes through the second value and at 1 through the third, whatever the outer two are.
   EXPECT_FLOAT_EQ(3.0f, mCatmullRom(0.0f, 9.0f, 3.0f, 5.0f, 7.0f));
   EXPECT_FLOAT_EQ(5.0f, mCatmullRom(1.0f, 9.0f, 3.0f, 5.0f, 7.0f));
   // Halfway along, the weights are -1/16, 9/16, 9/16 and -1/16: (-1 + 18 + 18 - 1) / 16 = 2.125.
   EXPECT_FLOAT_EQ(2.125f, mCatmullRom(0.5f, 1.0f, 2.0f, 2.0f, 1.0f));

   Point3F zero;
   mPoint3FNormalize(zero);
   EXPECT_EQ(Point3F(0, 0, 1), zero);
   Point3F p(3, 0, 4);
   // The point has length 5, so reaching length 10 doubles each component.
   mPoint3FNormalizeTo(p, 10.0f);
   expectNear(Point3F(6, 0, 8), p);
   Point2F q(0, -2);
   mPoint2FNormalize(q);
   EXPECT_EQ(Point2F(0, -1), q);
   Point3D d(0, 3, 4);
   mPoint3DNormalizeTo(d, 5.0);
   EXPECT_DOUBLE_EQ(4.0, d.z);
   mPoint3FInterpolate(Point3F(0, 0, 0), Point3F(4, 8, -2), 0.25f, p);
   EXPECT_EQ(Point3F(1, 2, -0.5f), p);
}

TEST(MathTable, BulkDotsFollowTheStride)
{
   // Points 16 bytes apart, the fourth float of each a filler.
   const F32 points[] = {1, 0, 0, 99, 0, 2, 0, 99, 1, 1, 1, 99};
   F32 out[3];
   // The stride is in bytes. With 12 instead of 16 the fillers would be read as coordinates, and
   // the 99s would show up in the results.
   mPoint3FBulkDot(Point3F(1, 2, 3), points, 3, 16, out);
   EXPECT_EQ(1.0f, out[0]);
   EXPECT_EQ(4.0f, out[1]);
   EXPECT_EQ(6.0f, out[2]);
   const U32 indices[] = {2, 0};
   // Results follow the index list, not the point order: out[0] belongs to point 2 and out[1] to
   // point 0. The third slot of out is not checked here, as the count is 2.
   mPoint3FBulkDotIndexed(Point3F(1, 2, 3), points, 2, 16, indices, out);
   EXPECT_EQ(6.0f, out[0]);
   EXPECT_EQ(1.0f, out[1]);
}

TEST(MathTable, MatrixProductInverseAndTranspose)
{
   const MatrixF a = fromElements({1, 2, 0, 5, 0, 1, 3, -1, 2, 0, 1, 2, 0, 0, 0, 1});
   const MatrixF b = fromElements({0, 1, 0, 1, -1, 0, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1});
   MatrixF product;
   // For example, out[3] is row 0 of a times column 3 of b: 1*1 + 2*2 + 0*3 + 5*1 = 10.
   mMatrixMultiply(a, b, product);
   // Worked by hand: out[4r + c] = sum over k of a[4r + k] b[4k + c].
   expectNear(fromElements({-2, 1, 0, 10, -1, 0, 6, 10, 0, 2, 2, 7, 0, 0, 0, 1}), product);
   MatrixF inPlace = a;
   inPlace.mul(b);
   EXPECT_EQ(product, inPlace) << "the product may overwrite its first factor";

   EXPECT_FLOAT_EQ(13.0f, a.determinant()); // 1 * (1 - 0) - 2 * (0 - 6)
   MatrixF inverse = a;
   inverse.inverse();
   MatrixF identity;
   mMatrixMultiply(a, inverse, product);
   expectNear(identity, product);

   // A rotation plus a move is the input for affineInverse, while the general matrix above goes
   // through inverse. Here the inverse is the left factor and above it was the right one; for
   // square matrices either order gives the identity.
   MatrixF rigid(EulerF(0.3f, -0.2f, 1.1f), Point3F(4, 5, 6));
   MatrixF affine = rigid;
   affine.affineInverse();
   mMatrixMultiply(affine, rigid, product);
   expectNear(identity, product);

   MatrixF t;
   a.transposeTo(t);
   MatrixF inPlaceT = a;
   inPlaceT.transpose();
   EXPECT_EQ(t, inPlaceT);
   // Both transposes would also agree if neither moved anything, so two elements are checked by
   // position: 4r + c goes to 4c + r, which takes 3 to 12 and 7 to 13.
   EXPECT_EQ(a[3], t[12]);
   EXPECT_EQ(a[7], t[13]);
}

TEST(MathTable, ScaleNormaliseAndPoint4F)
{
   MatrixF m = fromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
   // The factors multiply the first three columns, bottom row included: 13, 14 and 15 become 26,
   // 42 and 60. The fourth column is untouched, so a position is not scaled.
   m.scale(Point3F(2, 3, 4));
   EXPECT_EQ(fromElements({2, 6, 12, 4, 10, 18, 28, 8, 18, 30, 44, 12, 26, 42, 60, 16}), m);

   // Column 1 is (1, 3, 0), which leans toward column 0. Normalising removes that lean as well as
   // the length; dividing by the length alone would leave about (0.32, 0.95, 0).
   MatrixF skewed = fromElements({2, 1, 0, 0, 0, 3, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1});
   skewed.normalize();
   expectNear(Point3F(1, 0, 0), skewed.getColumn(0));
   expectNear(Point3F(0, 1, 0), skewed.getColumn(1));
   expectNear(Point3F(0, 0, 1), skewed.getColumn(2));

   Point4F out;
   // The w component takes part in full: x = 1*1 + 1*4 = 5 picks up the position times w, and the
   // bottom row gives w = 3 + 4 = 7.
   mMatrixMulPoint4F(fromElements({1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}),
                     Point4F(1, 2, 3, 4), out);
   EXPECT_EQ(Point4F(5, 4, 3, 7), out);
}

TEST(MathTable, BoxTransformedByQuarterTurnSwapsExtents)
{
   // The half extents 1, 2, 3 become 2, 1, 3 after the quarter turn, and the centre moves to x =
   // 10, so x runs from 8 to 12. The box is overwritten with the result.
   Box3F box(-1, -2, -3, 1, 2, 3);
   MatrixF turn(EulerF(0, 0, M_PI_F / 2), Point3F(10, 0, 0));
   mMatrixMulBox(turn, box);
   expectNear(Point3F(8, -1, -3), box.minExtents);
   expectNear(Point3F(12, 1, 3), box.maxExtents);
}

TEST(MathTable, PlaneTransformedByScaledMatrix)
{
   // The plane x = 1, scaled by 2 along x, then moved by +3 along x.
   MatrixF m;
   m.setPosition(Point3F(3, 0, 0));
   PlaneF out;
   // Scaling comes before the move: x = 1 goes to 2 and then to 5, hence d = -5. The other order
   // would give (1 + 3) * 2 = 8. The normal stays at unit length in spite of the scale.
   mTransformPlane(m, Point3F(2, 1, 1), PlaneF(1, 0, 0, -1), out);
   EXPECT_NEAR(1.0f, out.x, 1e-6f);
   EXPECT_NEAR(-5.0f, out.d, 1e-6f);
}

// --- rotations -----------------------------------------------------------------------

TEST(MathRotations, EulerMatrixAndQuaternionTurnOppositeWays)
{
   // From the same angles the matrix takes +x to -y and the quaternion takes it to +y. The
   // transpose of a rotation is its inverse, so transposing one gives the other. Code that swaps
   // one form for the other has to allow for this.
   const EulerF quarter(0, 0, M_PI_F / 2);
   MatrixF m(quarter);
   Point3F p(1, 0, 0);
   m.mulPointInPlace(p);
   expectNear(Point3F(0, -1, 0), p);

   MatrixF q;
   QuatF(quarter).toMatrix(q);
   p.set(1, 0, 0);
   q.mulPointInPlace(p);
   expectNear(Point3F(0, 1, 0), p);
   MatrixF transposed;
   m.transposeTo(transposed);
   expectNear(transposed, q);
}

TEST(MathRotations, SingleAxisFormsEqualTheGeneralForm)
{
   // The general form with the other angles 0, written out.
   const F32 c = std::cos(0.7f), s = std::sin(0.7f);
   expectNear(fromElements({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}),
              MatrixF(EulerF(0.7f, 0, 0)), 1e-6f);
   expectNear(fromElements({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}),
              MatrixF(EulerF(0, 0.7f, 0)), 1e-6f);
   expectNear(fromElements({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
              MatrixF(EulerF(0, 0, 0.7f)), 1e-6f);
   // With no turn at all the result must be the identity exactly, so no tolerance is given.
   EXPECT_EQ(MatrixF(), MatrixF(EulerF(0, 0, 0)));
}

TEST(MathRotations, RoundTrips)
{
   // Different angle triples can describe the same rotation. These keep x within a quarter turn
   // and y and z within a half turn of zero; triples outside those ranges may come back as an
   // equivalent one and fail the comparison.
   const EulerF angles[] = {{0.3f, 0.4f, 0.5f}, {-1.2f, 0.1f, 2.9f}, {0.0f, -2.0f, 0.2f}};
   for (const EulerF& e : angles)
   {
      const MatrixF m(e);
      expectNear(e, m.toEuler());

      // Matrix -> quaternion -> matrix.
      MatrixF back;
      // Built from a matrix, the quaternion keeps the matrix's direction of turn, unlike one built
      // from the Euler angles.
      QuatF(m).toMatrix(back);
      expectNear(m, back);

      // Matrix -> axis-angle -> matrix.
      AxisAngleF aa;
      aa.setFromMatrix(m);
      aa.toMatrix(back);
      expectNear(m, back);
      EXPECT_NEAR(1.0f, aa.axis.len(), 1e-5f);

      // The quaternion rotates points as its matrix does.
      const QuatF q(e);
      q.toMatrix(back);
      Point3F byQuat, byMatrix;
      q.mulPoint(Point3F(0.5f, -2.0f, 3.0f), byQuat);
      back.mulPoint(Point3F(0.5f, -2.0f, 3.0f), byMatrix);
      // The comparison uses the quaternion's own matrix rather than m, because QuatF(e) turns the
      // opposite way to MatrixF(e).
      expectNear(byMatrix, byQuat);
   }
}

TEST(MathRotations, QuaternionEdgeCases)
{
   MatrixF m;
   QuatF(0, 0, 0, 0.3f).toMatrix(m);
   EXPECT_EQ(MatrixF(), m) << "no vector part: the identity";

   // A zero quaternion has no direction to keep, so normalising gives the identity rotation
   // instead of dividing by zero.
   QuatF zero(0, 0, 0, 0);
   zero.normalize();
   EXPECT_EQ(QuatF(0, 0, 0, 1), zero);
   QuatF unit(0, 0.6f, 0, 0.8f);
   unit.inverse();
   EXPECT_EQ(QuatF(0, -0.6f, 0, 0.8f), unit);
   // At unit length the inverse just negates the vector part. Otherwise it is also divided by the
   // squared length: 2 / 4 = 0.5.
   QuatF twice(0, 0, 0, 2);
   twice.inverse();
   EXPECT_EQ(QuatF(0, 0, 0, 0.5f), twice);

   AxisAngleF aa;
   // The identity has no axis of its own, so +x is reported with angle 0. Script transforms show
   // the same pair as "1 0 0 0".
   aa.setFromQuat(QuatF(0, 0, 0, 1));
   EXPECT_EQ(Point3F(1, 0, 0), aa.axis);
   EXPECT_EQ(0.0f, aa.angle);
   AxisAngleF(Point3F(), 1.0f).toMatrix(m);
   EXPECT_EQ(MatrixF(), m) << "a zero axis is no rotation";
}

TEST(MathRotations, SlerpTakesTheShortPath)
{
   const QuatF a(AxisAngleF(Point3F(0, 0, 1), 0.2f));
   QuatF b(AxisAngleF(Point3F(0, 0, 1), 1.0f));
   QuatF negated(-b.x, -b.y, -b.z, -b.w); // the same rotation
   QuatF half, halfNegated;
   half.slerp(a, b, 0.5f);
   halfNegated.slerp(a, negated, 0.5f);
   // Halfway between angles 0.2 and 1.0 is 0.6. Comparing z and w directly also fixes the sign:
   // starting from the negated end must still give a result on a's side, not the negated
   // quaternion.
   const QuatF expected(AxisAngleF(Point3F(0, 0, 1), 0.6f));
   for (const QuatF& q : {half, halfNegated})
   {
      EXPECT_NEAR(expected.z, q.z, 1e-5f);
      EXPECT_NEAR(expected.w, q.w, 1e-5f);
   }

   // Between a quaternion and its negation: k1 = -t, and the result stays a.
   QuatF same;
   same.slerp(a, QuatF(-a.x, -a.y, -a.z, -a.w), 0.3f);
   EXPECT_NEAR(a.z, same.z, 1e-6f);
   EXPECT_NEAR(a.w, same.w, 1e-6f);

   QuatF end;
   end.slerp(a, b, 1.0f);
   EXPECT_NEAR(b.z, end.z, 1e-6f);
}

TEST(MathRotations, HamiltonProduct)
{
   // The product depends on the order of its factors: i * j = k, but j * i = -k.
   const QuatF i(1, 0, 0, 0), j(0, 1, 0, 0);
   QuatF k;
   k.mul(i, j);
   EXPECT_EQ(QuatF(0, 0, 1, 0), k);
   k.mul(j, i);
   EXPECT_EQ(QuatF(0, 0, -1, 0), k);
}

// --- Math::init --------------------------------------------------------------------

TEST(MathInit, MessagesFollowTheMask)
{
   // The Standard C and Assembly lines appear even when the mask lacks the C bit, as in the last
   // two rows. 3DNow is announced together with MMX; the second row has the 3DNow bit without MMX
   // and gets no line for it.
   const struct
   {
      U32 mask;
      std::vector<std::string> extra;
   } cases[] = {
       {CPU_PROP_C, {}},
       {CPU_PROP_C | CPU_PROP_FPU | CPU_PROP_3DNOW, {"   Installing FPU extensions"}},
       {CPU_PROP_MMX | CPU_PROP_3DNOW,
        {"   Installing MMX extensions", "   Installing 3DNow extensions"}},
       {CPU_PROP_MMX | CPU_PROP_SSE,
        {"   Installing MMX extensions", "   Installing SSE extensions"}},
   };
   for (const auto& c : cases)
   {
      // A fresh capture for each row keeps the messages of earlier installs out of the comparison.
      ConsoleCapture console;
      Math::install(c.mask);
      std::vector<std::string> expected = {"Math Init:", "   Installing Standard C extensions",
                                           "   Installing Assembly extensions"};
      expected.insert(expected.end(), c.extra.begin(), c.extra.end());
      expected.push_back(" ");
      EXPECT_EQ(expected, console.at(Con::Normal)) << "mask " << c.mask;
   }
}

TEST(MathInit, ReinstallsThePlainRoutines)
{
   // The routines are reached through writable global pointers. The entry is replaced by a stub
   // that always gives the identity, and init has to put the saved routine back; otherwise later
   // matrix tests would run on the stub.
   auto* const original = mMatrixMultiply;
   mMatrixMultiply = [](const MatrixF&, const MatrixF&, MatrixF& out) { out.setIdentity(); };
   Math::init(CPU_PROP_C);
   EXPECT_EQ(original, mMatrixMultiply);
}
