// The texture manager on the null device over a temporary data root: sharing
// by name, the books, quality reduction, the reset flow with its callbacks,
// DDS textures, reloadTextures from a script, textures outliving their
// device, and CubemapData.
#include "gfx/Null/gfxNullDevice.h"

#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "../imageFixtures.h"
#include "console/sim.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "gfx/texture/cubemapData.h"
#include "gfx/texture/ddsFile.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Exempts its textures from the size change that low quality brings: under it a 256 wide bitmap is
// not halved and a 256 wide blank is not doubled.
GFXTextureProfile gKeepSizeProfile("TestKeepSizeProfile", 0, GFXTextureProfile::KeepSize, 0);

// Gives each test its own temporary data root, resource manager and null device, while the console
// and Sim live on through the suite. Whatever a test leaves in those two, such as a preference or
// a named object, is therefore seen by the next test unless it is undone.
class TextureSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
      GFXTextureManager::init();
      Sim::init();
   }
   static void TearDownTestSuite()
   {
      Sim::shutdown();
      Con::shutdown();
   }

   void SetUp() override
   {
      // Paths in the tests are relative ("art/rock.png"), so the working directory has to be the
      // temporary root before the resource manager looks for files.
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      ResManager::get()->registerExtension(".tga", constructBitmapTGA);
      putFixture("art/rock.png", "rgb.png");
      putFixture("art/sky.dds", "argb.dds");
      scan();
      makeDevice();
   }
   void TearDown() override
   {
      // The device goes first, while the resource manager still exists. The two preferences are
      // put back because console variables outlive the test, and QualityModesAndTheirReport leaves
      // the mode at "2".
      GFXDevice::destroyAll();
      ResManager::destroy();
      mCwd.reset();
      Con::setVariable("$pref::TextureManager::qualityMode", "0");
      Con::setVariable("$pref::TextureManager::reductionLevel", "1");
   }

   // A new active device (quality is decided once per device).
   void makeDevice(U64 videoMemory = U64(1) << 30)
   {
      // Ends the current device before the new one is made, so textures still held from the old
      // one are dead afterwards. The memory figure is set after init() and still counts, because
      // the quality is decided and reported with the first texture: QualityModesAndTheirReport
      // begins to capture only after this call and still sees the report.
      GFXDevice::destroyAll();
      mDevice = new GFXNullDevice;
      ConsoleCapture quiet;
      mDevice->init(GFXVideoMode());
      mDevice->getNullTextureManager()->mVideoMemory = videoMemory;
   }
   // Writes the fixture's bytes under another name in the root. The resource manager learns of a
   // file added after SetUp() only through another scan().
   void putFixture(const std::string& relative, const std::string& fixture)
   {
      std::filesystem::create_directories(std::filesystem::path(mRoot / relative).parent_path());
      writeFileBytes(mRoot / relative, ImageFixtures::bytesOf(fixture));
   }
   // Setting the same mod path again makes the resource manager look at the disk anew, which is
   // how tests make it notice new and rewritten files.
   void scan()
   {
      const char* mods[] = {"art"};
      ResManager::get()->setModPaths(1, mods);
   }
   GFXTextureManager& textures() { return *mDevice->getTextureManager(); }
   // The cast holds because these tests run on the null device alone. The result refers to the
   // texture's own storage, so it must be copied to survive a zombify(), and at(0) throws while
   // the levels are empty.
   static const std::vector<U8>& level0(const GFXTexHandle& handle)
   {
      return static_cast<GFXNullTextureObject*>(handle.get())->levels().at(0);
   }
   // Counts how often the texture was filled: 1 after loading, 2 after a zombify() and
   // resurrect(), 3 after a further reset().
   static U32 uploads(const GFXTexHandle& handle)
   {
      return static_cast<GFXNullTextureObject*>(handle.get())->mUploadCount;
   }

   // Declared before mCwd and so destroyed after it: the folder is not removed while it is still
   // the working directory.
   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   // Not owned here. GFXDevice::destroyAll() ends the device, and the pointer must not be used
   // from then until makeDevice() sets it again.
   GFXNullDevice* mDevice = nullptr;
};

// The pattern's bytes, R, G, B row by row.
std::vector<U8> patternBytes()
{
   std::vector<U8> bytes;
   for (const ColorI& c : ImageFixtures::kPattern)
      bytes.insert(bytes.end(), {c.red, c.green, c.blue});
   return bytes;
}

