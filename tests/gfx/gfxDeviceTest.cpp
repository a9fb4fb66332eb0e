// The device abstraction driven through the recording device: what reaches
// the "hardware" from the cached setters, logs, textures, matrices, resets and
// render targets; projection; line drawing; the device list; and the video
// script functions.
#include "gfx/Null/gfxRecordingDevice.h"

#include "../consoleTestSupport.h"
#include "../core/resTestSupport.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxStateCheck.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "imageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{
// Gives the tests a fresh recording device, already initialised at 800 x 600 with an empty log.
// The tests then follow one pattern: call cached setters or drawing methods, flush with update()
// or let a draw flush, and read the records of what reached the "hardware".
class DeviceTest : public ConsoleSuite
{
protected:
   void SetUp() override
   {
      // The device is not held by a smart pointer: it joins the static device list when
      // constructed, and destroyAll() in TearDown deletes it through that list. A test must not
      // delete mDevice itself.
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      mDevice->enumerateVideoModes();
      GFXVideoMode mode;
      mode.width = 800;
      mode.height = 600;
      // The script tests read this rate back: it has to survive mode changes made by functions
      // that pass no refresh rate.
      mode.refreshRate = 75;
      ConsoleCapture quiet;
      mDevice->init(mode);
      // init sends the start-up states and logs them. Clearing here lets a test count records from
      // zero, while the cache and the hardware already agree, so nothing is pending either.
      mDevice->clearLog();
   }
   void TearDown() override { GFXDevice::destroyAll(); }

   // In these records `a` is the state's number and `b` the value sent, in the order of sending.
   std::vector<GFXRecord> renderStates() const
   {
      return mDevice->recordsOf(GFXRecord::RenderState);
   }
   // Clears before flushing, so the log afterwards holds what this one flush sent and nothing from
   // earlier calls.
   void update()
   {
      mDevice->clearLog();
      mDevice->updateStates();
   }

   GFXRecordingDevice* mDevice = nullptr;
};

// --- cached state ----------------------------------------------------------------------

TEST_F(DeviceTest, UnchangedValuesSendNothingAndChangesGoOnceLastFirst)
{
   mDevice->setRenderState(GFXRSZEnable, 1); // its start-up value
   EXPECT_FALSE(mDevice->isStateDirty());
   mDevice->setRenderState(GFXRSZEnable, 0);
   // The change to 0 has queued an entry, so the cache looks dirty here. The flush compares the
   // wanted value with the one last sent, finds 1 on both sides and sends nothing.
   mDevice->setRenderState(GFXRSZEnable, 1); // back before a draw
   update();
   EXPECT_TRUE(renderStates().empty());
   // The entry is clean again: a new change is queued and sent.
   mDevice->setRenderState(GFXRSZEnable, 0);
   mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
   // Repeating a queued value adds no second entry, which is why two records are expected below
   // and not three.
   mDevice->setRenderState(GFXRSZEnable, 0);
   update();
   std::vector<GFXRecord> sent = renderStates();
   ASSERT_EQ(2u, sent.size());
   // The queue is sent from its end: depth testing was queued first and blending second, so
   // blending arrives first. Code that relies on the order of two states within one flush would
   // break on this.
   EXPECT_EQ(U32(GFXRSAlphaBlendEnable), sent[0].a);
   EXPECT_EQ(U32(GFXRSZEnable), sent[1].a);
   EXPECT_EQ(0u, sent[1].b);
   mDevice->setSamplerStateCached(3, GFXSAMPMagFilter, GFXTextureFilterLinear);
   mDevice->setTextureStageState(1, GFXTSSColorOp, GFXTOPModulate);
   update();
   ASSERT_EQ(1u, mDevice->recordsOf(GFXRecord::SamplerState).size());
   // For samplers and texture stages `a` is the stage, `b` the state and `c` the value, one field
   // more than a render state needs.
   EXPECT_EQ(3u, mDevice->recordsOf(GFXRecord::SamplerState)[0].a);
   ASSERT_EQ(1u, mDevice->recordsOf(GFXRecord::TextureStageState).size());
   EXPECT_EQ(U32(GFXTOPModulate), mDevice->recordsOf(GFXRecord::TextureStageState)[0].c);
}

// Pins the cache's contents straight after init, before a test has touched it. A changed default
// shows up here under the state's name.
TEST_F(DeviceTest, StartUpValuesByStateNumber)
{
   // The render states initStates sets, by number (1.0 and 256.0 as float bits).
   const U32 one = 0x3F800000, all = 0xFFFFFFFF;
   const std::pair<U32, U32> presets[] = {
      {0, 1},    {1, 3},     {2, 2},      {3, 1},           {5, 1},   {6, 1},   {8, 2},
      {9, 3},    {11, 7},    {19, one},   {20, one},        {26, 7},  {28, all}, {29, all},
      {30, all}, {39, 1},    {40, 1},     {43, 1},          {44, 1},  {46, 1},  {47, 2},
      {52, one}, {53, one},  {56, one},   {59, 1},          {60, all}, {62, 0xBAADCAFE},
      {63, 0x43800000}, {65, 15}, {68, 3}, {69, 1},         {73, one}, {74, one}, {77, one},
      {84, 7},   {85, 15},   {86, 15},    {87, 15},         {88, all}, {100, 1}};
   // States missing from the table are expected to be 0. Numbers 4 and 7, for example, are not
   // listed, so a start-up value given to either of them fails the loop below.
   std::vector<U32> expected(GFXRenderState_COUNT, 0);
   for (const auto& preset : presets)
      expected[preset.first] = preset.second;
   for (U32 state = 0; state < GFXRenderState_COUNT; ++state)
      EXPECT_EQ(expected[state], mDevice->getRenderState(state)) << GFXEnumNames::renderState(state);
   EXPECT_EQ(U32(GFXTOPModulate), mDevice->getTextureStageState(0, GFXTSSColorOp));
   EXPECT_EQ(U32(GFXTOPSelectArg1), mDevice->getTextureStageState(0, GFXTSSAlphaOp));
   EXPECT_EQ(U32(GFXTOPDisable), mDevice->getTextureStageState(5, GFXTSSColorOp));
   // A stage's coordinate index starts as its own number, so stage 5 reads coordinate set 5 and
   // not set 0.
   EXPECT_EQ(5u, mDevice->getTextureStageState(5, GFXTSSTexCoordIndex));
   EXPECT_EQ(1u, mDevice->getTextureStageState(7, GFXTSSResultArg));
   EXPECT_EQ(0u, mDevice->getTextureStageState(9, GFXTSSColorArg1)); // stages 8-15 stay 0
   EXPECT_EQ(1u, mDevice->getSamplerState(7, GFXSAMPMaxAnisotropy));
   EXPECT_EQ(U32(GFXTextureFilterPoint), mDevice->getSamplerState(0, GFXSAMPMinFilter));
   EXPECT_EQ(0u, mDevice->getSamplerState(7, GFXSAMPMipFilter));
   // Samplers follow the same limit as texture stages: stage 7 is still initialised and has 1
   // here, stage 12 lies beyond the initialised ones and stays 0.
   EXPECT_EQ(0u, mDevice->getSamplerState(12, GFXSAMPMaxAnisotropy));
}

