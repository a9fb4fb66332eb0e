#include "lighting/sceneLight.h"

#include <algorithm>

namespace
{
bool gSelfIllumOverride = false;
ColorF gSelfIllumColor(0, 0, 0, 1);
} // namespace

void LightColors::setSelfIlluminationOverride(bool on, const ColorF& color)
{
   gSelfIllumOverride = on;
   gSelfIllumColor = color;
}

bool LightColors::isSelfIlluminationOverridden()
{
   return gSelfIllumOverride;
}

const ColorF& LightColors::getSelfIlluminationColor()
{
   return gSelfIllumColor;
}

namespace
{
// 0..1; a channel that is not a number (a peer's datablock may carry one)
// counts as 0.
F32 unit(F32 value)
{
   return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
} // namespace

ColorF LightColors::clampColor(const ColorF& c)
{
   return ColorF(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
}