TEST_F(TextureSuite, OneFileOneTextureWhileItIsHeld)
{
   // The profile is a global whose counts carry over between tests, so the test compares with the
   // count at its start rather than with zero.
   const U32 before = GFXDefaultStaticDiffuseProfile.getStats().activeCount;
   GFXTexHandle a("art/rock", &GFXDefaultStaticDiffuseProfile);
   // The name without its extension resolves to the same file, so the second handle shares the
   // first one's texture and the reference count is 2.
   GFXTexHandle b("art/rock.png", &GFXDefaultStaticDiffuseProfile);
   ASSERT_TRUE(a);
   EXPECT_EQ(a.get(), b.get());
   EXPECT_EQ(2, a->getRefCount());
   EXPECT_STREQ("art/rock.png", a->getName());
   EXPECT_EQ(5u, a.getWidth());
   EXPECT_EQ(3u, a.getHeight());
   EXPECT_EQ(1u, a->getMipLevels()); // 5 x 3 is not a power of two
   EXPECT_EQ(patternBytes(), level0(a));
   EXPECT_EQ(1u, textures().getTextureCount());
   EXPECT_EQ(before + 1, GFXDefaultStaticDiffuseProfile.getStats().activeCount);
   // The manager does not keep a texture alive by itself: when the second handle lets go, the
   // texture leaves both the manager's count and the profile's.
   a = nullptr;
   b = nullptr;
   EXPECT_EQ(0u, textures().getTextureCount());
   EXPECT_EQ(before, GFXDefaultStaticDiffuseProfile.getStats().activeCount);
   EXPECT_FALSE(GFXTexHandle("art/nothing", &GFXDefaultStaticDiffuseProfile));
}

TEST_F(TextureSuite, MipChainsOnlyForPowersOfTwo)
{
   // The longer side sets the number of levels: 64 x 16 goes 64, 32, 16, 8, 4, 2, 1, which makes
   // 7. 100 x 60 gets its top level only.
   const struct
   {
      U32 width, height, levels;
   } cases[] = {{100, 60, 1}, {64, 16, 7}, {1, 1, 1}};
   for (const auto& c : cases)
   {
      GFXTexHandle handle(new GBitmap(c.width, c.height), &GFXDefaultStaticDiffuseProfile, true);
      ASSERT_TRUE(handle);
      EXPECT_EQ(c.levels, handle->getMipLevels()) << c.width << "x" << c.height;
   }
   // 64 x 64 could have a chain of 7 levels, so the single level here comes from the font profile
   // and not from the size.
   GFXTexHandle noMip(new GBitmap(64, 64), &GFXFontTextureProfile, true);
   EXPECT_EQ(1u, noMip->getMipLevels());
}

TEST_F(TextureSuite, LowQualityHalvesBitmapsAndGrowsBlanks)
{
   makeDevice(1 << 20); // 1 MB: below the 64 MB threshold
   GBitmap* source = new GBitmap(256, 128, false, GFXFormatR8G8B8);
   // Blue changes every two columns, so a correct 2 x 2 average never mixes it: columns 2 and 3
   // are both 200, whereas a pair shifted by one would give 100. Red averages (2 + 3 + 2 + 3 + 2)
   // >> 2 = 3 and green (0 + 0 + 1 + 1 + 2) >> 2 = 1.
   for (U32 y = 0; y < 128; ++y)
      for (U32 x = 0; x < 256; ++x)
         source->setColor(x, y, ColorI(U8(x), U8(y), U8((x / 2) % 2 ? 200 : 0)));
   GFXTexHandle reduced(source, &GFXDefaultStaticDiffuseProfile, true);
   ASSERT_TRUE(reduced);
   EXPECT_EQ(128u, reduced.getWidth());
   EXPECT_EQ(64u, reduced->getTextureHeight());
   // Level 1 of the source: pixel (1, 0) averages x 2-3, y 0-1, blue 200.
   EXPECT_EQ(3, level0(reduced)[3]);
   EXPECT_EQ(1, level0(reduced)[4]);
   EXPECT_EQ(200, level0(reduced)[5]);
   // 100 is not a power of two, so this bitmap keeps its size even at low quality.
   EXPECT_EQ(100u, GFXTexHandle(new GBitmap(100, 100), &GFXDefaultStaticDiffuseProfile, true)
                       .getWidth());
   EXPECT_EQ(256u, GFXTexHandle(new GBitmap(256, 128), &gKeepSizeProfile, true).getWidth());
   // A blank has no picture to reduce, and low quality doubles it instead: 256 becomes 512, in the
   // handle's width as well as the texture's. KeepSize turns off this change too.
   GFXTexHandle blank(256, 256, GFXFormatR8G8B8A8, &GFXDefaultStaticDiffuseProfile);
   EXPECT_EQ(512u, blank.getWidth());
   EXPECT_EQ(512u, blank->getTextureWidth());
   EXPECT_EQ(256u, GFXTexHandle(256, 256, GFXFormatR8G8B8A8, &gKeepSizeProfile).getWidth());
}

