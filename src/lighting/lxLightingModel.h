// Lighting models: each turns a SceneLight into numbers — how much of the
// light reaches a surface point, how far it reaches, how strongly it counts
// when the light manager ranks lights for an object — and owns a pair of
// 16 x 16 x 16 attenuation volumes (one byte a texel) that the dynamic
// lighting shaders sample instead of computing the falloff per pixel.
//
// Six models exist, one process-wide instance each, registered in this
// order (the script index): the stock model (the default), the advanced
// model, inverse square, inverse square with fast falloff, near linear and
// near linear with fast falloff. The last four are the stock model with
// other attenuation constants. A light names its model by
// lightingModelName; every user finds the model, sets it up for the light,
// prepares it, asks its questions and resets it. Main thread only: the
// instances hold per-call state.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "lighting/sceneLight.h"
#include "math/mBox.h"
#include "math/mSphere.h"

#include <array>
#include <memory>

class GFXDevice;

class lxLightingModel
{
public:
   static constexpr U32 VolumeSize = 16;
   static constexpr U32 VolumeBytes = VolumeSize * VolumeSize * VolumeSize;
   // Below this a light's share counts as nothing (one step of a byte).
   static constexpr F32 MinimumContribution = 0.00392f;
   typedef std::array<U8, VolumeBytes> Volume;

   virtual ~lxLightingModel() = default;

   // The model whose name equals name exactly (case-sensitive, first in
   // registry order); the stock model for null, empty or unknown names.
   static lxLightingModel& find(const char* name);
   static lxLightingModel& getDefault();
   static U32 getCount();
   static lxLightingModel* getAt(U32 index);

   const char* getName() const { return mName; }

   // Binds the model to light and computes its constants.
   virtual void setupLight(SceneLight* light) = 0;
   // Computes the spot constants; before lightAt or canReach of spot lights.
   virtual void prepare() = 0;
   // The light's contribution at a surface point; the outputs keep their
   // values where the model gives nothing.
   virtual void lightAt(const Point3F& point, const Point3F& normal, ColorF& diffuse,
                        ColorF& ambient, Point3F& lightVector) = 0;
   virtual void reset();
   // The attenuation the light manager ranks lights by.
   virtual F32 getScoreAttenuation(const SceneLight* light, const SphereF& sphere) = 0;
   // Whether the light can visibly reach the box.
   virtual bool canReach(const Box3F& box) = 0;
   // The light's range: where its attenuation falls to 1/10 (low threshold)
   // or 1/255.
   virtual F32 getMaxRadius(bool useLowThreshold, bool forceAttenuation) = 0;
   // (constant, linear, quadratic).
   virtual Point3F getAttenuation() const = 0;

   // The point and spot falloff volumes' bytes (x slowest, z fastest), built
   // on the first request of either.
   const Volume& getPointFalloffBytes();
   const Volume& getSpotFalloffBytes();
   // The same as 16 x 16 x 16 one-byte volume textures; empty without a
   // device or when the device has no volume textures.
   GFXTexHandle& getPointFalloffVolume();
   GFXTexHandle& getSpotFalloffVolume();

   bool isLightSet() const { return mLightSet; }
   bool isPrepared() const { return mPrepared; }
   SceneLight* getLight() const { return mLight; }

protected:
   explicit lxLightingModel(const char* title);

   bool mLightSet = false;
   bool mPrepared = false;
   SceneLight* mLight = nullptr;
   char mName[64] = {};

private:
   void buildVolumes();
   void sampleVolume(SceneLight& testLight, F32 range, Volume& out);
   void uploadVolumes();

   bool mVolumesBuilt = false;
   bool mTexturesTried = false;
   const GFXDevice* mVolumeDevice = nullptr; // the volumes' device
   // Made by the first request (kept off the object, so the constants the
   // light manager reads for every light share the object's first lines).
   std::unique_ptr<Volume> mPointBytes;
   std::unique_ptr<Volume> mSpotBytes;
   GFXTexHandle mPointFalloffVolume;
   GFXTexHandle mSpotFalloffVolume;
};

// The stock family's shared evaluation: attenuation 1 / (constant +
// linear d + quadratic d^2), the cone for static spot lights.
class lxLightingModelGLBase : public lxLightingModel
{
public:
   void setupLight(SceneLight* light) override;
   void prepare() override;
   void lightAt(const Point3F& point, const Point3F& normal, ColorF& diffuse, ColorF& ambient,
                Point3F& lightVector) override;
   F32 getScoreAttenuation(const SceneLight* light, const SphereF& sphere) override;
   bool canReach(const Box3F& box) override;
   F32 getMaxRadius(bool useLowThreshold, bool forceAttenuation) override;
   Point3F getAttenuation() const override
   {
      return Point3F(mConstantAttenuation, mLinearAttenuation, mQuadraticAttenuation);
   }

protected:
   using lxLightingModel::lxLightingModel;
   // The light's radius, 0 when it is not positive.
   F32 boundRadius() const;
   // The spot factor of a static spot light for the cone cosine e.
   F32 spotFactor(F32 e) const;

   F32 mConstantAttenuation = 0.0f;
   F32 mLinearAttenuation = 0.0f;
   F32 mQuadraticAttenuation = 0.0f;
   F32 mSpotCosHalfAngle = 0.0f;
   F32 mSpotRange = 1.0f;
   F32 mSpotLowerEdge = 0.0f;
   // Copied from the light in setupLight: (r, g, b, 1) each; position
   // (x, y, z, 1); negated direction (-x, -y, -z, 0).
   F32 mColor[4] = {};
   F32 mAmbient[4] = {};
   F32 mPosition[4] = {};
   F32 mDirection[4] = {};
};

class lxLightingModelStock : public lxLightingModelGLBase
{
public:
   lxLightingModelStock() : lxLightingModelGLBase("Original Stock") {}
   void setupLight(SceneLight* light) override;
};

class lxLightingModelAdvanced : public lxLightingModelGLBase
{
public:
   lxLightingModelAdvanced() : lxLightingModelGLBase("Original Advanced") {}
   void setupLight(SceneLight* light) override;
   void prepare() override;
   void lightAt(const Point3F& point, const Point3F& normal, ColorF& diffuse, ColorF& ambient,
                Point3F& lightVector) override;
   F32 getScoreAttenuation(const SceneLight* light, const SphereF& sphere) override;
   bool canReach(const Box3F& box) override;
   F32 getMaxRadius(bool useLowThreshold, bool forceAttenuation) override;

private:
   F32 mRadiusSquared = 0.0f;
};

// The four attenuation variants of the stock model.
class lxLightingModelInverseSquare : public lxLightingModelGLBase
{
public:
   lxLightingModelInverseSquare() : lxLightingModelGLBase("Inverse Square") {}
   void setupLight(SceneLight* light) override;
};

class lxLightingModelInverseSquareFastFalloff : public lxLightingModelGLBase
{
public:
   lxLightingModelInverseSquareFastFalloff() : lxLightingModelGLBase("Inverse Square Fast Falloff")
   {
   }
   void setupLight(SceneLight* light) override;
};

class lxLightingModelNearLinear : public lxLightingModelGLBase
{
public:
   lxLightingModelNearLinear() : lxLightingModelGLBase("Near Linear") {}
   void setupLight(SceneLight* light) override;
};

class lxLightingModelNearLinearFastFalloff : public lxLightingModelGLBase
{
public:
   lxLightingModelNearLinearFastFalloff() : lxLightingModelGLBase("Near Linear Fast Falloff") {}
   void setupLight(SceneLight* light) override;
};
