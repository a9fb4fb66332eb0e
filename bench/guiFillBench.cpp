// The screen drawing's plain-coloured fills on the OpenGL device, drawn
// through the bitmap quads' program with the white texel against drawn
// untextured: a frame of 2,000 interface rows (a fill, a picture over it
// and a frame around it, as lists and buttons draw; argument 0: the fill
// and the frame alone), into a 512 x 512 render target, ending with
// glFinish. The two ways alternate frame by frame on one device; the
// medians are compared (the machine is shared). Run headless with
// SDL_VIDEODRIVER=offscreen (Mesa's llvmpipe).
#include "benchGL.h"
#include "benchTiming.h"

#include "gfx/GL/gfxGLDevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr U32 Rows = 2000;
constexpr U32 TargetSize = 512;

struct RowScene : BenchScene
{
   RowScene()
       : BenchScene(TargetSize, 12, 10, [](U32 x, U32 y) {
            return ColorI(U8(x * 20), U8(y * 25), 200, U8(128 + x * 10));
         })
   {
   }

   void frame(bool whiteTexel, bool icons)
   {
      device->mWhiteTexelFills = whiteTexel;
      begin();
      for (U32 i = 0; i < Rows; ++i)
      {
         const S32 x = S32(i % 20) * 25, y = S32(i / 20 % 40) * 12;
         device->drawRectFill(Point2I(x, y), Point2I(x + 23, y + 10),
                              ColorI(U8(i * 7), 60, U8(255 - i % 200), 160));
         device->mBitmapModulation = ColorI(255, 255, 255, 255);
         if (icons)
            device->drawBitmapAt(texture, Point2I(x + 2, y + 1));
         device->drawRectOutline(Point2I(x, y), Point2I(x + 23, y + 10), ColorI(255, 255, 0, 255));
      }
      glFinish();
   }
};

RowScene& rowScene()
{
   // Before the scene, so that the device and the scene come from that heap.
   static const bool heap = (useClientHeap(), true);
   (void)heap;
   static RowScene scene;
   return scene;
}

void BM_InterfaceRowsWhiteTexelVersusUntexturedFills(benchmark::State& state)
{
   const bool icons = state.range(0) != 0;
   std::vector<double> texel, untextured;
   for (auto _ : state)
   {
      texel.push_back(benchSecondsOf([&] { rowScene().frame(true, icons); }) * 1000.0);
      untextured.push_back(benchSecondsOf([&] { rowScene().frame(false, icons); }) * 1000.0);
   }
   const double a = benchMedian(texel), b = benchMedian(untextured);
   state.counters["whiteTexel_ms"] = a;
   state.counters["untextured_ms"] = b;
   state.counters["ratio"] = b > 0 ? a / b : 0;
   std::printf("2,000 interface rows a frame%s (median): fills through the white texel %.2f ms, "
               "untextured %.2f ms, ratio %.2f\n",
               icons ? "" : " without pictures", a, b, b > 0 ? a / b : 0.0);
}
BENCHMARK(BM_InterfaceRowsWhiteTexelVersusUntexturedFills)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// One way alone (first argument 1: through the white texel), for profiling
// and for counting the processor time of every thread (perf stat).
void BM_InterfaceRowsAlone(benchmark::State& state)
{
   // A frame before timing, as the comparison above has had: the first
   // draws compile the driver's shaders.
   rowScene().frame(true, true);
   rowScene().frame(false, true);
   for (auto _ : state)
      rowScene().frame(state.range(0) != 0, state.range(1) != 0);
}
BENCHMARK(BM_InterfaceRowsAlone)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
} // namespace
