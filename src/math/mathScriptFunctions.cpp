// Registration of the script math functions (see mConsoleFunctions.h for
// what each computes). All are global functions with empty usage texts; the
// registered counts are the script arguments plus one for the name. Text
// results go into a MathScript::ResultSize block of the return buffer.
#include "console/consoleObject.h"
#include "math/mConsoleFunctions.h"

#include <cstddef>
#include <utility>

namespace
{
// fn(texts[0], ..., texts[N - 1]).
template <class F, size_t... I>
auto callWithTexts(F fn, const char** texts, std::index_sequence<I...>)
{
   return fn(texts[I]...);
}
template <size_t N, class F> auto callWithTexts(F fn, const char** texts)
{
   return callWithTexts(fn, texts, std::make_index_sequence<N>());
}
} // namespace

// A function of count script arguments whose result is text.
#define MATH_TEXT(name, fn, count)                                                                 \
   ConsoleFunction(name, const char*, count + 1, count + 1, "")                                    \
   {                                                                                               \
      char* result = Con::getReturnBuffer(MathScript::ResultSize);                                 \
      callWithTexts<count>([result](auto... texts) { MathScript::fn(result, texts...); },          \
                           argv + 1);                                                              \
      return result;                                                                               \
   }

// A function of count script arguments whose result is a number (S32 or F32).
#define MATH_VALUE(name, type, fn, count)                                                          \
   ConsoleFunction(name, type, count + 1, count + 1, "")                                           \
   {                                                                                               \
      return callWithTexts<count>(&MathScript::fn, argv + 1);                                      \
   }

// --- vectors, transforms and boxes -------------------------------------------------------
MATH_TEXT(VectorAdd, vectorAdd, 2)
MATH_TEXT(VectorSub, vectorSub, 2)
MATH_TEXT(VectorScale, vectorScale, 2)
MATH_TEXT(VectorNormalize, vectorNormalize, 1)
MATH_VALUE(VectorDot, F32, vectorDot, 2)
MATH_TEXT(VectorCross, vectorCross, 2)
MATH_VALUE(VectorDist, F32, vectorDist, 2)
MATH_VALUE(VectorLen, F32, vectorLen, 1)
MATH_TEXT(VectorOrthoBasis, vectorOrthoBasis, 1)
MATH_TEXT(MatrixCreate, matrixCreate, 2)
MATH_TEXT(MatrixCreateFromEuler, matrixCreateFromEuler, 1)
MATH_TEXT(MatrixMultiply, matrixMultiply, 2)
MATH_TEXT(MatrixMulVector, matrixMulVector, 2)
MATH_TEXT(MatrixMulPoint, matrixMulPoint, 2)
MATH_TEXT(getBoxCenter, getBoxCenter, 1)

// --- solvers and scalars -------------------------------------------------------------------
MATH_TEXT(mSolveQuadratic, solveQuadratic, 3)
MATH_TEXT(mSolveCubic, solveCubic, 4)
MATH_TEXT(mSolveQuartic, solveQuartic, 5)
MATH_VALUE(mFloor, S32, mFloor, 1)
MATH_VALUE(mCeil, S32, mCeil, 1)
MATH_TEXT(mFloatLength, mFloatLength, 2)
MATH_VALUE(mAbs, F32, mAbs, 1)
MATH_VALUE(mSqrt, F32, mSqrt, 1)
MATH_VALUE(mPow, F32, mPow, 2)
MATH_VALUE(mLog, F32, mLog, 1)
MATH_VALUE(mSin, F32, mSin, 1)
MATH_VALUE(mCos, F32, mCos, 1)
MATH_VALUE(mTan, F32, mTan, 1)
MATH_VALUE(mAsin, F32, mAsin, 1)
MATH_VALUE(mAcos, F32, mAcos, 1)
MATH_VALUE(mAtan, F32, mAtan, 2)
MATH_VALUE(mRadToDeg, F32, mRadToDeg, 1)
MATH_VALUE(mDegToRad, F32, mDegToRad, 1)
MATH_VALUE(mMin, F32, mMin, 2)
MATH_VALUE(mMax, F32, mMax, 2)

#undef MATH_TEXT
#undef MATH_VALUE

// --- random numbers and the routine table ----------------------------------------------------

// An optional integer seed; without one the millisecond tick count.
ConsoleFunction(setRandomSeed, void, 1, 2, "")
{
   MathScript::setRandomSeed(argc - 1, argv + 1);
}

ConsoleFunction(getRandomSeed, S32, 1, 1, "")
{
   return MathScript::getRandomSeed();
}

// None: a value in (0, 1); max: an integer 0..max; min and max: min..max.
ConsoleFunction(getRandom, F32, 1, 3, "")
{
   return MathScript::getRandom(argc - 1, argv + 1);
}

// Zero to nine extension words.
ConsoleFunction(mathInit, void, 1, 10, "")
{
   MathScript::mathInit(argc - 1, argv + 1);
}
