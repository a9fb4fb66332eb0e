// Plain records of the graphics layer: video modes, display adapters and the
// draw records of primitive buffers.
#pragma once

#include "gfx/gfxEnums.h"

struct GFXVideoMode
{
   S32 width = 800;
   S32 height = 600;
   U32 bitDepth = 32; // 16 or 32
   U32 refreshRate = 60;
   bool fullScreen = false;

   bool operator==(const GFXVideoMode&) const = default;
};

// The kinds of display adapter, and of the device made for one.
enum GFXAdapterType : U32
{
   GFXAdapterOpenGL = 0,
   GFXAdapterDirect3D9 = 1,
   GFXAdapterNull = 2, // draws nothing: headless runs and tests
};

struct GFXDisplayAdapter
{
   static constexpr U32 NameLength = 512;
   char name[NameLength] = {}; // the adapter's description, 0-terminated
   GFXAdapterType type = GFXAdapterOpenGL;
   U32 index = 0; // the adapter's ordinal
};

// One draw of a primitive buffer: drawIndexedPrimitive (type, minIndex,
// numVertices, startIndex, numPrimitives).
struct GFXPrimitive
{
   GFXPrimitiveType type = GFXPointList;
   U32 minIndex = 0;
   U32 startIndex = 0;
   U32 numPrimitives = 0;
   U32 numVertices = 0;
};
