/*
 * Takes a snapshot of the device's state in begin and compares it with the device's state in end.
 * The small compares functions decide which differences count, and end asks them only about values
 * that did change. They judge the present value and not the recorded one, so a change can count in
 * one direction and be ignored in the other. begin must run first, as it supplies the values and
 * clears the failure flag.
 */
#include "gfx/gfxStateCheck.h"

#include "console/console.h"

void GFXStateCheck::begin(const GFXDevice& device, const char* name)
{
   // Only the pointer is kept, so the text must stay alive until end has printed its messages.
   mName = name;
   mFailed = false;
   for (U32 state = 0; state < GFXRenderState_COUNT; ++state)
      mRenderStates[state] = device.getRenderState(state);
   for (U32 stage = 0; stage < GFXDevice::NumStages; ++stage)
   {
      for (U32 state = 0; state < GFXTSS_COUNT; ++state)
         mTextureStates[stage][state] = device.getTextureStageState(stage, state);
      for (U32 state = 0; state < GFXSAMP_COUNT; ++state)
         mSamplerStates[stage][state] = device.getSamplerState(stage, state);
   }
   mProjection = device.getProjectionMatrix();
   mWorld = device.getWorldMatrix();
   mWorldDepth = device.getWorldStackDepth();
}

namespace
{
// Whether a changed state counts: a renderer may leave a state at the value
// that switches it (or the states it enables) off.
bool comparesRenderState(const GFXDevice& device, U32 state, U32 now)
{
   // Blending is looked up as it is at the end; the factors count again if the renderer leaves
   // blending on.
   if ((state == GFXRSSrcBlend || state == GFXRSDestBlend) &&
       device.getRenderState(GFXRSAlphaBlendEnable) == 0)
      return false;
   // Switching culling off is excused, but going from no culling to some culling is reported.
   return !(state == GFXRSCullMode && now == 0);
}

bool comparesTextureState(U32 state, U32 now)
{
   return state != GFXTSSColorOp || (now != GFXTOPDisable && now != GFXTOPModulate);
}

bool comparesSamplerState(U32 state, U32 now)
{
   // This relies on the address states coming first in the enum; the filter test below needs its
   // states to be contiguous.
   if (state <= GFXSAMPAddressW)
      return now != 0;
   if (state >= GFXSAMPMagFilter && state <= GFXSAMPMipFilter)
      return now != GFXTextureFilterLinear;
   return true;
}
} // namespace

bool GFXStateCheck::end(const GFXDevice& device)
{
   // Failing only sets the flag, so one call reports every mismatch that counts.
   auto fail = [&] { mFailed = true; };
   for (U32 state = 0; state < GFXRenderState_COUNT; ++state)
   {
      const U32 now = device.getRenderState(state);
      if (now != mRenderStates[state] && comparesRenderState(device, state, now))
      {
         Con::errorf("%s: Mismatching %s #%d: %d != %d", mName, "render state", S32(state),
                     S32(mRenderStates[state]), S32(now));
         fail();
      }
   }
   // One stage's table of texture-stage or sampler states.
   const auto compareStage = [&](U32 stage, const U32* recorded, U32 count, const char* kind,
                                 U32 (GFXDevice::*get)(U32, U32) const, bool (*counts)(U32, U32)) {
      // The getter and the filter are passed in so that both kinds of stage state share this loop.
      for (U32 state = 0; state < count; ++state)
      {
         const U32 now = (device.*get)(stage, state);
         if (now != recorded[state] && counts(state, now))
         {
            Con::errorf("%s: Mismatching %s stage %d #%d: %d != %d", mName, kind, S32(stage),
                        S32(state), S32(recorded[state]), S32(now));
            fail();
         }
      }
   };
   for (U32 stage = 0; stage < GFXDevice::NumStages; ++stage)
   {
      compareStage(stage, mTextureStates[stage], GFXTSS_COUNT, "texture state",
                   &GFXDevice::getTextureStageState, comparesTextureState);
      compareStage(stage, mSamplerStates[stage], GFXSAMP_COUNT, "sampler state",
                   &GFXDevice::getSamplerState, comparesSamplerState);
   }
   const auto compareMatrix = [&](const MatrixF& was, const MatrixF& now, const char* which) {
      for (S32 row = 0; row < 4; ++row)
         for (S32 column = 0; column < 4; ++column)
            if (was(row, column) != now(row, column))
            {
               Con::errorf("%s: Mismatch in (%d, %d) of %s!", mName, row, column, which);
               fail();
            }
   };
   compareMatrix(mProjection, device.getProjectionMatrix(), "projection");
   compareMatrix(mWorld, device.getWorldMatrix(), "world");
   // The matrix comparison sees just the current world matrix; the depth reveals an unmatched push
   // or pop.
   if (device.getWorldStackDepth() != mWorldDepth)
   {
      Con::errorf("%s: mismatched world matrix stack!", mName);
      fail();
   }
   return !mFailed;
}
