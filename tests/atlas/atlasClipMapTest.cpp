// The clip map with a recording image cache: the stack's levels, the
// toroidal split and the modified rectangles checked texel by texel against
// a model of what each move must fetch, recentring along a path within the
// budget until every level holds exactly its window, the level choice for
// chunks, and on llvmpipe a level texture read back after a fill.
#include "atlas/runtime/atlasClipMap.h"

#include "../core/consoleCapture.h"
#include "../gfx/glTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

namespace
{
struct Update
{
   U32 level;
   AtlasClipRect source, destination;
};

// Records every call, keeps per level which source texel each texture slot
// holds, and can hold back the data of chosen levels.
class RecordingCache : public IAtlasClipMapImageCache
{
public:
   struct Log
   {
      U32 initSize = 0, initLevels = 0;
      S32 interestRow = -1, interestColumn = -1;
      U32 begins = 0, finishes = 0;
      std::vector<Update> updates;
      std::set<U32> unavailable;
      // [level][slot row * size + slot column] -> (source row, source column)
      std::vector<std::vector<std::pair<S32, S32>>> slots;
      U32 size = 0;
      bool renderTarget = false;
      bool upload = false; // write texels into the level texture too
      bool* deleted = nullptr;
   };
   explicit RecordingCache(Log& log) : mLog(log) {}
   ~RecordingCache() override
   {
      if (mLog.deleted)
         *mLog.deleted = true;
   }

   // The colour the cache gives source texel (row, column) of a level.
   static ColorI texel(U32 level, S32 row, S32 column)
   {
      return ColorI(U8(row * 7 + level * 40), U8(column * 13), U8(level * 50 + (row ^ column)));
   }

   void initialize(U32 size, U32 levels) override
   {
      mLog.initSize = size;
      mLog.initLevels = levels;
      mLog.size = size;
   }
   void setInterestCenter(S32 row, S32 column) override
   {
      mLog.interestRow = row;
      mLog.interestColumn = column;
   }
   void beginRectUpdates(AtlasClipMap::ClipStackEntry&) override { ++mLog.begins; }
   void doRectUpdate(U32 level, AtlasClipMap::ClipStackEntry& entry, const AtlasClipRect& source,
                     const AtlasClipRect& destination) override
   {
      mLog.updates.push_back({level, source, destination});
      if (mLog.slots.size() <= level)
         mLog.slots.resize(level + 1);
      auto& slots = mLog.slots[level];
      slots.resize(size_t(mLog.size) * mLog.size, {-1, -1});
      for (S32 r = 0; r < source.rows; ++r)
         for (S32 c = 0; c < source.columns; ++c)
            slots.at(size_t(destination.row + r) * mLog.size + destination.column + c) = {
                source.row + r, source.column + c};
      if (!mLog.upload)
         return;
      std::vector<U8> rgb(size_t(source.rows) * source.columns * 3);
      for (S32 r = 0; r < source.rows; ++r)
         for (S32 c = 0; c < source.columns; ++c)
         {
            const ColorI color = texel(level, source.row + r, source.column + c);
            U8* out = &rgb[(size_t(r) * source.columns + c) * 3];
            out[0] = color.red, out[1] = color.green, out[2] = color.blue;
         }
      EXPECT_TRUE(entry.uploadRGB(destination, rgb.data(), U32(source.columns) * 3));
   }
   void finishRectUpdates(AtlasClipMap::ClipStackEntry&) override { ++mLog.finishes; }
   bool isDataAvailable(U32 level, const AtlasClipRect&) override
   {
      return !mLog.unavailable.count(level);
   }
   bool isRenderToTargetCache() override { return mLog.renderTarget; }

private:
   Log& mLog;
};

class AtlasClipMapTest : public ::testing::Test
{
protected:
   // A clip map of the sizes with a recording cache and its stack built.
   std::unique_ptr<AtlasClipMap> make(U32 size, U32 source)
   {
      auto clipMap = std::make_unique<AtlasClipMap>();
      clipMap->setSize(size);
      clipMap->setSourceSize(source);
      clipMap->setCache(new RecordingCache(mLog));
      ConsoleCapture quiet;
      EXPECT_TRUE(clipMap->initClipStack());
      return clipMap;
   }

