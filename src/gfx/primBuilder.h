// Immediate-mode drawing: loose geometry with a begin / vertex / end
// interface in the style of a fixed-function pipeline. A current colour and
// texture coordinate go with every vertex; vertices are written straight
// into a locked volatile buffer of the active device and drawn at primEnd
// with whatever states, textures and shaders the caller set. One primitive
// at a time; main thread only.
#pragma once

#include "gfx/gfxEnums.h"
#include "math/mPoint.h"

class ColorI;
class ColorF;

namespace GFX
{
// Starts a primitive of at most maxVertices vertices.
void primBegin(GFXPrimitiveType type, U32 maxVertices);
void primColorI(const ColorI& color);
void primColor4i(U8 red, U8 green, U8 blue, U8 alpha);
void primColor3i(U8 red, U8 green, U8 blue);
void primColorF(const ColorF& color);
// Channels 0..1, times 255 and truncated (unitToByte).
void primColor4f(F32 red, F32 green, F32 blue, F32 alpha);
// A 0..1 channel as the immediate-mode colour takes it: clamped, times 255
// and truncated.
U8 unitToByte(F32 value);
// The colour's channels each through unitToByte.
ColorI unitToBytes(const ColorF& color);
void primColor3f(F32 red, F32 green, F32 blue);
void primTexCoord2f(F32 u, F32 v);
// Vertices past maxVertices are dropped.
void primVertex3f(F32 x, F32 y, F32 z);
void primVertex2f(F32 x, F32 y);
void primVertex3fv(const Point3F& point);
// Unlocks and draws what was added.
void primEnd();
// Releases the vertex buffer (the devices' destruction calls it).
void primShutdown();
// The primitives a type makes of n vertices.
U32 primitiveCount(GFXPrimitiveType type, U32 vertexCount);
} // namespace GFX
