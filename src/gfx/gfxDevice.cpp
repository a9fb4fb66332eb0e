// GFXDevice: the device list, the lifecycle shared by all back ends, and
// the state caches with their dirty lists and logs. Matrices and screen
// projection are in gfxDeviceMatrices.cpp; line drawing and the draw helpers
// in gfxDeviceDraw.cpp.
#include "gfx/gfxDevice.h"

#include "console/console.h"
#include "gfx/gfxResource.h"
#include "gfx/primBuilder.h"
#include "gfx/texture/gfxCubemap.h"
#include "platform/platformAssert.h"

#include <algorithm>
#include <bit>

namespace
{
// A device's position here equals its mDeviceIndex; the constructor and destructor keep the two in
// step.
Vector<GFXDevice*> gDevices;
// An index into gDevices, or -1 while there is no device. It has to be corrected when the list
// shifts.
S32 gActiveDevice = -1;

// Render states are stored as U32, so floating-point ones carry their bit pattern: 1.0f is
// 0x3F800000 and 256.0f is 0x43800000. A plain cast would give 1 and 256 instead.
constexpr U32 FloatOne = std::bit_cast<U32>(1.0f);
constexpr U32 Float256 = std::bit_cast<U32>(256.0f);

// The render states initStates sets to other values than 0.
const struct
{
   GFXRenderState state;
   U32 value;
} kRenderStateDefaults[] = {
   {GFXRSZEnable, 1},
   {GFXRSFillMode, 3},
   {GFXRSShadeMode, 2},
   {GFXRSZWriteEnable, 1},
   {GFXRSLastPixel, 1},
   {GFXRSSrcBlend, GFXBlendOne},
   {GFXRSCullMode, GFXCullCCW},
   {GFXRSZFunc, GFXCmpLessEqual},
   {GFXRSAlphaFunc, GFXCmpAlways},
   {GFXRSFogEnd, FloatOne},
   {GFXRSFogDensity, FloatOne},
   {GFXRSStencilFunc, GFXCmpAlways},
   {GFXRSStencilMask, 0xFFFFFFFF},
   {GFXRSStencilWriteMask, 0xFFFFFFFF},
   {GFXRSTextureFactor, 0xFFFFFFFF},
   {GFXRSClipping, 1},
   {GFXRSLighting, 1},
   {GFXRSColorVertex, 1},
   {GFXRSLocalViewer, 1},
   {GFXRSDiffuseMaterialSource, 1},
   {GFXRSSpecularMaterialSource, 2},
   {GFXRSPointSize, FloatOne},
   {GFXRSPointSizeMin, FloatOne},
   {GFXRSPointScaleA, FloatOne},
   {GFXRSMultiSampleAntiAlias, 1},
   {GFXRSMultiSampleMask, 0xFFFFFFFF},
   {GFXRSDebugMonitorToken, 0xBAADCAFE},
   {GFXRSPointSizeMax, Float256},
   {GFXRSColorWriteEnable, 15},
   {GFXRSPositionDegree, 3},
   {GFXRSNormalDegree, 1},
   {GFXRSMinTessellationLevel, FloatOne},
   {GFXRSMaxTessellationLevel, FloatOne},
   {GFXRSAdaptiveTessZ, FloatOne},
   {GFXRSCCWStencilFunc, GFXCmpAlways},
   {GFXRSColorWriteEnable1, 15},
   {GFXRSColorWriteEnable2, 15},
   {GFXRSColorWriteEnable3, 15},
   {GFXRSBlendFactor, 0xFFFFFFFF},
   {GFXRSSrcBlendAlpha, GFXBlendOne},
};

// Checks a cache index; an index past its table is a programmer error.
bool inRange(U32 value, U32 count, const char* what)
{
   // The value is unsigned, so a negative index arrives as a huge one and is refused too. After
   // the warning the caller must drop the call.
   if (value < count)
      return true;
   AssertWarn(false, what);
   return false;
}
} // namespace

// --- the device list ------------------------------------------------------------------

