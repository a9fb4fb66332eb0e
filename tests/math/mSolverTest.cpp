// The polynomial solvers against polynomials with known roots, through the
// math routine table's solver entries.
#include "math/mSolver.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Case
{
   std::vector<F32> coefficients; // highest power first
   std::vector<F32> roots;        // ascending
};

// Solves with a sentinel-filled root array and checks the count, the roots
// and that nothing beyond the count was written.
void check(const Case& c)
{
   F32 x[5] = {99, 99, 99, 99, 99};
   const std::vector<F32>& k = c.coefficients;
   U32 count = 0;
   switch (k.size())
   {
   case 3:
      count = mSolveQuadratic(k[0], k[1], k[2], x);
      break;
   case 4:
      count = mSolveCubic(k[0], k[1], k[2], k[3], x);
      break;
   case 5:
      count = mSolveQuartic(k[0], k[1], k[2], k[3], k[4], x);
      break;
   }
   SCOPED_TRACE(::testing::PrintToString(k));
   ASSERT_EQ(c.roots.size(), count);
   for (U32 i = 0; i < count; ++i)
      EXPECT_NEAR(c.roots[i], x[i], 2e-3f) << "root " << i;
   for (U32 i = count; i < 5; ++i)
      EXPECT_EQ(99.0f, x[i]) << "slot " << i << " beyond the count";
}
} // namespace

TEST(Solvers, Quadratic)
{
   const Case cases[] = {
       {{1, -3, 2}, {1, 2}}, {{1, 2, 1}, {-1}},     {{0, 2, -4}, {2}}, {{0, 0, 5}, {}},
       {{1, 0, 1}, {}},      {{-2, 0, 8}, {-2, 2}}, // a negative leading coefficient still sorts
   };
   for (const Case& c : cases)
      check(c);
}

TEST(Solvers, Cubic)
{
   const Case cases[] = {
       {{1, -6, 11, -6}, {1, 2, 3}}, {{2, -12, 22, -12}, {1, 2, 3}},
       {{1, 0, 0, -8}, {2}},     // one real root (D > 0)
       {{1, -3, 3, -1}, {1}},    // a triple root (D and q near zero)
       {{1, 0, -3, 2}, {-2, 1}}, // a double root at 1 (D exactly zero)
       {{0, 1, -3, 2}, {1, 2}},  // drops to the quadratic
   };
   for (const Case& c : cases)
      check(c);
}

TEST(Solvers, Quartic)
{
   const Case cases[] = {
       {{1, 0, -5, 0, 4}, {-2, -1, 1, 2}},
       {{1, -11, 41, -61, 30}, {1, 2, 3, 5}},   // q of the depressed form negative
       {{1, 11, 41, 61, 30}, {-5, -3, -2, -1}}, // q positive
       {{1, 0, 0, 0, 1}, {}},                   // no real roots
       {{1, -2, -1, 2, 0}, {-1, 0, 1, 2}},      // r near zero: the extra root 0
       {{0, 1, -6, 11, -6}, {1, 2, 3}},         // drops to the cubic
   };
   for (const Case& c : cases)
      check(c);
}

TEST(Solvers, CubeRootKeepsTheSign)
{
   EXPECT_NEAR(3.0f, mCubeRoot(27.0f), 1e-5f);
   EXPECT_NEAR(-2.0f, mCubeRoot(-8.0f), 1e-5f);
   EXPECT_EQ(0.0f, mCubeRoot(0.0f));
}
