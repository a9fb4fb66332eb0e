// The OpenGL device across video-mode changes and resets, and its buffers:
// the volatile rings' discard and no-overwrite placement, and what a reset
// releases and remakes.
#include "glTestSupport.h"

#include "gfx/GL/gfxGLTextureObject.h"
#include "gfx/texture/gfxCubemap.h"

namespace
{
// The pictures used by the scene below: 2 x 2 texels of four colours.
GBitmap* fourColours(U8 alpha)
{
   GBitmap* bitmap = new GBitmap(2, 2, false, GFXFormatR8G8B8A8);
   bitmap->setColor(0, 0, ColorI(255, 0, 0, alpha));
   bitmap->setColor(1, 0, ColorI(0, 255, 0, alpha));
   bitmap->setColor(0, 1, ColorI(0, 0, 255, alpha));
   bitmap->setColor(1, 1, ColorI(255, 255, 255, alpha));
   return bitmap;
}

class GLResetTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      GLDeviceTest::SetUp();
      mStatic.setFromBitmap(fourColours(255), &GFXDefaultStaticDiffuseProfile, true);
      // Dynamic with a kept bitmap: released by a reset and filled again.
      mDynamic.setFromBitmap(fourColours(160), &GFXTheoraProfile, true);
      mQuad.set(mDevice, 4, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT), GFXBufferTypeStatic);
      GFXVertexPCT* v = static_cast<GFXVertexPCT*>(mQuad.lock());
      const F32 l = 19.5f, t = 3.5f, r = 27.5f, b = 11.5f;
      v[0] = {{l, t, 0}, ColorI(255, 255, 255), {0, 0}};
      v[1] = {{r, t, 0}, ColorI(255, 255, 255), {1, 0}};
      v[2] = {{l, b, 0}, ColorI(255, 255, 255), {0, 1}};
      v[3] = {{r, b, 0}, ColorI(255, 255, 255), {1, 1}};
      mQuad.unlock();
   }
   void TearDown() override
   {
      mStatic = nullptr;
      mDynamic = nullptr;
      mQuad = nullptr;
      GLDeviceTest::TearDown();
   }

   // Draws the scene into the back buffer with the states it needs (and no
   // others) and reads it back.
   std::unique_ptr<GBitmap> drawScene()
   {
      mDevice->setRenderTarget(nullptr);
      const GFXVideoMode& mode = mDevice->getCurrentVideoMode();
      mDevice->setClipRect(RectI(0, 0, mode.width, mode.height));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(20, 40, 60), 1.0f,
                     0);
      textured(mStatic);
      drawQuad(2, 2, 8, 8, ColorI(255, 255, 255));
      mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
      mDevice->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
      mDevice->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
      textured(mDynamic);
      mDevice->setCurrentVertexBuffer(mQuad);
      mDevice->drawPrimitive(GFXTriangleStrip, 0, 2);
      mDevice->setRenderState(GFXRSAlphaBlendEnable, 0);
      auto pixels = std::make_unique<GBitmap>(mode.width, mode.height, false, GFXFormatR8G8B8);
      EXPECT_TRUE(mDevice->readBackBuffer(pixels.get()));
      return pixels;
   }

   // States a renderer might leave behind: some sent by a draw, some not.
   void leaveStatesBehind()
   {
      mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
      mDevice->setRenderState(GFXRSSrcBlend, GFXBlendZero);
      mDevice->setRenderState(GFXRSDestBlend, GFXBlendOne);
      mDevice->setRenderState(GFXRSCullMode, GFXCullCW);
      mDevice->setRenderState(GFXRSZFunc, GFXCmpNever);
      mDevice->setTextureStageState(1, GFXTSSColorOp, GFXTOPAdd);
      mDevice->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
      drawQuad(0, 0, 1, 1, ColorI(1, 2, 3));
      mDevice->setRenderState(GFXRSAlphaTestEnable, 1);
      mDevice->setRenderState(GFXRSAlphaFunc, GFXCmpNever);
      mDevice->setRenderState(GFXRSColorWriteEnable, 0);
      mDevice->setRenderState(GFXRSStencilEnable, 1);
      mDevice->setRenderState(GFXRSStencilFunc, GFXCmpNever);
      mDevice->setRenderState(GFXRSFogEnable, 1);
      mDevice->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressBorder);
   }

   GFXTexHandle mStatic, mDynamic;
   GFXVertexBufferHandle mQuad;
};