GFXDevice::GFXDevice()
{
   // Taken before the push, when the list's size is the position this device is about to get.
   mDeviceIndex = gDevices.size();
   gDevices.push_back(this);
   // The first device made becomes the active one; later ones wait for setActive.
   if (gActiveDevice == -1)
      gActiveDevice = 0;
   mBitmapModulation.set(0, 0, 0, 255);
   mTextAnchorColor.set(0, 0, 0, 255);
}

GFXDevice::~GFXDevice()
{
   // The active device stays the same one when a device before it goes.
   if (getActive() == this)
      gActiveDevice = 0;
   else if (gActiveDevice > S32(mDeviceIndex))
      --gActiveDevice;
   // The handles are let go while the device's list and texture manager still exist, since
   // dropping the last reference can destroy the object, and its destructor may unlink itself from
   // this device.
   mCurrentPrimitiveBuffer = nullptr;
   mCurrentVertexBuffer = nullptr;
   // Devices behind this one move one place down. With three devices and the last one active,
   // deleting index 1 turns both the active index and the last device's own index from 2 to 1.
   for (U32 i = mDeviceIndex + 1; i < gDevices.size(); ++i)
      --gDevices[i]->mDeviceIndex;
   gDevices.erase(gDevices.begin() + mDeviceIndex);
   if (gDevices.empty())
      gActiveDevice = -1;
   // The device's own texture handles go before the manager.
   mTextQueueSheet = nullptr;
   mBackBufferCopy = nullptr;
   mWhiteTexel = nullptr;
   mTextureManager.reset();
   mCardProfiler.reset();
   // Resources still listed here outlive the device. Clearing their owner makes their destructors
   // skip the unlinking, which would otherwise write into a destroyed device.
   for (GFXResource* resource = mResourceListHead; resource;)
   {
      // Read before the links are cleared two lines below, or the walk would stop at the first
      // resource.
      GFXResource* next = resource->mNextResource;
      resource->mOwningDevice = nullptr;
      resource->mPrevResource = resource->mNextResource = nullptr;
      resource = next;
   }
}

GFXDevice* GFXDevice::getActive()
{
   // setActive stores any index unchecked, so the range is tested here, and an index outside the
   // list means no active device.
   return gActiveDevice >= 0 && U32(gActiveDevice) < gDevices.size() ? gDevices[gActiveDevice]
                                                                      : nullptr;
}

void GFXDevice::setActive(S32 index)
{
   gActiveDevice = index;
}

GFXDevice* GFXDevice::startActive(GFXDevice* device, S32 width, S32 height)
{
   // The device is made active before init, so that code run from init which asks getActive finds
   // this device and not an earlier one. Fields other than the size keep the defaults of
   // GFXVideoMode.
   device->enumerateVideoModes();
   setActive(S32(device->getDeviceIndex()));
   GFXVideoMode mode;
   mode.width = width;
   mode.height = height;
   device->init(mode);
   return device;
}

U32 GFXDevice::getDeviceCount()
{
   return gDevices.size();
}

GFXDevice* GFXDevice::getDevice(U32 index)
{
   return index < gDevices.size() ? gDevices[index] : nullptr;
}

void GFXDevice::destroyAll()
{
   GFX::primShutdown();
   // All devices prepare before the first one is deleted, so textures are killed while every
   // device still exists.
   for (GFXDevice* device : gDevices)
      device->preDestroy();
   while (!gDevices.empty())
   {
      // Makes the device about to be deleted the active one. Its destructor takes it out of the
      // list, which is what ends the loop.
      gActiveDevice = 0;
      delete gDevices[0];
   }
}

// --- lifecycle --------------------------------------------------------------------------

void GFXDevice::preDestroy()
{
   // Waiting text goes with the textures.
   mTextQueueVertices = 0;
   // With the vertex count at 0 the waiting text is dropped, not drawn, and its sheet is released
   // before killAll.
   mTextQueueSheet = nullptr;
   if (mTextureManager)
      mTextureManager->killAll();
}

bool GFXDevice::stretchBackBufferTo(GFXTextureObject*)
{
   // The base class copies nothing and says so; a back end that can copy overrides this.
   return false;
}

