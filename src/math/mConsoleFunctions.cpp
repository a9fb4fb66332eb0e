/*
 * Turns script argument texts into math values, runs the math library on them, and hands back
 * either text in the caller's buffer or a plain number. Points, boxes and transforms are scanned
 * into zero-filled float arrays, and the numbers of a text result are bounded by ResultSize.
 * Normalising, matrix products and polynomial solving go through the routine table, which is
 * filled from program load, so these functions work before mathInit is called. The random
 * functions share gRandomGenerator, so seeding it changes what later getRandom calls return.
 */
#include "math/mConsoleFunctions.h"

#include "console/console.h"
#include "math/mMath.h"
#include "math/mRandom.h"
#include "math/mathTextInternal.h"
#include "platform/platformProcessor.h"
#include "platform/platformTimer.h"

#include <cmath>
#include <cstdio>
#include <strings.h>
#include <utility>

using MathText::toFloat;

namespace
{
// A vector argument: up to three numbers, missing ones 0.
Point3F readPoint(const char* text)
{
   // Elements for which the text has no number keep this zero, so "1 2" reads as (1, 2, 0).
   F32 v[3] = {0.0f, 0.0f, 0.0f};
   MathText::scan(text, v, 3);
   return Point3F(v[0], v[1], v[2]);
}

// The buffer's real size is not passed in, so result must have room for ResultSize bytes.
void writePoint(char* result, const Point3F& p)
{
   const F32 v[3] = {p.x, p.y, p.z};
   MathText::format(result, MathScript::ResultSize, v, 3);
}

// A transform argument: position, axis, angle in radians, missing numbers 0.
MatrixF readTransform(const char* text)
{
   F32 v[7] = {};
   MathText::scan(text, v, 7);
   MatrixF m;
   AxisAngleF(Point3F(v[3], v[4], v[5]), v[6]).toMatrix(m);
   // Column 3 is the translation. Setting it after toMatrix means the position stands whatever the
   // conversion leaves in that column.
   m.setColumn(3, Point3F(v[0], v[1], v[2]));
   return m;
}

// The position, then the rotation as a normalised axis and an angle.
void writeTransform(char* result, const MatrixF& m)
{
   AxisAngleF rotation;
   rotation.setFromMatrix(m);
   // Goes through the table's normalisation, which turns a zero axis into 0 0 1, so the printed
   // axis has unit length even then.
   mPoint3FNormalize(rotation.axis);
   const Point3F p = m.getPosition();
   const F32 v[7] = {p.x,           p.y, p.z, rotation.axis.x, rotation.axis.y, rotation.axis.z,
                     rotation.angle};
   MathText::format(result, MathScript::ResultSize, v, 7);
}

// Takes F64 because both ends of the S32 range are exact in it; F32 would round 2147483647 up to
// 2147483648. So 3e9 gives 2147483647 and -3e9 gives -2147483648.
S32 saturateToS32(F64 value)
{
   // NaN is the one value unequal to itself. It is caught first because it fails both range tests
   // below and would reach the cast.
   if (!(value == value)) return 0;
   if (value >= 2147483647.0) return S32_MAX;
   if (value <= -2147483648.0) return S32_MIN;
   return S32(value);
}

// The root count, then every root slot.
void writeRoots(char* result, U32 count, const F32* roots, U32 slots)
{
   // snprintf's return value leaves out the terminator, so the roots start on top of it. A count
   // of 2 writes "2 ", and format gets the remaining 254 bytes.
   S32 written = std::snprintf(result, MathScript::ResultSize, "%u ", count);
   MathText::format(result + written, MathScript::ResultSize - written, roots, slots);
}
} // namespace

// --- vectors ---------------------------------------------------------------------------

void MathScript::vectorAdd(char* result, const char* a, const char* b)
{
   writePoint(result, readPoint(a) + readPoint(b));
}

void MathScript::vectorSub(char* result, const char* a, const char* b)
{
   writePoint(result, readPoint(a) - readPoint(b));
}

void MathScript::vectorScale(char* result, const char* v, const char* s)
{
   writePoint(result, readPoint(v) * toFloat(s));
}

void MathScript::vectorNormalize(char* result, const char* v)
{
   Point3F p = readPoint(v);
   // The table routine would turn a zero vector into (0, 0, 1); skipping it keeps "0 0 0" as the
   // script's result.
   if (p.len() != 0.0f) mPoint3FNormalize(p);
   writePoint(result, p);
}

F32 MathScript::vectorDot(const char* a, const char* b)
{
   return mDot(readPoint(a), readPoint(b));
}

void MathScript::vectorCross(char* result, const char* a, const char* b)
{
   writePoint(result, mCross(readPoint(a), readPoint(b)));
}

F32 MathScript::vectorDist(const char* a, const char* b)
{
   return (readPoint(a) - readPoint(b)).len();
}

F32 MathScript::vectorLen(const char* v)
{
   return readPoint(v).len();
}

