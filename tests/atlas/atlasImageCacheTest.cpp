// The image caches: the unique cache over the generated terrain's texture
// TOC (first level, interest radius, source size, availability, the copy of
// 3- and 4-byte tiles, missing and wrong-shaped tiles, the interest window's
// requests and cancels on every level) and the blender's arithmetic (virtual
// levels, windows, reads of levels finer than a TOC, the quad, the passes).
#include "atlas/resource/atlasTexChunk.h"
#include "atlas/runtime/atlasClipMapBlenderCache.h"
#include "atlas/runtime/atlasClipMapUniqueCache.h"
#include "atlasTerrainSupport.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureManager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace
{
// A texture TOC that logs requests and cancels by (level, x, y) and reason.
class RecordingTexTOC : public AtlasResourceTexTOC
{
public:
   using Key = std::tuple<S32, S32, S32>;
   void requestLoad(AtlasResourceTexStub* stub, S32 reason, F32 priority) override
   {
      requests.insert(keyOf(stub));
      reasons.insert(reason);
      AtlasResourceTexTOC::requestLoad(stub, reason, priority);
   }
   void cancelLoad(AtlasResourceTexStub* stub, S32 reason) override
   {
      cancels.insert(keyOf(stub));
      reasons.insert(reason);
      AtlasResourceTexTOC::cancelLoad(stub, reason);
   }
   Key keyOf(AtlasResourceTexStub* stub)
   {
      const U32 index = getStubIndex(stub);
      for (S32 level = 0;; ++level)
         if (index < AtlasTOC::stubCountForDepth(level + 1))
         {
            const U32 at = index - AtlasTOC::stubCountForDepth(level);
            return {level, S32(at >> level), S32(at & ((1u << level) - 1))};
         }
   }
   void clearLog()
   {
      requests.clear();
      cancels.clear();
      reasons.clear();
   }
   // Every stub gets a tile of one colour, size x size, bytes a texel.
   void fill(S32 depth, U32 size, U32 bytes, const U8 colour[4])
   {
      initEmpty(depth);
      for (U32 i = 0; i < getStubCount(); ++i)
         getStub(i)->mChunk = tile(size, bytes, colour);
   }
   static AtlasTexChunk* tile(U32 size, U32 bytes, const U8 colour[4])
   {
      auto* chunk = new AtlasTexChunk;
      chunk->mBitmap = std::make_unique<GBitmap>(size, size, false,
                                                 bytes == 4 ? GFXFormatR8G8B8A8 : GFXFormatR8G8B8);
      for (U32 y = 0; y < size; ++y)
         for (U32 x = 0; x < size; ++x)
            std::memcpy(chunk->mBitmap->getAddress(x, y), colour, bytes);
      return chunk;
   }
   std::set<Key> requests, cancels;
   std::set<S32> reasons;
};

TEST(AtlasTiles, TileRectanglesCoverEveryTouchedTile)
{
   struct Case
   {
      U32 divisor;
      AtlasClipRect texels, tiles;
   } cases[] = {
       {128, {0, 0, 128, 128}, {0, 0, 1, 1}},
       {128, {1, 127, 1, 2}, {0, 0, 1, 2}},
       {128, {-1, -129, 2, 1}, {-1, -2, 2, 1}},
       {64, {100, 200, 300, 10}, {1, 3, 6, 1}},
       {1, {5, 6, 7, 8}, {5, 6, 7, 8}},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.tiles, AtlasTiles::convertToTOCRect(c.divisor, c.texels))
          << c.texels.row << "," << c.texels.column;
}

TEST(AtlasTiles, ThreeAndFourByteTexelsArriveInLockOrderAndMissingTilesInMagenta)
{
   const U8 rgb[4] = {10, 20, 30, 0};
   RecordingTexTOC resource;
   resource.fill(2, 4, 3, rgb);
   AtlasInstanceTexTOC toc;
   toc.initialize(&resource);
   ASSERT_EQ(4u, AtlasTiles::tileSize(toc));
   // Level 1 is 8 x 8 texels; take a 3 x 6 piece across two tile columns.
   U8 bits[3 * 6 * 4];
   std::memset(bits, 0xEE, sizeof(bits));
   ASSERT_TRUE(AtlasTiles::copyTOCData(toc, 1, {1, 1, 3, 6}, bits, 6 * 4, true));
   for (U32 i = 0; i < 18; ++i)
   {
      // The colour (10, 20, 30) is blue, green, red, x in the lock's order.
      EXPECT_EQ(30, bits[4 * i]);
      EXPECT_EQ(20, bits[4 * i + 1]);
      EXPECT_EQ(10, bits[4 * i + 2]);
      EXPECT_EQ(0, bits[4 * i + 3]);
   }

   // Four-byte texels keep their alpha; an unloaded tile shows magenta.
   const U8 rgba[4] = {1, 2, 3, 4};
   delete resource.getStub(1, 0, 0)->mChunk;
   resource.getStub(1, 0, 0)->mChunk = RecordingTexTOC::tile(4, 4, rgba);
   delete resource.getStub(1, 0, 1)->mChunk;
   resource.getStub(1, 0, 1)->mChunk = nullptr;
   ASSERT_TRUE(AtlasTiles::copyTOCData(toc, 1, {0, 2, 1, 4}, bits, 4 * 4, true));
   const U8 want[4][4] = {{3, 2, 1, 4}, {3, 2, 1, 4}, {255, 0, 255, 0}, {255, 0, 255, 0}};
   for (U32 i = 0; i < 4; ++i)
      for (U32 b = 0; b < 4; ++b)
         EXPECT_EQ(want[i][b], bits[4 * i + b]) << i << " " << b;

   // Without marking (the blender's copy) a missing tile leaves its texels.
   std::memset(bits, 0x77, sizeof(bits));
   ASSERT_TRUE(AtlasTiles::copyTOCData(toc, 1, {0, 4, 1, 2}, bits, 2 * 4, false));
   EXPECT_EQ(0x77, bits[0]);
   // A rectangle past the level's edge copies nothing.
   EXPECT_FALSE(AtlasTiles::copyTOCData(toc, 1, {6, 6, 4, 4}, bits, 16, true));
   EXPECT_FALSE(AtlasTiles::copyTOCData(toc, 1, {-1, 0, 2, 2}, bits, 16, true));
}

TEST(AtlasTiles, ATileOfAnotherSizeIsShownAsMissingWithOneWarning)
{
   const U8 rgb[4] = {10, 20, 30, 0};
   RecordingTexTOC resource;
   resource.fill(2, 4, 3, rgb);
   // Two tiles of another size: reading them as 4 x 4 would pass their end.
   for (S32 y = 0; y < 2; ++y)
   {
      delete resource.getStub(1, 1, y)->mChunk;
      resource.getStub(1, 1, y)->mChunk = RecordingTexTOC::tile(2, 3, rgb);
   }
   AtlasInstanceTexTOC toc;
   toc.initialize(&resource);
   U8 bits[8 * 8 * 4];
   ConsoleCapture capture;
   ASSERT_TRUE(AtlasTiles::copyTOCData(toc, 1, {0, 0, 8, 8}, bits, 8 * 4, true));
   ASSERT_TRUE(AtlasTiles::copyTOCData(toc, 1, {0, 0, 8, 8}, bits, 8 * 4, true));
   EXPECT_EQ(1u, capture.at(Con::Warning).size());
   EXPECT_EQ(30, bits[0]);                  // row 0: a good tile
   EXPECT_EQ(255, bits[4 * 8 * 4 + 0]);     // row 4: the short tile, magenta
   EXPECT_EQ(0, bits[4 * 8 * 4 + 1]);
   EXPECT_EQ(255, bits[4 * 8 * 4 + 2]);
}

// --- the unique cache over the generated terrain -------------------------------------------------

class AtlasUniqueCacheTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(mFile.open(atlasTerrainPath("unique.atlas").c_str()));
      mTex = mFile.findTOC<AtlasResourceTexTOC>();
      ASSERT_NE(nullptr, mTex);
   }
   AtlasFile mFile;
   AtlasResourceTexTOC* mTex = nullptr;
};

