// The image fixtures of tests/fixtures/gfx (made by makeFixtures.py there)
// and helpers to read them: the pattern every picture of the pattern holds,
// whole files as bytes, and streams over bytes.
#pragma once

#include "core/color.h"
#include "core/memStream.h"
#include "gfx/bitmap/gBitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ImageFixtures
{
constexpr U32 Width = 5, Height = 3;
// Rows top first.
inline const ColorI kPattern[Width * Height] = {
   {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 255}, {0, 0, 0},
   {10, 20, 30},    {40, 50, 60},    {70, 80, 90},    {100, 110, 120}, {130, 140, 150},
   {160, 170, 180}, {190, 200, 210}, {220, 230, 240}, {250, 5, 15},    {25, 35, 45},
};
// The RGBA pattern's alpha: 255 - 17 i.
inline U8 patternAlpha(U32 i)
{
   return U8(255 - 17 * i);
}
// The grey pattern (4 x 2).
inline const U8 kGreys[8] = {0, 60, 120, 180, 240, 30, 90, 255};

inline std::string path(const std::string& name)
{
   return std::string(THAUM_FIXTURES) + "/gfx/" + name;
}

inline std::vector<U8> bytesOf(const std::string& name)
{
   std::vector<U8> bytes;
   if (FILE* f = std::fopen(path(name).c_str(), "rb"))
   {
      int c;
      while ((c = std::fgetc(f)) != EOF)
         bytes.push_back(U8(c));
      std::fclose(f);
   }
   return bytes;
}

// A read-only stream over the bytes (which must outlive it).
inline std::unique_ptr<MemStream> streamOver(std::vector<U8>& bytes)
{
   return std::make_unique<MemStream>(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                                      true, false);
}

// Within tolerance on each of the four channels.
inline bool near(const ColorI& a, const ColorI& b, int tolerance)
{
   return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

inline std::string describe(const ColorI& c)
{
   return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
          std::to_string(c.blue) + "," + std::to_string(c.alpha) + ")";
}

// Every pixel of the bitmap against the pattern (alpha from patternAlpha when
// withAlpha, else 255), within the tolerance.
inline void expectPattern(const GBitmap& bitmap, bool withAlpha, int tolerance = 0)
{
   ASSERT_EQ(Width, bitmap.getWidth());
   ASSERT_EQ(Height, bitmap.getHeight());
   for (U32 y = 0; y < Height; ++y)
      for (U32 x = 0; x < Width; ++x)
      {
         ColorI expected = kPattern[y * Width + x], actual;
         expected.alpha = withAlpha ? patternAlpha(y * Width + x) : 255;
         ASSERT_TRUE(bitmap.getColor(x, y, actual));
         EXPECT_TRUE(near(expected, actual, tolerance))
             << "pixel " << x << "," << y << " expected " << describe(expected) << " got "
             << describe(actual);
      }
}
} // namespace ImageFixtures
