/*
 * Collects glowing surfaces in a screen-sized texture and lays a blurred copy over the finished
 * screen. Registration runs init, which looks up the shader, builds a quad and hooks the device's
 * texture events, while the three textures wait for the first setAsRenderTarget. A frame makes
 * that call first, then draws its glowing geometry, then calls copyToScreen. mWorkTexA doubles as
 * the sign that the textures were made, and copyToScreen returns early while any piece it needs is
 * null.
 */
#include "gfx/materials/glowBuffer.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/shaderData.h"
#include "gfx/primBuilder.h"
#include "gfx/texture/gfxTextureProfile.h"

IMPLEMENT_CONOBJECT(GlowBuffer);

namespace
{
// Position and one texture coordinate (vertex format 258, 20 bytes).
struct GlowQuadVertex
{
   static constexpr U32 FormatCode = 258;
   F32 x, y, z, u, v;
};
static_assert(sizeof(GlowQuadVertex) == 20);

// Tap offsets (texels) of the four blur passes and their direction.
struct BlurPass
{
   F32 sign;
   bool horizontal;
   bool fromA;
};
// Each axis gets a plus and a minus pass, which together cover both sides of a texel. Source and
// target swap every time, so an even number of passes starting from A leaves the result in A,
// where copyToScreen reads it.
const BlurPass kBlurPasses[4] = {
    {1.0f, true, true}, {-1.0f, true, false}, {1.0f, false, true}, {-1.0f, false, false}};
const F32 kTapOffsets[4] = {3.5f, 2.5f, 1.5f, 0.5f};
const F32 kTapWeights[4] = {0.175f, 0.275f, 0.375f, 0.475f};

MatrixF identityMatrix()
{
   return MatrixF();
}
} // namespace

GlowBuffer::GlowBuffer() = default;

GlowBuffer::~GlowBuffer() = default;

void GlowBuffer::registerFields()
{
   Parent::registerFields();
   addField("shader", TypeString, Offset(mShaderName, GlowBuffer));
}

bool GlowBuffer::onAdd()
{
   if (!Parent::onAdd())
      return false;
   init();
   return true;
}

void GlowBuffer::onRemove()
{
   // The device holds this object as the callback's user data, so the entry has to go before the
   // object does.
   if (GFXDevice* device = GFXDevice::getActive())
      if (mCallbackHandle != -1)
         device->unregisterTexCallback(mCallbackHandle);
   mCallbackHandle = -1;
   Parent::onRemove();
}

void GlowBuffer::onObjectDeleted(SimObject* object)
{
   // init asks for this notice. Clearing the raw pointer makes copyToScreen return early instead
   // of using a deleted shader.
   if (object == mShaderData)
      mShaderData = nullptr;
}

void GlowBuffer::makeGlowTexture()
{
   GFXDevice* device = GFXDevice::getActive();
   const GFXVideoMode& mode = device->getCurrentVideoMode();
   mGlowTex.setBlank(mode.width, mode.height, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
}

void GlowBuffer::init()
{
   if (Con::getBoolVariable("$pref::Video::disableGlowBuffer"))
   {
      mDisabled = true;
      return;
   }
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // The -1 test keeps a second init from registering twice.
   if (mCallbackHandle == -1)
      mCallbackHandle = device->registerTexCallback(&GlowBuffer::textureEvent, this);

   if (mShaderData)
      clearNotify(mShaderData);
   mShaderData = dynamic_cast<ShaderData*>(Sim::findObject(mShaderName));
   if (mShaderData)
      deleteNotify(mShaderData);
   else
      Con::errorf("GlowBuffer: Could not find shader %s", mShaderName ? mShaderName : "");

   if (!mQuad)
   {
      // The 256-pixel target spans 2 units of clip space, so a pixel is 2/256 and half a pixel
      // 1/256. The quad is shifted by that half left and up, which lines texels up with pixels
      // where pixel centres lie on whole coordinates.
      const F32 half = 1.0f / F32(WorkSize);
      const GlowQuadVertex corners[4] = {{-1 - half, -1 + half, 0, 0, 1},
                                         {-1 - half, 1 + half, 0, 0, 0},
                                         {1 - half, 1 + half, 0, 1, 0},
                                         {1 - half, -1 + half, 0, 1, 1}};
      mQuad.set(device, 4, GlowQuadVertex::FormatCode, sizeof(GlowQuadVertex),
                GFXBufferTypeStatic);
      if (auto* out = static_cast<GlowQuadVertex*>(mQuad.lock(0, 4)))
      {
         for (U32 i = 0; i < 4; ++i)
            out[i] = corners[i];
         mQuad.unlock();
      }
   }
   if (mWorkTexA)
      makeTargets();
}

void GlowBuffer::makeTargets()
{
   if (!GFXDevice::getActive())
      return;
   mWorkTexA.setBlank(WorkSize, WorkSize, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   mWorkTexB.setBlank(WorkSize, WorkSize, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   makeGlowTexture();
   if (mShaderData)
      mShaderData->initShader();
}

void GlowBuffer::textureEvent(U32 eventCode, void* userData)
{
   GlowBuffer* glow = static_cast<GlowBuffer*>(userData);
   // Event 0 drops the screen-sized texture and event 1 makes it again at the current video mode's
   // size; the work squares have a fixed size and are left alone. If the textures were never
   // needed, event 1 makes nothing.
   if (eventCode == 0)
      glow->mGlowTex = nullptr;
   else if (eventCode == 1 && GFXDevice::getActive() && glow->mWorkTexA)
      glow->makeGlowTexture();
}

void GlowBuffer::setAsRenderTarget()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || mDisabled)
      return;
   if (!mWorkTexA)
      makeTargets();
   if (!mGlowTex)
      return;
   // The target in use before is not saved here, so the caller has to put it back.
   device->setRenderTarget(mGlowTex, 0, 0);
   device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 0), 1.0f, 0);
}