// A state log remembers the old value of what is changed while it is on top, and popping it writes
// those values back through the cache. The restored values reach the hardware with the next flush,
// as other changes do.
TEST_F(DeviceTest, LogsRestoreTheValueBeforeTheFirstChange)
{
   const U32 before = mDevice->getRenderState(GFXRSCullMode);
   mDevice->pushStateLog();
   mDevice->setRenderState(GFXRSCullMode, GFXCullNone);
   update(); // None reaches the hardware
   // The second change to the cull mode under the same log must not replace the value saved by the
   // first. If it did, the outer pop would give back None instead of the mode found at the start.
   mDevice->setRenderState(GFXRSCullMode, GFXCullCW);
   mDevice->setSamplerStateCached(2, GFXSAMPAddressU, GFXAddressClamp);
   mDevice->pushStateLog(); // nested: restores only what changed under it
   mDevice->setRenderState(GFXRSLighting, 0);
   mDevice->popStateLog();
   EXPECT_EQ(1u, mDevice->getRenderState(GFXRSLighting));
   // Cull mode was changed under the outer log, before the inner one was pushed, so the inner pop
   // leaves it at CW and puts back lighting alone.
   EXPECT_EQ(U32(GFXCullCW), mDevice->getRenderState(GFXRSCullMode));
   mDevice->popStateLog();
   EXPECT_EQ(0u, mDevice->getStateLogDepth());
   EXPECT_EQ(before, mDevice->getRenderState(GFXRSCullMode));
   // The clamp was never flushed, so after the pop the sampler is back at the value the hardware
   // still has, and the update below sends no sampler record for it.
   EXPECT_EQ(U32(GFXAddressWrap), mDevice->getSamplerState(2, GFXSAMPAddressU));
   update();
   ASSERT_EQ(1u, renderStates().size()); // CCW again: the hardware had None
   EXPECT_EQ(before, renderStates()[0].b);
   // Logged changes are kept in counted nodes. Both counts must be back at 0 once the stack is
   // empty, or pops would leak a node for each logged change.
   EXPECT_EQ(0u, GFXRenderStateLog::getLiveRenderStateNodes());
   EXPECT_EQ(0u, GFXRenderStateLog::getLiveStageNodes());
}

// The state check reports what a renderer left changed, in the device's
// numbering, and skips states that mean nothing in their recorded setting.
TEST_F(DeviceTest, TheStateCheckReportsWhatARendererLeftChanged)
{
   GFXStateCheck check;
   // begin() records the device's state and end() compares against that record, returning true if
   // nothing differs. The same object can be used again, as the second begin() below does.
   check.begin(*mDevice, "Renderer");
   ConsoleCapture capture;
   EXPECT_TRUE(check.end(*mDevice));
   EXPECT_TRUE(capture.errors().empty());

   // Blending is switched off before begin(), so it is off in the recorded setting too. That is
   // what makes the later change of the source blend factor meaningless and unreported.
   mDevice->setRenderState(GFXRSAlphaBlendEnable, 0);
   mDevice->setSamplerStateCached(3, GFXSAMPMagFilter, GFXTextureFilterLinear);
   check.begin(*mDevice, "Renderer");
   mDevice->setRenderState(GFXRSSrcBlend, GFXBlendOne); // ignored: blending is off
   mDevice->setRenderState(GFXRSCullMode, GFXCullNone); // ignored: culling off
   mDevice->setRenderState(GFXRSZWriteEnable, 0);
   mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate); // ignored
   mDevice->setTextureStageState(1, GFXTSSColorOp, GFXTOPAdd);
   // This filter was recorded as linear because it was set before begin(); hence the report reads
   // 2 != 1, the recorded value first and the current one second.
   mDevice->setSamplerStateCached(3, GFXSAMPMagFilter, GFXTextureFilterPoint);
   mDevice->setSamplerStateCached(4, GFXSAMPMinFilter, GFXTextureFilterLinear); // ignored
   mDevice->setSamplerStateCached(5, GFXSAMPAddressU, GFXAddressClamp);
   MatrixF moved;
   moved.setPosition(Point3F(0, 0, 5));
   // One push without its pop, plus a moved matrix, causes two separate reports: z = 5 differs
   // from 0 at element (2, 3), where the translation's z is kept, and the stack is one deeper than
   // at begin().
   mDevice->pushWorldMatrix();
   mDevice->multWorldMatrix(moved);
   EXPECT_FALSE(check.end(*mDevice));
   // The order matters to the comparison: render states come first, then texture stages, samplers,
   // the matrix element and the stack. The number after # is the state's number.
   const std::vector<std::string> expected = {
       "Renderer: Mismatching render state #3: 1 != 0",
       "Renderer: Mismatching texture state stage 1 #0: 0 != 6",
       "Renderer: Mismatching sampler state stage 3 #4: 2 != 1",
       "Renderer: Mismatching sampler state stage 5 #0: 0 != 2",
       "Renderer: Mismatch in (2, 3) of world!",
       "Renderer: mismatched world matrix stack!"};
   EXPECT_EQ(expected, capture.errors());
   // Balances the push above, which was left open on purpose until end() had seen it.
   mDevice->popWorldMatrix();
}

