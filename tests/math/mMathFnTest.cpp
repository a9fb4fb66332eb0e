/*
 * Checks the 32-bit power-of-two helpers at compile time and at run time, mainly at their edges:
 * zero, exact powers, their neighbours and U32_MAX. The run-time tests pass tables of inputs and
 * expected values to one shared helper, which names the input of a failing row.
 */
#include "math/mMathFn.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

static_assert(nextPowerOfTwo(17) == 32 && floorLog2(8) == 3 && bitWidth(5) == 3,
              "the power-of-two functions work in constant expressions");

// Checks fn(n) against each row's expected value.
template <typename T>
void expectResults(std::initializer_list<std::pair<U32, T>> rows, T (*fn)(U32))
{
   for (const auto& [n, result] : rows)
      EXPECT_EQ(result, fn(n)) << "n " << n;
}

TEST(NextPowerOfTwo, SmallestPowerAtLeastN)
{
   // Above 2^31 no 32-bit power of two is large enough: the largest is given.
   expectResults<U32>({{0, 0x80000000u},
                       {1, 1},
                       {2, 2},
                       {3, 4},
                       {16, 16},
                       {17, 32},
                       {0x7FFFFFFFu, 0x80000000u},
                       {0x80000000u, 0x80000000u},
                       {0x80000001u, 0x80000000u},
                       {U32_MAX, 0x80000000u}},
                      nextPowerOfTwo);
}

TEST(FloorLog2, IndexOfHighestSetBit)
{
   // Zero has no set bit and gives -1, so a caller using the result as a shift count must rule out
   // 0 first.
   expectResults<S32>(
       {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {1024, 10}, {0x80000000u, 31}, {U32_MAX, 31}}, floorLog2);
}

TEST(BitWidth, BitsNeededToWriteN)
{
   // For nonzero n this is floorLog2(n) + 1: 5 is 101 in binary, so 2 + 1 = 3. Zero still takes
   // one digit.
   expectResults<S32>({{0, 1}, {1, 1}, {2, 2}, {5, 3}, {255, 8}, {256, 9}, {U32_MAX, 32}},
                      bitWidth);
}
