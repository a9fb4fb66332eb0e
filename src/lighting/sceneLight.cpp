#include "lighting/sceneLight.h"

namespace
{
bool gSelfIllumOverride = false;
ColorF gSelfIllumColor(0, 0, 0, 1);
} // namespace

void SceneLighting::setSelfIlluminationOverride(bool on, const ColorF& color)
{
   gSelfIllumOverride = on;
   gSelfIllumColor = color;
}

bool SceneLighting::isSelfIlluminationOverridden()
{
   return gSelfIllumOverride;
}

const ColorF& SceneLighting::getSelfIlluminationColor()
{
   return gSelfIllumColor;
}