// Texture bindings are cached like states, but the device must also cope with a texture that is
// destroyed while bound. Bindings do not keep a texture alive; the handles do.
TEST_F(DeviceTest, TexturesGoOnceAndABoundTextureThatDiesIsForgotten)
{
   GFXTexHandle texture(4, 4, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   ASSERT_TRUE(texture);
   mDevice->setTexture(2, texture);
   mDevice->setTexture(2, nullptr); // back to what the hardware has
   update();
   EXPECT_TRUE(mDevice->recordsOf(GFXRecord::Texture).empty());
   mDevice->setTexture(2, texture);
   mDevice->setTexture(3, texture);
   update();
   ASSERT_EQ(2u, mDevice->recordsOf(GFXRecord::Texture).size());
   EXPECT_EQ(texture.get(), mDevice->recordsOf(GFXRecord::Texture)[0].object);
   // Pending on stage 4 and applied on 2 and 3 when the last handle goes.
   mDevice->setTexture(4, texture);
   // Drops the last handle, so the texture dies here. Stages 2 and 3 have it applied and stage 4
   // has it queued; a stale pointer left in either place would be used by the next flush.
   texture = nullptr;
   update();
   std::vector<GFXRecord> sent = mDevice->recordsOf(GFXRecord::Texture);
   ASSERT_EQ(1u, sent.size()); // stage 4 is unbound; 2 and 3 lost it with the texture
   EXPECT_EQ(4u, sent[0].a);
   // The queued entry for stage 4 is still processed, but with null in place of the dead texture.
   EXPECT_EQ(nullptr, sent[0].object);
   mDevice->setTexture(2, nullptr); // the stage already has nothing
   EXPECT_FALSE(mDevice->isStateDirty());
}

// Matrix changes are collected too: two multiplications by a move of (1, 2, 3) end as one world
// matrix at (2, 4, 6). The flush sends it before the render state changed after it.
TEST_F(DeviceTest, MatricesAndBuffersGoBeforeTheStates)
{
   MatrixF moved;
   moved.setPosition(Point3F(1, 2, 3));
   mDevice->pushWorldMatrix();
   mDevice->multWorldMatrix(moved);
   mDevice->multWorldMatrix(moved);
   mDevice->setRenderState(GFXRSZEnable, 0);
   update();
   ASSERT_GE(mDevice->mLog.size(), 2u);
   EXPECT_EQ(GFXRecord::Matrix, mDevice->mLog[0].kind);
   EXPECT_EQ(U32(GFXMatrixWorld), mDevice->mLog[0].a);
   EXPECT_EQ(Point3F(2, 4, 6), mDevice->mLog[0].matrix.getPosition());
   // The push saved the identity the device started with, so one pop undoes both multiplications.
   mDevice->popWorldMatrix();
   EXPECT_EQ(MatrixF(), mDevice->getWorldMatrix());
   for (U32 i = 0; i < GFXDevice::WorldStackSize + 2; ++i)
      mDevice->pushWorldMatrix(); // pushes past the stack are refused
   // The stack accepts at most WorldStackSize pushes, so at least two of these pops find it empty.
   // They must leave the matrix alone instead of reading below the stack.
   for (U32 i = 0; i < GFXDevice::WorldStackSize + 2; ++i)
      mDevice->popWorldMatrix();
   EXPECT_EQ(MatrixF(), mDevice->getWorldMatrix());
}

// After a reset the hardware's values can't be relied on, so the device goes back to its start-up
// values and sends them even where the cache believes they are unchanged. Comparing with the old
// values would leave states unset.
TEST_F(DeviceTest, AResetRebuildsAndSendsEveryState)
{
   mDevice->setRenderState(GFXRSFogEnable, 1); // dirty when the mode changes
   GFXVideoMode mode = mDevice->getCurrentVideoMode();
   mode.width = 1024;
   mode.height = 768;
   // The fog change is still waiting at this point and nothing has been flushed since SetUp
   // cleared the log, so the reset itself must be the first record.
   mDevice->setVideoMode(mode);
   ASSERT_FALSE(mDevice->mLog.empty());
   EXPECT_EQ(GFXRecord::Reset, mDevice->mLog[0].kind);
   EXPECT_EQ(GFXRenderState_COUNT, renderStates().size());
   // Texture stage and sampler states are sent for the initialised stages, but texture bindings
   // for all NumStages, as the count further down shows.
   EXPECT_EQ(GFXDevice::InitialisedStages * GFXTSS_COUNT,
             mDevice->recordsOf(GFXRecord::TextureStageState).size());
   EXPECT_EQ(GFXDevice::InitialisedStages * GFXSAMP_COUNT,
             mDevice->recordsOf(GFXRecord::SamplerState).size());
   EXPECT_EQ(GFXDevice::NumStages, mDevice->recordsOf(GFXRecord::Texture).size());
   EXPECT_EQ(3u, mDevice->recordsOf(GFXRecord::Matrix).size());
   for (const GFXRecord& r : renderStates())
      EXPECT_EQ(mDevice->getRenderState(r.a), r.b) << GFXEnumNames::renderState(r.a);
   // The change queued before the reset is discarded, not carried over: the start-up value 0 wins.
   // A caller that wants fog must set it again after a mode change.
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSFogEnable));
   EXPECT_EQ(1024, mDevice->getCurrentVideoMode().width);
   EXPECT_FALSE(mDevice->canCurrentlyRender());
}