void GFXDevice::reset()
{
   rebuild(mCurrentVideoMode);
}

void GFXDevice::setVideoMode(const GFXVideoMode& mode)
{
   // Stored before the rebuild, so that getTargetSize already gives the new size to whatever asks
   // during it.
   mCurrentVideoMode = mode;
   rebuild(mode);
}

void GFXDevice::rebuild(const GFXVideoMode& mode)
{
   // The order matters. Waiting text is drawn while its textures still exist, resources let go of
   // the hardware before the reset and return after it. initStates then writes the defaults into
   // the caches only, marking them as applied, so a normal update would find no difference and
   // send nothing; the forced one is what brings the hardware in line.
   flushText();
   zombify();
   resetHardware(mode);
   resurrect();
   initStates();
   updateStates(true);
}

void GFXDevice::zombify()
{
   // Finds nothing to draw when called from rebuild, but covers a direct call.
   flushText();
   if (mTextureManager)
      mTextureManager->zombify();
   for (GFXResource* resource = mResourceListHead; resource; resource = resource->mNextResource)
      resource->zombify();
   // Makes the next draw go through the caches again.
   mStateDirty = true;
}

void GFXDevice::resurrect()
{
   // The reverse of zombify's order: the listed resources come back first, then the textures.
   for (GFXResource* resource = mResourceListHead; resource; resource = resource->mNextResource)
      resource->resurrect();
   if (mTextureManager)
      mTextureManager->resurrect();
}

// These defaults do nothing, so a back end overrides just the ones it supports and callers need
// not ask first.
void GFXDevice::enterDebugEvent(const ColorI&, const char*) {}
void GFXDevice::leaveDebugEvent() {}
void GFXDevice::setDebugMarker(const ColorI&, const char*) {}
void GFXDevice::setVertexShaderConstF(U32, const F32*, U32) {}
void GFXDevice::setPixelShaderConstF(U32, const F32*, U32) {}
void GFXDevice::disableShaders() {}
void GFXDevice::destroyShader(GFXShader*) {}
void GFXDevice::setupGenericShaders(U32) {}
void GFXDevice::clearUnboundTextures() {}
void GFXDevice::pushPointSize() {}
void GFXDevice::setPointSize(F32) {}
void GFXDevice::popPointSize() {}

void GFXDevice::beginScene()
{
   flushText();
   mCanCurrentlyRender = true;
}

void GFXDevice::endScene()
{
   // The flush comes before the flag is cleared, so that waiting text is still drawn inside the
   // scene.
   flushText();
   mCanCurrentlyRender = false;
}

Point2I GFXDevice::getTargetSize() const
{
   // Taken from the video mode, not from the render targets set on the device.
   return Point2I(mCurrentVideoMode.width, mCurrentVideoMode.height);
}

// --- state caches -----------------------------------------------------------------------

GFXRenderStateLog* GFXDevice::activeLog()
{
   // Slot 0 is unused: depth 0 means that no log is open, and the first pushed log lives in slot
   // 1.
   return mStateLogDepth ? &mStateLogs[mStateLogDepth] : nullptr;
}

// The cached setter of every kind of state: a clean entry holding the value
// costs one comparison; otherwise the entry joins its dirty list once, the
// active log is offered the value it had, and the value is stored. A real
// change draws the waiting text first, unless drawing it sets the state
// itself.
template <typename Ref, typename Log>
void GFXDevice::setCached(StateEntry& entry, Ref ref, Ref* dirtyList, U32& dirtyCount, U32 value,
                          Log log)
{
   // Compared with the wanted value and not the applied one, because the waiting text was queued
   // under the wanted state.
   if (mTextQueueVertices && entry.desired != value && !isTextDrawState(entry))
      drawQueuedText();
   if (!entry.dirty && entry.applied == value)
      return;
   if (!entry.dirty)
   {
      entry.dirty = true;
      // The dirty flag lets an entry in only once, so the list never needs more slots than there
      // are entries, however often a state changes between two draws.
      dirtyList[dirtyCount++] = ref;
      mStateDirty = true;
   }
   // Must run before the next line, because the log needs the old value to restore it later.
   if (GFXRenderStateLog* active = activeLog())
      log(*active, entry.desired);
   entry.desired = value;
}

