// What the light and sun flares share when they draw: the fade that
// follows the line of sight, the size link to the colour's luminance, the
// three blend modes and the textured quad. The flares draw through the
// device's fixed-function states (no shaders of their own); main thread only.
#pragma once

#include "core/color.h"
#include "math/mPoint.h"

class GFXDevice;

namespace fxFlare
{
// The luminance of a colour (its red, green and blue weighted as the eye
// sees them): a flare whose size follows its colour shrinks to nothing
// for black.
inline F32 luminance(const ColorF& colour)
{
   return 0.212671f * colour.red + 0.71516f * colour.green + 0.072169f * colour.blue;
}

// The fade after dt seconds: it rises towards 1 while visible and falls
// towards 0 while not, fadeTime seconds for the whole way. A fadeTime of 0
// or less switches at once.
F32 stepFade(F32 fade, bool visible, F32 dt, F32 fadeTime);

// The fixed-function set-up of a flare's quad, pushed as a state log that
// the caller pops: no shaders, culling or lighting, depth tested or not but
// never written, stage 0 taking the texture (argument 1) and the vertex
// colour (argument 2) for colour and alpha with the operations given,
// stage 1 off.
void pushQuadStates(GFXDevice* device, bool depthTest, U32 colourOp, U32 alphaOp);

// Blending of the flare modes: 0 adds by the source alpha (source alpha,
// one), 1 blends (source alpha, inverse source alpha), 2 adds (one, one).
// Another mode prints "<owner>: Invalid Blend Mode Selected!" and blends
// as mode 0. Turns alpha blending on.
void setBlendMode(GFXDevice* device, S32 mode, const char* owner);

// Draws a triangle fan of the four corners in the colour (alpha opaque),
// the texture of stage 0 laid on them from (0, 0) at the first corner over
// (1, 0) and (1, 1) to (0, 1) at the last.
void drawQuad(const Point3F (&corners)[4], const ColorF& colour);
} // namespace fxFlare
