/*
 * Runs the 16-bit and 24-bit halving routines and the 24-to-16-bit conversion on tiny images and
 * compares the results with values worked out by hand. The calls go through the function pointers
 * in BitmapRoutines, so whichever routine is selected is the one under test. Two helpers size and
 * fill the destination for a halving, and a third packs 16-bit pixels for both inputs and
 * expectations. The last test clears a pointer and shows that select puts it back.
 */
#include "gfx/bitmapConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Red takes bits 11 to 15, green 6 to 10, blue 1 to 5 and the flag bit 0. Nothing is masked, so a
// channel above 31 would spill into its neighbour.
U16 pixel5551(U32 r, U32 g, U32 b, U32 flag)
{
   return U16((r << 11) | (g << 6) | (b << 1) | flag);
}

// Halves through the entry; the vectors are exactly as large as the images so
// that the sanitizer catches any read or write outside them.
std::vector<U16> halve5551(const std::vector<U16>& src, U32 width, U32 height)
{
   // Sides halve rounding down but stay at least 1: 3 x 3 gives 1 x 1 and 4 x 1 gives 2 x 1. The
   // 0xDEAD filler makes an unwritten pixel fail the comparison.
   std::vector<U16> dst((width > 1 ? width / 2 : 1) * (height > 1 ? height / 2 : 1), 0xDEAD);
   BitmapRoutines::halve5551(src.data(), dst.data(), width, height);
   return dst;
}

std::vector<U8> halveRGB(const std::vector<U8>& src, U32 width, U32 height)
{
   std::vector<U8> dst((width > 1 ? width / 2 : 1) * (height > 1 ? height / 2 : 1) * 3, 0xEE);
   BitmapRoutines::halveRGB(src.data(), dst.data(), width, height);
   return dst;
}
} // namespace

TEST(BitmapHalve5551, BlocksAveragePerChannelAndClearTheFlag)
{
   // 2 x 2: red 31+30+1+0 = 62 -> 15, green 1+2+3+4 = 10 -> 2, blue 123 -> 30.
   EXPECT_EQ(std::vector<U16>{pixel5551(15, 2, 30, 0)},
             halve5551({pixel5551(31, 1, 31, 1), pixel5551(30, 2, 31, 1), pixel5551(1, 3, 31, 1),
                        pixel5551(0, 4, 30, 1)},
                       2, 2));
   // One pixel tall or wide: pairs, (a + b) >> 1.
   EXPECT_EQ((std::vector<U16>{pixel5551(15, 0, 1, 0), pixel5551(31, 31, 31, 0)}),
             halve5551({pixel5551(31, 0, 2, 1), pixel5551(0, 1, 1, 1), pixel5551(31, 31, 31, 1),
                        pixel5551(31, 31, 31, 1)},
                       4, 1));
   // The sums 41, 9 and 15 shift down to 20, 4 and 7. These pairs round down, unlike those of the
   // 24-bit routine.
   EXPECT_EQ(std::vector<U16>{pixel5551(20, 4, 7, 0)},
             halve5551({pixel5551(21, 4, 7, 1), pixel5551(20, 5, 8, 0)}, 1, 2));
   EXPECT_EQ(std::vector<U16>{pixel5551(9, 8, 7, 0)}, halve5551({pixel5551(9, 8, 7, 1)}, 1, 1));
}

TEST(BitmapHalve5551, OddSizesLeaveTheLastRowAndColumnOut)
{
   std::vector<U16> src(9, pixel5551(31, 31, 31, 1));
   // These four indices are the top left 2 x 2 block of a row width of 3. Reading a white pixel
   // from the last row or column would change the average.
   src[0] = src[1] = src[3] = src[4] = pixel5551(4, 8, 12, 0);
   EXPECT_EQ(std::vector<U16>{pixel5551(4, 8, 12, 0)}, halve5551(src, 3, 3));
}

TEST(BitmapHalveRGB, BlocksRoundPerChannel)
{
   // 2 x 2: (10 + 20 + 30 + 41 + 2) >> 2 = 25; (255 * 4 + 2) >> 2 = 255; (0+0+0+3+2) >> 2 = 1.
   EXPECT_EQ((std::vector<U8>{25, 255, 1}),
             halveRGB({10, 255, 0, 20, 255, 0, 30, 255, 0, 41, 255, 3}, 2, 2));
   // Pairs: (a + b + 1) >> 1.
   EXPECT_EQ((std::vector<U8>{11, 128, 0, 200, 200, 200}),
             halveRGB({10, 255, 0, 11, 0, 0, 200, 200, 200, 200, 200, 200}, 4, 1));
   EXPECT_EQ((std::vector<U8>{11, 128, 1}), halveRGB({10, 255, 1, 11, 0, 0}, 1, 2));
}

TEST(BitmapHalveRGB, AFlatImageStaysFlat)
{
   const U32 width = 4, height = 4;
   std::vector<U8> src;
   for (U32 i = 0; i < width * height; ++i)
      src.insert(src.end(), {10, 20, 30});
   std::vector<U8> level1 = halveRGB(src, width, height);
   EXPECT_EQ((std::vector<U8>{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}), level1);
   // The 2 x 2 result is fed back in, so a rounding drift would show up over two steps.
   EXPECT_EQ((std::vector<U8>{10, 20, 30}), halveRGB(level1, 2, 2));
   EXPECT_EQ((std::vector<U8>{10, 20, 30}), halveRGB({10, 20, 30}, 1, 1));
}

TEST(BitmapConvertRGBTo5551, TopFiveBitsAndFlagSet)
{
   // The third pixel, 0x80 0x40 0x08, keeps 16, 8 and 1: 0x8000 + 0x0200 + 0x0002 + flag = 0x8203.
   // A channel of 7 loses its three low bits and becomes 0.
   const std::vector<U8> src = {255, 255, 255, 0, 0, 0, 0x80, 0x40, 0x08, 7, 7, 7, 0xF8, 0, 0};
   const std::vector<U16> expected = {0xFFFF, 0x0001, 0x8203, 0x0001, 0xF801};
   std::vector<U16> dst(5);
   BitmapRoutines::convertRGBTo5551(src.data(), dst.data(), 5);
   EXPECT_EQ(expected, dst);

   // In place: the 16-bit pixels overwrite the front of the 24-bit buffer.
   std::vector<U16> inPlace(8);
   // Fifteen bytes go into a buffer of sixteen. Converting front to back is sound because pixel i
   // is written at byte 2i, which is not beyond its source at 3i.
   std::memcpy(inPlace.data(), src.data(), src.size());
   BitmapRoutines::convertRGBTo5551(reinterpret_cast<U8*>(inPlace.data()), inPlace.data(), 5);
   EXPECT_EQ(expected, std::vector<U16>(inPlace.begin(), inPlace.begin() + 5));
}

TEST(BitmapRoutines, SelectionPointsEveryEntryAtARoutine)
{
   // Cleared first, so that the comparison below proves select assigned it.
   BitmapRoutines::halveRGB = nullptr;
   BitmapRoutines::select(0xFFFFFFFFu);
   EXPECT_EQ(&BitmapRoutines::halve5551Portable, BitmapRoutines::halve5551);
   EXPECT_EQ(&BitmapRoutines::halveRGBPortable, BitmapRoutines::halveRGB);
   EXPECT_EQ(&BitmapRoutines::convertRGBTo5551Portable, BitmapRoutines::convertRGBTo5551);
}
