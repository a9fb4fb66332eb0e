// SceneLight: one light of the scene, whatever owns it (the sun, light
// objects, lights of effects and shapes, the ambient light the light manager
// makes up for one object). Owners embed the record and keep it alive while
// it is registered with the light manager, which never frees a light.
//
// The same record is what a material reads while it draws: position,
// direction, the colours, the scale of the range, the matrix that takes
// object space into the attenuation volume and the optional mask cube.
#pragma once

#include "core/color.h"
#include "core/stringTable.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

class GFXCubemap;

struct SceneLight
{
   enum Type : S32
   {
      Point = 0,
      Spot = 1,
      Vector = 2, // directional: the sun
      Ambient = 3,
      SGStaticPoint = 4, // static lights take part in the mission lighting pass
      SGStaticSpot = 5,
   };
   // Feature levels of the dynamic-lighting material variants.
   enum SupportedFeatures : S32
   {
      Full = 0,
      NoCube = 1,
      NoSpecCube = 2,
   };

   S32 type = Vector;
   // Point and spot lights: where the light stands; the made-up ambient
   // light: direction x -10000.
   Point3F position = Point3F(0, 0, 0);
   // Directional lights: where the light travels; spot lights: the opposite
   // of where the cone opens.
   Point3F direction = Point3F(0, 0, 1);
   ColorF color = ColorF(0, 0, 0, 1);
   ColorF ambient = ColorF(0, 0, 0, 1);
   F32 radius = 1.0f;
   S32 score = 0;
   S32 supportedFeatures = NoSpecCube;
   F32 spotAngle = 90.0f; // full cone, degrees
   bool assignedToObject = false;
   bool castsShadows = true;
   bool diffuseRestrictZone = false;
   // The ambient share only reaches surfaces in the light's own zones.
   bool ambientRestrictZone = false;
   // The zones the light stands in (at most two); -1 for none.
   S32 zone[2] = {-1, -1};
   F32 localAmbientAmount = 0.0f;
   bool smoothSpotLight = false;
   bool doubleSidedAmbient = false;
   bool assignedToParticleSystem = false;
   StringTableEntry lightingModelName = nullptr; // null: the default model
   bool useNormals = true;
   MatrixF lightTransform;
   PlaneF spotPlane = PlaneF(0, 0, 0, 0);
   GFXCubemap* maskCube = nullptr; // not owned

   // What the materials read besides: the scale of the light's range in the
   // shaders and the object-to-attenuation-volume matrix.
   F32 rangeScale = 0.0f;
   MatrixF lightingMatrix;

   bool isInZone(S32 zoneId) const { return zone[0] == zoneId || zone[1] == zoneId; }
   bool affectsZone(S32 zoneId) const { return !diffuseRestrictZone || isInZone(zoneId); }
   bool isDirectionalOrAmbient() const { return type == Vector || type == Ambient; }
   bool isSpot() const { return type == Spot || type == SGStaticSpot; }
};

// The self-illumination colour the light manager publishes for the object
// being drawn: while collected, emissive stages draw in it instead of their
// own colour.
namespace LightColors
{
// Every channel (alpha included) times factor.
inline ColorF scaleColor(const ColorF& c, F32 factor)
{
   return ColorF(c.red * factor, c.green * factor, c.blue * factor, c.alpha * factor);
}
inline ColorF addColors(const ColorF& a, const ColorF& b)
{
   return ColorF(a.red + b.red, a.green + b.green, a.blue + b.blue, a.alpha + b.alpha);
}
// Every channel kept in 0..1 (a channel that is not a number becomes 0).
ColorF clampColor(const ColorF& c);

void setSelfIlluminationOverride(bool on, const ColorF& color);
bool isSelfIlluminationOverridden();
const ColorF& getSelfIlluminationColor();
} // namespace LightColors