void GFXDevice::setRenderState(U32 state, U32 value)
{
   if (!inRange(state, GFXRenderState_COUNT, "GFXDevice::setRenderState - no such state"))
      return;
   // A render state is named in its dirty list by its number alone; stage and sampler states need
   // the pair of stage and state.
   setCached(mRenderStates[state], state, mRenderStateDirtyList, mRenderStateDirtyCount, value,
             [&](GFXRenderStateLog& log, U32 old) { log.logRenderState(state, old); });
}

void GFXDevice::setTextureStageState(U32 stage, U32 state, U32 value)
{
   if (!inRange(stage, NumStages, "GFXDevice::setTextureStageState - no such stage") ||
       !inRange(state, GFXTSS_COUNT, "GFXDevice::setTextureStageState - no such state"))
      return;
   setCached(mTextureStageStates[stage][state], StageStateRef{stage, state},
             mTextureStageDirtyList, mTextureStageDirtyCount, value,
             [&](GFXRenderStateLog& log, U32 old) { log.logTextureStageState(stage, state, old); });
}

void GFXDevice::setSamplerStateCached(U32 stage, U32 state, U32 value)
{
   if (!inRange(stage, NumStages, "GFXDevice::setSamplerStateCached - no such stage") ||
       !inRange(state, GFXSAMP_COUNT, "GFXDevice::setSamplerStateCached - no such state"))
      return;
   setCached(mSamplerStates[stage][state], StageStateRef{stage, state}, mSamplerDirtyList,
             mSamplerDirtyCount, value,
             [&](GFXRenderStateLog& log, U32 old) { log.logSamplerState(stage, state, old); });
}

U32 GFXDevice::getRenderState(U32 state) const
{
   // Gives the wanted value, which the hardware may not have until the next updateStates. An index
   // outside the table gives 0 without a warning.
   return state < GFXRenderState_COUNT ? mRenderStates[state].desired : 0;
}

U32 GFXDevice::getTextureStageState(U32 stage, U32 state) const
{
   return stage < NumStages && state < GFXTSS_COUNT ? mTextureStageStates[stage][state].desired
                                                    : 0;
}

U32 GFXDevice::getSamplerState(U32 stage, U32 state) const
{
   return stage < NumStages && state < GFXSAMP_COUNT ? mSamplerStates[stage][state].desired : 0;
}

// The object is the address of whichever of texture and cubemap is set, or null to unbind. One
// untyped pointer per stage is thus enough to record what the hardware has bound.
void GFXDevice::setPendingTexture(U32 stage, const void* object, GFXTextureObject* texture,
                                  GFXCubemap* cubemap)
{
   if (!inRange(stage, NumStages, "GFXDevice::setTexture - no such stage"))
      return;
   if (mTextQueueVertices && (mPendingTexture[stage] != texture || mPendingCubemap[stage] != cubemap))
      drawQueuedText();
   // If the hardware has A, setting B marks the stage and setting A again clears the mark, so
   // nothing is sent. mTexturesDirty may stay set; updateTextures then just finds no marked stage.
   if (mCurrentTexture[stage] == object)
   {
      mTextureDirty[stage] = false; // back to what the hardware has: nothing to send
      // The pending pair always names the stage's wanted binding, so that it
      // can be read back and set again.
      mPendingTexture[stage] = texture;
      mPendingCubemap[stage] = cubemap;
      return;
   }
   if (!mTextureDirty[stage])
   {
      mTextureDirty[stage] = true;
      mTexturesDirty = true;
      mStateDirty = true;
   }
   mPendingTexture[stage] = texture;
   mPendingCubemap[stage] = cubemap;
}

void GFXDevice::setTexture(U32 stage, GFXTextureObject* texture)
{
   setPendingTexture(stage, texture, texture, nullptr);
}

void GFXDevice::setCubeTexture(U32 stage, GFXCubemap* cubemap)
{
   setPendingTexture(stage, cubemap, nullptr, cubemap);
}