// A dynamic buffer loses its storage in zombify() and gets it back in resurrect(), while the
// handle goes on referring to the same object. Its contents have to be written anew after that.
TEST_F(DeviceTest, DynamicBuffersAreReleasedAndMadeAgainAcrossAReset)
{
   GFXVertexBufferHandle dynamic;
   dynamic.set(mDevice, 8, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeDynamic);
   ASSERT_TRUE(dynamic.lock());
   dynamic.unlock();
   mDevice->zombify();
   // Between the two calls lock() returns null, so code that fills a dynamic buffer has to check
   // the pointer.
   EXPECT_EQ(nullptr, dynamic.lock());
   mDevice->resurrect();
   EXPECT_NE(nullptr, dynamic.lock());
   dynamic.unlock();
   // The buffer is still on the device's resource list after being remade, and at its head, as the
   // list is how a reset finds what to release and remake.
   EXPECT_EQ(dynamic.get(), mDevice->getResourceListHead());
}

// --- projection ------------------------------------------------------------------------

TEST_F(DeviceTest, PerspectiveLooksAlongTheEngineForwardAxis)
{
   // With 90 degrees of view the half width is near x tan(45), that is 1 x 1, so the frustum's
   // sides at the near plane are -1 and 1. The aspect ratio of 1 gives the same for top and
   // bottom.
   mDevice->setFrustumFov(90.0f, 1.0f, 1.0f, 100.0f);
   F32 l, r, b, t, n, f;
   mDevice->getFrustum(&l, &r, &b, &t, &n, &f);
   EXPECT_FLOAT_EQ(-1.0f, l);
   EXPECT_FLOAT_EQ(1.0f, r);
   EXPECT_FLOAT_EQ(-1.0f, b);
   EXPECT_FLOAT_EQ(1.0f, t);
   const RectI viewport(0, 0, 200, 100);
   const MatrixF world, projection = mDevice->getProjectionMatrix();
   const struct
   {
      // World space has x to the right, y forward and z up; screen space is in pixels with y down,
      // plus a depth from 0 at the near plane to 1 at the far plane. Depth at distance d is far /
      // (far - near) x (1 - near / d): at 10 this gives 100 / 99 x 0.9, about 0.909.
      Point3F in, screen;
   } cases[] = {
      {{0, 10, 0}, {100, 50, 100.0f / 99.0f * 0.9f}}, // straight ahead, centred
      {{0, 1, 0}, {100, 50, 0}},                       // on the near plane
      {{0, 100, 0}, {100, 50, 1}},                     // on the far plane
      {{10, 10, 0}, {200, 50, 100.0f / 99.0f * 0.9f}}, // 45 degrees right
      {{0, 10, 10}, {100, 0, 100.0f / 99.0f * 0.9f}},  // 45 degrees up
   };
   for (const auto& c : cases)
   {
      Point3F out, back;
      mDevice->project(out, c.in, world, projection, viewport);
      EXPECT_NEAR(c.screen.x, out.x, 1e-3) << c.in.x << " " << c.in.y << " " << c.in.z;
      EXPECT_NEAR(c.screen.y, out.y, 1e-3);
      EXPECT_NEAR(c.screen.z, out.z, 1e-4);
      // The point just projected, depth included, goes back through the same matrices and viewport
      // and must land on the input. The tolerance is wider than above because the way back
      // magnifies rounding in the depth.
      mDevice->unproject(back, out, world, projection, viewport);
      EXPECT_NEAR(c.in.x, back.x, 1e-2);
      EXPECT_NEAR(c.in.y, back.y, 1e-2);
      EXPECT_NEAR(c.in.z, back.z, 1e-2);
   }
   // project() was handed its viewport, but projectRadiusPixels takes no such argument and uses
   // the device's own, so it has to be set first.
   mDevice->setViewport(viewport);
   EXPECT_FLOAT_EQ(10.0f, mDevice->projectRadiusPixels(10.0f, 1.0f)); // 200 / 2 x 1 / 10 x near
}

// Setting a clip rectangle also sets the viewport and a projection in which coordinates are the
// target's pixels. A point keeps its numbers: (110, 70) is the far corner, 10 + 100 and 20 + 50,
// and projects to itself.
TEST_F(DeviceTest, ClipRectsAreYDownPixelSpace)
{
   mDevice->setClipRect(RectI(10, 20, 100, 50));
   EXPECT_EQ(RectI(10, 20, 100, 50), mDevice->getViewport());
   const RectI viewport = mDevice->getViewport();
   Point3F out;
   mDevice->project(out, Point3F(10, 20, 0), mDevice->getWorldMatrix(),
                    mDevice->getProjectionMatrix(), viewport);
   EXPECT_NEAR(10.0f, out.x, 1e-4);
   EXPECT_NEAR(20.0f, out.y, 1e-4);
   mDevice->project(out, Point3F(110, 70, 0.5f), mDevice->getWorldMatrix(),
                    mDevice->getProjectionMatrix(), viewport);
   EXPECT_NEAR(110.0f, out.x, 1e-4);
   EXPECT_NEAR(70.0f, out.y, 1e-4);
   EXPECT_NEAR(0.5f, out.z, 1e-6);
   // The view is 4 units wide and the viewport below 400 pixels, so one unit covers 100 pixels.
   // The radius is still divided by the distance, 3 / 6, which gives 50.
   mDevice->setOrtho(-2, 2, -1, 1, 0, 10);
   EXPECT_TRUE(mDevice->isFrustumOrtho());
   mDevice->setViewport(RectI(0, 0, 400, 300));
   EXPECT_FLOAT_EQ(100.0f * (3.0f / 6.0f), mDevice->projectRadiusPixels(6.0f, 3.0f));
}

// --- drawing ---------------------------------------------------------------------------

