/*
 * Computes how strongly one light reaches a point, a box or a sphere, with a choice of falloff
 * curves that scripts and lights pick by name or index. Each model is a single shared object that
 * enters itself in a registry when constructed and holds one bound light at a time. The order is
 * setupLight, which derives the attenuation coefficients, then prepare, which derives the cone and
 * radius values, then lightAt for each point; reset drops the light. The falloff volumes are made
 * by running that same path over a grid with a test light, so they borrow the model's state and
 * rebind the earlier light afterwards.
 */
#include "lighting/lxLightingModel.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The models in registry order; the script index is the position.
Vector<lxLightingModel*>& registry()
{
   // A function-local static exists from the first call, so a model's constructor can push into it
   // during static initialisation.
   static Vector<lxLightingModel*> models;
   return models;
}

// One byte a texel, no mips, not resized by texture quality.
GFXTextureProfile gFalloffVolumeProfile("lxFalloffVolumeProfile", 0, 32, 0);

// Stands for "no limit" where a light does not fade with distance.
constexpr F32 kMaxRange = 1000000.0f;

F32 clamp01(F32 value)
{
   return std::clamp(value, 0.0f, 1.0f);
}

// Normalising a zero vector gives (0, 0, 1).
Point3F normalised(const Point3F& v)
{
   const F32 length = v.len();
   if (length == 0.0f)
      return Point3F(0, 0, 1);
   return v * (1.0f / length);
}

// The squared distance from point to the box's closest point.
F32 boxDistanceSquared(const Box3F& box, const Point3F& point)
{
   // A point inside the box is its own closest point, so the distance is 0.
   const Point3F closest(std::clamp(point.x, box.minExtents.x, box.maxExtents.x),
                         std::clamp(point.y, box.minExtents.y, box.maxExtents.y),
                         std::clamp(point.z, box.minExtents.z, box.maxExtents.z));
   return (closest - point).lenSquared();
}
} // namespace

// The six instances, constructed in registry order.
namespace
{
// Static objects in one source file are constructed top to bottom, so inserting or moving a line
// here changes the indexes scripts see.
lxLightingModelStock gStockModel;
lxLightingModelAdvanced gAdvancedModel;
lxLightingModelInverseSquare gInverseSquareModel;
lxLightingModelInverseSquareFastFalloff gInverseSquareFastModel;
lxLightingModelNearLinear gNearLinearModel;
lxLightingModelNearLinearFastFalloff gNearLinearFastModel;
} // namespace

lxLightingModel::lxLightingModel(const char* title)
{
   // Title "X" becomes "LX - X (Lighting Pack)", cut to fit mName. find() compares this whole
   // text, not the bare title.
   std::snprintf(mName, sizeof(mName), "LX - %s (Lighting Pack)", title);
   registry().push_back(this);
}

lxLightingModel& lxLightingModel::getDefault()
{
   return gStockModel;
}

// The match is exact and case-sensitive. A null, empty or unknown name gives the stock model, so
// callers always get a usable one.
lxLightingModel& lxLightingModel::find(const char* name)
{
   if (name && name[0])
      for (lxLightingModel* model : registry())
         if (std::strcmp(model->mName, name) == 0)
            return *model;
   return getDefault();
}

U32 lxLightingModel::getCount()
{
   return registry().size();
}

lxLightingModel* lxLightingModel::getAt(U32 index)
{
   return index < registry().size() ? registry()[index] : nullptr;
}

// The attenuation coefficients keep their old values here; the next setupLight clears them.
void lxLightingModel::reset()
{
   mLightSet = false;
   mPrepared = false;
   mLight = nullptr;
}

// --- falloff volumes ---------------------------------------------------------------------------

void lxLightingModel::sampleVolume(SceneLight& testLight, F32 range, Volume& out)
{
   // The order matters: prepare reads the spot angle and radius of the light that setupLight
   // binds.
   reset();
   setupLight(&testLight);
   prepare();
   U32 at = 0;
   for (U32 x = 0; x < VolumeSize; ++x)
      for (U32 y = 0; y < VolumeSize; ++y)
         for (U32 z = 0; z < VolumeSize; ++z)
         {
            // Gives texel centres on an axis from -range to +range, for a grid 16 wide: index 0
            // gives -0.9375 * range and index 15 gives 0.9375 * range.
            auto axis = [range](U32 i) { return range * ((F32(i) + 0.5f - 8.0f) * 0.125f); };
            // Cleared for each texel because lightAt returns without writing them where the light
            // does not reach; otherwise the last texel's value would carry over.
            ColorF diffuse(0, 0, 0, 0), ambient(0, 0, 0, 0);
            Point3F lightVector(0, 0, 0);
            lightAt(Point3F(axis(x), axis(y), axis(z)), Point3F(0, 0, 1), diffuse, ambient,
                    lightVector);
            // Truncated, then kept in a byte (a NaN counts as nothing).
            const F32 value = ambient.red * 255.0f;
            // For example 0.5 gives 127.5, stored as 127.
            out[at++] = value >= 255.0f ? 255 : value > 0.0f ? U8(value) : 0;
         }
}