// The pointer is only compared and never followed, so it may belong to an object that is already
// being destroyed.
void GFXDevice::forgetTexture(const void* texture)
{
   if (!texture)
      return;
   if (mTextQueueSheet.get() == texture)
   {
      // Killed under the waiting text, which has nothing to be drawn with.
      mTextQueueVertices = 0;
      mTextQueueSheet = nullptr;
   }
   // The hardware loses the object with it: the stage then has nothing bound.
   for (U32 stage = 0; stage < NumStages; ++stage)
   {
      if (mPendingTexture[stage] == texture || mPendingCubemap[stage] == texture)
      {
         mPendingTexture[stage] = nullptr;
         mPendingCubemap[stage] = nullptr;
      }
      // A stale address here would be harmful: a new texture allocated at the same place would
      // compare equal in setPendingTexture and never be sent.
      if (mCurrentTexture[stage] == texture)
         mCurrentTexture[stage] = nullptr;
   }
   for (U32 i = 0; i < NumRenderTargets; ++i)
      if (mActiveRenderTargets.target[i] == texture)
         mActiveRenderTargets.target[i] = nullptr;
   // The saved sets are cleaned as well, or popActiveRenderTarget would bring back a pointer to a
   // destroyed texture.
   for (RenderTargetSet& saved : mRenderTargetStack)
      for (GFXTextureObject*& target : saved.target)
         if (target == texture)
            target = nullptr;
}

void GFXDevice::setCurrentVertexBuffer(GFXVertexBuffer* buffer)
{
   if (mCurrentVertexBuffer.get() == buffer)
      return;
   // The waiting text is drawn before the new buffer is recorded, which keeps it ahead of the
   // draws that use that buffer.
   flushText();
   mCurrentVertexBuffer = buffer;
   mVertexBufferDirty = true;
   mStateDirty = true;
}

void GFXDevice::setPrimitiveBuffer(GFXPrimitiveBuffer* buffer)
{
   if (mCurrentPrimitiveBuffer.get() == buffer)
      return;
   flushText();
   mCurrentPrimitiveBuffer = buffer;
   mPrimitiveBufferDirty = true;
   mStateDirty = true;
}

void GFXDevice::pushStateLog()
{
   flushText();
   // Slot 0 is never used, so at most MaxStateLogs - 1 logs can be open at once.
   if (mStateLogDepth + 1 >= MaxStateLogs)
   {
      AssertWarn(false, "GFXDevice::pushStateLog - too many nested logs");
      return;
   }
   ++mStateLogDepth;
   // The slot may still hold the entries of an earlier log of the same depth.
   mStateLogs[mStateLogDepth].clear();
   mStateLogs[mStateLogDepth].setRecording(true);
}

void GFXDevice::popStateLog()
{
   // Text queued since the push is drawn first, while the states it was queued under are still
   // set.
   flushText();
   if (mStateLogDepth == 0)
   {
      AssertWarn(false, "GFXDevice::popStateLog - no log pushed");
      return;
   }
   // Replaying through the setters offers the restored values to this same
   // log, which replay switches off meanwhile.
   mStateLogs[mStateLogDepth].replay(*this);
   // The depth drops only after the replay. Were it lowered before, the setters would find the
   // enclosing log active and record the restored values there.
   --mStateLogDepth;
}

