// The one OpenGL device the benchmarks draw with: made on first use (with
// the string table, the console and the texture manager it needs) and
// destroyed when the benchmark program ends. Run headless with
// SDL_VIDEODRIVER=offscreen (Mesa's llvmpipe).
#pragma once

#include "gfx/texture/gfxTextureHandle.h"

class GFXGLDevice;
class ColorI;

GFXGLDevice* benchGLDevice();

// A frame's place on the benchmarks' device: a square RGBA render target
// and a static RGBA texture of width x height texels, each the colour of its
// place (both released with the scene).
struct BenchScene
{
   GFXGLDevice* device = nullptr;
   GFXTexHandle target;
   GFXTexHandle texture;
   U32 side = 0;

   BenchScene(U32 targetSide, U32 width, U32 height, ColorI (*colour)(U32 x, U32 y));
   ~BenchScene();
   // Draws into the target from here on: cleared to black, the screen
   // drawing's states, depth testing off.
   void begin();
};
