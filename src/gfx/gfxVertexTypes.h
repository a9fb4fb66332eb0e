// The vertex layouts of screen drawing and immediate mode, with their vertex
// format codes (the flexible-vertex-format numbers the buffers carry).
#pragma once

#include "gfx/gfxVertexColor.h"
#include "math/mPoint.h"

// Position and colour; format code 66.
struct GFXVertexPC
{
   static constexpr U32 FormatCode = 66;
   Point3F point;
   GFXVertexColor color;
};
static_assert(sizeof(GFXVertexPC) == 16);

// Position, colour and one texture coordinate pair; format code 322.
struct GFXVertexPCT
{
   static constexpr U32 FormatCode = 322;
   Point3F point;
   GFXVertexColor color;
   Point2F texCoord;
};
static_assert(sizeof(GFXVertexPCT) == 24);
