/*
 * Renders the view into an off-screen texture, shrinks that picture level by level to a single
 * texel, and draws it back with the bloom and that last texel as inputs. beginFrame keeps or
 * builds the chain of levels and redirects drawing into level 0; endFrame returns to the earlier
 * target, then runs processChain for the reductions and the blur and composite for the final quad.
 * The two calls belong in pairs around the scene. While the gate of preferences, device and sun
 * values is closed, the chain is released and the view draws straight to its own target.
 * selectFormats picks the texture formats that makeChain reads, so it belongs before the first
 * build.
 */
#include "lighting/lxDRLSystem.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/shaderData.h"
#include "gfx/primBuilder.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "lighting/lightManager.h"

#include <algorithm>

IMPLEMENT_CONOBJECT(lxGuiTexTestCtrl);

// Render targets of the lighting kit: the DRL chain and the shadows.
GFXTextureProfile DRLTargetTextureProfile("DRLTargetTextureProfile", 0,
                                          GFXTextureProfile::KeepSize |
                                              GFXTextureProfile::NoMipmap |
                                              GFXTextureProfile::RenderTarget,
                                          0);
GFXTextureProfile ShadowTargetTextureProfile("ShadowTargetTextureProfile", 0,
                                             GFXTextureProfile::KeepSize |
                                                 GFXTextureProfile::NoMipmap |
                                                 GFXTextureProfile::RenderTarget,
                                             0);
GFXTextureProfile ShadowZTargetTextureProfile("ShadowZTargetTextureProfile", 0,
                                              GFXTextureProfile::KeepSize |
                                                  GFXTextureProfile::NoMipmap |
                                                  GFXTextureProfile::DepthTarget,
                                              0);