TEST_F(DeviceTest, LinesAreQuadsPointOneLongerAtEachEnd)
{
   const struct
   {
      // The line is widened by 0.5 to both sides and lengthened by 0.1 at both ends, so x runs
      // from -0.1 to 10.1 in the first case. The second case has no length and so no direction; it
      // is treated as running along x and still gives a quad of 0.2 x 1 instead of a division by
      // zero.
      F32 x1, y1, x2, y2;
      Point2F corners[4];
   } cases[] = {
      {0, 0, 10, 0, {{-0.1f, 0.5f}, {10.1f, 0.5f}, {-0.1f, -0.5f}, {10.1f, -0.5f}}},
      {3, 3, 3, 3, {{2.9f, 3.5f}, {3.1f, 3.5f}, {2.9f, 2.5f}, {3.1f, 2.5f}}},
   };
   for (const auto& c : cases)
   {
      mDevice->clearLog();
      mDevice->drawLine(c.x1, c.y1, c.x2, c.y2, ColorI(1, 2, 3, 4));
      std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::Draw);
      ASSERT_EQ(1u, draws.size());
      EXPECT_EQ(U32(GFXTriangleStrip), draws[0].a);
      EXPECT_EQ(2u, draws[0].c);
      // The recorded object is the null device's vertex buffer, which keeps its vertices in plain
      // memory, so they can be read back after the draw. The count is asserted before the bytes
      // are read as four vertices.
      auto* buffer = static_cast<const GFXNullVertexBuffer*>(draws[0].object);
      ASSERT_EQ(4u, buffer->mNumVerts);
      const GFXVertexPC* verts = reinterpret_cast<const GFXVertexPC*>(buffer->mData.data());
      for (U32 i = 0; i < 4; ++i)
      {
         EXPECT_NEAR(c.corners[i].x, verts[i].point.x, 1e-5) << i;
         EXPECT_NEAR(c.corners[i].y, verts[i].point.y, 1e-5) << i;
         EXPECT_EQ(ColorI(1, 2, 3, 4), verts[i].color.getColor());
      }
      // These are the states as the line leaves them for the next caller: blending off, even
      // though the colour's alpha is 4, and stage 0 modulating.
      EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
      EXPECT_EQ(U32(GFXBlendInvSrcAlpha), mDevice->getRenderState(GFXRSDestBlend));
      EXPECT_EQ(U32(GFXTOPModulate), mDevice->getTextureStageState(0, GFXTSSColorOp));
   }
}

// Through the white texel, a fill is the texel row's middle modulated by its
// colour with the stages bitmap quads draw with, for its own draw only: the
// stage states and the stage 0 texture it found are wanted again after it
// (but for stage 0's colour operation, which it leaves modulating).
TEST_F(DeviceTest, FillsThroughTheWhiteTexelGiveBackTheStagesAndTextureTheyFound)
{
   // Switches solid fills to the textured path; the rest of the test depends on it.
   mDevice->mFillsThroughWhiteTexel = true;
   GBitmap* bitmap = new GBitmap(2, 2, false, GFXFormatR8G8B8A8);
   GFXTexHandle picture(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   ASSERT_TRUE(picture);
   const struct
   {
      // `found` is set before the fill and `drawn` is what the fill needs. The two differ in each
      // row, so both the change for the draw and the return to the old value can be seen.
      U32 stage, state, found, drawn;
   } stages[] = {
       {0, GFXTSSColorArg2, 0, 1}, // diffuse found; current drawn
       {0, GFXTSSAlphaOp, GFXTOPSelectArg2, GFXTOPModulate},
       {0, GFXTSSAlphaArg1, 3, 2}, // factor found; texture drawn
       {1, GFXTSSColorOp, GFXTOPModulate, GFXTOPDisable},
   };
   for (const auto& s : stages)
      mDevice->setTextureStageState(s.stage, s.state, s.found);
   mDevice->setTexture(0, picture);
   // Puts the picture and the found values on the hardware first. Otherwise they would still be
   // queued when the fill begins, and the log could not tell the fill's own changes from them.
   update();
   mDevice->clearLog();
   mDevice->drawRectFill(Point2I(1, 2), Point2I(5, 6), ColorI(10, 20, 30, 40));

   const std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::Draw);
   ASSERT_EQ(1u, draws.size());
   EXPECT_EQ(static_cast<const void*>(mDevice->getWhiteTexel()), draws[0].texture);
   // Without this check a missing white texel would pass the comparison above, as null would equal
   // null.
   ASSERT_NE(nullptr, draws[0].texture);
   EXPECT_EQ(U32(GFXVertexPCT::FormatCode), draws[0].d);
   ASSERT_EQ(4u * sizeof(GFXVertexPCT), draws[0].vertices.size());
   const auto* verts = reinterpret_cast<const GFXVertexPCT*>(draws[0].vertices.data());
   // The rectangle's corners are inclusive and shifted by half a pixel: x from 1 to 5 becomes 0.5
   // to 5.5, five pixels wide.
   const Point2F corners[4] = {{0.5f, 1.5f}, {5.5f, 1.5f}, {0.5f, 6.5f}, {5.5f, 6.5f}};
   for (U32 i = 0; i < 4; ++i)
   {
      EXPECT_EQ(corners[i], Point2F(verts[i].point.x, verts[i].point.y)) << i;
      EXPECT_EQ(ColorI(10, 20, 30, 40), verts[i].color.getColor()) << i;
      // All four corners sample the centre of the white texel, so the texture contributes plain
      // white and the vertex colour comes out unchanged.
      EXPECT_EQ(Point2F(0.5f, 0.5f), verts[i].texCoord) << i;
   }
   for (const auto& s : stages)
   {
      bool sent = false;
      // Looks for the drawn value among the records sent since the log was cleared, matching
      // stage, state and value together.
      for (const GFXRecord& r : mDevice->recordsOf(GFXRecord::TextureStageState))
         sent |= r.a == s.stage && r.b == s.state && r.c == s.drawn;
      EXPECT_TRUE(sent) << "stage " << s.stage << " state " << s.state;
      // The getter gives the wanted value, which is already the found one again. The hardware gets
      // it with the next flush.
      EXPECT_EQ(s.found, mDevice->getTextureStageState(s.stage, s.state))
          << "stage " << s.stage << " state " << s.state;
   }
   EXPECT_EQ(U32(GFXTOPModulate), mDevice->getTextureStageState(0, GFXTSSColorOp));
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   update();
   // getAppliedTexture tells what the last flush put on the stage, so it has to be read after
   // update() and not straight after the fill.
   EXPECT_EQ(static_cast<const void*>(picture.get()), mDevice->getAppliedTexture(0));

   // Nothing on stage 0 before, nothing after; the same after a reset
   // dropped what was bound.
   mDevice->setTexture(0, nullptr);
   update();
   mDevice->drawRectFill(Point2I(1, 2), Point2I(5, 6), ColorI(10, 20, 30, 40));
   update();
   EXPECT_EQ(nullptr, mDevice->getAppliedTexture(0));
   // The picture is applied and then lost in the reset. A fill that remembered it from before
   // would bind it again, though the device no longer wants anything on stage 0.
   mDevice->setTexture(0, picture);
   update();
   {
      ConsoleCapture quiet;
      mDevice->reset();
   }
   mDevice->drawRectFill(Point2I(1, 2), Point2I(5, 6), ColorI(10, 20, 30, 40));
   update();
   EXPECT_EQ(nullptr, mDevice->getAppliedTexture(0));
}

