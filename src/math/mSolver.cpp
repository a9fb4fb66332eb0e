#include "math/mSolver.h"

#include "math/mMathInternal.h"

#include <cmath>
#include <utility>

// The solvers work in double precision on the F32 coefficients and store F32
// roots. Single-precision intermediates lose the roots the factorisations
// rely on: the quartic x^4 - 5x^2 + 4 needs the resolvent cubic's root -2.5
// to within 1e-8, which neither float arithmetic nor a float 1/3 delivers.
namespace
{
constexpr F64 SolverEpsilon = 1e-8;
constexpr F64 OneThird = 1.0 / 3.0;
constexpr F64 TwoTwentySevenths = 2.0 / 27.0;
constexpr F64 PiOverThree = 1.0471975511965976;
// The float nearest to 1/3, the cube root's exponent.
constexpr F64 CubeRootExponent = 0.3333333432674408;

bool isNearZero(F64 v)
{
   return v > -SolverEpsilon && v < SolverEpsilon;
}

F64 cubeRoot(F64 x)
{
   return x < 0.0 ? -std::pow(-x, CubeRootExponent) : std::pow(x, CubeRootExponent);
}

// Moves every root by `shift` and sorts them ascending by pairwise exchange.
void shiftAndSort(F64* x, U32 count, F64 shift)
{
   for (U32 i = 0; i < count; ++i)
      x[i] += shift;
   for (U32 i = 0; i + 1 < count; ++i)
      for (U32 j = i + 1; j < count; ++j)
         if (x[j] < x[i]) std::swap(x[i], x[j]);
}

U32 solveQuadratic(F64 a, F64 b, F64 c, F64* x)
{
   if (isNearZero(a))
   {
      if (isNearZero(b)) return 0;
      x[0] = -c / b;
      return 1;
   }
   const F64 D = b * b - 4.0 * a * c;
   if (isNearZero(D))
   {
      x[0] = -b / (2.0 * a);
      return 1;
   }
   if (D < 0.0) return 0;
   const F64 sqrtD = std::sqrt(D);
   x[0] = (-b + sqrtD) / (2.0 * a);
   x[1] = (-b - sqrtD) / (2.0 * a);
   if (x[1] < x[0]) std::swap(x[0], x[1]);
   return 2;
}

// The roots y of the depressed cubic y^3 + 3p y + 2q, with D = p^3 + q^2.
U32 solveDepressedCubic(F64 p, F64 q, F64* y)
{
   const F64 D = p * p * p + q * q;
   if (isNearZero(D))
   {
      if (isNearZero(q))
      {
         y[0] = 0.0;
         return 1;
      }
      const F64 u = cubeRoot(-q);
      y[0] = 2.0 * u;
      y[1] = -u;
      return 2;
   }
   if (D < 0.0)
   {
      // Three real roots (the trigonometric form); the cosine is kept in
      // -1..1 against rounding.
      const F64 cosine = -q / std::sqrt(-p * p * p);
      const F64 phi = OneThird * std::acos(cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine));
      const F64 t = 2.0 * std::sqrt(-p);
      y[0] = t * std::cos(phi);
      y[1] = -t * std::cos(phi + PiOverThree);
      y[2] = -t * std::cos(phi - PiOverThree);
      return 3;
   }
   const F64 sqrtD = std::sqrt(D);
   y[0] = cubeRoot(sqrtD - q) - cubeRoot(sqrtD + q);
   return 1;
}

U32 solveCubic(F64 a, F64 b, F64 c, F64 d, F64* x)
{
   if (isNearZero(a)) return solveQuadratic(b, c, d, x);
   // x^3 + A x^2 + B x + C; x = y - A/3 gives y^3 + 3p y + 2q.
   const F64 A = b / a, B = c / a, C = d / a;
   const F64 A2 = A * A;
   const F64 p = OneThird * (-OneThird * A2 + B);
   const F64 q = 0.5 * (TwoTwentySevenths * A * A2 - OneThird * A * B + C);
   const U32 count = solveDepressedCubic(p, q, x);
   shiftAndSort(x, count, -OneThird * A);
   return count;
}

// u and v of the quartic's factorisation: 0 when near zero, the square root
// when positive; false when negative (no real roots).
bool rootOrZero(F64& value)
{
   if (isNearZero(value))
      value = 0.0;
   else if (value > 0.0)
      value = std::sqrt(value);
   else
      return false;
   return true;
}

U32 solveQuartic(F64 a, F64 b, F64 c, F64 d, F64 e, F64* x)
{
   if (isNearZero(a)) return solveCubic(b, c, d, e, x);
   // x^4 + A x^3 + B x^2 + C x + E; x = y - A/4 gives y^4 + p y^2 + q y + r.
   const F64 A = b / a, B = c / a, C = d / a, E = e / a;
   const F64 A2 = A * A;
   const F64 p = B - 3.0 / 8.0 * A2;
   const F64 q = C + A2 * A / 8.0 - A * B / 2.0;
   const F64 r = E - 3.0 / 256.0 * A2 * A2 + B * A2 / 16.0 - A * C / 4.0;
   U32 count;
   if (isNearZero(r))
   {
      // y (y^3 + p y + q) = 0.
      count = solveCubic(1.0, 0.0, p, q, x);
      x[count++] = 0.0;
   }
   else
   {
      // The smallest root z of the resolvent cubic splits the quartic into
      // two quadratics.
      F64 resolvent[3];
      solveCubic(1.0, -p / 2.0, -r, r * p / 2.0 - q * q / 8.0, resolvent);
      const F64 z = resolvent[0];
      F64 u = z * z - r, v = 2.0 * z - p;
      if (!rootOrZero(u) || !rootOrZero(v)) return 0;
      const F64 s = q < 0.0 ? -1.0 : 1.0;
      count = solveQuadratic(1.0, s * v, z - u, x);
      count += solveQuadratic(1.0, -s * v, z + u, x + count);
   }
   shiftAndSort(x, count, -A / 4.0);
   return count;
}

// Runs a solver on F64 copies and stores the roots found as F32.
template <typename Solve> U32 storeRoots(F32* out, Solve solve)
{
   F64 roots[4];
   const U32 count = solve(roots);
   for (U32 i = 0; i < count; ++i)
      out[i] = F32(roots[i]);
   return count;
}
} // namespace

F32 mCubeRoot(F32 x)
{
   return F32(cubeRoot(x));
}

U32 MathC::mSolveQuadratic(F32 a, F32 b, F32 c, F32* x)
{
   return storeRoots(x, [&](F64* r) { return solveQuadratic(a, b, c, r); });
}

U32 MathC::mSolveCubic(F32 a, F32 b, F32 c, F32 d, F32* x)
{
   return storeRoots(x, [&](F64* r) { return solveCubic(a, b, c, d, r); });
}

U32 MathC::mSolveQuartic(F32 a, F32 b, F32 c, F32 d, F32 e, F32* x)
{
   return storeRoots(x, [&](F64* r) { return solveQuartic(a, b, c, d, e, r); });
}
