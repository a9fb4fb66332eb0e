// Colour conversions between RGB and HSV. r, g, b, saturation and value lie
// in 0..1; hue is in degrees, 0 up to 360 (any hue is taken modulo 360).
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
struct RgbColor
{
   F32 r = 0, g = 0, b = 0;
};

struct HsvColor
{
   F32 hue = 0, saturation = 0, value = 0;
};

HsvColor rgbToHsv(F32 r, F32 g, F32 b);
RgbColor hsvToRgb(F32 hue, F32 saturation, F32 value);
} // namespace Thaumarchs
