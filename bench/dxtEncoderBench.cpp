// The DXT1 encoder: a 1024 x 1024 picture (a diagonal gradient with a
// little noise, as terrain textures are) encoded block by block, and one
// 256-pixel terrain tile compressed with its whole mip chain. Throughput is
// in megabytes of RGB input a second.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<U8> benchPicture(U32 side)
{
   std::mt19937 random(7);
   std::vector<U8> rgb(size_t(side) * side * 3);
   for (U32 y = 0; y < side; ++y)
      for (U32 x = 0; x < side; ++x)
      {
         const U32 t = (x + y) * 255 / (2 * side - 2);
         U8* pixel = &rgb[(size_t(y) * side + x) * 3];
         pixel[0] = U8(std::min(255u, 26 + t * 3 / 4 + U32(random() % 12)));
         pixel[1] = U8(std::min(255u, 77 + t / 2 + U32(random() % 12)));
         pixel[2] = U8(std::min(255u, 46 + t / 3 + U32(random() % 12)));
      }
   return rgb;
}

void DXT1EncodeImage(benchmark::State& state)
{
   constexpr U32 Side = 1024;
   const std::vector<U8> rgb = benchPicture(Side);
   std::vector<U8> blocks(size_t(Side / 4) * (Side / 4) * 8);
   const auto start = std::chrono::steady_clock::now();
   for (auto _ : state)
   {
      DXTEncoder::encodeDXT1Image(rgb.data(), Side, Side, 3, blocks.data());
      benchmark::DoNotOptimize(blocks.data());
   }
   const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
   char line[120];
   std::snprintf(line, sizeof(line), "DXT1 encoder: %.1f MB/s of RGB pixels",
                 seconds > 0 ? double(state.iterations()) * double(rgb.size()) / seconds / 1e6 : 0.0);
   setSummaryLine("dxt1 encoder", line);
}
BENCHMARK(DXT1EncodeImage)->Unit(benchmark::kMillisecond);

void DXT1CompressTileWithMips(benchmark::State& state)
{
   constexpr U32 Side = 256;
   const std::vector<U8> rgb = benchPicture(Side);
   GBitmap tile(Side, Side, false, GFXFormatR8G8B8);
   std::copy(rgb.begin(), rgb.end(), tile.getWritableBits(0));
   for (auto _ : state)
   {
      std::unique_ptr<DDSFile> dds = DXTEncoder::compressDXT1(tile);
      benchmark::DoNotOptimize(dds.get());
   }
   state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(DXT1CompressTileWithMips)->Unit(benchmark::kMillisecond);
} // namespace