namespace
{
// The chain's lookup textures: clamped, no mips, full size.
GFXTextureProfile gDRLLookupProfile("lxDRLLookupProfile", 0,
                                    GFXTextureProfile::KeepSize | GFXTextureProfile::NoMipmap |
                                        GFXTextureProfile::Static,
                                    0);

// Written by selectFormats and read when a chain is built; levels that already exist keep the
// format they were made with.
lxDRLSystem::Formats gFormats;
// Level 1 of the most recently built chain, and the chain that built it.
GFXTextureObject* gPublishedLevel = nullptr;
const lxDRLSurfaceChain* gPublishingChain = nullptr;

// Accepts a null device and answers false, so code that runs behind an open gate may use the
// active device without testing it again.
bool deviceCanRun(const GFXDevice* device)
{
   return device && device->getPixelShaderVersion() >= 2.0f;
}

void setConst(GFXDevice* device, bool pixel, U32 reg, F32 x, F32 y, F32 z, F32 w)
{
   const F32 values[4] = {x, y, z, w};
   if (pixel)
      device->setPixelShaderConstF(reg, values, 1);
   else
      device->setVertexShaderConstF(reg, values, 1);
}

// The texel step of a level for its reduction: 1 / (size - 1), where a
// level one texel wide or high counts as two (no division by zero).
void setTexelStep(GFXDevice* device, const Point2I& size)
{
   // The step is in texture coordinates of the level being read, not of the one being drawn: a
   // source 1024 wide gives 1/1023. Both shader stages receive it in register 0.
   const F32 x = 1.0f / F32(std::max(size.x - 1, 1));
   const F32 y = 1.0f / F32(std::max(size.y - 1, 1));
   setConst(device, false, 0, x, y, 0, 0);
   setConst(device, true, 0, x, y, 0, 0);
}

// Clamped coordinates; filtered, so that the smaller levels and the bloom
// spread smoothly when they are stretched over larger ones.
void clampStage(GFXDevice* device, U32 stage)
{
   device->setSamplerStateCached(stage, GFXSAMPAddressU, GFXAddressClamp);
   device->setSamplerStateCached(stage, GFXSAMPAddressV, GFXAddressClamp);
   device->setSamplerStateCached(stage, GFXSAMPMagFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(stage, GFXSAMPMinFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(stage, GFXSAMPMipFilter, GFXTextureFilterNone);
}

// Direct3D format names of the candidates, as the device's formats.
struct Candidate
{
   const char* name;
   GFXFormat format;
};
} // namespace

// The order must follow the shader roles: makeChain stores the shader found under entry i in
// mShaders[i], and useShader picks from there by role.
const char* const lxDRLSurfaceChain::ShaderNames[ShaderCount] = {
    "DownSample4x4Shader",
    "DownSample4x4FinalShader",
    "DownSample4x4BloomClampShader",
    "BloomBlurShader",
    "DRLFullShader",
    "DRLOnlyBloomToneShader",
};

// --- parameters and gates ----------------------------------------------------------------------

lxDRLParams& lxDRLSystem::params()
{
   static lxDRLParams values;
   return values;
}

// Either adaptation or bloom is enough to open the gate; tone mapping or high range alone is not.
// The answer is worked out afresh on each call, so a changed preference or sun value counts at
// once, even between beginFrame and endFrame.
bool lxDRLSystem::gateOpen()
{
   const LightManager::Prefs& prefs = LightManager::prefs();
   const lxDRLParams& p = params();
   return prefs.useDynamicRangeLighting && deviceCanRun(GFXDevice::getActive()) &&
          (p.useDynamicRangeLighting || p.useBloom) && !prefs.inGUIEditor;
}

bool lxDRLSystem::toneAdaptation()
{
   return gateOpen() && params().useDynamicRangeLighting;
}

// High range needs both the user's preference and the sun's own switch, on top of an open gate. A
// change in this answer makes build replace the whole chain.
bool lxDRLSystem::highRange()
{
   return gateOpen() && LightManager::prefs().useDRLHighDynamicRange &&
          params().DRLHighDynamicRange;
}

// Tone mapping changes only which lookup picture composite binds to stage 5, so it can be switched
// without rebuilding the chain.
bool lxDRLSystem::toneMapping()
{
   return gateOpen() && params().useToneMapping;
}

bool lxDRLSystem::bloom()
{
   return gateOpen() && params().useBloom;
}

// --- formats -----------------------------------------------------------------------------------

void lxDRLSystem::selectFormats()
{
   // Without a device the previous choices stay as they are.
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // The first candidate the device accepts as a render target of the
   // profile; 32-bit ARGB when it accepts none.
   auto choose = [device](GFXTextureProfile& profile, std::initializer_list<Candidate> list)
   {
      Vector<GFXFormat> formats;
      for (const Candidate& candidate : list)
         formats.push_back(candidate.format);
      return device->selectSupportedFormat(&profile, formats, true, false);
   };
   // The lists are in order of preference, so moving an entry changes which format a capable
   // device ends up with.
   gFormats.shadowTarget =
       choose(ShadowTargetTextureProfile, {{"G16R16", GFXFormatR16G16},
                                           {"A2R10G10B10", GFXFormatR10G10B10A2},
                                           {"R16F", GFXFormatR16F},
                                           {"G16R16F", GFXFormatR16G16F},
                                           {"R8G8B8", GFXFormatR8G8B8},
                                           {"X8R8G8B8", GFXFormatR8G8B8X8},
                                           {"A8R8G8B8", GFXFormatR8G8B8A8}});
   gFormats.shadowColor = choose(ShadowTargetTextureProfile, {{"X1R5G5B5", GFXFormatR5G5B5X1},
                                                              {"A1R5G5B5", GFXFormatR5G5B5A1},
                                                              {"R8G8B8", GFXFormatR8G8B8},
                                                              {"X8R8G8B8", GFXFormatR8G8B8X8},
                                                              {"A8R8G8B8", GFXFormatR8G8B8A8}});
   gFormats.shadowDepth =
       choose(ShadowZTargetTextureProfile,
              {{"D16", GFXFormatD16}, {"D24S8", GFXFormatD24X8}, {"D24X8", GFXFormatD24X8}});
   gFormats.drlTarget = choose(DRLTargetTextureProfile, {{"A8R8G8B8", GFXFormatR8G8B8A8}});
   gFormats.drlHighRangeTarget =
       choose(DRLTargetTextureProfile,
              {{"A16B16G16R16F", GFXFormatR16G16B16A16F}, {"A8R8G8B8", GFXFormatR8G8B8A8}});
   // True for G16R16, for example, and false for R16F or G16R16F. It is derived from the choice
   // above and so must be set after it.
   gFormats.shadowTargetNotFloat =
       gFormats.shadowTarget != GFXFormatR16F && gFormats.shadowTarget != GFXFormatR16G16F;
}

const lxDRLSystem::Formats& lxDRLSystem::getFormats()
{
   return gFormats;
}

// May be null, and the texture belongs to the chain that published it: ask again for each use
// instead of keeping the pointer, because release drops the texture.
GFXTextureObject* lxDRLSystem::getPublishedLevel()
{
   return gPublishedLevel;
}

// --- the chain ---------------------------------------------------------------------------------

lxDRLSurfaceChain::~lxDRLSurfaceChain()
{
   release();
}

// Fills out with the full size followed by quarter sizes down to 1x1. 1024x768 gives 256x192,
// 64x48, 16x12, 4x3 and 1x1, six levels in all. An empty or negative size gives an empty list,
// which makeChain treats as failure.
void lxDRLSurfaceChain::computeLevelSizes(const Point2I& backBuffer, Vector<Point2I>& out)
{
   out.clear();
   if (backBuffer.x <= 0 || backBuffer.y <= 0)
      return;
   Point2I size = backBuffer;
   out.push_back(size);
   // The loop runs until both sides are 1. The product is taken in 64 bits so that large sides
   // cannot overflow it.
   while (S64(size.x) * S64(size.y) > 1)
   {
      // Integer division would bring a short side to 0 while the other is still long, as 3 / 4
      // does in the step from 4x3; the lower bound holds it at 1.
      size.x = std::max(size.x / 4, 1);
      size.y = std::max(size.y / 4, 1);
      out.push_back(size);
   }
}

// Without a device the size is (0, 0), which leads to an empty level list.
Point2I lxDRLSurfaceChain::backBufferSize()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return Point2I(0, 0);
   const GFXVideoMode& mode = device->getCurrentVideoMode();
   return Point2I(S32(mode.width), S32(mode.height));
}

// Safe to repeat, and also used to clear up after a makeChain that stopped halfway. The failure
// marks are left alone, so build still knows which size and range mode did not work.
void lxDRLSurfaceChain::release()
{
   // The published pointer does not own its texture, so it is cleared before the levels go. Only
   // the publishing chain may do this; otherwise releasing one chain would take away a level that
   // another one published.
   if (gPublishingChain == this)
   {
      gPublishedLevel = nullptr;
      gPublishingChain = nullptr;
   }
   mLevels.clear();
   mLevelSizes.clear();
   mBloomA = nullptr;
   mBloomB = nullptr;
   mToneMap = nullptr;
   mGrayMap = nullptr;
   mViewMap = nullptr;
   for (SimObjectPtr<ShaderData>& shader : mShaders)
      shader = nullptr;
   mBuiltSize.set(0, 0);
}

// Called for every frame, and cheap when nothing changed. Only the back buffer size and the range
// mode decide whether textures are made again.
void lxDRLSurfaceChain::build(const Point2I& offset, const Point2I& extent)
{
   if (!lxDRLSystem::gateOpen())
   {
      release();
      return;
   }
   // Stored before the early returns below, so a view that moves or changes its extent is
   // composited in the right place while the chain stays as it is.
   mOffset = offset;
   mExtent = extent;
   const Point2I size = backBufferSize();
   const bool highRange = lxDRLSystem::highRange();
   if (!mLevels.empty() && (size != mBuiltSize || highRange != mHighRange))
      release();
   if (!mLevels.empty())
      return;
   // A chain that could not be made is tried again when the back buffer or
   // the range mode changes, not every frame.
   if (mFailed && size == mFailedSize && highRange == mFailedHighRange)
      return;
   // makeChain can fail with some shaders and levels already set; the release below removes them,
   // so that an empty mLevels reliably means there is no usable chain.
   mFailed = !makeChain(size, highRange);
   if (mFailed)
   {
      release();
      mFailedSize = size;
      mFailedHighRange = highRange;
   }
}

// Gathers the shaders first, then makes the textures, and returns false at the first thing that is
// not available. The caller has to release what was made up to then.
bool lxDRLSurfaceChain::makeChain(const Point2I& size, bool highRange)
{
   for (U32 role = 0; role < ShaderCount; ++role)
   {
      auto* shader = dynamic_cast<ShaderData*>(Sim::findObject(ShaderNames[role]));
      // A shader object may exist without its compiled shader, so initShader gets one chance to
      // make it, and the result is tested again afterwards.
      if (!shader || (!shader->getShader() && !shader->initShader()) || !shader->getShader())
         return false;
      mShaders[role] = shader;
   }
   computeLevelSizes(size, mLevelSizes);
   if (mLevelSizes.empty())
      return false;
   GFXDevice* device = GFXDevice::getActive();
   const lxDRLSystem::Formats& formats = lxDRLSystem::getFormats();
   for (U32 i = 0; i < mLevelSizes.size(); ++i)
   {
      // Only level 0, which receives the scene, can have the high-range format, and only from
      // pixel shader 3.0 on. The smaller levels use the ordinary target format.
      const GFXFormat format = i == 0 && highRange && device->getPixelShaderVersion() >= 3.0f
                                   ? formats.drlHighRangeTarget
                                   : formats.drlTarget;
      GFXTexHandle level;
      if (!level.setBlank(U32(mLevelSizes[i].x), U32(mLevelSizes[i].y), format,
                          &DRLTargetTextureProfile))
         return false;
      mLevels.push_back(level);
   }
   // The bloom textures match level 2, the one the blur reads, or the last level in a shorter
   // chain: 64x48 for a 1024x768 back buffer.
   const Point2I bloomSize = mLevelSizes[std::min(2u, mLevelSizes.size() - 1)];
   // Without its lookup pictures the composite would draw black: the view
   // draws straight to the screen instead.
   if (!mBloomA.setBlank(U32(bloomSize.x), U32(bloomSize.y), formats.drlTarget,
                         &DRLTargetTextureProfile) ||
       !mBloomB.setBlank(U32(bloomSize.x), U32(bloomSize.y), formats.drlTarget,
                         &DRLTargetTextureProfile) ||
       !mToneMap.setFromFile(ToneMapName, &gDRLLookupProfile) ||
       !mGrayMap.setFromFile(GrayMapName, &gDRLLookupProfile) ||
       !mViewMap.setFromFile(ViewMapName, &gDRLLookupProfile))
      return false;
   // Publishing waits until everything else has succeeded, so a failed build never leaves a
   // published pointer to a texture about to be released. The chain built last takes over from an
   // earlier publisher.
   if (mLevels.size() > 1)
   {
      gPublishedLevel = mLevels[1].get();
      gPublishingChain = this;
   }
   mBuiltSize = size;
   // Records the mode that was asked for, not the format obtained. A device below shader 3.0 would
   // otherwise look changed to build on every frame and have its chain remade each time.
   mHighRange = highRange;
   return true;
}

// --- frames ------------------------------------------------------------------------------------

lxDRLSystem::~lxDRLSystem() = default;

// Call before the scene is drawn. mActive records whether a target was pushed, and endFrame relies
// on it.
void lxDRLSystem::beginFrame(const Point2I& offset, const Point2I& extent)
{
   build(offset, extent);
   mActive = gateOpen() && !mLevels.empty();
   if (!mActive)
      return;
   GFXDevice* device = GFXDevice::getActive();
   // Read before the target changes and set again after it, so the scene covers the same rectangle
   // in level 0 as on its own target. Level 0 has the back buffer's size, so the rectangle fits.
   const RectI viewport = device->getViewport();
   device->pushActiveRenderTarget();
   device->setRenderTarget(mLevels[0]);
   device->setViewport(viewport);
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 0), 1.0f, 0);
}

