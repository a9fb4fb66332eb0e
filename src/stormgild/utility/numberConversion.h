// Float to integer conversions for numbers that come from the game server.
// A plain cast of a value beyond the integer's range, or of NaN, is undefined;
// these truncate toward zero as the cast does for every value in range, clamp
// the others to the S32 range and give 0 for NaN. Counts and sums the server
// drives (stack sizes, stock, resource totals) add with saturation, so that
// no value it sends can make a signed addition overflow.
#pragma once

#include "platform/types.h"

#include <cmath>

namespace Thaumarchs
{
inline S32 truncateToS32(F64 value)
{
   if (std::isnan(value))
      return 0;
   if (value >= 2147483647.0)
      return S32_MAX;
   if (value <= -2147483648.0)
      return S32_MIN;
   return S32(value);
}

inline S32 clampToS32(S64 value)
{
   return value > S32_MAX ? S32_MAX : value < S32_MIN ? S32_MIN : S32(value);
}

// a + b, held at the ends of the S32 range.
inline S32 addSaturated(S32 a, S32 b)
{
   return clampToS32(S64(a) + S64(b));
}

inline S32 ceilToS32(F64 value)
{
   return truncateToS32(std::ceil(value));
}
} // namespace Thaumarchs