// Every entry is cleared first, stages 8-15 included: an entry left dirty
// while its dirty list is emptied would never be queued again.
void GFXDevice::initStates()
{
   flushText();
   mScreenSpace = false;
   for (StateEntry& entry : mRenderStates)
      entry = StateEntry();
   // Wanted and applied value are set together and the entry stays clean, so nothing is queued or
   // sent. The table needs to list only nonzero defaults, because the loop above has zeroed the
   // rest.
   for (const auto& preset : kRenderStateDefaults)
      mRenderStates[preset.state] = {preset.value, preset.value, false};
   mRenderStateDirtyCount = 0;
   for (U32 stage = 0; stage < NumStages; ++stage)
   {
      for (StateEntry& entry : mTextureStageStates[stage])
         entry = StateEntry();
      for (StateEntry& entry : mSamplerStates[stage])
         entry = StateEntry();
   }
   auto preset = [](StateEntry& entry, U32 value) { entry = {value, value, false}; };
   for (U32 stage = 0; stage < InitialisedStages; ++stage)
   {
      StateEntry* tss = mTextureStageStates[stage];
      // Only stage 0 is switched on; the later stages start disabled.
      preset(tss[GFXTSSColorOp], stage == 0 ? GFXTOPModulate : GFXTOPDisable);
      preset(tss[GFXTSSColorArg1], 2);
      preset(tss[GFXTSSColorArg2], 1);
      preset(tss[GFXTSSAlphaOp], stage == 0 ? GFXTOPSelectArg1 : GFXTOPDisable);
      preset(tss[GFXTSSAlphaArg1], 2);
      preset(tss[GFXTSSAlphaArg2], 1);
      // Each stage reads the texture coordinate set of its own number, so stage 3 starts with set
      // 3.
      preset(tss[GFXTSSTexCoordIndex], stage);
      preset(tss[GFXTSSColorArg0], 1);
      preset(tss[GFXTSSAlphaArg0], 1);
      preset(tss[GFXTSSResultArg], 1);
   }
   for (U32 stage = 0; stage < InitialisedStages; ++stage)
   {
      preset(mSamplerStates[stage][GFXSAMPMagFilter], GFXTextureFilterPoint);
      preset(mSamplerStates[stage][GFXSAMPMinFilter], GFXTextureFilterPoint);
      preset(mSamplerStates[stage][GFXSAMPMaxAnisotropy], 1);
   }
   // The lists are emptied only now that no entry is marked dirty. Pending textures are kept
   // elsewhere and survive this method.
   mTextureStageDirtyCount = 0;
   mSamplerDirtyCount = 0;
}

// --- sending the caches -----------------------------------------------------------------

void GFXDevice::updateMatricesAndBuffers(bool force)
{
   if (mProjectionDirty || force)
      applyMatrix(GFXMatrixProjection, mProjectionMatrix);
   if (mWorldDirty || force)
      applyMatrix(GFXMatrixWorld, mWorldMatrix[mWorldStackTop]);
   if (mViewDirty || force)
      applyMatrix(GFXMatrixView, mViewMatrix);
   // A forced pass leaves the flags as they were, so the next ordinary update sends what was
   // marked once more.
   if (!force)
      mProjectionDirty = mWorldDirty = mViewDirty = false;
   // Without a buffer there is nothing to prepare, but the flag below is cleared all the same;
   // setting a buffer later raises it again.
   if ((mVertexBufferDirty || force) && mCurrentVertexBuffer)
      mCurrentVertexBuffer->prepare();
   if ((mPrimitiveBufferDirty || force) && mCurrentPrimitiveBuffer)
      mCurrentPrimitiveBuffer->prepare();
   if (!force)
      mVertexBufferDirty = mPrimitiveBufferDirty = false;
}

void GFXDevice::updateTextures()
{
   if (!mTexturesDirty)
      return;
   mTexturesDirty = false;
   for (U32 stage = 0; stage < NumStages; ++stage)
   {
      if (!mTextureDirty[stage])
         continue;
      mTextureDirty[stage] = false;
      // A cube map binds itself to the unit. Otherwise the texture is applied, and a null one goes
      // to the back end as well, which is how a stage gets unbound.
      if (GFXCubemap* cubemap = mPendingCubemap[stage])
      {
         mCurrentTexture[stage] = cubemap;
         cubemap->setToTexUnit(stage);
         continue;
      }
      mCurrentTexture[stage] = mPendingTexture[stage];
      applyTexture(stage, mPendingTexture[stage]);
   }
}