void lxLightingModel::buildVolumes()
{
   if (mVolumesBuilt)
      return;
   // Sampling rebinds this model, so the caller's light is remembered here and set up again at the
   // end. That leaves it unprepared: prepare must run again before lightAt, as the cone values are
   // still the test light's.
   SceneLight* bound = mLight;
   SceneLight testLight;
   testLight.type = SceneLight::Point;
   testLight.radius = 10.0f;
   // White with a local ambient amount of 1 sends the whole attenuation to ambient, so its red
   // channel alone is the falloff. Double-sided ambient keeps texels whose direction to the light
   // faces away from the fixed normal.
   testLight.color = ColorF(1, 1, 1, 1);
   testLight.localAmbientAmount = 1.0f;
   testLight.doubleSidedAmbient = true;
   testLight.useNormals = false;

   reset();
   setupLight(&testLight);
   prepare();
   // The range follows the model's curve. With radius 10 the stock model gives sqrt(10 / 0.01),
   // about 31.6, while the advanced one gives 10.
   const F32 range = getMaxRadius(true, false);
   mPointBytes = std::make_unique<Volume>();
   mSpotBytes = std::make_unique<Volume>();
   sampleVolume(testLight, range, *mPointBytes);

   testLight.type = SceneLight::SGStaticSpot;
   // lightAt compares direction with the vector from the point to the light, so the cone opens
   // against direction: here towards +x.
   testLight.direction = Point3F(-1, 0, 0);
   testLight.spotAngle = 90.0f;
   sampleVolume(testLight, range, *mSpotBytes);

   // testLight lives on this stack, so the model must let go of it before returning.
   reset();
   if (bound)
      setupLight(bound);
   mVolumesBuilt = true;
}

void lxLightingModel::uploadVolumes()
{
   GFXDevice* device = GFXDevice::getActive();
   // Made once per device: a device made after the last one went (its
   // textures died with it) gets its own.
   const bool alive = !mPointFalloffVolume || !mPointFalloffVolume->isDead();
   // A null handle counts as alive, so a failed creation is not repeated on every call for the
   // same device. The point volume answers for both, as they are created together.
   if (mTexturesTried && mVolumeDevice == device && alive)
      return;
   // Without a device or texture manager nothing is marked as tried, so a later call can still
   // make the textures.
   GFXTextureManager* textures = device ? device->getTextureManager() : nullptr;
   if (!textures)
      return;
   mVolumeDevice = device;
   mTexturesTried = true;
   // The bytes are sampled once and kept, so a new device only needs the upload.
   buildVolumes();
   mPointFalloffVolume = textures->createVolume(VolumeSize, VolumeSize, VolumeSize, GFXFormatL8,
                                                mPointBytes->data(), &gFalloffVolumeProfile);
   mSpotFalloffVolume = textures->createVolume(VolumeSize, VolumeSize, VolumeSize, GFXFormatL8,
                                               mSpotBytes->data(), &gFalloffVolumeProfile);
}

const lxLightingModel::Volume& lxLightingModel::getPointFalloffBytes()
{
   buildVolumes();
   return *mPointBytes;
}

const lxLightingModel::Volume& lxLightingModel::getSpotFalloffBytes()
{
   buildVolumes();
   return *mSpotBytes;
}

GFXTexHandle& lxLightingModel::getPointFalloffVolume()
{
   uploadVolumes();
   return mPointFalloffVolume;
}

GFXTexHandle& lxLightingModel::getSpotFalloffVolume()
{
   uploadVolumes();
   return mSpotFalloffVolume;
}

// --- the stock family --------------------------------------------------------------------------

F32 lxLightingModelGLBase::boundRadius() const
{
   // 0 means no usable radius; the setupLight methods then skip their division and leave that
   // coefficient at 0.
   return mLight && mLight->radius > 0.0f ? mLight->radius : 0.0f;
}