   // Every texel of every level's window sits at its toroidal place.
   void expectWindowsHeld(const AtlasClipMap& clipMap)
   {
      const S32 size = S32(clipMap.getSize());
      for (U32 level = 0; level < clipMap.getLevelCount(); ++level)
      {
         const AtlasClipMap::ClipStackEntry& entry = clipMap.getEntry(level);
         U32 wrong = 0;
         for (S32 r = entry.mOriginRow; r < entry.mOriginRow + size; ++r)
            for (S32 c = entry.mOriginColumn; c < entry.mOriginColumn + size; ++c)
            {
               if (level >= mLog.slots.size() ||
                   mLog.slots[level][size_t((r % size) * size + c % size)] != std::make_pair(r, c))
                  ++wrong;
            }
         EXPECT_EQ(0u, wrong) << "level " << level;
      }
   }

   RecordingCache::Log mLog;
};

TEST_F(AtlasClipMapTest, An8192SourceOver512MakesFiveLevelsWithTheirScales)
{
   AtlasClipMap clipMap;
   clipMap.setCache(new RecordingCache(mLog));
   EXPECT_EQ(512u, mLog.initSize);
   EXPECT_EQ(0x80000u, clipMap.getUploadBudget());
   ConsoleCapture capture;
   ASSERT_TRUE(clipMap.initClipStack());
   ASSERT_EQ(5u, clipMap.getLevelCount());
   const F32 scales[5] = {16, 8, 4, 2, 1};
   for (U32 i = 0; i < 5; ++i)
   {
      EXPECT_EQ(scales[i], clipMap.getEntry(i).mScale);
      EXPECT_EQ(0.5f, clipMap.getEntry(i).mClipCenterS);
   }
   const auto lines = capture.at(Con::Normal);
   ASSERT_GE(lines.size(), 3u);
   EXPECT_EQ("Allocating a 512 px clipmap for a 8192px source texture.", lines[0]);
   EXPECT_EQ("   - 4 base clipstack entries, + 1 cap.", lines[1]);
   EXPECT_EQ("   - Using approximately 6.650000MB of texture memory.", lines[2]);
   // No device, no shader objects: each missing shader is named.
   EXPECT_EQ(3u, capture.errors().size());
}

TEST_F(AtlasClipMapTest, ASourceNotLargerThanTheClipMapIsRefused)
{
   const U32 cases[][2] = {{512, 512}, {512, 256}, {500, 8192}, {512, 0}};
   for (const auto& sizes : cases)
   {
      AtlasClipMap clipMap;
      clipMap.setSize(sizes[0]);
      clipMap.setSourceSize(sizes[1]);
      clipMap.setCache(new RecordingCache(mLog));
      ConsoleCapture capture;
      EXPECT_FALSE(clipMap.initClipStack()) << sizes[0] << " over " << sizes[1];
      EXPECT_EQ(1u, capture.errors().size());
      EXPECT_EQ(0u, clipMap.getLevelCount());
      EXPECT_FALSE(clipMap.fillWithTextureData());
      clipMap.recenter(0.3f, 0.3f); // nothing to move, nothing touched
   }
   AtlasClipMap withoutCache;
   ConsoleCapture capture;
   EXPECT_FALSE(withoutCache.initClipStack());
   EXPECT_TRUE(mLog.updates.empty());
}

TEST_F(AtlasClipMapTest, DebugColoursFollowTheTableAndRepeatAfterEight)
{
   U8 rgb[3];
   AtlasClipMap::getDebugColor(1, rgb);
   EXPECT_EQ((std::vector<int>{255, 255, 0}), (std::vector<int>{rgb[0], rgb[1], rgb[2]}));
   AtlasClipMap::getDebugColor(4, rgb);
   EXPECT_EQ((std::vector<int>{0, 0, 255}), (std::vector<int>{rgb[0], rgb[1], rgb[2]}));
   AtlasClipMap::getDebugColor(9, rgb);
   EXPECT_EQ((std::vector<int>{255, 255, 0}), (std::vector<int>{rgb[0], rgb[1], rgb[2]}));
}

TEST_F(AtlasClipMapTest, SplitToroidalRectCutsWhereTheRectangleWraps)
{
   struct Case
   {
      AtlasClipRect rect;
      std::vector<AtlasClipRect> pieces;
   };
   const Case cases[] = {
       {{0, 0, 512, 512}, {{0, 0, 512, 512}}},
       {{512, 1024, 512, 512}, {{512, 1024, 512, 512}}},
       {{100, 0, 512, 512}, {{100, 0, 412, 512}, {512, 0, 100, 512}}},
       {{0, 1000, 512, 100}, {{0, 1000, 512, 24}, {0, 1024, 512, 76}}},
       {{500, 1020, 20, 8}, {{500, 1020, 12, 4}, {500, 1024, 12, 4}, {512, 1020, 8, 4},
                             {512, 1024, 8, 4}}},
       {{10, 10, 0, 5}, {{10, 10, 0, 5}}},
   };
   for (const Case& c : cases)
   {
      const Vector<AtlasClipRect> pieces = AtlasClipMap::splitToroidalRect(512, c.rect);
      ASSERT_EQ(c.pieces.size(), pieces.size()) << c.rect.row << ", " << c.rect.column;
      for (size_t i = 0; i < c.pieces.size(); ++i)
         EXPECT_EQ(c.pieces[i], pieces[i]) << "piece " << i;
   }
}

// For a table of moves, the pieces cover exactly the texels of the new window
// that the old one lacked, each once, in at most four pieces that never
// cross a multiple of the size.
TEST_F(AtlasClipMapTest, ModifiedRectanglesCoverExactlyTheTexelsThatEntered)
{
   auto clipMap = make(64, 1024);
   const S32 size = 64;
   const S32 moves[][4] = {{100, 100, 100, 100}, {100, 100, 103, 100}, {100, 100, 100, 90},
                           {100, 100, 95, 130},  {100, 100, 150, 60},  {0, 0, 600, 600},
                           {200, 10, 120, 10},   {120, 120, 60, 180},  {0, 0, 63, 1}};
   for (const auto& m : moves)
   {
      const AtlasClipRect oldWindow{m[0], m[1], size, size}, newWindow{m[2], m[3], size, size};
      const Vector<AtlasClipRect> pieces = clipMap->calculateModifiedRects(oldWindow, newWindow);
      // Two strips, each cut at most twice; a window without overlap is one strip.
      const bool disjoint = std::abs(m[0] - m[2]) >= size || std::abs(m[1] - m[3]) >= size;
      EXPECT_LE(pieces.size(), disjoint ? 4u : 8u);
      std::map<std::pair<S32, S32>, U32> covered;
      for (const AtlasClipRect& p : pieces)
      {
         EXPECT_EQ(p.row / size, (p.row + p.rows - 1) / size) << "a piece crosses a wrap";
         EXPECT_EQ(p.column / size, (p.column + p.columns - 1) / size);
         for (S32 r = p.row; r < p.row + p.rows; ++r)
            for (S32 c = p.column; c < p.column + p.columns; ++c)
               ++covered[{r, c}];
      }
      U32 expected = 0, wrong = 0;
      for (S32 r = m[2]; r < m[2] + size; ++r)
         for (S32 c = m[3]; c < m[3] + size; ++c)
         {
            const bool inOld = r >= m[0] && r < m[0] + size && c >= m[1] && c < m[1] + size;
            if (!inOld)
               ++expected;
            if (covered[{r, c}] != (inOld ? 0u : 1u))
               ++wrong;
         }
      U32 total = 0;
      for (const auto& entry : covered)
         total += entry.second;
      EXPECT_EQ(0u, wrong) << m[0] << "," << m[1] << " -> " << m[2] << "," << m[3];
      EXPECT_EQ(expected, total) << "texels outside the new window";
   }
}

TEST_F(AtlasClipMapTest, AFillWritesEveryLevelWholeAroundItsCentreClampedAtTheBorders)
{
   auto clipMap = make(64, 1024); // five levels: 1024, 512, 256, 128 and the cap of 64
   ASSERT_EQ(5u, clipMap->getLevelCount());
   for (U32 i = 0; i < 5; ++i)
   {
      clipMap->getEntry(i).mClipCenterS = 0.01f; // near the left border
      clipMap->getEntry(i).mClipCenterT = 0.99f; // near the bottom
   }
   ASSERT_TRUE(clipMap->fillWithTextureData());
   EXPECT_EQ(S32(0.99f * 1024), mLog.interestRow);
   EXPECT_EQ(S32(0.01f * 1024), mLog.interestColumn);
   EXPECT_EQ(5u, mLog.begins);
   EXPECT_EQ(5u, mLog.finishes);
   for (U32 i = 0; i < 5; ++i)
   {
      const S32 width = S32(64 * clipMap->getEntry(i).mScale);
      EXPECT_EQ(width - 64, clipMap->getEntry(i).mOriginRow) << "level " << i;
      EXPECT_EQ(0, clipMap->getEntry(i).mOriginColumn);
   }
   expectWindowsHeld(*clipMap);
   // The counters belong to recentring.
   EXPECT_EQ(0u, clipMap->getTexelsUploaded());
}

TEST_F(AtlasClipMapTest, AFillWaitsUntilEveryLevelIsAvailable)
{
   auto clipMap = make(64, 1024);
   mLog.unavailable.insert(3);
   EXPECT_FALSE(clipMap->fillWithTextureData());
   EXPECT_TRUE(mLog.updates.empty());
   mLog.unavailable.clear();
   EXPECT_TRUE(clipMap->fillWithTextureData());
}

TEST_F(AtlasClipMapTest, ATwoTexelMoveUpdatesNothingAndAJumpUpdatesWholeWindows)
{
   auto clipMap = make(512, 8192);
   ASSERT_TRUE(clipMap->fillWithTextureData());
   mLog.updates.clear();
   // Two texels of level 0 on both axes: inside every level's dead band.
   clipMap->recenter(0.5f + 2.0f / 8192, 0.5f + 2.0f / 8192);
   EXPECT_TRUE(mLog.updates.empty());
   EXPECT_EQ(S32(0.5f * 8192 + 2), mLog.interestRow);
   EXPECT_EQ(2u * 512 * 512, clipMap->getUploadBudget());

   // 600 texels of level 0: no overlap there, the whole window in at most four pieces.
   clipMap->recenter(0.5f + 600.0f / 8192, 0.5f);
   std::map<U32, U32> texels, pieces;
   for (const Update& u : mLog.updates)
   {
      texels[u.level] += U32(u.source.rows * u.source.columns);
      ++pieces[u.level];
      EXPECT_EQ(u.source.rows, u.destination.rows);
      EXPECT_EQ(u.source.row % 512, u.destination.row);
      EXPECT_EQ(u.source.column % 512, u.destination.column);
   }
   EXPECT_EQ(512u * 512u, texels[0]);
   EXPECT_LE(pieces[0], 4u);
   EXPECT_EQ(0u, texels.count(4)); // the cap never moves
   expectWindowsHeld(*clipMap);
}

// A scripted flight: every recentring stays within the budget (the level
// that crosses it may finish), the finer levels catch up on later frames,
// and once the camera rests every level holds exactly its window.
TEST_F(AtlasClipMapTest, RecentringAlongAPathStaysWithinTheBudget)
{
   auto clipMap = make(64, 2048); // six levels
   ASSERT_TRUE(clipMap->fillWithTextureData());
   const U32 budget = 2 * 64 * 64;
   const F32 path[][2] = {{0.5f, 0.5f},   {0.52f, 0.5f}, {0.9f, 0.1f},  {0.1f, 0.9f},
                          {0.11f, 0.88f}, {0.7f, 0.7f},  {0.0f, 0.0f},  {1.0f, 1.0f},
                          {0.33f, 0.66f}, {0.34f, 0.65f}};
   bool crossed = false;
   for (const auto& p : path)
      for (U32 frame = 0; frame < 8; ++frame)
      {
         mLog.updates.clear();
         clipMap->recenter(p[0], p[1]);
         U32 before = 0, total = 0;
         U32 lastLevel = ~0u;
         for (const Update& u : mLog.updates)
         {
            if (u.level != lastLevel)
               before = total, lastLevel = u.level;
            total += U32(u.source.rows * u.source.columns);
         }
         // Everything before the last level it touched fits the budget.
         EXPECT_LE(before, budget);
         EXPECT_LE(total, budget + 64 * 64);
         crossed = crossed || total > budget;
         // Coarse levels are served first.
         for (size_t i = 1; i < mLog.updates.size(); ++i)
            EXPECT_LE(mLog.updates[i].level, mLog.updates[i - 1].level);
      }
   EXPECT_TRUE(crossed) << "the path never used the whole budget";
   for (U32 i = 0; i + 1 < clipMap->getLevelCount(); ++i)
   {
      const S32 width = S32(64 * clipMap->getEntry(i).mScale);
      const S32 want = std::clamp(S32(std::floor(0.65f * F32(width))), 32, width - 32) - 32;
      EXPECT_LE(std::abs(want - clipMap->getEntry(i).mOriginRow), 2) << "level " << i;
   }
   expectWindowsHeld(*clipMap);
}

TEST_F(AtlasClipMapTest, ALevelWithoutDataKeepsItsWindow)
{
   auto clipMap = make(64, 1024);
   ASSERT_TRUE(clipMap->fillWithTextureData());
   mLog.updates.clear();
   mLog.unavailable.insert(1);
   const S32 before = clipMap->getEntry(1).mOriginRow;
   clipMap->recenter(0.9f, 0.9f);
   EXPECT_EQ(before, clipMap->getEntry(1).mOriginRow);
   for (const Update& u : mLog.updates)
      EXPECT_NE(1u, u.level);
   expectWindowsHeld(*clipMap);
}

// Texture coordinates come from the terrain file's vertices: one far outside
// the texture, or not a number, moves the windows to the nearest border (the
// first for not a number) and names an interest texel inside the texture.
TEST_F(AtlasClipMapTest, ACoordinateOutsideTheTextureHoldsTheWindowsAtItsBorder)
{
   auto clipMap = make(64, 1024); // level widths 1024, 512, 256, 128 and the cap
   ASSERT_TRUE(clipMap->fillWithTextureData());
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   struct Case
   {
      F32 s, t;
      bool sHigh, tHigh; // the window at the far border along s, t
   };
   const Case cases[] = {{1e30f, -1e30f, true, false}, {-inf, inf, false, true},
                         {nan, 3e9f, false, true},     {-3e9f, nan, false, false}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "s " << c.s << ", t " << c.t);
      for (U32 frame = 0; frame < 8; ++frame) // the finer levels follow within the budget
         clipMap->recenter(c.s, c.t);
      for (U32 level = 0; level + 1 < clipMap->getLevelCount(); ++level)
      {
         const S32 last = S32(64 * clipMap->getEntry(level).mScale) - 64;
         EXPECT_EQ(c.sHigh ? last : 0, clipMap->getEntry(level).mOriginColumn) << "level " << level;
         EXPECT_EQ(c.tHigh ? last : 0, clipMap->getEntry(level).mOriginRow) << "level " << level;
      }
      EXPECT_EQ(c.sHigh ? 1023 : 0, mLog.interestColumn);
      EXPECT_EQ(c.tHigh ? 1023 : 0, mLog.interestRow);
      expectWindowsHeld(*clipMap);
   }
   // A fill around such a centre stays inside the texture as well.
   ASSERT_TRUE(clipMap->fillWithTextureData());
   expectWindowsHeld(*clipMap);
}

