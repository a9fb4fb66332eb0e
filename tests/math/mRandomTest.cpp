#include "math/mRandom.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MRandomLCG, KnownSequences)
{
   // Seed 1 is the minimal standard's reference; 0xDEADBEEF is negative as an
   // S32 and takes the wrapped-product branch; 127773 is the last state of
   // that branch and 127774 the first of Schrage's.
   const struct
   {
      S32 seed;
      U32 values[3];
   } cases[] = {
       {1, {16807u, 282475249u, 1622650073u}},
       {S32(0xDEADBEEFu), {1624390889u, 178067112u, 1329231113u}},
       {127773, {2147480811u, 2099818995u, 2059077814u}},
       {127774, {13971u, 234810597u, 1534244240u}},
   };
   for (const auto& c : cases)
   {
      MRandomLCG generator(c.seed);
      for (U32 i = 0; i < 3; ++i)
         EXPECT_EQ(c.values[i], generator.nextRaw()) << "seed " << c.seed << " value " << i;
   }
}

TEST(MRandomLCG, ZeroStateStaysZero)
{
   MRandomLCG generator(0);
   EXPECT_EQ(0u, generator.nextRaw());
   EXPECT_EQ(0u, generator.nextRaw());
}

TEST(MRandomLCG, UnitIsTheRawValueTimesTwoToTheMinus31)
{
   MRandomLCG generator(1);
   EXPECT_FLOAT_EQ(16807.0f / 2147483648.0f, generator.nextUnit());
   EXPECT_EQ(282475249u, generator.nextRaw()) << "nextUnit advanced the state once";
   // 739806647 is followed by the largest raw value, 2^31 - 2, which rounds
   // to 1.0 in single precision; the unit stays below 1.
   MRandomLCG top(739806647);
   const F32 unit = top.nextUnit();
   EXPECT_EQ(2147483646, top.getSeed());
   EXPECT_LT(unit, 1.0f);
   EXPECT_GT(unit, 0.9999999f);
}

TEST(MRandomLCG, DefaultSeedsFollowTheGlobalSequence)
{
   MRandomLCG first;
   MRandomLCG second;
   const U32 expected = ((U32(first.getSeed()) * 22695477u + 1u) >> 16) & 0x7FFFu;
   EXPECT_EQ(S32(expected), second.getSeed());
   EXPECT_GE(second.getSeed(), 0);
   EXPECT_LE(second.getSeed(), 32767);
}

TEST(MRandomLCG, FirstDefaultSeedOfTheProcess)
{
   // ((1376312589 * 22695477 + 1) mod 2^32) >> 16, masked to 15 bits.
   MRandomLCG::resetGlobalSeed();
   MRandomLCG first;
   EXPECT_EQ(29377, first.getSeed());
}

TEST(MRandomR250, KnownSequenceFromTheLcgFill)
{
   // Values worked out from the fill and shift-register rules independently
   // of this code: the first three, the last of the first round of 250, and
   // the first and last of the next fifty.
   MRandomR250 generator(1);
   std::vector<U32> values;
   for (U32 i = 0; i < 300; ++i)
      values.push_back(generator.nextRaw());
   EXPECT_EQ(1265211465u, values[0]);
   EXPECT_EQ(1102942504u, values[1]);
   EXPECT_EQ(1422796899u, values[2]);
   EXPECT_EQ(664260393u, values[249]);
   EXPECT_EQ(8400u, values[250]);
   EXPECT_EQ(1441639013u, values[299]);
   for (U32 value : values)
      EXPECT_LE(value, 0x7FFFFFFFu);

   generator.setSeed(1);
   EXPECT_EQ(1265211465u, generator.nextRaw()) << "reseeding restarts the sequence";
   EXPECT_EQ(1, generator.getSeed());
}

TEST(MRandomR250, DefaultConstructionTakesTheNextGlobalSeed)
{
   MRandomLCG::resetGlobalSeed();
   MRandomR250 generator;
   EXPECT_EQ(29377, generator.getSeed());
}

TEST(MRandomGenerator, RandIAndRandF)
{
   MRandomLCG generator(1);
   // 16807 mod 6 = 1; 282475249 mod 6 = 1; 1622650073 mod 6 = 5.
   EXPECT_EQ(11, generator.randI(10, 15));
   EXPECT_EQ(-4, generator.randI(-5, 0));
   EXPECT_EQ(5, generator.randI(0, 5));

   MRandomLCG unit(1);
   EXPECT_FLOAT_EQ(2.0f + 16807.0f / 2147483648.0f * 4.0f, unit.randF(2.0f, 6.0f));
}

TEST(MRandomGenerator, FullRangeGivesTheRawValueInsteadOfDividingByZero)
{
   MRandomLCG generator(1);
   EXPECT_EQ(S32_MIN + 16807, generator.randI(S32_MIN, S32_MAX));
   EXPECT_EQ(282475249, generator.randI(0, -1)) << "0..2^32-1 wraps as well";
}
