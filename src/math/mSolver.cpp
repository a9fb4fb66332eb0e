#include "math/mSolver.h"

#include "math/mMathInternal.h"

#include <cmath>
#include <utility>

namespace
{
constexpr F32 SolverEpsilon = 1e-8f;
constexpr F32 OneThird = 0.33333334f; // single precision, as the roots expect
constexpr F32 TwoTwentySevenths = 0.074074075f;
constexpr F64 PiOverThree = 1.0471975511965976;

bool isNearZero(F32 v)
{
   return v > -SolverEpsilon && v < SolverEpsilon;
}

// Moves every root by `shift` and sorts them ascending by pairwise exchange.
U32 shiftAndSort(F32* x, U32 count, F32 shift)
{
   for (U32 i = 0; i < count; ++i)
      x[i] += shift;
   for (U32 i = 0; i + 1 < count; ++i)
      for (U32 j = i + 1; j < count; ++j)
         if (x[j] < x[i]) std::swap(x[i], x[j]);
   return count;
}

// The roots y of the depressed cubic y^3 + 3p y + 2q with D = p^3 + q^2.
U32 solveDepressedCubic(F32 p, F32 q, F32 D, F32* y)
{
   if (isNearZero(D))
   {
      if (isNearZero(q))
      {
         y[0] = 0.0f;
         return 1;
      }
      const F32 u = mCubeRoot(-q);
      y[0] = 2.0f * u;
      y[1] = -u;
      return 2;
   }
   if (D < 0.0f)
   {
      // Three real roots (the trigonometric form).
      // The cosine is kept in -1..1 against rounding.
      const F32 phi = OneThird * std::acos(mClampF(-q / std::sqrt(-p * p * p), -1.0f, 1.0f));
      const F32 t = 2.0f * std::sqrt(-p);
      y[0] = t * std::cos(phi);
      y[1] = -t * F32(std::cos(phi + PiOverThree));
      y[2] = -t * F32(std::cos(phi - PiOverThree));
      return 3;
   }
   const F32 sqrtD = std::sqrt(D);
   y[0] = mCubeRoot(sqrtD - q) - mCubeRoot(sqrtD + q);
   return 1;
}
} // namespace

F32 mCubeRoot(F32 x)
{
   return x < 0.0f ? -std::pow(-x, OneThird) : std::pow(x, OneThird);
}

U32 MathC::mSolveQuadratic(F32 a, F32 b, F32 c, F32* x)
{
   if (isNearZero(a))
   {
      if (isNearZero(b)) return 0;
      x[0] = -c / b;
      return 1;
   }
   const F32 D = b * b - 4.0f * a * c;
   if (isNearZero(D))
   {
      x[0] = -b / (2.0f * a);
      return 1;
   }
   if (D < 0.0f) return 0;
   const F32 sqrtD = std::sqrt(D);
   x[0] = (-b + sqrtD) / (2.0f * a);
   x[1] = (-b - sqrtD) / (2.0f * a);
   if (x[1] < x[0]) std::swap(x[0], x[1]);
   return 2;
}

U32 MathC::mSolveCubic(F32 a, F32 b, F32 c, F32 d, F32* x)
{
   if (isNearZero(a)) return mSolveQuadratic(b, c, d, x);
   // x^3 + A x^2 + B x + C; x = y - A/3 gives y^3 + 3p y + 2q.
   const F32 A = b / a, B = c / a, C = d / a;
   const F32 A2 = A * A;
   const F32 p = OneThird * (-OneThird * A2 + B);
   const F32 q = 0.5f * (TwoTwentySevenths * A * A2 - OneThird * A * B + C);
   const F32 D = p * p * p + q * q;
   const U32 count = solveDepressedCubic(p, q, D, x);
   return shiftAndSort(x, count, -OneThird * A);
}

namespace
{
// u and v of the quartic's factorisation: 0 when near zero, the square root
// when positive; false when negative (no real roots).
bool rootOrZero(F32& value)
{
   if (isNearZero(value))
      value = 0.0f;
   else if (value > 0.0f)
      value = std::sqrt(value);
   else
      return false;
   return true;
}
} // namespace

U32 MathC::mSolveQuartic(F32 a, F32 b, F32 c, F32 d, F32 e, F32* x)
{
   if (isNearZero(a)) return mSolveCubic(b, c, d, e, x);
   // x^4 + A x^3 + B x^2 + C x + E; x = y - A/4 gives y^4 + p y^2 + q y + r.
   const F32 A = b / a, B = c / a, C = d / a, E = e / a;
   const F32 A2 = A * A;
   const F32 p = -3.0f / 8.0f * A2 + B;
   const F32 q = 1.0f / 8.0f * A2 * A - 0.5f * A * B + C;
   const F32 r = -3.0f / 256.0f * A2 * A2 + 1.0f / 16.0f * A2 * B - 0.25f * A * C + E;
   U32 count;
   if (isNearZero(r))
   {
      // y (y^3 + p y + q) = 0.
      count = mSolveCubic(1.0f, 0.0f, p, q, x);
      x[count++] = 0.0f;
   }
   else
   {
      // The smallest root z of the resolvent cubic splits the quartic into
      // two quadratics.
      F32 resolvent[3];
      mSolveCubic(1.0f, -0.5f * p, -r, 0.5f * r * p - 0.125f * q * q, resolvent);
      const F32 z = resolvent[0];
      F32 u = z * z - r, v = 2.0f * z - p;
      if (!rootOrZero(u) || !rootOrZero(v)) return 0;
      const F32 s = q < 0.0f ? -1.0f : 1.0f;
      count = mSolveQuadratic(1.0f, s * v, z - u, x);
      count += mSolveQuadratic(1.0f, -s * v, z + u, x + count);
   }
   return shiftAndSort(x, count, -0.25f * A);
}
