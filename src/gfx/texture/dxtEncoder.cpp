// The DXT1 encoder: blocks from opaque pixels, and whole DDS images with
// their mip chains (the tiled terrain textures are made with it).
//
// A block's end points are 5:6:5 colours c0 > c1 (four-colour mode); the
// inner colours are (2 c0 + c1) / 3 and (c0 + 2 c1) / 3 as the decoder
// computes them. Candidates are scored by the summed squared error of the
// decoded colours against the pixels, so the stored block is the best of
// them as any decoder sees it.
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
using Colour = std::array<F32, 3>;

U32 expand5(U32 code)
{
   return (code << 3) | (code >> 2);
}

U32 expand6(U32 code)
{
   return (code << 2) | (code >> 4);
}

// For each 8-bit level, the pair of end point codes whose 2:1 mix comes
// closest to it (a flat block is then nearly exact, not rounded to 5:6:5).
struct MixTable
{
   U8 first[256], second[256];
   MixTable(U32 bits, U32 (*expand)(U32))
   {
      for (S32 level = 0; level < 256; ++level)
      {
         S32 best = 1 << 30;
         for (U32 a = 0; a < (1u << bits); ++a)
            for (U32 b = 0; b < (1u << bits); ++b)
            {
               const S32 error = std::abs(S32((2 * expand(a) + expand(b)) / 3) - level);
               if (error < best)
                  best = error, first[level] = U8(a), second[level] = U8(b);
            }
      }
   }
};

const MixTable& mix5()
{
   static const MixTable table(5, expand5);
   return table;
}

const MixTable& mix6()
{
   static const MixTable table(6, expand6);
   return table;
}

U32 clampCode(F32 value, U32 top)
{
   return U32(std::clamp(std::lround(value * F32(top) / 255.0f), 0l, long(top)));
}

U16 pack565(const Colour& c)
{
   return U16((clampCode(c[0], 31) << 11) | (clampCode(c[1], 63) << 5) | clampCode(c[2], 31));
}

// The four colours a decoder makes of the end points.
void blockPalette(U16 c0, U16 c1, S32 palette[4][3])
{
   const S32 a[3] = {S32(expand5(c0 >> 11)), S32(expand6((c0 >> 5) & 0x3F)), S32(expand5(c0 & 0x1F))};
   const S32 b[3] = {S32(expand5(c1 >> 11)), S32(expand6((c1 >> 5) & 0x3F)), S32(expand5(c1 & 0x1F))};
   for (U32 ch = 0; ch < 3; ++ch)
   {
      palette[0][ch] = a[ch];
      palette[1][ch] = b[ch];
      palette[2][ch] = (2 * a[ch] + b[ch]) / 3;
      palette[3][ch] = (a[ch] + 2 * b[ch]) / 3;
   }
}

// Each pixel's nearest palette index; returns the summed squared error.
U32 assignIndices(const U8 pixels[16][3], U16 c0, U16 c1, U8 indices[16])
{
   S32 palette[4][3];
   blockPalette(c0, c1, palette);
   U32 total = 0;
   for (U32 i = 0; i < 16; ++i)
   {
      U32 best = ~0u;
      for (U32 p = 0; p < 4; ++p)
      {
         U32 error = 0;
         for (U32 ch = 0; ch < 3; ++ch)
         {
            const S32 d = palette[p][ch] - S32(pixels[i][ch]);
            error += U32(d * d);
         }
         if (error < best)
            best = error, indices[i] = U8(p);
      }
      total += best;
   }
   return total;
}

struct EndPoints
{
   U16 c0, c1;
};

EndPoints oneColour(const Colour& mean)
{
   U32 level[3];
   for (U32 ch = 0; ch < 3; ++ch)
      level[ch] = U32(std::clamp(std::lround(mean[ch]), 0l, 255l));
   const MixTable &m5 = mix5(), &m6 = mix6();
   return {U16((m5.first[level[0]] << 11) | (m6.first[level[1]] << 5) | m5.first[level[2]]),
           U16((m5.second[level[0]] << 11) | (m6.second[level[1]] << 5) | m5.second[level[2]])};
}

// The direction of greatest spread (power iteration on the covariance).
Colour principalAxis(const U8 pixels[16][3], const Colour& mean)
{
   F32 cov[3][3] = {};
   for (U32 i = 0; i < 16; ++i)
      for (U32 a = 0; a < 3; ++a)
         for (U32 b = 0; b < 3; ++b)
            cov[a][b] += (pixels[i][a] - mean[a]) * (pixels[i][b] - mean[b]);
   Colour axis = {1.0f, 1.0f, 1.0f};
   for (U32 step = 0; step < 8; ++step)
   {
      Colour next;
      for (U32 a = 0; a < 3; ++a)
         next[a] = cov[a][0] * axis[0] + cov[a][1] * axis[1] + cov[a][2] * axis[2];
      const F32 length = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
      if (length <= 0.0f)
         return {1.0f, 1.0f, 1.0f};
      for (U32 a = 0; a < 3; ++a)
         axis[a] = next[a] / length;
   }
   return axis;
}

EndPoints axisFit(const U8 pixels[16][3], const Colour& mean)
{
   const Colour axis = principalAxis(pixels, mean);
   F32 low = 1e30f, high = -1e30f;
   for (U32 i = 0; i < 16; ++i)
   {
      F32 t = 0.0f;
      for (U32 ch = 0; ch < 3; ++ch)
         t += (pixels[i][ch] - mean[ch]) * axis[ch];
      low = std::min(low, t), high = std::max(high, t);
   }
   const F32 norm = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
   Colour a, b;
   for (U32 ch = 0; ch < 3; ++ch)
      a[ch] = mean[ch] + high * axis[ch] / norm, b[ch] = mean[ch] + low * axis[ch] / norm;
   return {pack565(a), pack565(b)};
}