void lxDRLSystem::endFrame()
{
   // Tests the flag from beginFrame rather than the gate: if the gate closed during the frame, the
   // pushed target must still be popped.
   if (!mActive)
      return;
   mActive = false;
   mLastPasses.clear();
   GFXDevice* device = GFXDevice::getActive();
   device->popActiveRenderTarget();
   // Viewport and projection are read after the pop, once the view's own target is back, and
   // restored at the end because both passes below change the viewport and need their own
   // projection.
   const RectI viewport = device->getViewport();
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   device->setWorldMatrix(MatrixF());
   device->setProjectionMatrix(MatrixF());
   processChain();
   composite();
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
   device->setViewport(viewport);
   device->disableShaders();
}

// Appends the role even when its shader is missing, so mLastPasses lists the passes of the last
// processed frame in drawing order. endFrame empties it first.
void lxDRLSystem::useShader(U32 role)
{
   GFXDevice* device = GFXDevice::getActive();
   ShaderData* shader = mShaders[role];
   if (shader && shader->getShader())
      device->setShader(shader->getShader());
   mLastPasses.push_back(role);
}

// Corners (-1, 1), (1, 1), (-1, -1), (1, -1) with texture coordinates
// (0, 0), (1, 0), (0, 1), (1, 1), in white.
void lxDRLSystem::drawQuad()
{
   GFX::primBegin(GFXTriangleStrip, 4);
   GFX::primColor4f(1, 1, 1, 1);
   GFX::primTexCoord2f(0, 0);
   GFX::primVertex3f(-1, 1, 0);
   GFX::primTexCoord2f(1, 0);
   GFX::primVertex3f(1, 1, 0);
   GFX::primTexCoord2f(0, 1);
   GFX::primVertex3f(-1, -1, 0);
   GFX::primTexCoord2f(1, 1);
   GFX::primVertex3f(1, -1, 0);
   GFX::primEnd();
}