TEST_F(AtlasClipMapTest, ChunksAreDrawnWithTwoToFourLevels)
{
   auto clipMap = make(512, 8192);
   ASSERT_TRUE(clipMap->fillWithTextureData()); // centred on (0.5, 0.5)
   // Inside level 0's window, near the camera.
   const F32 inside[4] = {0.49f, 0.49f, 0.02f, 0.02f};
   auto range = clipMap->calculateClipStackLevels(10.0f, 50.0f, inside);
   EXPECT_EQ(0, range.first);
   EXPECT_EQ(1, range.last);
   // Covered only by the cap.
   const F32 corner[4] = {0.0f, 0.0f, 0.05f, 0.05f};
   range = clipMap->calculateClipStackLevels(10.0f, 50.0f, corner);
   EXPECT_EQ(3, range.first);
   EXPECT_EQ(4, range.last);
   // Inside level 3 only, overlapping 0 to 2 near the camera: four levels.
   const F32 wide[4] = {0.3f, 0.3f, 0.4f, 0.4f};
   range = clipMap->calculateClipStackLevels(10.0f, 50.0f, wide);
   EXPECT_EQ(0, range.first);
   EXPECT_EQ(3, range.last);
   // Inside level 2 only: three levels.
   const F32 middle[4] = {0.4f, 0.4f, 0.2f, 0.2f};
   range = clipMap->calculateClipStackLevels(10.0f, 50.0f, middle);
   EXPECT_EQ(0, range.first);
   EXPECT_EQ(2, range.last);
   // Far away (no device to project with): the partial levels do not count.
   range = clipMap->calculateClipStackLevels(500.0f, 600.0f, wide);
   EXPECT_EQ(2, range.first);
   EXPECT_EQ(3, range.last);
}

