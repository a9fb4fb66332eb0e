// The math library's front door: the value types of the engine's geometry,
// the math routine table, the rotation conversions, the random generators,
// the polynomial solvers and the geometric queries.
//
// Start here: mMatrix.h states the matrix conventions every transform relies
// on (row by row, column vectors, translation in column 3, +z up); mMathFn.h
// holds the routine table that the heavier operations go through. All types
// are plain values owned by whoever holds them. The routine table and the
// random generators are process-wide and for the main thread only.
#pragma once

#include "core/color.h"
#include "math/mAngAxis.h"
#include "math/mBox.h"
#include "math/mMathFn.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mQuat.h"
#include "math/mRect.h"
#include "platform/types.h"

namespace Math
{
// Installs the math routine table for the processor: properties 0 means the
// detected processor properties, otherwise the given bits masked by the
// detected ones (CPU_PROP_* of platform/platformProcessor.h). Prints "Math Init:"
// and one line per installed extension. Main thread only.
void init(U32 properties = 0);
// The installation for a mask already combined with the detected properties.
void install(U32 mask);
} // namespace Math