void GFXDevice::updateStates(bool force)
{
   // Drawing the text sets states of its own, so it has to be over before the caches are sent.
   flushText();
   if (force)
   {
      forceAllStates();
      return;
   }
   // Cleared before anything is sent, so that a state set in the meantime raises it again and
   // isn't lost.
   mStateDirty = false;
   updateMatricesAndBuffers(false);
   updateTextures();
   // Drained from the last entry; a value set back to what the hardware has
   // sends nothing.
   drain(mRenderStateDirtyList, mRenderStateDirtyCount,
         [&](U32 state) -> StateEntry& { return mRenderStates[state]; },
         [&](U32 state, U32 value) { applyRenderState(state, value); });
   drain(mTextureStageDirtyList, mTextureStageDirtyCount,
         [&](StageStateRef r) -> StateEntry& { return mTextureStageStates[r.stage][r.state]; },
         [&](StageStateRef r, U32 value) { applyTextureStageState(r.stage, r.state, value); });
   drain(mSamplerDirtyList, mSamplerDirtyCount,
         [&](StageStateRef r) -> StateEntry& { return mSamplerStates[r.stage][r.state]; },
         [&](StageStateRef r, U32 value) { applySamplerState(r.stage, r.state, value); });
}

// Empties one dirty list. The entry lookup and the sending call are parameters, so the same loop
// serves all three kinds of state.
template <typename Ref, typename Entry, typename Apply>
void GFXDevice::drain(Ref* dirtyList, U32& dirtyCount, Entry entryOf, Apply apply)
{
   while (dirtyCount)
   {
      // The reference leaves the list and the entry its dirty mark before the value is sent, which
      // lets the entry be queued again. For a state applied as 1, then set to 0 and back to 1,
      // desired and applied are equal here and the back end isn't called.
      const Ref ref = dirtyList[--dirtyCount];
      StateEntry& entry = entryOf(ref);
      entry.dirty = false;
      if (entry.desired != entry.applied)
      {
         apply(ref, entry.desired);
         entry.applied = entry.desired;
      }
   }
}

// After a reset or mode change: every value to the hardware, whatever it had.
// Pending textures stay pending; the dirty lists are not touched.
void GFXDevice::forceAllStates()
{
   // The values are sent inside a scene. One opened here is closed at the end, while a scene the
   // caller had already begun stays open.
   const bool wrapScene = !mCanCurrentlyRender;
   if (wrapScene)
      beginScene();
   updateMatricesAndBuffers(true);
   for (U32 stage = 0; stage < NumStages; ++stage)
   {
      // With the record cleared, any texture set after this differs from it and gets queued, even
      // the one bound before the reset.
      mCurrentTexture[stage] = nullptr;
      applyTexture(stage, nullptr);
   }
   for (U32 state = 0; state < GFXRenderState_COUNT; ++state)
   {
      applyRenderState(state, mRenderStates[state].desired);
      // Entries still in a dirty list stay there, but with both values equal the next drain takes
      // them out without sending.
      mRenderStates[state].applied = mRenderStates[state].desired;
   }
   // Stages from InitialisedStages on are not sent here; their states reach the hardware through
   // the dirty lists once they are set.
   for (U32 stage = 0; stage < InitialisedStages; ++stage)
   {
      for (U32 state = 0; state < GFXTSS_COUNT; ++state)
      {
         StateEntry& entry = mTextureStageStates[stage][state];
         applyTextureStageState(stage, state, entry.desired);
         entry.applied = entry.desired;
      }
      for (U32 state = 0; state < GFXSAMP_COUNT; ++state)
      {
         StateEntry& entry = mSamplerStates[stage][state];
         applySamplerState(stage, state, entry.desired);
         entry.applied = entry.desired;
      }
   }
   if (wrapScene)
      endScene();
}

// --- textures and render targets --------------------------------------------------------

S32 GFXDevice::registerTexCallback(GFXTextureManager::EventCallback callback, void* userData)
{
   // -1 stands for no registration, when the device has no texture manager.
   return mTextureManager ? mTextureManager->registerTexCallback(callback, userData) : -1;
}

void GFXDevice::unregisterTexCallback(S32 handle)
{
   if (mTextureManager)
      mTextureManager->unregisterTexCallback(handle);
}