void lxLightingModelGLBase::setupLight(SceneLight* light)
{
   mLight = light;
   mLightSet = true;
   mPrepared = false;
   // Cleared first because each derived setupLight sets only the coefficients its curve uses.
   mConstantAttenuation = mLinearAttenuation = mQuadraticAttenuation = 0.0f;
   if (!light)
      return;
   const ColorF& c = light->color;
   const ColorF& a = light->ambient;
   const Point3F& p = light->position;
   const Point3F& d = light->direction;
   // The fourth component is 1 for a position and 0 for a direction, as in homogeneous
   // coordinates; the direction is negated to point towards the light.
   const F32 color[4] = {c.red, c.green, c.blue, 1.0f};
   const F32 ambient[4] = {a.red, a.green, a.blue, 1.0f};
   const F32 position[4] = {p.x, p.y, p.z, 1.0f};
   const F32 direction[4] = {-d.x, -d.y, -d.z, 0.0f};
   std::memcpy(mColor, color, sizeof(mColor));
   std::memcpy(mAmbient, ambient, sizeof(mAmbient));
   std::memcpy(mPosition, position, sizeof(mPosition));
   std::memcpy(mDirection, direction, sizeof(mDirection));
}

// Attenuation is r² / d²: radius 10 at distance 20 gives 0.25. Inside the radius it exceeds 1 and
// lightAt clamps the resulting share.
void lxLightingModelStock::setupLight(SceneLight* light)
{
   lxLightingModelGLBase::setupLight(light);
   const F32 r = boundRadius();
   if (r > 0.0f)
      mQuadraticAttenuation = 1.0f / (r * r);
}

// Attenuation is 1 / (1 + d² / r²): 1 at the light and one half at the radius.
void lxLightingModelInverseSquare::setupLight(SceneLight* light)
{
   lxLightingModelGLBase::setupLight(light);
   mConstantAttenuation = 1.0f;
   const F32 r = boundRadius();
   if (r > 0.0f)
      mQuadraticAttenuation = 1.0f / (r * r);
}

void lxLightingModelInverseSquareFastFalloff::setupLight(SceneLight* light)
{
   lxLightingModelGLBase::setupLight(light);
   mConstantAttenuation = 1.0f;
   const F32 r = boundRadius();
   // Ten times the plain inverse square coefficient, so the radius gets 1/11 instead of one half.
   if (r > 0.0f)
      mQuadraticAttenuation = 10.0f / (r * r);
}

// Attenuation is 1 / (1 + d / r): one half at the radius and one third at twice the radius.
void lxLightingModelNearLinear::setupLight(SceneLight* light)
{
   lxLightingModelGLBase::setupLight(light);
   mConstantAttenuation = 1.0f;
   const F32 r = boundRadius();
   if (r > 0.0f)
      mLinearAttenuation = 1.0f / r;
}

void lxLightingModelNearLinearFastFalloff::setupLight(SceneLight* light)
{
   lxLightingModelGLBase::setupLight(light);
   mConstantAttenuation = 1.0f;
   // One half is already reached at a tenth of the radius, and 1/11 at the radius.
   const F32 r = boundRadius();
   if (r > 0.0f)
      mLinearAttenuation = 10.0f / r;
}

void lxLightingModelGLBase::prepare()
{
   const F32 angle = mLight ? mLight->spotAngle : 90.0f;
   // spotAngle is the full cone in degrees, so dividing by 360 gives half of it in radians: 90
   // becomes 45 degrees, cosine about 0.707.
   const F32 c = std::cos(angle * F32(M_PI) / 360.0f);
   mSpotCosHalfAngle = c;
   mSpotRange = 1.0f - c;
   mSpotLowerEdge = c;
   mPrepared = true;
}

F32 lxLightingModelGLBase::spotFactor(F32 e) const
{
   // Rises from 0 at the cone's edge to 1 on its axis. A zero-width cone would divide by zero, so
   // it counts as full strength.
   F32 k = mSpotRange != 0.0f ? clamp01((e - mSpotLowerEdge) / mSpotRange) : 1.0f;
   // Softens the outer part: 0.5 becomes 0.5 * 0.6 = 0.3, while values from about 0.833 up stay as
   // they are.
   if (mLight->smoothSpotLight)
      k *= std::min(1.0f, 1.2f * k);
   return k;
}

