// The script math functions' behaviour over script argument texts.
#include "math/mConsoleFunctions.h"
#include "../core/consoleCapture.h"
#include "math/mMath.h"
#include "math/mRandom.h"
#include "platform/platformProcessor.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace MathScript;

namespace
{
// Calls a text-returning function and answers its text.
template <typename F, typename... Args> std::string text(F function, Args... args)
{
   // Filling the buffer with 'x' first makes a function that writes nothing, or leaves out the
   // terminator, show up as stray x's rather than as an accidental match.
   char result[ResultSize];
   std::memset(result, 'x', sizeof(result));
   function(result, args...);
   return result;
}
} // namespace

TEST(ScriptMath, Vectors)
{
   EXPECT_EQ("5 7 9", text(vectorAdd, "1 2 3", "4 5 6"));
   // The second vector has two components, so its z counts as 0 and the last difference is 3 - 0 =
   // 3.
   EXPECT_EQ("-3 -3 3", text(vectorSub, "1 2 3", "4 5"));
   EXPECT_EQ("2 4 0", text(vectorScale, "1 2", "2"));
   // The zero vector stays zero here, whereas mPoint3FNormalize in the routine table turns it into
   // +z.
   EXPECT_EQ("0 0 0", text(vectorNormalize, "0 0 0"));
   EXPECT_EQ("0.6 0 0.8", text(vectorNormalize, "3 0 4"));
   EXPECT_EQ("0 0 1", text(vectorCross, "1 0 0", "0 1 0"));
   EXPECT_FLOAT_EQ(32.0f, vectorDot("1 2 3", "4 5 6"));
   // The difference is (3, 4, 0), so the distance is sqrt(9 + 16) = 5.
   EXPECT_FLOAT_EQ(5.0f, vectorDist("1 1 1", "4 5 1"));
   EXPECT_FLOAT_EQ(13.0f, vectorLen("3 4 12"));
   EXPECT_FLOAT_EQ(0.0f, vectorLen("")) << "missing components are 0";
}

