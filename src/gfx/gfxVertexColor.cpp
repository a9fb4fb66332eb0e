/*
 * Packs and unpacks colours by one process-wide order flag; changing it does not convert words
 * already packed.
 */
#include "gfx/gfxVertexColor.h"

namespace
{
bool gArgbOrder = false;
} // namespace

void GFXVertexColor::setArgbOrder(bool argb)
{
   gArgbOrder = argb;
}

bool GFXVertexColor::isArgbOrder()
{
   return gArgbOrder;
}

void GFXVertexColor::set(U8 red, U8 green, U8 blue, U8 alpha)
{
   // Red 255, green 128, blue 0, alpha 255 gives 0xFFFF8000 in ARGB order and 0xFF0080FF
   // otherwise.
   const U32 near = gArgbOrder ? blue : red, far = gArgbOrder ? red : blue;
   mPacked = (U32(alpha) << 24) | (far << 16) | (U32(green) << 8) | near;
}

void GFXVertexColor::set(const ColorF& color)
{
   set(U8(color.red * 255.0f), U8(color.green * 255.0f), U8(color.blue * 255.0f),
       U8(color.alpha * 255.0f));
}

ColorI GFXVertexColor::getColor() const
{
   const U8 near = U8(mPacked), far = U8(mPacked >> 16);
   return ColorI(gArgbOrder ? far : near, U8(mPacked >> 8), gArgbOrder ? near : far,
                 U8(mPacked >> 24));
}