// Results are written only where light arrives, so the caller must clear diffuse and ambient
// first. Early returns run from the cheapest test to the dearest.
void lxLightingModelGLBase::lightAt(const Point3F& point, const Point3F& normal, ColorF& diffuse,
                                    ColorF& ambient, Point3F& lightVector)
{
   if (!mLight)
      return;
   const SceneLight& light = *mLight;
   const bool directional = light.type == SceneLight::Vector;
   Point3F L = directional ? -light.direction : light.position - point;
   lightVector = L;
   // L is not yet unit length; only the sign counts here. A surface facing away goes on only if
   // double-sided ambient could still light it.
   F32 s = mDot(L, normal);
   if (s <= 0.0f && !(light.doubleSidedAmbient &&
                      (light.localAmbientAmount >= MinimumContribution || directional)))
      return;

   F32 att = 1.0f;
   F32 e = 0.0f;
   if (!directional)
   {
      const F32 d = L.len();
      const F32 denominator =
          mLinearAttenuation * d + mQuadraticAttenuation * d * d + mConstantAttenuation;
      // Guards the division, for instance when a curve without a constant term is evaluated at
      // distance 0.
      if (denominator <= 0.0f)
         return;
      att = 1.0f / denominator;
      if (att <= MinimumContribution)
         return;
      L = normalised(L);
      if (d != 0.0f)
         lightVector = L;
      if (light.type == SceneLight::SGStaticSpot)
      {
         e = mDot(light.direction, L);
         if (e < mSpotCosHalfAngle)
            return;
      }
   }
   // Without useNormals the raw value stays, since then only its sign decides whether there is
   // diffuse light.
   if (s > 0.0f && light.useNormals)
      s = mDot(L, normalised(normal));
   const F32 n = clamp01(s);
   if (light.type == SceneLight::SGStaticSpot)
      att *= spotFactor(e);
   if (n > 0.0f)
   {
      // The attenuated light is split by localAmbientAmount. With attenuation 0.8, n 0.5 and
      // amount 0.25, diffuse gets 0.8 * 0.5 * 0.75 = 0.3 and ambient below gets 0.2.
      const F32 share =
          clamp01(att * (light.useNormals ? n : 1.0f) * (1.0f - light.localAmbientAmount));
      diffuse = LightColors::scaleColor(light.color, share);
   }
   if (!light.doubleSidedAmbient && n <= 0.0f)
      return;
   // A directional light brings its own ambient colour instead of a share of its main colour.
   if (directional)
   {
      ambient = light.ambient;
      return;
   }
   ambient = LightColors::scaleColor(light.color, clamp01(light.localAmbientAmount * att));
}

// The coefficients come from the last setupLight, not from the light passed in, so that light must
// be the one set up. Distance is to the sphere's centre; its radius plays no part.
F32 lxLightingModelGLBase::getScoreAttenuation(const SceneLight* light, const SphereF& sphere)
{
   if (!light || light->isDirectionalOrAmbient())
      return 0.5f;
   const F32 d2 = (light->position - sphere.center).lenSquared();
   F32 denominator = d2 * mQuadraticAttenuation + mConstantAttenuation;
   if (mLinearAttenuation > 0.0f)
      denominator += std::sqrt(d2) * mLinearAttenuation;
   // Keeps the score finite, at most about a million.
   if (denominator <= 0.000001f)
      denominator = 0.000001f;
   return std::max(0.0f, 1.0f / denominator);
}

// Tests the box's nearest point and ignores the spot cone, so a true answer does not promise that
// a spot lights the box.
bool lxLightingModelGLBase::canReach(const Box3F& box)
{
   if (!mLight || mLight->isDirectionalOrAmbient())
      return true;
   const F32 d2 = boxDistanceSquared(box, mLight->position);
   // Stays 1 when the light is inside the box, where the stock curve's own sum would be 0 and read
   // as out of reach.
   F32 denominator = 1.0f;
   if (d2 > 0.0f)
   {
      denominator = mQuadraticAttenuation * d2 + mConstantAttenuation;
      if (mLinearAttenuation > 0.0f)
         denominator += mLinearAttenuation * std::sqrt(d2);
   }
   if (denominator <= 0.0f)
      return false;
   const ColorF& c = mLight->color;
   // Just under 1/255, one step of an 8-bit channel. The box is out of reach only if all three
   // channels fall below it.
   constexpr F32 kVisible = 0.0039215f;
   return !(c.red / denominator < kVisible && c.green / denominator < kVisible &&
            c.blue / denominator < kVisible);
}

// Solves the attenuation sum for the distance where it equals the threshold, so where light has
// dropped to 1/10 or about 1/255. A near linear light of radius 10 with the low threshold gives
// (10 - 1) / 0.1 = 90.
F32 lxLightingModelGLBase::getMaxRadius(bool useLowThreshold, bool)
{
   if (!mLight || mLight->isDirectionalOrAmbient())
      return kMaxRange;
   const F32 threshold = useLowThreshold ? 10.0f : 255.00447f;
   const F32 m = threshold - mConstantAttenuation;
   if (m <= 0.0f)
      return 0.0f;
   if (mLinearAttenuation > 0.0f)
      return m / mLinearAttenuation;
   if (mQuadraticAttenuation > 0.0f)
      return std::sqrt(m / mQuadraticAttenuation);
   // With only a constant term the light never fades; with no terms at all it has no reach.
   return mConstantAttenuation > 0.0f ? kMaxRange : 0.0f;
}