TEST_F(AtlasUniqueCacheTest, Tile128UnderA512ClipMapGivesRadius384AndFirstLevel2)
{
   AtlasClipMap clipMap;
   clipMap.setSize(512);
   auto* cache = new AtlasClipMapImageCache_TextureTOC;
   cache->setTOC(mTex, &clipMap);
   EXPECT_EQ(128u, cache->getTileSize());
   EXPECT_EQ(2u, cache->getFirstLevel());
   EXPECT_EQ(1024u, clipMap.getSourceSize());
   clipMap.setCache(cache);
   EXPECT_EQ(384u, cache->getInterestRadius());
   // A clip map larger than every level: an error, the first level 0.
   AtlasClipMap huge;
   huge.setSize(4096);
   AtlasClipMapImageCache_TextureTOC big;
   ConsoleCapture capture;
   big.setTOC(mTex, &huge);
   EXPECT_EQ(0u, big.getFirstLevel());
   EXPECT_FALSE(capture.at(Con::Error).empty());
}

TEST_F(AtlasUniqueCacheTest, DataIsAvailableOnlyWhenEveryTileOfTheRectangleIsLoaded)
{
   AtlasClipMap clipMap;
   clipMap.setSize(256);
   AtlasClipMapImageCache_TextureTOC cache;
   cache.setTOC(mTex, &clipMap);
   // Clip level 0 reads TOC level 3 (8 x 8 tiles of 128).
   ASSERT_EQ(3, cache.tocLevelOf(0));
   const AtlasClipRect rect{100, 200, 100, 100}; // tiles rows 0-1, columns 1-2
   EXPECT_FALSE(cache.isDataAvailable(0, rect));
   for (S32 x = 0; x < 2; ++x)
      mTex->immediateLoad(mTex->getStub(3, x, 1), 3);
   EXPECT_FALSE(cache.isDataAvailable(0, rect));
   for (S32 x = 0; x < 2; ++x)
      mTex->immediateLoad(mTex->getStub(3, x, 2), 3);
   EXPECT_TRUE(cache.isDataAvailable(0, rect));

   // The copy of a loaded piece: texel (row 100, column 200) lies in the
   // quadrant s < 0.5, t < 0.5, red (200, 40, 40).
   U8 bits[4 * 4 * 4];
   ASSERT_TRUE(cache.copyTOCData(3, {100, 200, 4, 4}, bits, 16));
   EXPECT_EQ(40, bits[0]);
   EXPECT_EQ(40, bits[1]);
   EXPECT_EQ(200, bits[2]);
   // Column 600 of row 100 is green (40, 180, 40).
   mTex->immediateLoad(mTex->getStub(3, 0, 4), 3);
   ASSERT_TRUE(cache.copyTOCData(3, {100, 600, 1, 1}, bits, 4));
   EXPECT_EQ(40, bits[0]);
   EXPECT_EQ(180, bits[1]);
   EXPECT_EQ(40, bits[2]);
}