// One-byte textures are halved by averaging as colour ones are (a grey PNG
// reads as A8); a palettised one keeps its size (no level of it can be
// averaged).
TEST_F(TextureSuite, LowQualityAveragesOneByteTextures)
{
   // SetUp() has already scanned, so the added file needs a scan of its own before it can be
   // loaded by name.
   putFixture("art/grey.png", "grey.png");
   scan();
   makeDevice(1 << 20);
   GFXTexHandle grey("art/grey", &GFXDefaultStaticDiffuseProfile);
   ASSERT_TRUE(grey);
   EXPECT_EQ(GFXFormatA8, grey->getFormat());
   // The true averages are 82.5 and 161.25; the 2 added before the shift rounds to the nearest
   // value, halves upward, hence 83 and 161.
   EXPECT_EQ(2u, grey.getWidth());
   EXPECT_EQ(1u, grey.getHeight());
   // (0 + 60 + 240 + 30 + 2) >> 2 and (120 + 180 + 90 + 255 + 2) >> 2.
   EXPECT_EQ((std::vector<U8>{83, 161}), level0(grey));
   // The bytes of a P8 bitmap are palette indices, and the average of two indices would name an
   // unrelated colour.
   GBitmap* palettised = new GBitmap(4, 4, false, GFXFormatP8);
   GFXTexHandle kept(palettised, &GFXDefaultStaticDiffuseProfile, true);
   ASSERT_TRUE(kept);
   EXPECT_EQ(4u, kept.getWidth());
}

TEST_F(TextureSuite, QualityModesAndTheirReport)
{
   // Mode "0" goes by the video memory. The forced cases each use the amount of memory that would
   // lead to the opposite result, so the mode alone can explain the width.
   const struct
   {
      const char* mode;
      U64 memory;
      const char* report;
      U32 width;
   } cases[] = {
      {"0", U64(1) << 30, "   - Quality mode: high", 256},
      {"0", 1 << 20, "   - Quality mode: low", 128},
      {"1", U64(1) << 30, "   - Quality mode: low (forced)", 128},
      {"2", 1 << 20, "   - Quality mode: high (forced)", 256},
   };
   for (const auto& c : cases)
   {
      // The mode has to be set before the case's first texture, and each case needs a new device
      // because a device does not decide twice.
      Con::setVariable("$pref::TextureManager::qualityMode", c.mode);
      makeDevice(c.memory);
      ConsoleCapture capture;
      GFXTexHandle handle(new GBitmap(256, 4), &GFXDefaultStaticDiffuseProfile, true);
      EXPECT_EQ(c.width, handle.getWidth()) << c.report;
      std::vector<std::string> lines = capture.at(Con::Normal);
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.report)) << c.report;
   }
   // Unknown video memory decides nothing: the quality stays low.
   makeDevice(0);
   // The mode is still "2" from the last case, so this also shows that zero memory leaves the
   // quality low even when high is forced.
   EXPECT_EQ(128u, GFXTexHandle(new GBitmap(256, 4), &GFXDefaultStaticDiffuseProfile, true)
                       .getWidth());
}

// --- resets ------------------------------------------------------------------------------

struct EventLog
{
   std::vector<U32> events;
   // The device calls back through a plain function with an untyped pointer, so the log itself is
   // passed as that pointer and cast back here.
   static void record(U32 event, void* self) { static_cast<EventLog*>(self)->events.push_back(event); }
};