// --- the advanced model ------------------------------------------------------------------------

void lxLightingModelAdvanced::setupLight(SceneLight* light)
{
   lxLightingModelGLBase::setupLight(light);
   const F32 r = boundRadius();
   // This model's lightAt fades by radius and does not read this; getMaxRadius does when
   // forceAttenuation is set.
   if (r > 0.0f)
      mLinearAttenuation = 6.0f / r;
}

void lxLightingModelAdvanced::prepare()
{
   lxLightingModelGLBase::prepare();
   const F32 r = mLight ? mLight->radius : 0.0f;
   // lightAt and its early exit depend on this, so a changed radius needs prepare again.
   mRadiusSquared = r * r;
}

void lxLightingModelAdvanced::lightAt(const Point3F& point, const Point3F& normal, ColorF& diffuse,
                                      ColorF& ambient, Point3F& lightVector)
{
   if (!mLight)
      return;
   const SceneLight& light = *mLight;
   const bool directional = light.type == SceneLight::Vector;
   Point3F L = directional ? -light.direction : light.position - point;
   F32 distanceSquared = 0.0f;
   if (!directional)
   {
      distanceSquared = L.lenSquared();
      // Also returns for a radius of 0, which keeps the division by mRadiusSquared below from
      // being by zero.
      if (distanceSquared >= mRadiusSquared)
         return;
      L = normalised(L);
   }
   lightVector = L;
   F32 e = 0.0f;
   if (light.type == SceneLight::SGStaticSpot)
   {
      e = mDot(light.direction, L);
      if (e < mSpotCosHalfAngle)
         return;
   }
   const F32 s = mDot(L, normalised(normal));
   // Without useNormals diffuse ignores facing entirely, unlike the base version, which gives none
   // to surfaces facing away.
   F32 n = clamp01(light.useNormals ? s : 1.0f);
   F32 att = 1.0f;
   if (!directional)
   {
      // Falls to exactly 0 at the radius: radius 10 at distance 5 gives 1 - 25 / 100 = 0.75.
      att = std::max(0.0f, 1.0f - distanceSquared / mRadiusSquared);
      if (light.type == SceneLight::SGStaticSpot)
         att *= spotFactor(e);
   }
   n *= att;
   diffuse = LightColors::scaleColor(light.color, clamp01((1.0f - light.localAmbientAmount) * n));
   if (!light.doubleSidedAmbient && s <= 0.0f)
      return;
   ambient = LightColors::scaleColor(light.color, clamp01(att * light.localAmbientAmount));
}

// Works from the passed light alone, so it needs no setupLight, and gives 0 from the radius
// outwards.
F32 lxLightingModelAdvanced::getScoreAttenuation(const SceneLight* light, const SphereF& sphere)
{
   if (!light)
      return 0.0f;
   const F32 r2 = light->radius * light->radius;
   if (r2 <= 0.0f)
      return 0.0f;
   const F32 d2 = (light->position - sphere.center).lenSquared();
   return std::max(0.0f, 1.0f - d2 / r2);
}

bool lxLightingModelAdvanced::canReach(const Box3F& box)
{
   if (!mLight || mLight->isDirectionalOrAmbient())
      return true;
   const F32 r = mLight->radius;
   // Strictly less, to agree with lightAt, which gives nothing at exactly the radius.
   return boxDistanceSquared(box, mLight->position) < r * r;
}

F32 lxLightingModelAdvanced::getMaxRadius(bool useLowThreshold, bool forceAttenuation)
{
   if (!forceAttenuation)
      return mLight ? mLight->radius : 0.0f;
   return lxLightingModelGLBase::getMaxRadius(useLowThreshold, forceAttenuation);
}

// --- script interface --------------------------------------------------------------------------

ConsoleFunction(lxLightingModelCount, S32, 1, 1, "()")
{
   return S32(lxLightingModel::getCount());
}

ConsoleFunction(lxLightingModelName, const char*, 2, 2, "(index)")
{
   // Text that is no number reads as 0 and names the first model. A negative index wraps to a huge
   // unsigned one, which getAt turns into null and so an empty string.
   const U32 index = U32(std::atoi(argv[1]));
   const lxLightingModel* model = lxLightingModel::getAt(index);
   return model ? model->getName() : "";
}