// A picture drawn at its own size, or whole into a rectangle: the texture of
// a PNG file has its bitmap's size; one made straight from a DDS file has no
// bitmap size and is drawn at the texture's.
TEST_F(DeviceTest, PicturesDrawAtTheirOwnSizeAlsoWhenMadeStraightFromDDSFiles)
{
   TempDir root;
   // Declared after the temporary directory, so it is destroyed first and the process has left the
   // folder before that is removed.
   WorkingDirectory cwd(root.path());
   ResManager::create();
   ResManager::get()->registerExtension(".png", constructBitmapPNG);
   std::filesystem::create_directories(root / "art");
   // Both files are written before setModPaths, as that call is what makes the folder's files
   // known. The names in the table have no extension; finding the .dds or .png is left to the
   // texture loading.
   writeFileBytes(root / "art/sky.dds", ImageFixtures::bytesOf("dxt1.dds"));
   writeFileBytes(root / "art/wall.png", ImageFixtures::bytesOf("rgba.png"));
   const char* mods[] = {"art"};
   ResManager::get()->setModPaths(1, mods);
   const struct
   {
      const char* name;
      Point2I size;
   } cases[] = {{"art/sky", Point2I(8, 8)}, {"art/wall", Point2I(5, 3)}};
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.name);
      GFXTexHandle texture;
      ASSERT_TRUE(texture.setFromFile(c.name, &GFXDefaultStaticDiffuseProfile));
      EXPECT_EQ(c.size, texture->getPictureSize());
      mDevice->clearLog();
      mDevice->drawBitmapAt(texture, Point2I(10, 20));
      mDevice->drawBitmapInRect(texture, RectI(0, 0, 100, 50));
      const std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::Draw);
      ASSERT_EQ(2u, draws.size());
      // The first draw must have the picture's own size, the second the rectangle's. With the 5 x
      // 3 picture the second is stretched by different factors in x and y.
      const Point2I extents[] = {c.size, Point2I(100, 50)};
      for (U32 d = 0; d < 2; ++d)
      {
         ASSERT_EQ(4u * sizeof(GFXVertexPCT), draws[d].vertices.size());
         // Extents are taken as the difference of opposite corners, so an offset added to the
         // whole quad, such as half a pixel, does not matter here.
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(draws[d].vertices.data());
         // Corners: top left, top right, bottom left, bottom right.
         EXPECT_NEAR(F32(extents[d].x), v[3].point.x - v[0].point.x, 1e-4) << d;
         EXPECT_NEAR(F32(extents[d].y), v[3].point.y - v[0].point.y, 1e-4) << d;
         EXPECT_EQ(Point2F(0.0f, 0.0f), v[0].texCoord) << d;
         EXPECT_EQ(Point2F(1.0f, 1.0f), v[3].texCoord) << d;
      }
   }
   ResManager::destroy();
}

// Whether the quad of the logged draw was blended: the hardware had
// blending on before; a change to off sent before the draw turns it off.
// -1: nothing was drawn.
S32 blendedAtDraw(const std::vector<GFXRecord>& log)
{
   // Starts at 1 because the caller flushes blending on and then clears the log, so no record of
   // it remains. A log of just a draw thus gives 1, and "blending 0, draw" gives 0.
   S32 blend = 1;
   for (const GFXRecord& r : log)
   {
      if (r.kind == GFXRecord::RenderState && r.a == U32(GFXRSAlphaBlendEnable))
         blend = r.b ? 1 : 0;
      // Stops at the first draw, so that the drawing code turning blending off afterwards is not
      // mistaken for the setting used by the draw.
      if (r.kind == GFXRecord::Draw)
         return blend;
   }
   return -1;
}

// Makes a 4 x 2 picture filled with 200. With R8G8B8A8 the alpha is 255 except in the last pixel,
// which gets lastAlpha; other formats ignore that argument. The caller gets a bare pointer and has
// to hand it on.
GBitmap* filledBitmap(GFXFormat format, U8 lastAlpha)
{
   auto* bitmap = new GBitmap(4, 2, false, format);
   U8* bits = bitmap->getWritableBits();
   std::memset(bits, 200, bitmap->getSurfaceSize(0));
   if (format != GFXFormatR8G8B8A8)
      return bitmap;
   // Alpha is the fourth byte of a pixel, so the loop visits bytes 3, 7 and so on up to 31 of the
   // 32.
   for (U32 at = 3; at < bitmap->getSurfaceSize(0); at += 4)
      bits[at] = 255;
   bits[bitmap->getSurfaceSize(0) - 1] = lastAlpha;
   return bitmap;
}