void MathScript::vectorOrthoBasis(char* result, const char* axisAngle)
{
   F32 v[4] = {};
   MathText::scan(axisAngle, v, 4);
   MatrixF m;
   AxisAngleF(Point3F(v[0], v[1], v[2]), v[3]).toMatrix(m);
   F32 columns[9];
   // Stored column after column, so elements 3 to 5 hold column 1 from row 0 to row 2.
   for (U32 col = 0; col < 3; ++col)
      for (U32 row = 0; row < 3; ++row)
         columns[col * 3 + row] = m(row, col);
   MathText::format(result, ResultSize, columns, 9);
}

// --- transforms ------------------------------------------------------------------------

void MathScript::matrixCreate(char* result, const char* position, const char* axisAngle)
{
   const Point3F p = readPoint(position);
   F32 a[4] = {};
   MathText::scan(axisAngle, a, 4);
   // No matrix is built: the numbers are regrouped and the axis keeps its given length. "1 2 3"
   // with "0 0 1 90" gives "1 2 3 0 0 1 1.5708", in the radians that readTransform expects. The ::
   // is needed because the plain name would find this namespace's text version.
   const F32 v[7] = {p.x, p.y, p.z, a[0], a[1], a[2], ::mDegToRad(a[3])};
   MathText::format(result, ResultSize, v, 7);
}

void MathScript::matrixCreateFromEuler(char* result, const char* euler)
{
   AxisAngleF rotation;
   // The angles go through a quaternion to reach axis and angle form; the position is written as
   // zeros.
   rotation.setFromQuat(QuatF(readPoint(euler)));
   const F32 v[7] = {0.0f,          0.0f, 0.0f, rotation.axis.x, rotation.axis.y, rotation.axis.z,
                     rotation.angle};
   MathText::format(result, ResultSize, v, 7);
}

void MathScript::matrixMultiply(char* result, const char* a, const char* b)
{
   MatrixF product;
   // Vectors are columns, so the product applies b first and then a; swapping the arguments
   // generally gives another transform.
   mMatrixMultiply(readTransform(a), readTransform(b), product);
   writeTransform(result, product);
}

void MathScript::matrixMulVector(char* result, const char* transform, const char* vector)
{
   Point3F v = readPoint(vector);
   // The translation plays no part: "5 0 0 0 0 1 0" leaves the vector "1 0 0" as it is, while
   // matrixMulPoint moves the same numbers to "6 0 0".
   readTransform(transform).mulVectorInPlace(v);
   writePoint(result, v);
}

void MathScript::matrixMulPoint(char* result, const char* transform, const char* point)
{
   Point3F p = readPoint(point);
   readTransform(transform).mulPointInPlace(p);
   writePoint(result, p);
}

void MathScript::getBoxCenter(char* result, const char* box)
{
   F32 v[6] = {};
   MathText::scan(box, v, 6);
   // Averages each minimum with its maximum three places on, so "0 0 0 2 4 6" gives "1 2 3".
   writePoint(result, Point3F((v[0] + v[3]) / 2, (v[1] + v[4]) / 2, (v[2] + v[5]) / 2));
}

// --- random numbers --------------------------------------------------------------------

void MathScript::setRandomSeed(S32 argc, const char** argv)
{
   ::setRandomSeed(argc >= 1 ? MathText::toInt(argv[0]) : S32(Platform::getTickCount()));
}

S32 MathScript::getRandomSeed()
{
   return gRandomGenerator.getSeed();
}

F32 MathScript::getRandom(S32 argc, const char** argv)
{
   if (argc <= 0) return gRandomGenerator.nextUnit();
   // With one argument the number is the upper end and the lower end stays 0.
   S32 min = 0, max = MathText::toInt(argv[0]);
   if (argc >= 2)
   {
      // With two arguments the first number, already parsed as max, is really the lower end. "10"
      // and "3" are then swapped into the range 3 to 10.
      min = max;
      max = MathText::toInt(argv[1]);
      if (max < min) std::swap(min, max);
   }
   return F32(gRandomGenerator.randI(min, max));
}

// --- solvers ---------------------------------------------------------------------------

void MathScript::solveQuadratic(char* result, const char* a, const char* b, const char* c)
{
   // The solver leaves slots past the count unwritten, so the zeros here are what they print.
   // Coefficients 1 -3 2 give "2 1 2", and 1 0 1, without real roots, gives "0 0 0".
   F32 x[2] = {};
   const U32 count = ::mSolveQuadratic(toFloat(a), toFloat(b), toFloat(c), x);
   writeRoots(result, count, x, 2);
}

void MathScript::solveCubic(char* result, const char* a, const char* b, const char* c,
                            const char* d)
{
   // A cubic has at most three real roots; the array size and the slot count given to writeRoots
   // must stay equal.
   F32 x[3] = {};
   const U32 count = ::mSolveCubic(toFloat(a), toFloat(b), toFloat(c), toFloat(d), x);
   writeRoots(result, count, x, 3);
}