// Leaves its results in two places for composite: the bloom in mBloomB and the brightness texel in
// the last level. Both are written in every processed frame, by drawing or by a clear, whichever
// switches are on.
void lxDRLSystem::processChain()
{
   GFXDevice* device = GFXDevice::getActive();
   const lxDRLParams& p = params();
   // The view's own target (the screen) comes back at the end.
   device->pushActiveRenderTarget();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSZEnable, 0);
   for (U32 stage = 0; stage < 2; ++stage)
   {
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPModulate);
      clampStage(device, stage);
   }
   device->setTextureStageState(2, GFXTSSColorOp, GFXTOPDisable);
   device->setTexture(1, mViewMap);

   // Register 1 holds the bloom cut-off during the reductions and is given the seed amount later
   // for the blur, so the order of these settings and the passes matters.
   setConst(device, true, 1, p.bloomCutOff, p.bloomCutOff, p.bloomCutOff, p.bloomCutOff);
   setConst(device, true, 2, p.bloomAmount, p.bloomAmount, p.bloomAmount, p.bloomAmount);
   setConst(device, true, 3, 1, 0, 0, 0);

   const bool adapt = toneAdaptation();
   const U32 last = mLevels.size() - 1;
   // Each level is drawn from the one before it, so the order is fixed. Level 0 already holds the
   // scene and is only read.
   for (U32 i = 1; i <= last; ++i)
   {
      device->setRenderTarget(mLevels[i]);
      device->setViewport(RectI(0, 0, mLevelSizes[i].x, mLevelSizes[i].y));
      device->setTexture(0, mLevels[i - 1]);
      setTexelStep(device, mLevelSizes[i - 1]);
      if (i == last)
      {
         useShader(DownSample4x4Final);
         setConst(device, true, 3, 0.05f, 0.95f, 0, 1);
         // The last level is blended, not cleared, while adaptation is on: what earlier frames
         // left in it is mixed with the new value by the source alpha, so the result follows the
         // scene gradually instead of jumping.
         device->setRenderState(GFXRSAlphaBlendEnable, 1);
         device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
         device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
      }
      else
         useShader(i == 1 ? DownSample4x4BloomClamp : DownSample4x4);
      drawQuad();
      // Without adaptation nothing reads the levels between 2 and the last: the blur needs level 2
      // at most, and the last level is filled by a clear further down.
      if (i == 2 && !adapt)
         break;
   }
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);

   const U32 bloomLevel = std::min(2u, last);
   if (bloom())
   {
      useShader(BloomBlur);
      const Point2I size = mLevelSizes[bloomLevel];
      device->setViewport(RectI(0, 0, size.x, size.y));
      setTexelStep(device, size);
      setConst(device, true, 1, p.bloomSeedAmount, p.bloomSeedAmount, p.bloomSeedAmount,
               p.bloomSeedAmount);
      clampStage(device, 0);
      // Two passes through two textures, since a texture cannot be read and drawn to at once: the
      // level goes into mBloomA, and mBloomA into mBloomB.
      device->setTexture(0, mLevels[bloomLevel]);
      device->setRenderTarget(mBloomA);
      drawQuad();
      device->setTexture(0, mBloomA);
      device->setRenderTarget(mBloomB);
      drawQuad();
   }
   else
   {
      // composite reads mBloomB whether bloom is on or not, so it is blackened here; otherwise the
      // last bloom drawn would stay on the screen.
      device->setRenderTarget(mBloomB);
      device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 0), 1.0f, 0);
   }
   if (!adapt)
   {
      // Replaces the measured value by a fixed one. The target goes into alpha, rounded to the
      // nearest byte: 0.25 x 255 + 0.5 = 64.25 gives 64. The clamp keeps the conversion within 0
      // to 255.
      device->setRenderTarget(mLevels[last]);
      const U8 target = U8(std::clamp(p.DRLTarget, 0.0f, 1.0f) * 255.0f + 0.5f);
      device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, target), 1.0f, 0);
   }
   device->setRenderState(GFXRSZEnable, 1);
   device->popActiveRenderTarget();
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
}

