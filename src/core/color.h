// Colours: ColorI with byte channels (0..255) and ColorF with float channels
// (0..1), both in the order red, green, blue, alpha. Plain values, copied by
// value; streams write a ColorI as its four bytes in that order.
#pragma once

#include "platform/types.h"

class ColorF
{
public:
   F32 red = 0.0f;
   F32 green = 0.0f;
   F32 blue = 0.0f;
   F32 alpha = 1.0f;

   constexpr ColorF() = default;
   constexpr ColorF(F32 r, F32 g, F32 b, F32 a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}

   void set(F32 r, F32 g, F32 b, F32 a = 1.0f)
   {
      red = r;
      green = g;
      blue = b;
      alpha = a;
   }
   bool operator==(const ColorF&) const = default;
};

class ColorI
{
public:
   U8 red = 0;
   U8 green = 0;
   U8 blue = 0;
   U8 alpha = 255;

   constexpr ColorI() = default;
   constexpr ColorI(U8 r, U8 g, U8 b, U8 a = 255) : red(r), green(g), blue(b), alpha(a) {}
   // Each channel becomes the integer part of channel x 255 + 0.5, kept in its
   // low 8 bits: no clamping, so 1.0 gives 255 and 2.0 gives 254.
   explicit ColorI(const ColorF& color)
       : red(toByte(color.red)), green(toByte(color.green)), blue(toByte(color.blue)),
         alpha(toByte(color.alpha))
   {
   }

   void set(U8 r, U8 g, U8 b, U8 a = 255)
   {
      red = r;
      green = g;
      blue = b;
      alpha = a;
   }
   // Each channel times 1/255.
   ColorF toColorF() const
   {
      constexpr F32 scale = 1.0f / 255.0f;
      return ColorF(red * scale, green * scale, blue * scale, alpha * scale);
   }
   bool operator==(const ColorI&) const = default;

   // The float-to-byte rule above. Values whose integer part does not fit 32
   // bits (huge, infinite or NaN channels) give 0 instead of undefined behaviour.
   static U8 toByte(F32 channel)
   {
      const F32 scaled = channel * 255.0f + 0.5f;
      if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
      return U8(U32(S32(scaled)));
   }
};

static_assert(sizeof(ColorI) == 4 && sizeof(ColorF) == 16);

// Opaque white: the modulation colour that draws a picture as it is.
inline constexpr ColorI kWhite(255, 255, 255, 255);
