// Closed-form solvers for polynomials of degree 2, 3 and 4. The solvers are
// entries of the math routine table (mMathFn.h: mSolveQuadratic,
// mSolveCubic, mSolveQuartic): coefficients highest power first, the real
// roots returned in ascending order in x[0..count-1], later elements not
// written. A value strictly between -1e-8 and 1e-8 counts as zero, so a
// near-zero leading coefficient drops to the lower degree. The work is done
// in double precision; the roots are stored as F32.
#pragma once

#include "math/mMathFn.h"

// The real cube root: -pow(-x, k) for x < 0, else pow(x, k), with k the float
// nearest to 1/3.
F32 mCubeRoot(F32 x);