// A tile whose chunk was rejected never arrives: waiting for it would hold
// the clip map's fill until its time-out, so it counts as settled (and is
// drawn as missing); a tile merely not loaded yet still holds it.
TEST(AtlasUniqueCache, ARejectedTileCountsAsAvailable)
{
   AtlasFile file;
   ASSERT_TRUE(file.open((atlasFixtures() / "badTile.atlas").c_str()));
   auto* tex = file.findTOC<AtlasResourceTexTOC>();
   AtlasInstanceTexTOC view;
   view.initialize(tex);
   const AtlasClipRect level1{0, 0, 2, 2};
   ConsoleCapture console;
   for (U32 i = 1; i < 5; ++i)
      EXPECT_EQ(tex->immediateLoad(tex->getStub(i), 0), i != 3) << i; // 3 is (1 @ 1, 0)
   EXPECT_TRUE(AtlasTiles::tilesLoaded(view, 1, level1));
   tex->unloadChunk(tex->getStub(1u));
   EXPECT_FALSE(AtlasTiles::tilesLoaded(view, 1, level1));
}

TEST(AtlasUniqueCache, ARecentringByOneTileMovesTheWindowOnEveryLevelDownToTheFirst)
{
   const U8 rgb[4] = {1, 2, 3, 0};
   RecordingTexTOC resource;
   resource.fill(4, 16, 3, rgb); // levels 16, 32, 64, 128 texels wide
   AtlasClipMap clipMap;
   clipMap.setSize(32);
   AtlasClipMapImageCache_TextureTOC cache;
   cache.setTOC(&resource, &clipMap);
   ASSERT_EQ(1u, cache.getFirstLevel());
   cache.initialize(32, 3);
   ASSERT_EQ(32u, cache.getInterestRadius()); // 16 x ceil((2 + 2) / 2)
   cache.setInterestCenter(64, 64);
   resource.clearLog();
   // One tile (16 texels of level 3) further in rows.
   cache.setInterestCenter(80, 64);
   EXPECT_EQ(std::set<S32>{AtlasRequestReason::CacheInterest}, resource.reasons);
   // Level 3: window rows 48..111 -> tiles 3..6 (was 2..5); columns 2..5.
   for (S32 y = 2; y <= 5; ++y)
   {
      EXPECT_TRUE(resource.requests.count({3, 6, y})) << y;
      EXPECT_TRUE(resource.cancels.count({3, 2, y})) << y;
   }
   // Level 2 (shift 1, 4 x 4 tiles): the window covers the whole level
   // before and after: every tile asked again, none cancelled.
   for (S32 x = 0; x < 4; ++x)
      EXPECT_TRUE(resource.requests.count({2, x, 3 - x}));
   for (const auto& key : resource.cancels)
      EXPECT_EQ(3, std::get<0>(key));
   // Level 1 (shift 2) keeps its window inside the level: every tile asked;
   // level 0 is below the first level and untouched.
   EXPECT_TRUE(resource.requests.count({1, 1, 1}));
   for (const auto& key : resource.requests)
      EXPECT_NE(0, std::get<0>(key));
   for (const auto& key : resource.cancels)
      EXPECT_NE(0, std::get<0>(key));
}