void GFXDevice::setRenderTarget(GFXTextureObject* texture, U32 index, U32 mipLevel)
{
   if (!inRange(index, NumRenderTargets, "GFXDevice::setRenderTarget - no such target"))
      return;
   // Waiting text belongs to the target it was queued for, so it is drawn before a real change.
   // Setting the same target and level again doesn't flush, though it is still passed to the back
   // end.
   if (mActiveRenderTargets.target[index] != texture || mActiveRenderTargets.mipLevel[index] != mipLevel)
      flushText();
   mActiveRenderTargets.target[index] = texture;
   mActiveRenderTargets.mipLevel[index] = mipLevel;
   applyRenderTarget(texture, index, mipLevel);
}

GFXTextureObject* GFXDevice::getRenderTarget(U32 index) const
{
   return index < NumRenderTargets ? mActiveRenderTargets.target[index] : nullptr;
}

void GFXDevice::pushActiveRenderTarget()
{
   flushText();
   mRenderTargetStack.push_back(mActiveRenderTargets);
   // Only the record is emptied; the hardware keeps its targets until setRenderTarget is called.
   // The matching pop compares against this record.
   mActiveRenderTargets = RenderTargetSet();
}

void GFXDevice::popActiveRenderTarget()
{
   flushText();
   if (mRenderTargetStack.empty())
   {
      AssertWarn(false, "GFXDevice::popActiveRenderTarget - nothing pushed");
      return;
   }
   // A copy, because the next line removes the entry from the stack.
   RenderTargetSet saved = mRenderTargetStack.last();
   mRenderTargetStack.decrement();
   // The outermost pop with no texture in slot 0 means drawing goes back to the device's own
   // target, which a null target selects.
   if (mRenderTargetStack.empty() && !saved.target[0])
   {
      mActiveRenderTargets = saved;
      applyRenderTarget(nullptr, 0, 0);
      return;
   }
   for (U32 i = 0; i < NumRenderTargets; ++i)
      if (saved.target[i] != mActiveRenderTargets.target[i])
         setRenderTarget(saved.target[i], i, saved.mipLevel[i]);
   mActiveRenderTargets = saved;
}

F32 GFXDevice::formatByteSize(GFXFormat format)
{
   // The range tests rely on GFXFormat listing its one-byte formats up to L8 and the two-byte ones
   // next, up to D16. A new format must be placed to suit them, or it gets a wrong size; whatever
   // matches no test counts as 4 bytes.
   if (format <= GFXFormatL8)
      return 1.0f;
   if (format <= GFXFormatD16)
      return 2.0f;
   if (format == GFXFormatR8G8B8)
      return 3.0f;
   if (format == GFXFormatR16G16B16A16 || format == GFXFormatR16G16B16A16F)
      return 8.0f;
   if (format == GFXFormatR32G32B32A32F)
      return 16.0f;
   return 4.0f;
}

// --- resources --------------------------------------------------------------------------

GFXResource::~GFXResource()
{
   // No owner means that the resource was never registered or that its device went first and cut
   // the links.
   if (!mOwningDevice)
      return;
   // A resource without a predecessor is the head of the list, so the device's pointer has to move
   // on.
   if (mPrevResource)
      mPrevResource->mNextResource = mNextResource;
   else
      mOwningDevice->mResourceListHead = mNextResource;
   if (mNextResource)
      mNextResource->mPrevResource = mPrevResource;
}

void GFXResource::registerResourceWithDevice(GFXDevice* device)
{
   // A second registration is ignored, since the one pair of links can't serve two lists.
   if (!device || mOwningDevice)
      return;
   mOwningDevice = device;
   // New resources go to the head, so zombify and resurrect visit the newest one first.
   mNextResource = device->mResourceListHead;
   if (mNextResource)
      mNextResource->mPrevResource = this;
   device->mResourceListHead = this;
}

GFXCubemap::~GFXCubemap()
{
   // The device records bindings as plain pointers, so it must drop this one before the memory
   // goes. Once the device is gone the owner is null and there is nothing to tell.
   if (GFXDevice* device = getOwningDevice())
      device->forgetTexture(this);
}
