// Decals: the fade over the last quarter (and a life too short to fade),
// room made by the decal closest to expiry, a direction along the normal
// refused, removal by owner and datablock, ageing paused while decals are
// off, the datablock's network form against hand-written bits, its preload
// (a texture outside the mod paths refused), and the draw reaching the
// recording device with its depth bias and alpha test.
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"

#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureManager.h"
#include "platform/platformTimer.h"
#include "sim/decalManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace
{
// Exercises a live decal manager on a temporary working directory, a resource manager, a recording
// graphics device and the render instance manager, which SetUp builds afresh for each test and
// TearDown takes down. Tests make datablocks with data(), place decals with add(), move the
// platform clock by hand and call frame() before they read a fade. The draw test goes on to sort
// and render the submitted instances and reads the outcome from the device's log. Console prefs
// are global state, so the two that the tests change are saved before and put back after each one.
class DecalTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { GFXTextureManager::init(); }

   void SetUp() override
   {
      // Relative paths used by the tests resolve below the temporary root from here on.
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      ConsoleCapture quiet;
      mDevice->init(GFXVideoMode());
      Con::evaluate("initRenderInstManager();");
      mManager = new DecalManager;
      gDecalManager = mManager;
      // TearDown reads these back by position: index 0 is decalsOn, index 1 is maxNumDecals. Keep
      // both places in step when adding a pref.
      for (const char* pref : {"$pref::decalsOn", "$pref::Decal::maxNumDecals"})
         mSaved.push_back(Con::getVariable(pref));
   }
   void TearDown() override
   {
      Con::setVariable("$pref::decalsOn", mSaved[0].c_str());
      Con::setVariable("$pref::Decal::maxNumDecals", mSaved[1].c_str());
      // Destroying a datablock removes its decals, so the datablocks go while the manager still
      // exists.
      mData.clear();
      delete mManager;
      gRenderInstManager.clear();
      gRenderInstManager.shutdown();
      // Ends the device made in SetUp, which the fixture holds only as a plain pointer and doesn't
      // delete itself.
      GFXDevice::destroyAll();
      ResManager::destroy();
      // Leaves the temporary directory before mRoot, a member that outlives this call, is
      // destroyed.
      mCwd.reset();
   }

   DecalData* data(S32 lifeSpan, bool selfIlluminated = false)
   {
      // Each datablock has its own heap allocation, so pointers handed out earlier stay valid when
      // the vector grows.
      mData.push_back(std::make_unique<DecalData>());
      mData.back()->lifeSpan = lifeSpan;
      mData.back()->selfIlluminated = selfIlluminated;
      return mData.back().get();
   }
   // A flat decal on the ground at x.
   void add(DecalData* block, F32 x = 0.0f, const SimObject* owner = nullptr)
   {
      // Direction (0, 1, 0) x normal (0, 0, 1) gives the x axis (1, 0, 0), so with the default
      // size and unit scale point[0].x is x + 1. The tests recognise their decals by that value.
      mManager->addDecal(Point3F(x, 0, 0), Point3F(0, 1, 0), Point3F(0, 0, 1), Point3F(1, 1, 1), block, owner);
   }
   // One frame's submission (a new key each time), which ages the decals.
   void frame() { mManager->prepareRender(nullptr, ++mKey, 0, false); }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   GFXRecordingDevice* mDevice = nullptr;
   DecalManager* mManager = nullptr;
   std::vector<std::unique_ptr<DecalData>> mData;
   std::vector<std::string> mSaved;
   U32 mKey = 0;
};

TEST_F(DecalTest, ADecalFadesOverItsLastQuarterAndIsThenFreed)
{
   add(data(4000));
   ASSERT_EQ(1u, mManager->getDecals().size());
   const DecalInstance* decal = mManager->getDecals()[0];
   struct Step
   {
      U32 advance;
      F32 fade;
      U32 alive;
   };
   // Advances are relative, so the frames fall at 3000, 3500, 3900, 4000 and 4001. With a life of
   // 4000 the fade runs over the last 1000: at 3900 there are 100 left, giving 0.1. At exactly
   // 4000 the decal is fully faded but still listed; one tick later it is gone.
   const Step steps[] = {{3000, 1.0f, 1}, {500, 0.5f, 1}, {400, 0.1f, 1}, {100, 0.0f, 1}, {1, 0.0f, 0}};
   U32 at = 0;
   for (const Step& step : steps)
   {
      Platform::advanceTime(step.advance);
      at += step.advance;
      frame();
      // Must stop the test on a mismatch, because the next check reads through the decal pointer.
      // After the last step the instance is freed and is not read again.
      ASSERT_EQ(step.alive, mManager->getDecals().size()) << "at " << at;
      if (step.alive)
         EXPECT_NEAR(step.fade, decal->fade, 1e-5f) << "at " << at;
   }
}

