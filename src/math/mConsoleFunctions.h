// The behaviour of the script math functions. Each is written as a plain
// function over the script's argument texts, which the console function
// registration wraps (global namespace, empty usage; the counts below are
// the script's arguments, the registration adds one for the name).
//
// Script values: a point is three numbers "x y z", a box six (min, max), a
// transform seven (position x y z, rotation axis x y z, angle in radians).
// Vector arguments are scanned into zeroed values, so missing components are
// 0; scalars are read as floats unless integers are stated. Text results go
// into the caller's block of ResultSize bytes (the console's return buffer)
// with "%g" numbers.
#pragma once

#include "platform/types.h"

namespace MathScript
{
constexpr U32 ResultSize = 256;

// --- vectors (2 arguments unless stated) -------------------------------------------
void vectorAdd(char* result, const char* a, const char* b);   // "VectorAdd"
void vectorSub(char* result, const char* a, const char* b);   // "VectorSub"
void vectorScale(char* result, const char* v, const char* s); // "VectorScale"
// "VectorNormalize" (1): a zero vector comes back unchanged.
void vectorNormalize(char* result, const char* v);
F32 vectorDot(const char* a, const char* b);                  // "VectorDot"
void vectorCross(char* result, const char* a, const char* b); // "VectorCross"
F32 vectorDist(const char* a, const char* b);                 // "VectorDist"
F32 vectorLen(const char* v);                                 // "VectorLen" (1)
// "VectorOrthoBasis" (1: axis x y z, angle in radians): the rotation's
// columns 0, 1 and 2 as nine numbers.
void vectorOrthoBasis(char* result, const char* axisAngle);

// --- transforms --------------------------------------------------------------------
// "MatrixCreate" (2: position, axis and angle in degrees): the transform.
void matrixCreate(char* result, const char* position, const char* axisAngle);
// "MatrixCreateFromEuler" (1: Euler angles in radians): "0 0 0 axis angle".
void matrixCreateFromEuler(char* result, const char* euler);
// "MatrixMultiply" (2): the transform of the product a * b.
void matrixMultiply(char* result, const char* a, const char* b);
// "MatrixMulVector" (2): the rotation times the vector.
void matrixMulVector(char* result, const char* transform, const char* vector);
// "MatrixMulPoint" (2): the transform times the point, with translation.
void matrixMulPoint(char* result, const char* transform, const char* point);
// "getBoxCenter" (1).
void getBoxCenter(char* result, const char* box);

// --- random numbers ------------------------------------------------------------------
// "setRandomSeed" (0 or 1 integer): seeds gRandomGenerator through the
// journal; without a seed the system's millisecond tick count.
void setRandomSeed(S32 argc, const char** argv);
// "getRandomSeed" (0): gRandomGenerator's state.
S32 getRandomSeed();
// "getRandom" (0 to 2 integers): none, a value in (0, 1); max, an integer
// 0..max; min and max (swapped when max < min), an integer min..max.
F32 getRandom(S32 argc, const char** argv);

// --- solvers: the root count then every root slot (unused slots print 0) -------
void solveQuadratic(char* result, const char* a, const char* b, const char* c);
void solveCubic(char* result, const char* a, const char* b, const char* c, const char* d);
void solveQuartic(char* result, const char* a, const char* b, const char* c, const char* d,
                  const char* e);

// --- scalars -------------------------------------------------------------------------
S32 mFloor(const char* x);
S32 mCeil(const char* x);
// "mFloatLength" (x, n): fixed point with n decimals, 9 when n is not 0..9.
void mFloatLength(char* result, const char* x, const char* n);
F32 mAbs(const char* x);
F32 mSqrt(const char* x);
F32 mPow(const char* x, const char* y);
F32 mLog(const char* x);
F32 mSin(const char* x);
F32 mCos(const char* x);
F32 mTan(const char* x);
F32 mAsin(const char* x);
F32 mAcos(const char* x);
F32 mAtan(const char* y, const char* x); // "mAtan": atan2(y, x)
F32 mRadToDeg(const char* x);
F32 mDegToRad(const char* x);
F32 mMin(const char* a, const char* b);
F32 mMax(const char* a, const char* b);

// "mathInit" (0 to 9 words): reselects the math routine table from the words
// "C", "FPU", "MMX", "3DNOW", "SSE" (any case); "DETECT" stops reading and
// uses the detected properties; none also detects. Unknown words are
// reported and skipped.
void mathInit(S32 argc, const char** argv);
// The properties those words select (0 for detect).
U32 mathInitProperties(S32 argc, const char** argv);
} // namespace MathScript
