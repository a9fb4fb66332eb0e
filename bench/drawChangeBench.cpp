// What a screen draw costs the drawing thread by what changes before it: 64
// small bitmap quads a frame, each its own draw, with nothing changed
// between them, or with the texture, the clip rectangle or the blending
// changed before each; and one draw of 400 glyph-sized quads. On llvmpipe
// each draw's set-up (state changes, triangle set-up and binning) runs on
// the drawing thread; its processor time is reported.
#include "benchGL.h"
#include "benchTiming.h"

#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr U32 Draws = 64;
constexpr U32 Frames = 200;

enum Change : int
{
   Nothing,
   Texture,
   ClipRect,
   Blending,
};
const char* const ChangeNames[] = {"nothing", "texture", "clip rectangle", "blending"};

struct ChangeScene : BenchScene
{
   GFXTexHandle other;

   ChangeScene()
       : BenchScene(1024, 768, 16, 16,
                    [](U32 x, U32 y) { return ColorI(U8(x * 16), U8(y * 16), 90, 255); })
   {
      auto* bitmap = new GBitmap(16, 16, false, GFXFormatR8G8B8A8);
      for (U32 i = 0; i < 16 * 16 * 4; ++i)
         bitmap->getWritableBits()[i] = U8(i * 7);
      other.setFromBitmap(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   }

   void frame(Change change)
   {
      begin();
      const RectI screen(0, 0, 1024, 768);
      device->setClipRect(screen);
      for (U32 i = 0; i < Draws; ++i)
      {
         const bool odd = i & 1;
         if (change == ClipRect)
            device->setClipRect(odd ? RectI(0, 0, 1000, 700) : screen);
         device->mBitmapModulation = ColorI(255, 255, 255, change == Blending && odd ? 200 : 255);
         GFXTextureObject* picture = change == Texture && odd ? other.get() : texture.get();
         device->drawBitmapAt(picture, Point2I(S32(i % 32) * 20, S32(i / 32) * 20));
      }
      glFinish();
   }
};

void BM_ScreenDrawByWhatChanges(benchmark::State& state)
{
   useClientHeap();
   static ChangeScene* const scene = new ChangeScene;
   const Change change = Change(state.range(0));
   scene->frame(change);
   std::vector<double> thread;
   for (auto _ : state)
      for (U32 f = 0; f < Frames; ++f)
      {
         const double start = benchThreadSeconds();
         scene->frame(change);
         thread.push_back((benchThreadSeconds() - start) * 1e6 / Draws);
      }
   state.counters["us_a_draw"] = benchMedian(thread);
   std::printf("a screen draw changing %s: %.2f us of the drawing thread\n", ChangeNames[change],
               benchMedian(thread));
}
BENCHMARK(BM_ScreenDrawByWhatChanges)->DenseRange(Nothing, Blending)->Iterations(1);
} // namespace

namespace
{
// One draw of 400 glyph-sized quads (two triangles each, as text is drawn):
// the drawing thread's time for the draw, and for the frame without it.
constexpr U32 Glyphs = 400;
void BM_OneDrawOfManyGlyphQuads(benchmark::State& state)
{
   useClientHeap();
   static ChangeScene* const scene = new ChangeScene;
   GFXDevice* device = scene->device;
   const auto frame = [&](bool draw)
   {
      scene->begin();
      device->setClipRect(RectI(0, 0, 1024, 768));
      GFXVertexBufferHandle buffer;
      buffer.set(device, Glyphs * 6, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
                 GFXBufferTypeVolatile);
      auto* v = static_cast<GFXVertexPCT*>(buffer.lock());
      for (U32 q = 0; q < Glyphs; ++q)
      {
         const F32 x = F32(q % 40) * 8.0f - 0.5f, y = F32(q / 40) * 14.0f - 0.5f;
         const Point2F corners[4] = {{x, y}, {x + 7, y}, {x, y + 12}, {x + 7, y + 12}};
         const U32 order[6] = {0, 1, 2, 2, 1, 3};
         for (U32 k = 0; k < 6; ++k)
         {
            const Point2F& p = corners[order[k]];
            v[q * 6 + k].point.set(p.x, p.y, 0);
            v[q * 6 + k].color = ColorI(255, 255, 255, 255);
            v[q * 6 + k].texCoord.set((p.x - x) / 16.0f, (p.y - y) / 16.0f);
         }
      }
      buffer.unlock();
      device->setRenderState(GFXRSAlphaBlendEnable, 1);
      device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
      device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
      device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
      device->setTexture(0, scene->texture);
      device->setCurrentVertexBuffer(buffer);
      if (draw)
         device->drawPrimitive(GFXTriangleList, 0, Glyphs * 2);
      glFinish();
   };
   frame(true);
   std::vector<double> with, without;
   for (auto _ : state)
      for (U32 f = 0; f < Frames; ++f)
         for (const bool draw : {true, false})
         {
            const double start = benchThreadSeconds();
            frame(draw);
            (draw ? with : without).push_back((benchThreadSeconds() - start) * 1e6);
         }
   const double draw = benchMedian(with) - benchMedian(without);
   state.counters["us_a_glyph"] = draw / Glyphs;
   std::printf("one draw of %u glyph quads: %.0f us of the drawing thread, %.2f us a glyph\n",
               Glyphs, draw, draw / Glyphs);
}
BENCHMARK(BM_OneDrawOfManyGlyphQuads)->Iterations(1);
} // namespace