TEST_F(DecalTest, ALifeTooShortToFadeIsFullyFadedNotADivisionByZero)
{
   // A quarter of 1, 2 or 3 is 0 in whole numbers, so these lives have no fade interval to divide
   // by.
   for (S32 life : {1, 2, 3})
   {
      add(data(life));
      Platform::advanceTime(U32(life));
      frame();
      ASSERT_EQ(1u, mManager->getDecals().size()) << life;
      EXPECT_EQ(0.0f, mManager->getDecals()[0]->fade) << life;
      Platform::advanceTime(1);
      frame();
      EXPECT_TRUE(mManager->getDecals().empty()) << life;
   }
}

TEST_F(DecalTest, TheDecalClosestToExpiryMakesRoom)
{
   Con::setIntVariable("$pref::Decal::maxNumDecals", 2);
   DecalData* longLived = data(9000);
   DecalData* shortLived = data(2000);
   add(longLived, 1.0f);
   add(shortLived, 2.0f);
   // The limit of 2 is already reached. The decal with 2000 left gives way rather than the older
   // one with 9000 left.
   add(longLived, 3.0f);
   ASSERT_EQ(2u, mManager->getDecals().size());
   // The short-lived one went; the last decal took its place.
   EXPECT_FLOAT_EQ(1.0f + 1.0f, mManager->getDecals()[0]->point[0].x);
   EXPECT_FLOAT_EQ(3.0f + 1.0f, mManager->getDecals()[1]->point[0].x);
   Con::setIntVariable("$pref::Decal::maxNumDecals", 0);
   // With a limit of 0 the new decal is turned away, and the two already placed stay.
   add(longLived);
   EXPECT_EQ(2u, mManager->getDecals().size());
}

TEST_F(DecalTest, CornersLieOnTheSurfaceAndADirectionAlongTheNormalAddsNothing)
{
   DecalData* block = data(5000);
   block->sizeX = 2.0f;
   block->sizeY = 0.5f;
   // The normal has length 2 on purpose: the corners below still come out at plain size and the
   // lift off the surface is still 0.008, so neither scales with the normal's length.
   mManager->addDecal(Point3F(10, 20, 5), Point3F(0, 1, 0), Point3F(0, 0, 2), Point3F(1, 3, 1), block);
   ASSERT_EQ(1u, mManager->getDecals().size());
   const DecalInstance* decal = mManager->getDecals()[0];
   // x = direction x normal = (2, 0, 0) -> (1, 0, 0) x 2; y = normal x x = (0, 1, 0) x 3 x 0.5.
   EXPECT_EQ(Point3F(12.0f, 21.5f, 5.008f), decal->point[0]);
   // The corners run round the rectangle: (+x, +y), (+x, -y), (-x, -y), (-x, +y). The draw's
   // texture coordinates depend on this order.
   EXPECT_EQ(Point3F(12.0f, 18.5f, 5.008f), decal->point[1]);
   EXPECT_EQ(Point3F(8.0f, 18.5f, 5.008f), decal->point[2]);
   EXPECT_EQ(Point3F(8.0f, 21.5f, 5.008f), decal->point[3]);
   // dot 0.98 and above: refused.
   mManager->addDecal(Point3F(0, 0, 0), Point3F(0, 0.2f, 0.98f), Point3F(0, 0, 1), Point3F(1, 1, 1), block);
   mManager->addDecal(Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 1), Point3F(1, 1, 1), block);
   EXPECT_EQ(1u, mManager->getDecals().size());
   // A dot product of 0.97 is just below the limit, so this one is accepted and the count rises to
   // 2.
   mManager->addDecal(Point3F(0, 0, 0), Point3F(0, 0.3f, 0.97f), Point3F(0, 0, 1), Point3F(1, 1, 1), block);
   EXPECT_EQ(2u, mManager->getDecals().size());
}

