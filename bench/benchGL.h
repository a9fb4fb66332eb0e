// The one OpenGL device the benchmarks draw with: made on first use (with
// the string table, the console and the texture manager it needs) and
// destroyed when the benchmark program ends. Run headless with
// SDL_VIDEODRIVER=offscreen (Mesa's llvmpipe).
#pragma once

#include "gfx/texture/gfxTextureHandle.h"

class GFXGLDevice;
class ColorI;

GFXGLDevice* benchGLDevice();

// The allocator as the client's threads have it (posixMemory): blocks below
// the heap limit stay on the heap and what is freed is kept up to twice that.
// The driver allocates and frees at every draw; with glibc's start values a
// fresh process gives the heap's top back to the system after the draw and
// faults it in again for the next, which can be most of what a run alone
// would time, while any earlier large free (a benchmark before this one, the
// client's loading) raises the thresholds and ends it. A benchmark of drawing
// calls this before it starts.
void useClientHeap();

// A frame's place on the benchmarks' device: an RGBA render target (square,
// or of the screen's size, where the back buffer's depth buffer serves it)
// and a static RGBA texture of width x height texels, each the colour of its
// place (both released with the scene).
struct BenchScene
{
   GFXGLDevice* device = nullptr;
   GFXTexHandle target;
   GFXTexHandle texture;
   U32 targetWidth = 0, targetHeight = 0;

   BenchScene(U32 targetSide, U32 width, U32 height, ColorI (*colour)(U32 x, U32 y))
       : BenchScene(targetSide, targetSide, width, height, colour)
   {
   }
   BenchScene(U32 frameWidth, U32 frameHeight, U32 width, U32 height, ColorI (*colour)(U32 x, U32 y));
   ~BenchScene();
   // Draws into the target from here on: cleared to black, the screen
   // drawing's states, depth testing off.
   void begin();
};