TEST_F(AtlasClipMapTest, ANonSquareChunkIsMeasuredAlongItsOwnAxes)
{
   auto clipMap = make(512, 8192);
   ASSERT_TRUE(clipMap->fillWithTextureData()); // centred on (0.5, 0.5)
   // Wide along one axis (inside level 3 only), narrow along the other
   // (inside level 0): either way round the chunk fits level 3 whole.
   const F32 wideS[4] = {0.3f, 0.49f, 0.4f, 0.01f};
   const F32 wideT[4] = {0.49f, 0.3f, 0.01f, 0.4f};
   for (const F32* rect : {wideS, wideT})
   {
      const auto range = clipMap->calculateClipStackLevels(10.0f, 50.0f, rect);
      EXPECT_EQ(0, range.first) << rect[2] << " x " << rect[3];
      EXPECT_EQ(3, range.last) << rect[2] << " x " << rect[3];
   }
   // Too long along t for level 3: only the cap holds it whole.
   const F32 tallT[4] = {0.49f, 0.1f, 0.01f, 0.8f};
   const auto range = clipMap->calculateClipStackLevels(10.0f, 50.0f, tallT);
   EXPECT_EQ(1, range.first);
   EXPECT_EQ(4, range.last);
}

TEST_F(AtlasClipMapTest, TheClipMapDeletesItsCache)
{
   bool deleted = false;
   mLog.deleted = &deleted;
   {
      auto clipMap = make(64, 256);
   }
   EXPECT_TRUE(deleted);
}

