// Scalar math functions of the engine. The integer functions below size bit
// fields and textures: powers of two, the highest set bit, bits needed.
#pragma once

#include "platform/types.h"

#include <bit>

// The index of the highest set bit of n; -1 for 0.
constexpr S32 floorLog2(U32 n)
{
   return S32(std::bit_width(n)) - 1;
}

// The smallest power of two that is at least n; a power of two gives itself.
// 0 gives 2^31. Above 2^31 no 32-bit power of two is large enough: those values
// give 2^31, the largest there is, so callers must keep n at most 2^31.
constexpr U32 nextPowerOfTwo(U32 n)
{
   if (n == 0 || n > 0x80000000u)
      return 0x80000000u;
   S32 bits = floorLog2(n - 1) + 1; // at most 31 here
   return U32(1) << bits;
}

// The number of bits needed to write n: floorLog2(n) + 1, and 1 for 0.
constexpr S32 bitWidth(U32 n)
{
   return n ? floorLog2(n) + 1 : 1;
}