// --- the blender --------------------------------------------------------------------------------

TEST(AtlasBlenderCache, TileSizes256And128GiveWindowsOf1026TexelsOnEveryVirtualLevel)
{
   const U8 rgba[4] = {255, 0, 0, 0};
   RecordingTexTOC opacity, shadow;
   opacity.fill(3, 256, 4, rgba);
   shadow.fill(2, 128, 3, rgba);
   AtlasClipMap clipMap;
   clipMap.setSize(512);
   clipMap.setSourceSize(8192);
   AtlasClipMapImageCache_Blender cache;
   cache.setTOCs(&opacity, &shadow, &clipMap);
   EXPECT_EQ(512u, cache.getInterestRadius());
   // V = max(floorLog2(8192 / 128), 3) = 6.
   EXPECT_EQ(6u, cache.getVirtualLevels());
   cache.setInterestCenter(4096, 4096);
   // Level 2 of the opacity TOC (virtual level 2, shift 4): centre 256,
   // window 256 - 513 ... + 1026 -> texels -257..768 -> tiles -2..3,
   // clamped to 0..3 of its 4 tiles.
   for (S32 x = 0; x < 4; ++x)
      EXPECT_TRUE(opacity.requests.count({2, x, x}));
   // Level 1 of the shadow TOC (shift 5): centre 128, texels -385..640 ->
   // tiles -4..5, clamped to both tiles.
   EXPECT_TRUE(shadow.requests.count({1, 1, 1}));
   EXPECT_FALSE(shadow.requests.count({2, 0, 0})); // the shadow TOC has no level 2
}

TEST(AtlasBlenderCache, AClipLevelFinerThanATOCReadsItsFinestLevelScaledAndWidened)
{
   struct Case
   {
      U32 tile, levelWidth;
      S32 depth;
      AtlasClipRect source;
      S32 level, shift;
      AtlasClipRect rect;
   } cases[] = {
       // 512 / 64 = 8 -> level 3 of a depth-4 TOC: read as is.
       {64, 512, 4, {10, 20, 30, 40}, 3, 0, {10, 20, 30, 40}},
       // 2048 / 64 = 32 -> level 5 past depth 4: finest level 3, scale 4,
       // widened by one texel on each side with room.
       {64, 2048, 4, {100, 200, 40, 80}, 3, 2, {24, 49, 12, 22}},
       // At the top-left edge: not widened on that side.
       {64, 2048, 4, {0, 0, 40, 80}, 3, 2, {0, 0, 11, 21}},
       // At the bottom-right edge (2048 / 4 = 512 texels, last 511).
       {64, 2048, 4, {2008, 1968, 40, 80}, 3, 2, {501, 491, 11, 21}},
   };
   for (const Case& c : cases)
   {
      const auto read = AtlasClipMapImageCache_Blender::tocReadFor(c.tile, c.depth, c.levelWidth, c.source);
      EXPECT_EQ(c.level, read.level);
      EXPECT_EQ(c.shift, read.shift);
      EXPECT_EQ(c.rect, read.rect) << c.source.row << "," << c.source.column << " -> " << read.rect.row
                                   << "," << read.rect.column << "," << read.rect.rows << ","
                                   << read.rect.columns;
   }
}

