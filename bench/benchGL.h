// The one OpenGL device the benchmarks draw with: made on first use (with
// the string table, the console and the texture manager it needs) and
// destroyed when the benchmark program ends. Run headless with
// SDL_VIDEODRIVER=offscreen (Mesa's llvmpipe).
#pragma once

class GFXGLDevice;

GFXGLDevice* benchGLDevice();