// The end points refitted by least squares to the colours for given indices.
EndPoints leastSquares(const U8 pixels[16][3], const U8 indices[16], EndPoints fallback)
{
   static const F32 kWeights[4][2] = {{1, 0}, {0, 1}, {2.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3}};
   F32 aa = 0, ab = 0, bb = 0;
   Colour ax = {}, bx = {};
   for (U32 i = 0; i < 16; ++i)
   {
      const F32 wa = kWeights[indices[i]][0], wb = kWeights[indices[i]][1];
      aa += wa * wa, ab += wa * wb, bb += wb * wb;
      for (U32 ch = 0; ch < 3; ++ch)
         ax[ch] += wa * pixels[i][ch], bx[ch] += wb * pixels[i][ch];
   }
   const F32 det = aa * bb - ab * ab;
   if (std::fabs(det) < 1e-6f)
      return fallback;
   Colour a, b;
   for (U32 ch = 0; ch < 3; ++ch)
      a[ch] = (bb * ax[ch] - ab * bx[ch]) / det, b[ch] = (aa * bx[ch] - ab * ax[ch]) / det;
   return {pack565(a), pack565(b)};
}

// Four-colour mode needs c0 > c1: swapped end points swap the indices;
// equal ones decode every index as that colour only at index 0.
void storeBlock(EndPoints ends, U8 indices[16], U8 block[8])
{
   static const U8 kSwapped[4] = {1, 0, 3, 2};
   if (ends.c0 < ends.c1)
   {
      std::swap(ends.c0, ends.c1);
      for (U32 i = 0; i < 16; ++i)
         indices[i] = kSwapped[indices[i]];
   }
   else if (ends.c0 == ends.c1)
      std::fill(indices, indices + 16, U8(0));
   U32 bits = 0;
   for (U32 i = 0; i < 16; ++i)
      bits |= U32(indices[i]) << (2 * i);
   const U8 bytes[8] = {U8(ends.c0), U8(ends.c0 >> 8), U8(ends.c1), U8(ends.c1 >> 8),
                        U8(bits),    U8(bits >> 8),    U8(bits >> 16), U8(bits >> 24)};
   std::memcpy(block, bytes, 8);
}
} // namespace

void DXTEncoder::encodeDXT1Block(const U8* source, U32 bytesPerPixel, U8 block[8])
{
   U8 pixels[16][3];
   Colour mean = {};
   bool flat = true;
   for (U32 i = 0; i < 16; ++i)
      for (U32 ch = 0; ch < 3; ++ch)
      {
         pixels[i][ch] = source[i * bytesPerPixel + ch];
         mean[ch] += pixels[i][ch] / 16.0f;
         flat = flat && pixels[i][ch] == pixels[0][ch];
      }
   EndPoints best = oneColour(mean);
   U8 bestIndices[16], indices[16];
   U32 bestError = assignIndices(pixels, best.c0, best.c1, bestIndices);
   if (!flat)
   {
      EndPoints fit = axisFit(pixels, mean);
      for (U32 round = 0; round < 3; ++round)
      {
         const U32 error = assignIndices(pixels, fit.c0, fit.c1, indices);
         if (error < bestError)
            bestError = error, best = fit, std::memcpy(bestIndices, indices, 16);
         fit = leastSquares(pixels, indices, fit);
      }
   }
   storeBlock(best, bestIndices, block);
}

void DXTEncoder::encodeDXT1Image(const U8* pixels, U32 width, U32 height, U32 bytesPerPixel,
                                 U8* blocks)
{
   U8 gathered[16 * 4];
   for (U32 by = 0; by < height; by += 4)
      for (U32 bx = 0; bx < width; bx += 4, blocks += 8)
      {
         for (U32 y = 0; y < 4; ++y)
            for (U32 x = 0; x < 4; ++x)
            {
               const size_t row = std::min(by + y, height - 1), column = std::min(bx + x, width - 1);
               std::memcpy(gathered + (y * 4 + x) * bytesPerPixel,
                           pixels + (row * width + column) * bytesPerPixel, bytesPerPixel);
            }
         encodeDXT1Block(gathered, bytesPerPixel, blocks);
      }
}

std::unique_ptr<DDSFile> DXTEncoder::compressDXT1(const GBitmap& bitmap)
{
   const GFXFormat format = bitmap.getFormat();
   if ((format != GFXFormatR8G8B8 && format != GFXFormatR8G8B8A8) || bitmap.getNumMipLevels() == 0)
      return nullptr;
   GBitmap chain(bitmap);
   chain.buildMipLevels();

   auto dds = std::make_unique<DDSFile>();
   dds->mFlags = DDSFile::CompressedDataFlag | DDSFile::LinearSizeFlag | DDSFile::MipMapsFlag;
   dds->mWidth = chain.getWidth();
   dds->mHeight = chain.getHeight();
   dds->mFormat = GFXFormatDXT1;
   dds->mFourCC = makeFourCC('D', 'X', 'T', '1');
   dds->mMipMapCount = chain.getNumMipLevels();
   dds->mPitchOrLinearSize = dds->getSurfaceSize(0);
   auto surface = std::make_unique<DDSFile::SurfaceData>();
   for (U32 level = 0; level < chain.getNumMipLevels(); ++level)
   {
      surface->mMips.push_back(std::unique_ptr<U8[]>(new U8[dds->getSurfaceSize(level)]));
      encodeDXT1Image(chain.getBits(level), chain.getWidth(level), chain.getHeight(level),
                      chain.getBytesPerPixel(), surface->mMips.last().get());
   }
   dds->mSurfaces.push_back(std::move(surface));
   return dds;
}