TEST_F(TextureSuite, AResetRefillsEveryTextureAndTellsTheListeners)
{
   // The four textures differ in where their contents come from after a reset: a file, a bitmap
   // the persistent profile keeps, a DDS file, and nothing at all for the render target.
   GFXTexHandle file("art/rock", &GFXDefaultStaticDiffuseProfile);
   GBitmap* kept = new GBitmap(2, 2, false, GFXFormatR8G8B8A8);
   kept->setColor(1, 1, ColorI(9, 8, 7, 6));
   GFXTexHandle persistent(kept, &GFXDefaultPersistentProfile, true);
   GFXTexHandle dds("art/sky.dds", &GFXDefaultStaticDiffuseProfile);
   GFXTexHandle target(16, 16, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   ASSERT_TRUE(file && persistent && dds && target);
   // A copy and not a reference, since zombify() empties the storage that level0() refers to.
   const std::vector<U8> ddsBytes = level0(dds);
   EventLog log;
   const S32 handle = mDevice->registerTexCallback(EventLog::record, &log);
   // A function and pointer pair that is already registered is refused with -1. The same function
   // with another pointer counts as a new listener and takes the next handle.
   EXPECT_EQ(-1, mDevice->registerTexCallback(EventLog::record, &log));
   EventLog other;
   EXPECT_EQ(handle + 1, mDevice->registerTexCallback(EventLog::record, &other));

   // The storage goes but the texture objects stay, so the handles held above remain valid and
   // resurrect() fills the same objects again.
   mDevice->zombify();
   EXPECT_EQ(GFXTextureManager::Zombie, textures().getState());
   EXPECT_TRUE(static_cast<GFXNullTextureObject*>(file.get())->levels().empty());
   mDevice->resurrect();
   EXPECT_EQ(GFXTextureManager::Alive, textures().getState());
   EXPECT_EQ((std::vector<U32>{0, 1}), log.events);

   EXPECT_EQ(patternBytes(), level0(file));
   EXPECT_EQ(2u, uploads(file));
   // Byte 12 is the red of pixel (1, 1): (1 * 2 + 1) * 4 = 12 in a 2 x 2 bitmap of 4 bytes a
   // pixel.
   EXPECT_EQ(9, level0(persistent)[12]);
   EXPECT_EQ(ddsBytes, level0(dds));
   EXPECT_EQ(16u * 16 * 4, level0(target).size());
   mDevice->unregisterTexCallback(handle);
   mDevice->unregisterTexCallback(handle); // no longer there: nothing
   // A full reset refills the textures a third time, yet the log does not grow, because its
   // listener is gone.
   mDevice->reset();
   EXPECT_EQ((std::vector<U32>{0, 1}), log.events);
   EXPECT_EQ(3u, uploads(file));
   // Only reset() counts as one; the separate zombify() and resurrect() above do not.
   EXPECT_EQ(1u, mDevice->getResetCount());
}

TEST_F(TextureSuite, ABlankTextureHasNoStorageUntilLockedAndReadsBackZeros)
{
   GFXTexHandle target(4, 2, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   ASSERT_TRUE(target);
   auto* texture = static_cast<GFXNullTextureObject*>(target.get());
   GBitmap read(4, 2, false, GFXFormatR8G8B8A8);
   // Filled with a value other than zero, so that the zeros below can only have been written by
   // copyToBitmap().
   std::memset(read.getWritableBits(), 0xAB, 4 * 2 * 4);
   ASSERT_TRUE(texture->copyToBitmap(&read));
   EXPECT_EQ(std::vector<U8>(32, 0), std::vector<U8>(read.getBits(), read.getBits() + 32));
   EXPECT_TRUE(texture->mLevels.empty()) << "reading a blank texture made its storage";

   GFXLockedRect* rect = texture->lock();
   ASSERT_TRUE(rect);
   // The first lock makes storage for the whole chain, not just for the level being locked.
   EXPECT_EQ(texture->getMipLevels(), texture->mLevels.size());
   // Byte 5 is the green of the second pixel; byte 4, its red, must still read zero afterwards.
   rect->bits[5] = 77;
   texture->unlock();
   ASSERT_TRUE(texture->copyToBitmap(&read));
   EXPECT_EQ(77, read.getBits()[5]);
   EXPECT_EQ(0, read.getBits()[4]);
}

TEST_F(TextureSuite, DDSTexturesFromPathsAndFromFiles)
{
   GFXTexHandle byPath("art/sky", &GFXDefaultStaticDiffuseProfile);
   ASSERT_TRUE(byPath);
   EXPECT_EQ(byPath.get(), GFXTexHandle("art/sky.dds", &GFXDefaultStaticDiffuseProfile).get());
   EXPECT_EQ(0u, byPath.getWidth()); // made from a path: no bitmap size
   EXPECT_EQ(2u, byPath->getTextureWidth());
   EXPECT_EQ(2u, byPath->getMipLevels());
   EXPECT_EQ(GFXFormatR8G8B8A8, byPath->getFormat());
   DDSFile* dds = new DDSFile;
   ASSERT_TRUE(dds->load("art/sky.dds"));
   GFXTexHandle fromFile;
   // The persistent profile keeps the DDSFile, which is why getDDS() returns it. A DDSFile handed
   // over directly is also not shared by name, so this is another texture than byPath although
   // both come from one file.
   ASSERT_TRUE(fromFile.setFromDDS(dds, &GFXDefaultPersistentProfile, true));
   EXPECT_EQ(2u, fromFile.getWidth());
   ASSERT_NE(nullptr, fromFile->getDDS());
   EXPECT_NE(byPath.get(), fromFile.get());
}

TEST_F(TextureSuite, RawAndVolumeTextures)
{
   const U8 pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
   GFXTexHandle raw(textures().createFromRaw(2, 2, pixels, GFXFormatR8G8B8A8,
                                             &GFXDefaultPersistentProfile));
   ASSERT_TRUE(raw);
   EXPECT_EQ(std::vector<U8>(pixels, pixels + 16), level0(raw));
   // 4 x 4 x 2 voxels of 4 bytes make 128 bytes; level 0 of a volume holds all its depth slices in
   // one run.
   std::vector<U8> voxels(4 * 4 * 2 * 4, 7);
   GFXTexHandle volume(textures().createVolume(4, 4, 2, GFXFormatR8G8B8A8, voxels.data(),
                                               &GFXDefaultStaticDiffuseProfile));
   ASSERT_TRUE(volume);
   EXPECT_EQ(2u, volume->getBitmapDepth());
   EXPECT_EQ(voxels, level0(volume));
   ConsoleCapture capture;
   // A width of zero is refused with a null texture and one error, and nothing is thrown.
   EXPECT_EQ(nullptr, textures().createBlank(0, 4, GFXFormatR8G8B8A8,
                                             &GFXDefaultStaticDiffuseProfile));
   EXPECT_EQ(std::vector<std::string>{"GFXTextureManager - failed to create anonymous texture."},
             capture.errors());
}

TEST_F(TextureSuite, ReloadTexturesPicksUpChangedFilesFromAScript)
{
   GFXTexHandle rock("art/rock", &GFXDefaultStaticDiffuseProfile);
   ASSERT_TRUE(rock);
   GBitmap changed(5, 3, false, GFXFormatR8G8B8);
   // Only the first pixel is set. The others keep the 255 a new bitmap starts with, which the
   // check of byte 3 below relies on.
   changed.setColor(0, 0, ColorI(1, 2, 3));
   FileStream out;
   ASSERT_TRUE(out.open((mRoot / "art/rock.png").c_str(), Stream::Write));
   ASSERT_TRUE(changed.writePNG(out));
   // The file has to be closed before the scan, or the manager could see it half written.
   out.close();
   scan();
   ConsoleCapture capture;
   Con::evaluate("reloadTextures();");
   EXPECT_EQ(std::vector<std::string>{"Changed file: art/rock.png, reloading"}, capture.errors());
   // The handle taken before the reload sees the new bytes: the texture is refilled in place and
   // not replaced.
   EXPECT_EQ(1, level0(rock)[0]);
   EXPECT_EQ(255, level0(rock)[3]);
   // Nothing changed since: nothing reloads.
   Con::evaluate("reloadTextures();");
   EXPECT_EQ(1u, capture.errors().size());
   // A picture of another size is not forced into the texture.
   FileStream bigger;
   ASSERT_TRUE(bigger.open((mRoot / "art/rock.png").c_str(), Stream::Write));
   ASSERT_TRUE(GBitmap(8, 8, false, GFXFormatR8G8B8).writePNG(bigger));
   bigger.close();
   scan();
   Con::evaluate("reloadTextures();");
   // The capture has run since the first reload: one line from then, none from the second call,
   // and now the "Changed file" line again followed by the refusal, which is therefore at index 2.
   ASSERT_EQ(3u, capture.errors().size());
   EXPECT_EQ("GFXTextureManager - 'art/rock.png' changed its size or format; it is not reloaded.",
             capture.errors()[2]);
   // The refused picture leaves the old contents whole: 5 x 3 pixels of 3 bytes, 45 in all.
   EXPECT_EQ(5u, rock.getWidth());
   EXPECT_EQ(15u * 3, level0(rock).size());
}

TEST_F(TextureSuite, TexturesHeldPastTheirDeviceAreDeadAndHarmless)
{
   GFXTexHandle held("art/rock", &GFXDefaultStaticDiffuseProfile);
   GFXVertexBufferHandle buffer;
   buffer.set(mDevice, 4, 66, 16, GFXBufferTypeStatic);
   // Ends the device while a texture and a vertex buffer are still held. Both objects live on
   // without an owner, and releasing them below must not reach for the device.
   GFXDevice::destroyAll();
   ASSERT_TRUE(held);
   EXPECT_TRUE(held->isDead());
   EXPECT_EQ(nullptr, buffer->getOwningDevice());
   held = nullptr;
   buffer = nullptr;
}

TEST_F(TextureSuite, CubemapDataLoadsItsFacesOrReportsThem)
{
   // Five faces come from a PNG and the last from a DDS file, so both ways of loading are used
   // within one cubemap.
   Con::evaluate("new CubemapData(TestSky) { cubeFace[0] = \"art/rock\"; cubeFace[1] = "
                 "\"art/rock\"; cubeFace[2] = \"art/rock\"; cubeFace[3] = \"art/rock\"; "
                 "cubeFace[4] = \"art/rock\"; cubeFace[5] = \"art/sky\"; };");
   CubemapData* sky = dynamic_cast<CubemapData*>(Sim::findObject("TestSky"));
   ASSERT_NE(nullptr, sky);
   auto* cube = dynamic_cast<GFXNullCubemap*>(sky->getCubemap());
   ASSERT_NE(nullptr, cube);
   EXPECT_FALSE(cube->mDynamic);
   EXPECT_EQ(5u, cube->mFaces[0].getWidth());
   // A DDS texture made from a path has a bitmap width of 0, so this face is checked by its
   // texture width.
   EXPECT_EQ(2u, cube->mFaces[5]->getTextureWidth());
   ConsoleCapture capture;
   // Faces 1 to 5 are left unset, yet a single error is expected: loading stops at the first face
   // that fails.
   Con::evaluate("new CubemapData(TestBroken) { cubeFace[0] = \"art/missing\"; };");
   CubemapData* broken = dynamic_cast<CubemapData*>(Sim::findObject("TestBroken"));
   ASSERT_NE(nullptr, broken);
   EXPECT_EQ(nullptr, broken->getCubemap());
   EXPECT_EQ(std::vector<std::string>{"CubemapData::createMap - Failed to load texture "
                                      "'art/missing'"},
             capture.errors());
   // A dynamic cubemap needs no face files. Its 512 is the default size, as the script sets none.
   Con::evaluate("new CubemapData(TestMirror) { dynamic = true; };");
   auto* mirror = dynamic_cast<CubemapData*>(Sim::findObject("TestMirror"));
   ASSERT_NE(nullptr, mirror);
   auto* dynamicCube = dynamic_cast<GFXNullCubemap*>(mirror->getCubemap());
   ASSERT_NE(nullptr, dynamicCube);
   EXPECT_TRUE(dynamicCube->mDynamic);
   EXPECT_EQ(512u, dynamicCube->mSize);
   // Sim lasts for the whole suite, so these objects would otherwise remain, with their names and
   // cubemaps, after TearDown() has destroyed the device.
   for (SimObject* object : {static_cast<SimObject*>(sky), static_cast<SimObject*>(broken),
                             static_cast<SimObject*>(mirror)})
      object->deleteObject();
}
} // namespace
