// GFXStateCheck: a debugging aid around a renderer that must leave the
// device as it found it. begin() records the device's cached render,
// texture-stage and sampler states, its projection and world matrices and
// the depth of the world-matrix stack; end() prints every difference as a
// console error and answers whether all matched. Differences never stop
// drawing. A state left at the value that switches it off, or at its usual
// setting (no culling, a stage's colour operation "disable" or "modulate",
// wrapping addresses, linear filters), and blend factors left while
// blending is off, do not count.
#pragma once

#include "gfx/gfxDevice.h"
#include "gfx/gfxEnums.h"
#include "math/mMatrix.h"

class GFXStateCheck
{
public:
   void begin(const GFXDevice& device, const char* name);
   bool end(const GFXDevice& device);
   bool hasFailed() const { return mFailed; }

private:
   const char* mName = "";
   U32 mRenderStates[GFXRenderState_COUNT] = {};
   U32 mTextureStates[GFXDevice::NumStages][GFXTSS_COUNT] = {};
   U32 mSamplerStates[GFXDevice::NumStages][GFXSAMP_COUNT] = {};
   MatrixF mProjection;
   MatrixF mWorld;
   U32 mWorldDepth = 0;
   bool mFailed = false;
};