// --- on the OpenGL device ---------------------------------------------------------------------

class AtlasClipMapGLTest : public GLDeviceTest
{
protected:
   // The program's environment keeps the console for every suite.
   static void SetUpTestSuite() { GFXTextureManager::init(); }
   static void TearDownTestSuite() {}

   // Every texel of every level texture holds the cache's colour of the
   // source texel of the window that maps there.
   void expectLevelTextures(AtlasClipMap& clipMap)
   {
      const S32 size = S32(clipMap.getSize());
      for (U32 level = 0; level < clipMap.getLevelCount(); ++level)
      {
         const AtlasClipMap::ClipStackEntry& entry = clipMap.getEntry(level);
         ASSERT_TRUE(entry.mLevelTexture);
         EXPECT_EQ(GFXFormatR8G8B8X8, entry.mLevelTexture->getFormat());
         // A lock reads the level back from the device, blue first.
         GFXLockedRect* locked = entry.mLevelTexture->lock();
         ASSERT_NE(nullptr, locked);
         auto texelAt = [&](S32 row, S32 column)
         {
            const U8* p = locked->bits + size_t(row) * locked->pitch + size_t(column) * 4;
            return ColorI(p[2], p[1], p[0], 255);
         };
         U32 wrong = 0;
         for (S32 r = entry.mOriginRow; r < entry.mOriginRow + size; ++r)
            for (S32 c = entry.mOriginColumn; c < entry.mOriginColumn + size; ++c)
            {
               ColorI want = RecordingCache::texel(level, r, c);
               want.alpha = 255;
               if (!closeTo(want, texelAt(r % size, c % size), 0))
                  ++wrong;
            }
         entry.mLevelTexture->unlock();
         EXPECT_EQ(0u, wrong) << "level " << level;
      }
   }