// Blending is left out where it cannot change a pixel: an opaque picture at
// full modulation and a fill at alpha 255 draw unblended, a quad at alpha 0
// is not drawn, everything else blends. A picture that was locked may have
// been written with anything: it blends.
TEST_F(DeviceTest, QuadsBlendOnlyWhereBlendingCanChangeThePixels)
{
   GFXTexHandle opaque(filledBitmap(GFXFormatR8G8B8A8, 255), &GFXDefaultStaticDiffuseProfile, true);
   // A single pixel at 254, and the last one at that, must be enough to make the whole texture
   // count as not opaque. This catches a scan that stops early or rounds.
   GFXTexHandle translucent(filledBitmap(GFXFormatR8G8B8A8, 254), &GFXDefaultStaticDiffuseProfile,
                            true);
   GFXTexHandle noAlpha(filledBitmap(GFXFormatR8G8B8, 0), &GFXDefaultStaticDiffuseProfile, true);
   GFXTexHandle written(filledBitmap(GFXFormatR8G8B8A8, 255), &GFXDefaultStaticDiffuseProfile, true);
   ASSERT_TRUE(opaque && translucent && noAlpha && written);
   EXPECT_TRUE(opaque->mOpaque);
   EXPECT_FALSE(translucent->mOpaque);
   EXPECT_TRUE(noAlpha->mOpaque);
   // Nothing is written here: the lock alone clears the flag, since the texture does not look at
   // its pixels again when unlocked.
   ASSERT_NE(nullptr, written->lock());
   written->unlock();
   EXPECT_FALSE(written->mOpaque);

   const struct
   {
      const char* what;
      GFXTextureObject* picture; // null: a fill
      U8 alpha;
      // In the terms of blendedAtDraw: 1 blended, 0 unblended, -1 no draw at all.
      S32 blended;
   } cases[] = {
       {"opaque picture", opaque, 255, 0},
       {"opaque picture faded", opaque, 254, 1},
       {"opaque picture at alpha 0", opaque, 0, -1},
       {"translucent picture", translucent, 255, 1},
       {"picture without alpha", noAlpha, 255, 0},
       {"locked picture", written, 255, 1},
       {"opaque fill", nullptr, 255, 0},
       {"translucent fill", nullptr, 40, 1},
       {"fill at alpha 0", nullptr, 0, -1},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      // The previous case left blending off. It is turned on and flushed so that an unblended draw
      // has to send a change to off; without this no record would appear and blendedAtDraw would
      // report 1 for it.
      mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
      update();
      mDevice->clearLog();
      if (c.picture)
      {
         // A bitmap takes its alpha from the device's modulation colour, whereas a fill gets it
         // from the colour passed in.
         mDevice->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, c.alpha));
         mDevice->drawBitmapAt(c.picture, Point2I(4, 5));
      }
      else
         mDevice->drawRectFill(Point2I(1, 2), Point2I(5, 6), ColorI(10, 20, 30, c.alpha));
      EXPECT_EQ(c.blended, blendedAtDraw(mDevice->mLog));
      // Either way the drawing leaves blending off for the next caller.
      EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   }
   mDevice->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
}

// A primitive buffer carries its own draw records, and drawing the buffer issues one indexed draw
// per record. An index past the last record is refused without a draw.
TEST_F(DeviceTest, PrimitiveBuffersReplayTheirRecords)
{
   GFXPrimitiveBufferHandle buffer;
   buffer.set(mDevice, 6, 2, GFXBufferTypeStatic);
   buffer->mPrimitiveArray[0] = {GFXTriangleList, 0, 0, 1, 3};
   buffer->mPrimitiveArray[1] = {GFXTriangleStrip, 1, 3, 2, 4};
   mDevice->setPrimitiveBuffer(buffer);
   mDevice->drawBufferPrimitives();
   mDevice->drawBufferPrimitive(2); // no such record
   std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::DrawIndexed);
   ASSERT_EQ(2u, draws.size());
   EXPECT_EQ(U32(GFXTriangleStrip), draws[1].a);
   // The draw record lists the fields in another order than the buffer does: {strip, 1, 3, 2, 4}
   // arrives as b = 1, c = 4, d = 3, e = 2. The four numbers differ, so swapped arguments are
   // noticed.
   EXPECT_EQ(1u, draws[1].b);
   EXPECT_EQ(4u, draws[1].c);
   EXPECT_EQ(3u, draws[1].d);
   EXPECT_EQ(2u, draws[1].e);
}