// After a video-mode change (and back) the same frame draws the same
// pixels: every cached state is the start-up value again on both sides,
// textures and static buffers are usable, and the released dynamic texture
// was filled again from its bitmap.
TEST_F(GLResetTest, AModeChangeSendsEveryStateAgainAndBringsTexturesAndBuffersBack)
{
   const std::unique_ptr<GBitmap> before = drawScene();
   EXPECT_EQ(ColorI(255, 0, 0), pixel(*before, 2, 2));

   GFXVideoMode mode = mDevice->getCurrentVideoMode();
   GFXVideoMode other = mode;
   other.width = 80;
   other.height = 60;
   leaveStatesBehind();
   ConsoleCapture capture;
   mDevice->setVideoMode(other);
   EXPECT_EQ(other, mDevice->getCurrentVideoMode());
   EXPECT_EQ(RectI(0, 0, 80, 60), mDevice->getViewport());
   leaveStatesBehind();
   mDevice->setVideoMode(mode);
   const std::vector<std::string> lines = [&] {
      std::vector<std::string> texts;
      for (const auto& line : capture.all())
         texts.push_back(line.second);
      return texts;
   }();
   EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "--- Resetting GL Device ---"));
   EXPECT_TRUE(capture.errors().empty());

   const std::unique_ptr<GBitmap> after = drawScene();
   for (U32 y = 0; y < U32(mode.height); ++y)
      for (U32 x = 0; x < U32(mode.width); ++x)
         ASSERT_EQ(pixel(*before, x, y), pixel(*after, x, y)) << "at " << x << ", " << y;
}

// A 16-bit mode has a 5-6-5 back buffer; any other depth 8 bits a channel.
TEST_F(GLResetTest, SixteenBitModesKeepFiveOrSixBitsAChannel)
{
   GFXVideoMode mode = mDevice->getCurrentVideoMode();
   for (U32 depth : {16u, 24u, 32u})
   {
      mode.bitDepth = depth;
      mDevice->setVideoMode(mode);
      mDevice->setRenderTarget(nullptr);
      mDevice->clear(GFXDevice::ClearTarget, ColorI(13, 13, 13), 1.0f, 0);
      GBitmap pixels(U32(mode.width), U32(mode.height), false, GFXFormatR8G8B8);
      ASSERT_TRUE(mDevice->readBackBuffer(&pixels));
      const ColorI expected = depth == 16 ? ColorI(16, 12, 16) : ColorI(13, 13, 13);
      EXPECT_EQ(expected, pixel(pixels, 1, 1)) << depth << " bits";
   }
}

// A reset releases what Direct3D's default pool loses (render targets,
// dynamic textures and buffers) and makes it again; static ones keep their
// storage.
TEST_F(GLResetTest, AResetRemakesRenderTargetsAndDynamicResources)
{
   GFXGLTextureObject* dynamicTexture = static_cast<GFXGLTextureObject*>(mDynamic.get());
   GFXGLTextureObject* staticTexture = static_cast<GFXGLTextureObject*>(mStatic.get());
   const GLuint staticName = staticTexture->getGLName();
   GFXVertexBufferHandle dynamic;
   dynamic.set(mDevice, 4, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeDynamic);
   U32 zombified = 0, resurrected = 0;
   auto count = [&](U32 event) { (event == GFXTextureManager::EventZombify ? zombified : resurrected)++; };
   auto callback = [](U32 event, void* data) { (*static_cast<decltype(count)*>(data))(event); };
   const S32 handle = mDevice->registerTexCallback(callback, &count);
   mDevice->reset();
   mDevice->unregisterTexCallback(handle);
   EXPECT_EQ(1u, zombified);
   EXPECT_EQ(1u, resurrected);
   EXPECT_EQ(staticName, staticTexture->getGLName());
   EXPECT_NE(0u, dynamicTexture->getGLName());
   EXPECT_NE(0u, static_cast<GFXGLTextureObject*>(mTarget.get())->getGLName());
   EXPECT_NE(nullptr, dynamic.lock(0, 4)); // a buffer again
   dynamic.unlock();
   // The target is still set, with its new storage.
   EXPECT_EQ(mTarget.get(), mDevice->getRenderTarget(0));
   untextured();
   drawQuad(0, 0, 2, 2, ColorI(0, 255, 0));
   EXPECT_EQ(ColorI(0, 255, 0), pixel(*read(), 1, 1));
}