// Draws into the target that processChain restored, with the identity matrices set by endFrame, so
// the quad's corners are given directly in clip space.
void lxDRLSystem::composite()
{
   if (mLevels.size() <= 2)
      return;
   GFXDevice* device = GFXDevice::getActive();
   const lxDRLParams& p = params();
   device->setTexture(0, mLevels.last());
   device->setTexture(1, mBloomB);
   device->setTexture(2, mBloomB);
   device->setTexture(3, mLevels[0]);
   device->setTexture(4, mLevels[0]);
   device->setTexture(5, toneMapping() ? mToneMap : mGrayMap);
   for (U32 stage = 0; stage < 6; ++stage)
   {
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPModulate);
      clampStage(device, stage);
   }
   device->setTextureStageState(6, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSZEnable, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   // One and zero make the quad replace what is on the target, although blending is enabled.
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);

   const bool adapt = toneAdaptation();
   useShader(adapt ? DRLFull : DRLOnlyBloomTone);
   // The fourth value depends on the shader chosen above. Without adaptation it is the reciprocal
   // of the target, about 4 for 0.25, and the small addend prevents a division by zero when the
   // target is 0.
   setConst(device, true, 0, p.DRLMax, p.DRLMin, p.DRLTarget,
            adapt ? p.DRLMultiplier : 1.0f / (p.DRLTarget + 0.0001f));

   const Point2I back = mBuiltSize;
   const F32 width = F32(std::max(back.x, 1));
   const F32 height = F32(std::max(back.y, 1));
   // Turns the view's pixel rectangle into clip coordinates from -1 to 1. With a back buffer 800
   // wide, an offset of 200 gives 2 x 0.25 - 1 = -0.5.
   const F32 x0 = 2.0f * (F32(mOffset.x) / width) - 1.0f;
   const F32 x1 = 2.0f * (F32(mOffset.x + mExtent.x) / width) - 1.0f;
   // Pixel rows count downwards but clip y points up, hence the 1 minus: offset 0 gives 1, the top
   // edge, and the full height gives -1.
   const F32 y0 = (1.0f - F32(mOffset.y) / height) * 2.0f - 1.0f;
   const F32 y1 = (1.0f - F32(mOffset.y + mExtent.y) / height) * 2.0f - 1.0f;
   // Half a pixel of the view's extent, added to all texture coordinates to line texels up with
   // pixels, as Direct3D 9 requires. An extent of 800 gives 0.000625.
   const F32 u0 = 0.5f / F32(std::max(mExtent.x, 1));
   const F32 v0 = 0.5f / F32(std::max(mExtent.y, 1));
   // The viewport spans the whole back buffer because the corners above were computed relative to
   // it, not to the view's extent.
   device->setViewport(RectI(0, 0, back.x, back.y));
   GFX::primBegin(GFXTriangleStrip, 4);
   GFX::primColor4f(1, 1, 1, 1);
   GFX::primTexCoord2f(u0, v0);
   GFX::primVertex3f(x0, y0, 0);
   GFX::primTexCoord2f(1 + u0, v0);
   GFX::primVertex3f(x1, y0, 0);
   GFX::primTexCoord2f(u0, 1 + v0);
   GFX::primVertex3f(x0, y1, 0);
   GFX::primTexCoord2f(1 + u0, 1 + v0);
   GFX::primVertex3f(x1, y1, 0);
   GFX::primEnd();

   // Unbinds the chain's textures: level 0 becomes a render target again in the next beginFrame,
   // and it must not still be bound for reading then.
   for (S32 stage = 7; stage >= 0; --stage)
   {
      device->setTexture(U32(stage), nullptr);
      device->setTextureStageState(U32(stage), GFXTSSColorOp, GFXTOPDisable);
   }
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
}

// --- the test control --------------------------------------------------------------------------

void lxGuiTexTestCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("textureLevel", TypeS32, Offset(mTextureLevel, lxGuiTexTestCtrl));
   endGroup("Misc");
}

// Stretches the published level over the control's bounds at full white modulation. With no chain
// built it draws only its children, which otherwise appear on top of the picture.
void lxGuiTexTestCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && gPublishedLevel)
   {
      device->mBitmapModulation.set(255, 255, 255, 255);
      device->drawBitmapInRect(gPublishedLevel, RectI(offset, mBounds.extent));
   }
   drawChildren(offset, updateRect);
}