TEST(ScriptMath, OrthoBasisIsTheRotationsColumns)
{
   // The argument is an axis followed by an angle in radians. With angle 0 the three columns
   // printed in a row are those of the identity.
   EXPECT_EQ("1 0 0 0 1 0 0 0 1", text(vectorOrthoBasis, "0 0 1 0"));
   // A half turn about x keeps column 0 and negates the others.
   F32 v[9];
   const std::string basis = text(vectorOrthoBasis, "1 0 0 3.14159265");
   // The text is parsed back because 3.14159265 is not exactly pi: its sine leaves a tiny residue
   // where the ideal value is 0, so comparing strings would fail.
   ASSERT_EQ(9, std::sscanf(basis.c_str(), "%g %g %g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7], &v[8]));
   const F32 expected[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
   for (U32 i = 0; i < 9; ++i)
      EXPECT_NEAR(expected[i], v[i], 1e-6f) << i;
}

TEST(ScriptMath, Transforms)
{
   // The angle goes in as degrees and comes out as radians, so 180 is printed as 3.14159. The
   // other transform texts in this test carry radians.
   EXPECT_EQ("1 2 3 0 0 1 3.14159", text(matrixCreate, "1 2 3", "0 0 1 180"));
   // With angle 0 the point is just moved: (1, 1, 1) + (1, 2, 3). The vector on the next check
   // ignores the position and comes back unchanged.
   EXPECT_EQ("2 3 4", text(matrixMulPoint, "1 2 3 0 0 1 0", "1 1 1"));
   EXPECT_EQ("1 1 1", text(matrixMulVector, "1 2 3 0 0 1 0", "1 1 1"));
   EXPECT_EQ("0 0 0 1 0 0 0", text(matrixCreateFromEuler, "0 0 0"));
   EXPECT_EQ("1 2 3", text(getBoxCenter, "0 0 0 2 4 6"));

   // Through the quaternion of the Euler angles: the inverse of the Euler
   // matrix's turn, so forward (+y) lands on -x.
   const std::string turned = text(matrixCreateFromEuler, "0 0 1.5707963");
   // Just the x component is compared, since y and z may carry rounding residue. The trailing
   // space makes sure the printed number is exactly -1 and not a longer one that begins the same
   // way.
   EXPECT_EQ("-1 ", text(matrixMulVector, turned.c_str(), "0 1 0").substr(0, 3));

   // Two moves compose; a move after a turn is turned.
   EXPECT_EQ("5 7 9 1 0 0 0", text(matrixMultiply, "1 2 3 0 0 1 0", "4 5 6 0 0 1 0"));
   // The right-hand transform applies first. Its origin moves to (0, 1, 0), and the quarter turn
   // about z on the left then carries that to (1, 0, 0). The order matters: with the factors
   // swapped the position would stay (0, 1, 0).
   const std::string product = text(matrixMultiply, "0 0 0 0 0 1 1.5707963", "0 1 0 0 0 1 0");
   F32 v[7];
   ASSERT_EQ(7, std::sscanf(product.c_str(), "%g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6]));
   EXPECT_NEAR(1.0f, v[0], 1e-6f);
   EXPECT_NEAR(0.0f, v[1], 1e-6f);
   EXPECT_NEAR(1.0f, v[5], 1e-6f);
   EXPECT_NEAR(1.5708f, v[6], 1e-6f); // six significant digits
}

TEST(ScriptMath, Random)
{
   setRandomSeed(1);
   // The bounds are given high first, so this also checks that getRandom puts them in order before
   // drawing.
   const char* range[] = {"5", "2"};
   for (U32 i = 0; i < 20; ++i)
   {
      const F32 value = getRandom(2, range);
      EXPECT_GE(value, 2.0f);
      EXPECT_LE(value, 5.0f);
      EXPECT_EQ(value, std::floor(value));
   }
   // A single argument is the upper bound of a range that starts at 0, so "0" leaves 0 as the one
   // possible result.
   const char* zero[] = {"0"};
   for (U32 i = 0; i < 5; ++i)
      EXPECT_EQ(0.0f, getRandom(1, zero));

   setRandomSeed(1);
   const F32 unit = getRandom(0, nullptr);
   // From seed 1 the first raw value is 16807, and the unit value is the raw value divided by
   // 2^31.
   EXPECT_FLOAT_EQ(16807.0f / 2147483648.0f, unit);

   const char* full[] = {"-2147483648", "2147483647"};
   setRandomSeed(1);
   // This draw uses up 16807, so the ranged call below gets the second raw value, 282475249. The
   // size of the full range, max - min + 1, wraps to 0 in 32 bits and cannot serve as a divisor.
   getRandom(0, nullptr);
   EXPECT_EQ(F32(S32_MIN + 282475249), getRandom(2, full))
       << "a full 32-bit range gives min + the raw value";

   const char* seed[] = {"12345"};
   // In this form the 1 is the number of arguments, not the seed. The seed is the text "12345".
   MathScript::setRandomSeed(1, seed);
   EXPECT_EQ(12345, getRandomSeed());
   // The exact tick count used as the seed cannot be predicted, so it is bracketed by one reading
   // before the call and one after it.
   const U32 before = Platform::getTickCount();
   MathScript::setRandomSeed(0, nullptr);
   const U32 after = Platform::getTickCount();
   EXPECT_GE(U32(getRandomSeed()), before) << "without a seed: the tick count";
   EXPECT_LE(U32(getRandomSeed()), after);
}

TEST(ScriptMath, Solvers)
{
   // The result starts with the number of real roots, followed by the roots in ascending order:
   // x^2 - 3x + 2 = (x - 1)(x - 2) gives "2 1 2".
   EXPECT_EQ("2 1 2", text(solveQuadratic, "1", "-3", "2"));
   // x^2 + 1 has no real root. The count is 0, yet both root slots are still printed, as zeros.
   EXPECT_EQ("0 0 0", text(solveQuadratic, "1", "0", "1"));
   EXPECT_EQ("3 1 2 3", text(solveCubic, "1", "-6", "11", "-6"));
   // x^4 - 5x^2 + 4 factors into (x^2 - 1)(x^2 - 4), hence the roots -2, -1, 1 and 2.
   EXPECT_EQ("4 -2 -1 1 2", text(solveQuartic, "1", "0", "-5", "0", "4"));
}

TEST(ScriptMath, Scalars)
{
   // Rounding goes toward minus infinity; plain truncation would give -2.
   EXPECT_EQ(-3, mFloor("-2.5"));
   EXPECT_EQ(3, mCeil("2.1"));
   // Values beyond the 32-bit range are held at its nearest end instead of being converted
   // directly, which would be undefined in C++.
   EXPECT_EQ(S32_MAX, mFloor("1e20"));
   EXPECT_EQ(S32_MIN, mCeil("-1e20"));
   EXPECT_EQ("3.14", text(mFloatLength, "3.14159", "2"));
   // The value is rounded to a 32-bit float first.
   EXPECT_EQ("3.141590118", text(mFloatLength, "3.14159", "12"));
   // A digit count of -1 gives nine decimals, just as 12 does above.
   EXPECT_EQ("3.141590118", text(mFloatLength, "3.14159", "-1"));
   EXPECT_EQ("0.100000001", text(mFloatLength, "0.1", "9"));
   EXPECT_EQ("3", text(mFloatLength, "3.14159", "0"));
   EXPECT_FLOAT_EQ(2.5f, mAbs("-2.5"));
   EXPECT_FLOAT_EQ(3.0f, mSqrt("9"));
   EXPECT_FLOAT_EQ(8.0f, mPow("2", "3"));
   EXPECT_FLOAT_EQ(1.0f, mLog("2.718281828"));
   EXPECT_NEAR(1.0f, mSin("1.5707963"), 1e-6f);
   EXPECT_NEAR(-1.0f, mCos("3.14159265"), 1e-6f);
   EXPECT_NEAR(1.0f, mTan("0.78539816"), 1e-6f);
   EXPECT_NEAR(M_PI_F / 2, mAsin("1"), 1e-6f);
   EXPECT_NEAR(M_PI_F, mAcos("-1"), 1e-6f);
   // The first argument is y and the second x, as in atan2. Swapped, the result would be 0 instead
   // of pi/2.
   EXPECT_NEAR(M_PI_F / 2, mAtan("1", "0"), 1e-6f);
   EXPECT_FLOAT_EQ(180.0f, mRadToDeg("3.14159265"));
   EXPECT_FLOAT_EQ(M_PI_F, mDegToRad("180"));
   EXPECT_FLOAT_EQ(-1.0f, mMin("-1", "2"));
   EXPECT_FLOAT_EQ(2.0f, mMax("-1", "2"));
   // The whole text has to be a number. A parser in the manner of atof would stop at the letters
   // and give 12.
   EXPECT_FLOAT_EQ(0.0f, mAbs("12abc")) << "text that is not a number is 0";
}

TEST(ScriptMath, MathInitWords)
{
   // No words give 0, and so does a list with DETECT in it, even with other extensions named
   // around it. Otherwise the C bit is added whether or not it was asked for. Letter case is
   // ignored and repeated words change nothing.
   const struct
   {
      std::vector<const char*> words;
      U32 properties;
   } cases[] = {
       {{}, 0},
       {{"C"}, CPU_PROP_C},
       {{"fpu", "Sse"}, CPU_PROP_C | CPU_PROP_FPU | CPU_PROP_SSE},
       {{"MMX", "MMX", "3DNOW"}, CPU_PROP_C | CPU_PROP_MMX | CPU_PROP_3DNOW},
       {{"MMX", "DETECT", "SSE"}, 0},
   };
   for (auto c : cases)
      EXPECT_EQ(c.properties, mathInitProperties(S32(c.words.size()), c.words.data()));

   ConsoleCapture console;
   const char* unknown[] = {"AVX", "SSE"};
   // An unknown word is reported and skipped, and the words after it still count: SSE is taken
   // although AVX comes first.
   EXPECT_EQ(U32(CPU_PROP_C | CPU_PROP_SSE), mathInitProperties(2, unknown));
   ASSERT_EQ(1u, console.all().size());
   EXPECT_EQ("Error: MathInit(): ignoring unknown math extension 'AVX'", console.all()[0].second);
}

TEST(ScriptMath, MathInitMasksByTheDetectedProperties)
{
   // The request is masked by what the processor reports, so the SSE message is expected exactly
   // when the detected properties contain that bit. This lets the test pass on processors with or
   // without SSE.
   const U32 detected = Platform::getProcessorInfo().properties;
   ConsoleCapture console;
   const char* sse[] = {"SSE"};
   mathInit(1, sse);
   const std::vector<std::string> lines = console.at(Con::Normal);
   const bool sseInstalled =
       std::find(lines.begin(), lines.end(), "   Installing SSE extensions") != lines.end();
   EXPECT_EQ((detected & CPU_PROP_SSE) != 0, sseInstalled);
   // This must stop the test when nothing was printed, because front() on an empty vector is
   // undefined.
   ASSERT_FALSE(lines.empty());
   EXPECT_EQ("Math Init:", lines.front());
}
