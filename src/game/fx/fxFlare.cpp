/*
 * Sets up and draws the textured quad of a flare and computes how its fade moves over time. A
 * caller pushes the quad states, picks the blend mode, draws the quad and then pops the state log
 * itself. The functions keep no state of their own between calls; the settings live in the device.
 */
#include "game/fx/fxFlare.h"

#include "console/console.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"

#include <algorithm>

namespace fxFlare
{
F32 stepFade(F32 fade, bool visible, F32 dt, F32 fadeTime)
{
   // With dt 0.1 and fadeTime 0.5 the step is 0.2, so five calls cover the whole way. The test
   // also keeps the division away from zero.
   const F32 step = fadeTime > 0.0f ? dt / fadeTime : 1.0f;
   if (visible && fade < 1.0f)
      return std::min(1.0f, fade + step);
   if (!visible && fade > 0.0f)
      return std::max(0.0f, fade - step);
   return fade;
}

void pushQuadStates(GFXDevice* device, bool depthTest, U32 colourOp, U32 alphaOp)
{
   device->pushStateLog();
   device->disableShaders();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSZEnable, depthTest ? 1 : 0);
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setTextureStageState(0, GFXTSSColorOp, colourOp);
   device->setTextureStageState(0, GFXTSSAlphaOp, alphaOp);
   for (U32 state : {GFXTSSColorArg1, GFXTSSAlphaArg1})
      device->setTextureStageState(0, state, OverlayTexture);
   for (U32 state : {GFXTSSColorArg2, GFXTSSAlphaArg2})
      device->setTextureStageState(0, state, OverlayVertexColour);
   device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
}

void setBlendMode(GFXDevice* device, S32 mode, const char* owner)
{
   static constexpr U32 kFactors[3][2] = {
       {GFXBlendSrcAlpha, GFXBlendOne},
       {GFXBlendSrcAlpha, GFXBlendInvSrcAlpha},
       {GFXBlendOne, GFXBlendOne},
   };
   // The cast turns a negative mode into a huge number, so one comparison guards both ends of
   // kFactors.
   if (U32(mode) > 2)
   {
      Con::printf("%s: Invalid Blend Mode Selected!", owner);
      mode = 0;
   }
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, kFactors[mode][0]);
   device->setRenderState(GFXRSDestBlend, kFactors[mode][1]);
}

void drawQuad(const Point3F (&corners)[4], const ColorF& colour)
{
   static constexpr F32 kCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   // Clamping stops bright colours from wrapping round in the byte, and the added 0.5 rounds to
   // nearest: 0.5 becomes 128.
   const auto channel = [](F32 value) { return U8(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primColor4i(channel(colour.red), channel(colour.green), channel(colour.blue), 255);
   for (U32 i = 0; i < 4; ++i)
   {
      GFX::primTexCoord2f(kCoords[i][0], kCoords[i][1]);
      GFX::primVertex3fv(corners[i]);
   }
   GFX::primEnd();
}
} // namespace fxFlare