   RecordingCache::Log mLog;
};

TEST_F(AtlasClipMapGLTest, ALevelTextureHoldsTheCachesTexelsAtTheirToroidalPlaces)
{
   mLog.upload = true;
   AtlasClipMap clipMap;
   clipMap.setSize(32);
   clipMap.setSourceSize(128);
   clipMap.setCache(new RecordingCache(mLog));
   {
      ConsoleCapture quiet;
      ASSERT_TRUE(clipMap.initClipStack());
   }
   ASSERT_EQ(3u, clipMap.getLevelCount());
   for (U32 i = 0; i < 3; ++i)
   {
      clipMap.getEntry(i).mClipCenterS = 0.3f;
      clipMap.getEntry(i).mClipCenterT = 0.6f;
      ASSERT_TRUE(clipMap.getEntry(i).mDebugTexture);
   }
   ASSERT_TRUE(clipMap.fillWithTextureData());
   expectLevelTextures(clipMap);
   // A move that wraps the windows: only the new texels are written.
   clipMap.recenter(0.45f, 0.4f);
   EXPECT_NE(0u, clipMap.getRectsUploaded());
   expectLevelTextures(clipMap);

   // A device reset: the level textures go and come back filled.
   clipMap.texCB(0, &clipMap);
   EXPECT_FALSE(clipMap.getEntry(0).mLevelTexture);
   ConsoleCapture capture;
   clipMap.texCB(1, &clipMap);
   ASSERT_EQ(1u, capture.at(Con::Normal).size());
   EXPECT_EQ(0u, capture.at(Con::Normal)[0].find("AtlasClipMap::texCB - took "));
   expectLevelTextures(clipMap);
}
} // namespace