TEST_F(DecalTest, OwnersAndDatablocksTakeTheirDecalsAlong)
{
   SimObject owner;
   DecalData* first = data(5000);
   DecalData* second = data(5000);
   add(first, 1.0f, &owner);
   add(second, 2.0f);
   add(first, 3.0f);
   add(second, 4.0f, &owner);
   add(first, 5.0f);
   mManager->removeDecalsOf(&owner);
   ASSERT_EQ(3u, mManager->getDecals().size());
   // The decals at 1 and 4 left with their owner. The first one remaining was placed at 2, so its
   // corner is at 2 + 1 = 3.
   EXPECT_FLOAT_EQ(3.0f, mManager->getDecals()[0]->point[0].x);
   // Element 0 is the datablock that first points to, so first dangles from here on. Its decals at
   // 3 and 5 go, leaving the one at 2.
   mData.erase(mData.begin()); // deleting a datablock removes its decals
   ASSERT_EQ(1u, mManager->getDecals().size());
   EXPECT_EQ(second, mManager->getDecals()[0]->decalData);
   // Freed instances are reused and the live list keeps its bound: one block.
   for (U32 i = 0; i < 300; ++i)
      add(second, F32(i));
   // One decal was left and 300 were added, so 45 of the 301 had to give way.
   EXPECT_EQ(256u, mManager->getDecals().size());
   EXPECT_EQ(1u, mManager->getBlockCount());
}

TEST_F(DecalTest, WhileDecalsAreOffNothingAgesThenTheWholeTimeCounts)
{
   add(data(4000));
   Con::setBoolVariable("$pref::decalsOn", false);
   Platform::advanceTime(3500);
   frame();
   // 3500 of 4000 would already be a fade of 0.5; an unchanged 1 shows that the frame did no
   // ageing.
   EXPECT_EQ(1.0f, mManager->getDecals()[0]->fade);
   Con::setBoolVariable("$pref::decalsOn", true);
   frame();
   EXPECT_NEAR(0.5f, mManager->getDecals()[0]->fade, 1e-5f);
}

TEST_F(DecalTest, TheNetworkFormMatchesHandWrittenBits)
{
   DecalData block;
   block.sizeX = 1.5f;
   block.sizeY = 0.25f;
   block.textureName = StringTable::insert("");
   block.selfIlluminated = true;
   block.lifeSpan = 7000;
   // Zeroed because the comparison below covers all 64 bytes, including those past the last
   // written bit.
   U8 buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   block.packData(&out);
   // f32 1.5, f32 0.25, the empty string (flag 0, length byte 0), byte 1,
   // u32 7000, least significant bit first.
   U8 expected[64] = {};
   U32 bit = 0;
   // Appends the low bits of value at the running position. The single flag bit puts the later
   // fields off byte boundaries, so they can't be compared as whole bytes or words.
   auto put = [&](U32 value, U32 bits) {
      for (U32 i = 0; i < bits; ++i, ++bit)
         expected[bit / 8] |= U8(((value >> i) & 1) << (bit % 8));
   };
   put(std::bit_cast<U32>(1.5f), 32);
   put(std::bit_cast<U32>(0.25f), 32);
   put(0, 1);
   put(0, 8);
   put(1, 8);
   put(7000, 32);
   // The fields add up to 32 + 32 + 1 + 8 + 8 + 32 = 113 bits.
   EXPECT_EQ(S32(bit), out.getCurPos() - 0) << "bits written";
   EXPECT_EQ(0, std::memcmp(expected, buffer, sizeof(buffer)));
   DecalData copy;
   BitStream in(buffer, sizeof(buffer));
   copy.unpackData(&in);
   EXPECT_FLOAT_EQ(0.25f, copy.sizeY);
   EXPECT_TRUE(copy.selfIlluminated);
   EXPECT_EQ(7000, copy.lifeSpan);
}

TEST_F(DecalTest, PreloadNeedsATextureBelowTheModPaths)
{
   std::filesystem::create_directories(mRoot / "game/decals");
   std::filesystem::create_directories(mRoot / "outside");
   GBitmap bitmap(4, 4, false, GFXFormatR8G8B8A8);
   // Both files exist relative to the working directory, so the refusal of the outside one comes
   // from the mod paths and not from a missing file.
   for (const char* name : {"game/decals/foot.png", "outside/foot.png"})
   {
      FileStream file;
      ASSERT_TRUE(file.open((mRoot / name).c_str(), Stream::Write));
      ASSERT_TRUE(bitmap.writePNG(file));
   }
   const char* paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   DecalData block;
   char error[256] = {};
   block.sizeX = -2.0f;
   block.textureName = StringTable::insert("");
   ConsoleCapture capture;
   EXPECT_FALSE(block.preload(false, error));
   EXPECT_STREQ("No texture name for decal!", error);
   // The negative size is set to 0 and warned about even though the same call fails over the
   // texture name.
   EXPECT_EQ(0.0f, block.sizeX);
   EXPECT_THAT(capture.warnings(), testing::Contains(std::string("DecalData::preload: sizeX < 0")));
   block.textureName = StringTable::insert("outside/foot.png");
   EXPECT_TRUE(block.preload(true, error)); // the server loads nothing
   EXPECT_FALSE(block.preload(false, error));
   EXPECT_STREQ("Unable to load texture: outside/foot.png for decal!", error);
   block.textureName = StringTable::insert("game/decals/foot.png");
   EXPECT_TRUE(block.preload(false, error));
   EXPECT_TRUE(block.textureHandle);
}