void GlowBuffer::drawQuadTo(GFXTextureObject* target)
{
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderTarget(target, 0, 0);
   device->setCurrentVertexBuffer(mQuad);
   device->drawPrimitive(GFXTriangleFan, 0, 2);
}

void GlowBuffer::copyToScreen(const RectI& viewport)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mShaderData || !mShaderData->getShader() || mDisabled || !mWorkTexA ||
       !mWorkTexB || !mGlowTex || !mQuad)
      return;
   device->pushActiveRenderTarget();

   const MatrixF projection = device->getProjectionMatrix();
   device->setProjectionMatrix(identityMatrix());
   device->pushWorldMatrix();
   device->setWorldMatrix(identityMatrix());
   // Registers 0 to 3 take this matrix and 4 to 7 the tap offsets below. The quad's corners are
   // already in clip space, so identity will do.
   device->setVertexShaderConstF(0, identityMatrix().m, 4);

   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
   for (U32 s = 0; s < 4; ++s)
   {
      device->setSamplerStateCached(s, GFXSAMPAddressU, GFXAddressClamp);
      device->setSamplerStateCached(s, GFXSAMPAddressV, GFXAddressClamp);
   }
   device->disableShaders();
   device->setRenderState(GFXRSZEnable, 0);
   device->setPixelShaderConstF(0, kTapWeights, 1);

   // Shrink the glow texture into A with the fixed-function stages.
   device->setTexture(0, mGlowTex);
   drawQuadTo(mWorkTexA);

   // Blur A and B back and forth; A ends with the result.
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->setShader(mShaderData->getShader());
   for (const BlurPass& pass : kBlurPasses)
   {
      F32 taps[16] = {};
      for (U32 i = 0; i < 4; ++i)
      {
         const F32 offset = pass.sign * kTapOffsets[i] / F32(WorkSize);
         // Each tap has a register of its own, using x in horizontal and y in vertical passes. Tap
         // 0 of the first pass is 3.5 / 256 = 0.0137 in taps[0]; in the third pass the same value
         // goes to taps[1].
         taps[i * 4 + (pass.horizontal ? 0 : 1)] = offset;
      }
      device->setVertexShaderConstF(4, taps, 4);
      GFXTextureObject* source = pass.fromA ? mWorkTexA.get() : mWorkTexB.get();
      for (U32 s = 0; s < 4; ++s)
         device->setTexture(s, source);
      drawQuadTo(pass.fromA ? mWorkTexB.get() : mWorkTexA.get());
   }

   device->popActiveRenderTarget();
   device->setViewport(viewport);
   device->disableShaders();
   device->setTexture(0, mWorkTexA);

   // With $translucentGlow false the quad overwrites pixels instead of adding to them, and the
   // scene shows through only where the alpha test drops a pixel of alpha 0.
   device->setRenderState(GFXRSAlphaBlendEnable, Con::getBoolVariable("$translucentGlow", true));
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendOne);
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setRenderState(GFXRSAlphaRef, 1);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreaterEqual);

   const GFXVideoMode& mode = device->getCurrentVideoMode();
   // Half a screen pixel, as for the quad in init: 1/800 at a width of 800. A size of 0 is
   // replaced to avoid dividing by it.
   const F32 w = 1.0f / F32(mode.width ? mode.width : 1);
   const F32 h = 1.0f / F32(mode.height ? mode.height : 1);
   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primColor4f(1, 1, 1, 1);
   GFX::primTexCoord2f(0, 1);
   GFX::primVertex3f(-1 - w, -1 + h, 0);
   GFX::primTexCoord2f(0, 0);
   GFX::primVertex3f(-1 - w, 1 + h, 0);
   GFX::primTexCoord2f(1, 0);
   GFX::primVertex3f(1 - w, 1 + h, 0);
   GFX::primTexCoord2f(1, 1);
   GFX::primVertex3f(1 - w, -1 + h, 0);
   GFX::primEnd();

   device->setProjectionMatrix(projection);
   // These states go to fixed values, not to those found on entry, so a caller that had blending
   // on has to set it again.
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->popWorldMatrix();
   device->disableShaders();
}
