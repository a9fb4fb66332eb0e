// The damage-reduction curve against values worked out by hand.
#include "stormgild/unit/damageReduction.h"

#include <gtest/gtest.h>

#include <cmath>

using Thaumarchs::DefenceCurve;
using Thaumarchs::computeDamageReduction;

TEST(DamageReduction, CurveValues)
{
   struct Case
   {
      F32 x;
      DefenceCurve curve;
      double expected;
   };
   const Case cases[] = {
      {10.0f, {20.0f, 1.0f, 0.1f, 0.8f}, 0.4},                             // at the midpoint
      {30.0f, {20.0f, 1.0f, 0.1f, 0.8f}, 0.4 * (1.0 + std::tanh(2.0))},    // (30 - 10) x 0.1
      {0.0f, {20.0f, 3.0f, 0.001f, 1.0f}, 0.5 * (1.0 + std::tanh(-1.0))},  // odd power of -10
      {6.0f, {20.0f, 0.5f, 1.0f, 1.0f}, 0.5 * (1.0 + std::tanh(-2.0))},    // -(|-4|^0.5)
   };
   for (const Case& c : cases)
      EXPECT_NEAR(c.expected, computeDamageReduction(c.x, c.curve), 1e-6) << c.x;
}
