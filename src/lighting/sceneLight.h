// SceneLight: what a material needs to know of one light while it draws:
// where it is, where it points, its colours, the scale of its range, the
// matrix that takes object space into its attenuation texture and an
// optional mask cube. The lighting system fills these; a zeroed record is
// "no light" (black, at the origin).
#pragma once

#include "core/color.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class GFXCubemap;

struct SceneLight
{
   Point3F position = Point3F(0, 0, 0);
   Point3F direction = Point3F(0, 0, 0);
   ColorF color = ColorF(0, 0, 0, 0);
   ColorF ambient = ColorF(0, 0, 0, 0);
   F32 rangeScale = 0.0f;
   MatrixF lightingMatrix;
   GFXCubemap* maskCube = nullptr; // not owned
};

// The lighting system's self-illumination override: when on, emissive
// stages draw in its colour instead of their own.
namespace SceneLighting
{
void setSelfIlluminationOverride(bool on, const ColorF& color);
bool isSelfIlluminationOverridden();
const ColorF& getSelfIlluminationColor();
} // namespace SceneLighting