// Pushing saves the targets in use, and popping sets them back. Null at index 0 stands for the
// back buffer, and null at index 1 for no target.
TEST_F(DeviceTest, RenderTargetStackRestoresTheBackBuffer)
{
   GFXTexHandle target(8, 8, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   mDevice->pushActiveRenderTarget();
   mDevice->setRenderTarget(target, 0, 0);
   mDevice->pushActiveRenderTarget();
   mDevice->setRenderTarget(target, 1, 2);
   mDevice->popActiveRenderTarget(); // target 0 again, index 1 cleared
   EXPECT_EQ(target.get(), mDevice->getRenderTarget(0));
   EXPECT_EQ(nullptr, mDevice->getRenderTarget(1));
   mDevice->popActiveRenderTarget();
   // Set, set, then the first pop sets every index that differs from the
   // saved record (0 back to the target, 1 to nothing), the second the back buffer.
   std::vector<GFXRecord> sets = mDevice->recordsOf(GFXRecord::RenderTarget);
   // Two sets by the test, two by the first pop and one by the second: index 1 is already empty by
   // then, so index 0 is the one left to change.
   ASSERT_EQ(5u, sets.size());
   EXPECT_EQ(0u, sets[2].a);
   EXPECT_EQ(target.get(), sets[2].object);
   EXPECT_EQ(1u, sets[3].a);
   EXPECT_EQ(nullptr, sets[3].object);
   EXPECT_EQ(0u, sets[4].a);
   EXPECT_EQ(nullptr, sets[4].object);
}

// Runs without the fixture because it needs an empty device list at the start. Devices enter the
// list when constructed and leave it when deleted, and the first one becomes active by itself.
TEST(DeviceList, IndicesFollowTheListAndTheActiveDevice)
{
   EXPECT_EQ(nullptr, GFXDevice::getActive());
   GFXNullDevice* first = new GFXNullDevice;
   GFXNullDevice* second = new GFXNullDevice;
   EXPECT_EQ(first, GFXDevice::getActive());
   EXPECT_EQ(1u, second->getDeviceIndex());
   GFXDevice::setActive(1);
   EXPECT_EQ(second, GFXDevice::getActive());
   // Deleting a device ahead of the active one moves the active one from index 1 to 0. The active
   // index has to move with it, or it would point past the end of the list.
   delete first;
   EXPECT_EQ(0u, second->getDeviceIndex());
   EXPECT_EQ(second, GFXDevice::getActive());
   GFXDevice::destroyAll();
   EXPECT_EQ(0u, GFXDevice::getDeviceCount());
   EXPECT_EQ(nullptr, GFXDevice::getActive());
}

TEST(DeviceList, FormatByteSizes)
{
   const struct
   {
      GFXFormat format;
      F32 bytes;
   } cases[] = {{GFXFormatA8, 1}, {GFXFormatL8, 1}, {GFXFormatR5G6B5, 2}, {GFXFormatD16, 2},
                {GFXFormatR8G8B8, 3}, {GFXFormatR8G8B8A8, 4}, {GFXFormatR16G16B16A16F, 8},
                {GFXFormatR32G32B32A32F, 16}, {GFXFormatDXT1, 4}, {GFXFormatD24X8, 4}};
   // Sizes are floats but are whole numbers in this table, so comparing them exactly is sound.
   for (const auto& c : cases)
      EXPECT_EQ(c.bytes, GFXDevice::formatByteSize(c.format)) << GFXEnumNames::format(c.format);
}

// --- script functions ------------------------------------------------------------------

TEST_F(DeviceTest, VideoModeScriptFunctions)
{
   // The four numbers are width, height, bit depth and the full screen flag.
   EXPECT_EQ("800 600 32 0", callScript({"getResolution"}));
   EXPECT_EQ("800 600 16\t1024 768 16\t1280 720 16\t1920 1080 16\t800 600 32\t1024 768 32\t"
             "1280 720 32\t1920 1080 32\t",
             callScript({"getResolutionList"}));
   callScript({"setVideoMode", "1024", "768", "16", "1"});
   EXPECT_EQ("1024 768 16 1", callScript({"getResolution"}));
   // The preference keeps size and depth but not the full screen flag, which is why it has one
   // number fewer than getResolution.
   EXPECT_STREQ("1024 768 16", Con::getVariable("$pref::Video::resolution"));
   EXPECT_EQ(75u, mDevice->getCurrentVideoMode().refreshRate);
   callScript({"toggleFullScreen"});
   EXPECT_EQ("1024 768 16 0", callScript({"getResolution"}));
   EXPECT_EQ("0", callScript({"isFullScreen"}));
   EXPECT_EQ(75u, mDevice->getCurrentVideoMode().refreshRate);
   {
      ConsoleCapture capture;
      callScript({"setVideoMode", "-5", "768", "32", "0"});
      // A negative width is refused with one error, and the mode check that follows shows that the
      // current mode was left untouched.
      EXPECT_EQ(1u, capture.errors().size());
   }
   EXPECT_EQ("1024 768 16 0", callScript({"getResolution"}));
   callScript({"setPixelShaderVersion", "1.4"});
   EXPECT_EQ("1.4", callScript({"getPixelShaderVersion"}));
   // The version set by script replaces what getPixelShaderVersion reports, while the "real" one
   // still comes from the device.
   EXPECT_EQ("2", callScript({"getRealPixelShaderVersion"}));
   expectCountRefused({"getResolution", "x"});
}

// Adapters are found in two steps: a back end registers itself, then enumerateAdapters() asks the
// registered ones for their adapters. The list starts empty here so that the null device is the
// one entry.
TEST_F(DeviceTest, DisplayDevicesComeFromTheRegisteredBackEnds)
{
   GFXInit::clearAdapters();
   EXPECT_EQ("", callScript({"getDisplayDeviceList"}));
   GFXNullDevice::registerBackend();
   GFXInit::enumerateAdapters();
   EXPECT_EQ("Null Device", callScript({"getDisplayDeviceList"}));
   Vector<GFXDisplayAdapter> adapters;
   GFXInit::getAdapters(adapters);
   ASSERT_EQ(1u, adapters.size());
   GFXDevice* made = GFXInit::createDevice(adapters[0]);
   ASSERT_NE(nullptr, made);
   // createDevice hands back a device whose video modes are already enumerated, a step that SetUp
   // does by hand for its own device.
   EXPECT_FALSE(made->getVideoModeList().empty());
   GFXDisplayAdapter unknown;
   // No back end is registered for this type, so creation must fail with null and one error
   // instead of falling back to another device.
   unknown.type = GFXAdapterDirect3D9;
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, GFXInit::createDevice(unknown));
   EXPECT_EQ(1u, capture.errors().size());
   // Registered adapters are global and outlive the fixture's device, so they are removed for the
   // tests that follow.
   GFXInit::clearAdapters();
}

// Sets up the console by hand because the fixture would bring a device with it. With none active,
// the functions must report an error and return a harmless value instead of using a null device.
TEST(DeviceScript, WithoutADeviceFunctionsReportIt)
{
   StringTable::create();
   Con::init();
   {
      ConsoleCapture capture;
      EXPECT_EQ("", callScript({"getResolution"}));
      EXPECT_EQ("0", callScript({"isFullScreen"}));
      // One error for each of the two calls. The capture sits in its own block so that it ends
      // while the console still exists.
      EXPECT_EQ(2u, capture.errors().size());
   }
   Con::shutdown();
}
} // namespace
