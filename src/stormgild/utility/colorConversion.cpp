#include "stormgild/utility/colorConversion.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
HsvColor rgbToHsv(F32 r, F32 g, F32 b)
{
   HsvColor hsv;
   hsv.value = std::max({r, g, b});
   F32 min = std::min({r, g, b});
   if (hsv.value == 0)
      return hsv;
   F32 range = hsv.value - min;
   hsv.saturation = range / hsv.value;
   if (range == 0)
      return hsv;
   if (r == hsv.value)
      hsv.hue = 60 * ((g - b) / range);
   else if (g == hsv.value)
      hsv.hue = 60 * ((b - r) / range + 2);
   else
      hsv.hue = 60 * ((r - g) / range + 4);
   if (hsv.hue < 0)
      hsv.hue += 360;
   return hsv;
}

// The hue is wrapped into 0..360 first (a hue that is not a number counts as
// 0): 360 itself would pick a seventh sector that the six cases lack.
RgbColor hsvToRgb(F32 hue, F32 saturation, F32 value)
{
   if (saturation == 0)
      return {value, value, value};
   F32 wrapped = std::isfinite(hue) ? std::fmod(hue, 360.0f) : 0.0f;
   if (wrapped < 0)
      wrapped += 360.0f;
   F32 h = wrapped / 60;
   S32 sector = std::min(S32(std::floor(h)), 5);
   F32 f = h - F32(sector);
   F32 p = value * (1 - saturation);
   F32 q = value * (1 - saturation * f);
   F32 t = value * (1 - saturation * (1 - f));
   switch (sector)
   {
   case 0:
      return {value, t, p};
   case 1:
      return {q, value, p};
   case 2:
      return {p, value, t};
   case 3:
      return {p, q, value};
   case 4:
      return {t, p, value};
   default:
      return {value, p, q};
   }
}
} // namespace Thaumarchs
