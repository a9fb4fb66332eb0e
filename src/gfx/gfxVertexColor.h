// GFXVertexColor: the 32-bit colour word written into vertices. Its byte
// order follows the active back end: in ARGB order (alpha in bits 24-31, red
// 16-23, green 8-15, blue 0-7) once a back end that wants it has said so,
// otherwise with red and blue exchanged (red in bits 0-7, blue 16-23, which is
// R, G, B, A in memory on a little-endian machine).
#pragma once

#include "core/color.h"

class GFXVertexColor
{
public:
   GFXVertexColor() = default;
   GFXVertexColor(const ColorI& color) { set(color.red, color.green, color.blue, color.alpha); }

   void set(U8 red, U8 green, U8 blue, U8 alpha = 255);
   // Each channel times 255, truncated toward zero.
   void set(const ColorF& color);
   ColorI getColor() const;
   U32 getPacked() const { return mPacked; }
   bool operator==(const GFXVertexColor&) const = default;

   // Chosen by the back end when it is constructed.
   static void setArgbOrder(bool argb);
   static bool isArgbOrder();

private:
   U32 mPacked = 0;
};
static_assert(sizeof(GFXVertexColor) == 4);