TEST_F(DecalTest, TheDrawUsesTheDepthBiasAndTheAlphaTest)
{
   DecalData* plain = data(4000);
   DecalData* glowing = data(4000, true);
   add(plain, 1.0f);
   add(glowing, 2.0f);
   // Leaves 500 of the final 1000, so both decals are drawn at a fade of 0.5.
   Platform::advanceTime(3500);
   frame();
   // Drops what was recorded earlier, so that the log holds just the states and draws of this
   // render.
   mDevice->clearLog();
   gRenderInstManager.sort();
   gRenderInstManager.render();
   gRenderInstManager.clear();

   // Replays the log up to a draw and returns the last value set for the state, or -1 if it was
   // not set. S64 keeps -1 apart from every U32 value, including the bit patterns of negative
   // floats.
   auto stateValue = [&](U32 state, size_t before) {
      S64 value = -1;
      for (size_t i = 0; i < before; ++i)
         if (mDevice->mLog[i].kind == GFXRecord::RenderState && mDevice->mLog[i].a == state)
            value = mDevice->mLog[i].b;
      return value;
   };
   std::vector<size_t> draws;
   for (size_t i = 0; i < mDevice->mLog.size(); ++i)
      if (mDevice->mLog[i].kind == GFXRecord::Draw)
         draws.push_back(i);
   ASSERT_EQ(2u, draws.size());
   EXPECT_EQ(std::bit_cast<U32>(-0.00002f), stateValue(GFXRSDepthBias, draws[0]));
   EXPECT_EQ(std::bit_cast<U32>(-0.06f), stateValue(GFXRSSlopeScaleDepthBias, draws[0]));
   EXPECT_EQ(1, stateValue(GFXRSAlphaTestEnable, draws[0]));
   EXPECT_EQ(GFXCmpGreater, stateValue(GFXRSAlphaFunc, draws[0]));
   EXPECT_EQ(0, stateValue(GFXRSZWriteEnable, draws[0]));
   EXPECT_EQ(GFXBlendInvSrcAlpha, stateValue(GFXRSDestBlend, draws[0]));
   // The self-illuminated decal adds its colour to the background, where the plain one above
   // blends by alpha.
   EXPECT_EQ(GFXBlendOne, stateValue(GFXRSDestBlend, draws[1]));
   // The states the device already held reach no log; afterwards the
   // biases are 0 again and the alpha test is off.
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaRef));
   EXPECT_EQ(U32(GFXCmpLessEqual), mDevice->getRenderState(GFXRSZFunc));
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSDepthBias));
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSSlopeScaleDepthBias));
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaTestEnable));

   const GFXRecord& draw = mDevice->mLog[draws[0]];
   EXPECT_EQ(U32(GFXTriangleFan), draw.a);
   // Has to hold before the memcpy below, which reads four whole vertices from the recorded bytes.
   ASSERT_EQ(4 * sizeof(GFXVertexPCT), draw.vertices.size());
   GFXVertexPCT v[4];
   std::memcpy(v, draw.vertices.data(), sizeof(v));
   // Corner 4 first with (0, 0), then 3 (0, 1), 2 (1, 1), 1 (1, 0); alpha the fade.
   EXPECT_EQ(Point3F(0.0f, 1.0f, 0.008f), v[0].point);
   EXPECT_EQ(Point2F(0.0f, 0.0f), v[0].texCoord);
   EXPECT_EQ(Point2F(1.0f, 0.0f), v[3].texCoord);
   // This is the decal's point[0]: placed at x = 1, half a width of 1 to the right, lifted by
   // 0.008.
   EXPECT_EQ(Point3F(2.0f, 1.0f, 0.008f), v[3].point);
   // 0.5 x 255 = 127.5, cut down to 127.
   EXPECT_EQ(127, v[0].color.getColor().alpha);
}
} // namespace