void MathScript::solveQuartic(char* result, const char* a, const char* b, const char* c,
                              const char* d, const char* e)
{
   // Four slots cover the most real roots a quartic can have, so the text holds five numbers
   // whatever the count.
   F32 x[4] = {};
   const U32 count = ::mSolveQuartic(toFloat(a), toFloat(b), toFloat(c), toFloat(d), toFloat(e), x);
   writeRoots(result, count, x, 4);
}

// --- scalars ---------------------------------------------------------------------------

// Whole numbers out of S32's range saturate and NaN gives 0, where a plain
// conversion would be undefined.
S32 MathScript::mFloor(const char* x)
{
   // Rounding comes before the conversion, which truncates towards zero: -2.5 gives -3 here, where
   // a cast alone would give -2.
   return saturateToS32(std::floor(toFloat(x)));
}
S32 MathScript::mCeil(const char* x)
{
   // Rounds up, so 2.1 gives 3 and -2.5 gives -2.
   return saturateToS32(std::ceil(toFloat(x)));
}

void MathScript::mFloatLength(char* result, const char* x, const char* n)
{
   const S32 decimals = MathText::toInt(n);
   // Limiting the precision also bounds the text: the largest float has 39 digits before the
   // point, so nine decimals fit easily in ResultSize.
   const int precision = decimals >= 0 && decimals <= 9 ? decimals : 9;
   // The value is a 32-bit float, as everywhere in the math functions.
   std::snprintf(result, ResultSize, "%.*f", precision, double(toFloat(x)));
}

// The functions of one number: the text read as a float, then the function.
#define MATH_SCRIPT_UNARY(name, function)                                                          \
   F32 MathScript::name(const char* x)                                                             \
   {                                                                                               \
      return F32(function(toFloat(x)));                                                            \
   }
// Inputs outside a function's domain are passed on unchecked, so mSqrt of -1 gives NaN. Angles are
// in radians.
MATH_SCRIPT_UNARY(mAbs, std::fabs)
MATH_SCRIPT_UNARY(mSqrt, std::sqrt)
MATH_SCRIPT_UNARY(mLog, std::log)
MATH_SCRIPT_UNARY(mSin, std::sin)
MATH_SCRIPT_UNARY(mCos, std::cos)
MATH_SCRIPT_UNARY(mTan, std::tan)
MATH_SCRIPT_UNARY(mAsin, std::asin)
MATH_SCRIPT_UNARY(mAcos, std::acos)
MATH_SCRIPT_UNARY(mRadToDeg, ::mRadToDeg)
MATH_SCRIPT_UNARY(mDegToRad, ::mDegToRad)
#undef MATH_SCRIPT_UNARY

F32 MathScript::mPow(const char* x, const char* y)
{
   // A negative base with a fractional exponent gives NaN.
   return std::pow(toFloat(x), toFloat(y));
}

F32 MathScript::mAtan(const char* y, const char* x)
{
   // Uses both signs to find the quadrant: y = 1, x = -1 gives about 2.356, where the arctangent
   // of y / x would give -0.785. x may be 0.
   return std::atan2(toFloat(y), toFloat(x));
}

F32 MathScript::mMin(const char* a, const char* b)
{
   const F32 first = toFloat(a), second = toFloat(b);
   // A comparison with NaN is false, so the second value is returned when either one is NaN; mMax
   // does the same.
   return first < second ? first : second;
}

F32 MathScript::mMax(const char* a, const char* b)
{
   const F32 first = toFloat(a), second = toFloat(b);
   return first > second ? first : second;
}

// --- the routine table -----------------------------------------------------------------

U32 MathScript::mathInitProperties(S32 argc, const char** argv)
{
   static const struct
   {
      const char* word;
      U32 bit;
   } kWords[] = {{"C", CPU_PROP_C},
                 {"FPU", CPU_PROP_FPU},
                 {"MMX", CPU_PROP_MMX},
                 {"3DNOW", CPU_PROP_3DNOW},
                 {"SSE", CPU_PROP_SSE}};
   if (argc <= 0) return 0;
   // Starting from the C bit keeps a list of unknown words distinct from 0, which asks for
   // detection. This and the bit == 0 test below rely on nonzero CPU_PROP_ values.
   U32 properties = CPU_PROP_C;
   for (S32 i = 0; i < argc; ++i)
   {
      // Discards the words before it as well: "SSE DETECT FPU" returns 0 and FPU is not looked at.
      if (strcasecmp(argv[i], "DETECT") == 0) return 0;
      U32 bit = 0;
      for (const auto& known : kWords)
         if (strcasecmp(argv[i], known.word) == 0) bit = known.bit;
      if (bit == 0) Con::printf("Error: MathInit(): ignoring unknown math extension '%s'", argv[i]);
      properties |= bit;
   }
   return properties;
}

void MathScript::mathInit(S32 argc, const char** argv)
{
   // Math::init drops requested bits the processor lacks. The remaining bits choose the messages
   // printed, while the routines installed are the same for every mask.
   Math::init(mathInitProperties(argc, argv));
}
