/*
 * Sends Point3F normalisation through the math routine table, in place.
 */
#include "math/mPoint.h"

#include "math/mMathFn.h"

void Point3F::normalize()
{
   mPoint3FNormalize(*this);
}
void Point3F::normalize(F32 length)
{
   mPoint3FNormalizeTo(*this, length);
}