// --- volatile rings -------------------------------------------------------------------------

// Locks follow each other one vertex apart; a lock that would run past the
// ring starts again at 0 in a discarded buffer.
TEST_F(GLResetTest, VolatileLocksAppendUntilTheRingIsFullThenStartAgain)
{
   struct Lock
   {
      U32 end;
      U32 start;
      bool discarded;
   } locks[] = {{4, 0, false},    {4, 5, false},    {16299, 10, false}, {100, 0, true},
                {16299, 0, true}, {100, 0, true},   {16299, 0, true},   {84, 16300, false},
                {1, 0, true}};
   for (const Lock& lock : locks)
   {
      GFXVertexBufferHandle buffer;
      buffer.set(mDevice, lock.end, GFXVertexPC::FormatCode, sizeof(GFXVertexPC),
                 GFXBufferTypeVolatile);
      ASSERT_NE(nullptr, buffer.lock(0, lock.end)) << lock.end;
      buffer.unlock();
      EXPECT_EQ(lock.start, buffer->mVolatileStart) << "lock of " << lock.end;
      EXPECT_EQ(lock.discarded,
                mDevice->getVolatileVertexRing(GFXVertexPC::FormatCode, sizeof(GFXVertexPC))
                    ->lastLockDiscarded())
          << "lock of " << lock.end;
   }
   // More than the ring holds is refused.
   GFXVertexBufferHandle huge;
   huge.set(mDevice, 20000, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, huge.lock(0, 20000));
   EXPECT_EQ(1u, capture.errors().size());
}

// Quads drawn from locks placed before, after and across a discard all keep
// their own vertices.
TEST_F(GLResetTest, DrawsKeepTheirVerticesAcrossAppendsAndDiscards)
{
   untextured();
   drawQuad(0, 0, 2, 2, ColorI(255, 0, 0));
   drawQuad(4, 0, 2, 2, ColorI(0, 255, 0));
   GFXVertexBufferHandle filler;
   filler.set(mDevice, 16380, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
              GFXBufferTypeVolatile);
   filler.lock(0, 16380); // discards: the ring is full of it
   filler.unlock();
   drawQuad(8, 0, 2, 2, ColorI(0, 0, 255)); // discards again
   auto pixels = read();
   EXPECT_EQ(ColorI(255, 0, 0), pixel(*pixels, 1, 1));
   EXPECT_EQ(ColorI(0, 255, 0), pixel(*pixels, 5, 1));
   EXPECT_EQ(ColorI(0, 0, 255), pixel(*pixels, 9, 1));
}
} // namespace

namespace
{
// Buffers, textures and cube maps kept past the device's end are dropped
// without it (its context went with it).
TEST_F(GLDeviceTest, ResourcesKeptPastTheDeviceAreDroppedWithoutIt)
{
   GFXVertexBufferHandle vertices;
   vertices.set(mDevice, 4, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeStatic);
   GFXPrimitiveBufferHandle indices;
   indices.set(mDevice, 6, 1, GFXBufferTypeDynamic);
   GFXTexHandle texture(8, 8, GFXFormatR8G8B8A8, &GFXDefaultStaticDiffuseProfile);
   std::unique_ptr<GFXCubemap> cube(mDevice->createCubemap());
   cube->initDynamic(8);
   mTarget = nullptr;
   GFXDevice::destroyAll();
   EXPECT_TRUE(texture->isDead());
   EXPECT_EQ(nullptr, vertices->getOwningDevice());
   cube.reset();
   vertices = nullptr;
   indices = nullptr;
   texture = nullptr;
}
} // namespace