TEST(AtlasBlenderCache, TheQuadListsItsCornersInStripOrderWithFillOffsetZero)
{
   AtlasClipMapImageCache_Blender::QuadVertex v[4];
   AtlasClipMapImageCache_Blender::makeQuad({1, 2, 10, 20}, {3, 4, 5, 6}, {0.25f, 0.5f, 0.125f, 0.0625f},
                                            {8, 16, 10, 20}, 64, 0.0f, v);
   // Top-left, top-right, bottom-left, bottom-right.
   const F32 x[4] = {16, 36, 16, 36}, y[4] = {8, 8, 18, 18};
   for (U32 i = 0; i < 4; ++i)
   {
      EXPECT_EQ(x[i], v[i].x);
      EXPECT_EQ(y[i], v[i].y);
      EXPECT_EQ(0.0f, v[i].z);
   }
   EXPECT_FLOAT_EQ(2.0f / 64, v[0].opacityU);
   EXPECT_FLOAT_EQ(1.0f / 64, v[0].opacityV);
   EXPECT_FLOAT_EQ(22.0f / 64, v[3].opacityU);
   EXPECT_FLOAT_EQ(11.0f / 64, v[3].opacityV);
   EXPECT_FLOAT_EQ(10.0f / 64, v[3].shadowU);
   EXPECT_FLOAT_EQ(8.0f / 64, v[3].shadowV);
   EXPECT_FLOAT_EQ(0.5f, v[0].sourceU);
   EXPECT_FLOAT_EQ(0.25f, v[0].sourceV);
   EXPECT_FLOAT_EQ(0.5625f, v[1].sourceU);
   EXPECT_FLOAT_EQ(0.375f, v[2].sourceV);
   // A fill-convention offset of 0.5 moves the positions only.
   AtlasClipMapImageCache_Blender::makeQuad({1, 2, 10, 20}, {3, 4, 5, 6}, {0, 0, 1, 1}, {8, 16, 10, 20}, 64,
                                            0.5f, v);
   EXPECT_EQ(15.5f, v[0].x);
   EXPECT_EQ(7.5f, v[0].y);
}

class AtlasBlenderDeviceTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { GFXTextureManager::init(); }
   void SetUp() override
   {
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      ConsoleCapture quiet;
      mDevice->init(GFXVideoMode());
      mDevice->clearLog();
   }
   void TearDown() override { GFXDevice::destroyAll(); }
   GFXRecordingDevice* mDevice = nullptr;
};

TEST_F(AtlasBlenderDeviceTest, BelowPixelShader2TwoPassesDrawAndTheSecondHasNoImagesForTwoSources)
{
   const U8 rgba[4] = {255, 0, 0, 0};
   RecordingTexTOC opacity, shadow;
   opacity.fill(2, 16, 4, rgba);
   shadow.fill(2, 16, 3, rgba);
   AtlasClipMap clipMap;
   clipMap.setSize(16);
   clipMap.setSourceSize(64);
   auto* cache = new AtlasClipMapImageCache_Blender;
   cache->setTOCs(&opacity, &shadow, &clipMap);
   {
      ConsoleCapture capture;
      clipMap.setCache(cache);
      // No blender shaders exist here: each is reported.
      EXPECT_EQ(3u, capture.at(Con::Error).size());
   }
   ASSERT_TRUE(cache->getOpacityScratch());
   ASSERT_TRUE(cache->getShadowScratch());
   EXPECT_TRUE(cache->isRenderToTargetCache());

   const F32 version = mDevice->getPixelShaderVersion();
   auto draws = [&]
   {
      std::vector<std::pair<const void*, const void*>> stages; // stage 2, stage 3 at each draw
      const void* bound[4] = {};
      U32 count = 0;
      for (const GFXRecord& r : mDevice->mLog)
      {
         if (r.kind == GFXRecord::Texture && r.a < 4)
            bound[r.a] = r.object;
         if (r.kind == GFXRecord::Draw)
         {
            ++count;
            stages.push_back({bound[2], bound[3]});
         }
      }
      return stages;
   };
   AtlasClipMap::ClipStackEntry entry;
   entry.mScale = 1.0f;
   entry.mLevelTexture.setBlank(16, 16, GFXFormatR8G8B8X8, &AtlasClipMapTextureRTProfile);

   mDevice->setPixelShaderVersion(1.1f);
   mDevice->clearLog();
   cache->beginRectUpdates(entry);
   cache->doRectUpdate(0, entry, {0, 0, 8, 8}, {0, 0, 8, 8});
   cache->finishRectUpdates(entry);
   auto stages = draws();
   ASSERT_EQ(2u, stages.size());
   EXPECT_EQ(nullptr, stages[1].first);
   EXPECT_EQ(nullptr, stages[1].second);
   // The quad: four vertices of nine floats.
   const std::vector<GFXRecord> drawn = mDevice->recordsOf(GFXRecord::Draw);
   EXPECT_EQ(AtlasClipMapImageCache_Blender::VertexFormat, drawn[0].d);
   EXPECT_EQ(GFXTriangleStrip, drawn[0].a);
   EXPECT_EQ(2u, drawn[0].c);

   // Pixel shader 2.0 and above: one pass.
   mDevice->setPixelShaderVersion(3.0f);
   mDevice->clearLog();
   cache->beginRectUpdates(entry);
   cache->doRectUpdate(0, entry, {0, 0, 8, 8}, {0, 0, 8, 8});
   cache->finishRectUpdates(entry);
   EXPECT_EQ(1u, draws().size());
   mDevice->setPixelShaderVersion(version);
}
} // namespace
