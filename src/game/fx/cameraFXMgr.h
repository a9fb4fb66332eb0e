// Camera effects: short-lived transforms folded into the local player's
// view. A CameraFX has an elapsed time, a duration and a transform; a
// CameraShake makes the transform a decaying sinusoidal wobble. The one
// process-wide CameraFXList owns every active effect: it advances them each
// frame in the order they were added, multiplies their transforms into one
// combined transform and destroys the expired ones.
//
// Whoever makes a shake sets duration, frequency, startAmplitude and
// falloff, calls init and hands it to gCameraFXList.addEffect. The player of
// the local connection calls update every frame and applies getTransform.
// Main thread only.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"

#include <list>
#include <memory>

class CameraFX
{
public:
   virtual ~CameraFX() = default;
   // Advances the effect by dt seconds.
   virtual void update(F32 dt) { elapsed += dt; }
   bool isExpired() const { return !(duration > elapsed); }

   F32 elapsed = 0.0f;
   F32 duration = 1.0f;
   MatrixF transform;
};

class CameraShake : public CameraFX
{
public:
   // Draws the phases of the y and z axes.
   void init();
   void update(F32 dt) override;
   // amplitude = startAmplitude / (1 + falloff x elapsed / duration)^2, the
   // fraction capped at 1.
   void decayAmplitude();

   Point3F frequency = Point3F(0, 0, 0);
   Point3F startAmplitude = Point3F(0, 0, 0);
   Point3F amplitude = Point3F(0, 0, 0);
   Point3F phase = Point3F(0, 0, 0);
   F32 falloff = 10.0f;
};

class CameraFXList
{
public:
   void addEffect(std::unique_ptr<CameraFX> effect);
   void update(F32 dt);
   // Destroys every effect; the combined transform keeps its value until
   // the next update.
   void clear() { mEffects.clear(); }
   const MatrixF& getTransform() const { return mTransform; }
   U32 size() const { return U32(mEffects.size()); }
   // The effect added last, or null (diagnostics).
   const CameraFX* last() const { return mEffects.empty() ? nullptr : mEffects.back().get(); }

private:
   std::list<std::unique_ptr<CameraFX>> mEffects;
   MatrixF mTransform;
};

extern CameraFXList gCameraFXList;
