// The light cache: file names (and the host-chosen names refused), the
// mission CRC against zlib, a written file checked by the Python reader of
// tests/fixtures/lighting/readLightCache.py (ImageMagick decodes its PNGs),
// damaged files refused, and the purge on a folder of cache files whose
// times `touch -d` sets, by every method, keeping links and the current file.
#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "lighting/persistInfo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

namespace
{
// Exercises the light cache from naming to deletion: building file names, hashing a mission,
// saving and loading chunks, and purging a cache folder. The file tests run in a temporary working
// directory with game as the mod path, so cache paths are relative. There sample() builds the
// chunks to save, and loads() writes possibly altered bytes back and tries to load them. The purge
// tests lay out files with place(), purge around one current file and compare what left() lists.
// Files written behind the resource manager's back need rescan() before it can find them.
TEST(LightCacheName, FollowsTheMissionFileAndStaysInMissionFolders)
{
   // Both endings of two.mis.mis are dropped, the CRC is lower-case hex without padding (0xf gives
   // f), and a quality of 2 adds -raw. The path needs a missions folder, and the capital in
   // Missions is accepted and kept.
   const struct
   {
      const char* mission;
      U32 crc;
      S32 quality;
      const char* want; // null: refused
   } cases[] = {
       {"missions/isle.mis", 0x1a2b3c, 0, "missions/isle_1a2b3c.ml"},
       {"missions/isle.mis", 0x1a2b3c, 2, "missions/isle_1a2b3c-raw.ml"},
       {"vexa/data/Missions/glade.mis", 0xdeadbeef, 0, "vexa/data/Missions/glade_deadbeef.ml"},
       {"missions/plain", 0xf, 0, "missions/plain_f.ml"},
       {"missions/two.mis.mis", 0x10, 0, "missions/two_10.ml"},
       {"../missions/isle.mis", 1, 0, nullptr},
       {"/etc/missions/isle.mis", 1, 0, nullptr},
       {"missions/../prefs.mis", 1, 0, nullptr},
       {"scripts/isle.mis", 1, 0, nullptr},
       {"isle.mis", 1, 0, nullptr},
       {"C:missions/isle.mis", 1, 0, nullptr},
       {"missions\\isle.mis", 1, 0, nullptr},
       {"", 1, 0, nullptr},
   };
   StringTable::create();
   Con::init();
   for (const auto& c : cases)
   {
      std::string name = "unchanged";
      ConsoleCapture console;
      EXPECT_EQ(c.want != nullptr, LightCache::makeCacheFileName(c.mission, c.crc, c.quality, name))
          << c.mission;
      EXPECT_EQ(c.want ? c.want : "unchanged", name) << c.mission;
      EXPECT_EQ(c.want ? 0u : 1u, console.warnings().size()) << c.mission;
   }
   Con::shutdown();
}

U32 zlibEngineCrc(const std::vector<U32>& values)
{
   // Lays out each value low byte first on any host. The last xor undoes the inversion zlib
   // applies at its end, because the engine's CRC keeps the remainder as it is.
   std::vector<U8> bytes;
   for (U32 v : values)
      for (U32 i = 0; i < 4; ++i)
         bytes.push_back(U8(v >> (8 * i)));
   return U32(crc32(0, bytes.data(), uInt(bytes.size()))) ^ 0xFFFFFFFFu;
}

TEST(LightCacheName, MissionCrcSortsTheValuesByWrappedDifference)
{
   // 17 xor 0x12 = 3; 0xF0000000 counts as below 3 and 5 (the differences
   // wrap).
   EXPECT_EQ(zlibEngineCrc({3, 5, 9}), LightCache::computeMissionCrc({9, 5}, 0x12));
   EXPECT_EQ(zlibEngineCrc({3, 5, 9}), LightCache::computeMissionCrc({5, 9}, 0x12));
   // 0xF0000000 - 3 read as a signed number is negative, so this value sorts first; a plain
   // unsigned sort would put it last.
   EXPECT_EQ(zlibEngineCrc({0xF0000000, 3, 5}), LightCache::computeMissionCrc({5, 0xF0000000}, 0x12));
   // With no objects, the version xor the mission CRC is the one value left: 17 xor 0 = 17.
   EXPECT_EQ(zlibEngineCrc({17}), LightCache::computeMissionCrc({}, 0));
}

class LightCacheFiles : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      std::filesystem::create_directories(mRoot / "game/missions");
      // The mod path is relative, so the working directory has to change before the resource
      // manager is made and scanned. TearDown undoes the two in reverse.
      mDirectory = std::make_unique<WorkingDirectory>(mRoot.path());
      mResources = std::make_unique<ResourceManagerScope>();
      rescan();
      LightManager::prefs() = LightManager::Prefs();
      // An empty string means no size limit and the default purge method, unlike "0", which is a
      // limit.
      Con::setVariable("$pref::sceneLighting::cacheSize", "");
      Con::setVariable("$pref::sceneLighting::purgeMethod", "");
   }
   void TearDown() override
   {
      LightManager::prefs() = LightManager::Prefs();
      mResources.reset();
      mDirectory.reset();
   }
   static void rescan()
   {
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
   }
   // A 24-bit bitmap whose bytes count up from seed.
   static std::unique_ptr<GBitmap> picture(U32 w, U32 h, U32 seed, GFXFormat format = GFXFormatR8G8B8)
   {
      auto bitmap = std::make_unique<GBitmap>(w, h, false, format);
      const U32 bytes = w * h * bitmap->getBytesPerPixel();
      for (U32 i = 0; i < bytes; ++i)
         bitmap->getWritableBits()[i] = U8(seed + i * 7);
      return bitmap;
   }
   static U32 byteSum(const GBitmap& bitmap)
   {
      U32 sum = 0;
      for (U32 i = 0; i < bitmap.getWidth() * bitmap.getHeight() * 3; ++i)
         sum += bitmap.getBits()[i];
      return sum;
   }
   // The mission chunk, a terrain and an interior of two detail levels
   // (maps 0 and 3; a direction map for the first only).
   static PersistInfo sample(U32 missionCrc)
   {
      PersistInfo info;
      auto mission = std::make_unique<PersistInfo::MissionChunk>();
      // The mission chunk has to come first. It carries the version mixed with the mission CRC,
      // which loading checks against the CRC it is given.
      mission->chunkCrc = PersistInfo::Version ^ missionCrc;
      info.chunks.push_back(std::move(mission));
      auto terrain = std::make_unique<PersistInfo::TerrainChunk>();
      terrain->chunkCrc = 0xAB;
      terrain->lightMap = picture(8, 8, 1);
      info.chunks.push_back(std::move(terrain));
      auto interior = std::make_unique<PersistInfo::InteriorChunk>();
      interior->chunkCrc = 0xCD;
      // One map for each detail level, 1 + 1 = 2, agrees with the two indices and the two light
      // maps. The null direction map below keeps that list as long as the light maps.
      interior->detailMapCounts = {1, 1};
      interior->mapIndices = {0, 3};
      interior->lightMaps.push_back(picture(4, 2, 2));
      interior->lightMaps.push_back(picture(2, 2, 3));
      interior->lightDirectionMaps.push_back(picture(4, 2, 4));
      interior->lightDirectionMaps.push_back(nullptr);
      info.chunks.push_back(std::move(interior));
      return info;
   }
   std::vector<U8> sampleBytes(U32 missionCrc)
   {
      PersistInfo info = sample(missionCrc);
      EXPECT_TRUE(LightCache::saveCacheFile("game/missions/sample_1.ml", info));
      return readFileBytes(mRoot / "game/missions/sample_1.ml");
   }
   // Whether bytes load as a cache file of mission CRC 5.
   bool loads(const std::vector<U8>& bytes)
   {
      writeFileBytes(mRoot / "game/missions/damaged_1.ml", bytes);
      rescan();
      PersistInfo info;
      return LightCache::loadCacheFile("game/missions/damaged_1.ml", 5, info);
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mDirectory;
   std::unique_ptr<ResourceManagerScope> mResources;
};

TEST_F(LightCacheFiles, WrittenFileReadsBackAndPassesThePythonReader)
{
   PersistInfo info = sample(0x1234);
   // The file name uses the CRC of the mission and its objects together, while loading is given
   // the mission CRC alone.
   const U32 crc = LightCache::computeMissionCrc({0xAB, 0xCD}, 0x1234);
   std::string name;
   ASSERT_TRUE(LightCache::makeCacheFileName("game/missions/isle.mis", crc, 0, name));
   ASSERT_TRUE(LightCache::saveCacheFile(name.c_str(), info));
   // No rescan is needed here: saving makes the file known to the resource manager.
   EXPECT_TRUE(ResourceManager->lookup(name.c_str()));

   char expected[512];
   std::snprintf(expected, sizeof(expected),
                 "mission %08x\nterrain 000000ab 8x8 %u\ninterior 000000cd details 1,1 indices 0,3\n"
                 "map 4x2 %u\ndirection 4x2 %u\nmap 2x2 %u\ndirection none\nok\n",
                 PersistInfo::Version ^ 0x1234, byteSum(*picture(8, 8, 1)),
                 byteSum(*picture(4, 2, 2)), byteSum(*picture(4, 2, 4)), byteSum(*picture(2, 2, 3)));
   EXPECT_EQ(expected, commandOutput(std::string("python3 ") + THAUM_FIXTURES +
                                     "/lighting/readLightCache.py '" + mRoot / name + "'"));

   PersistInfo back;
   ASSERT_TRUE(LightCache::loadCacheFile(name.c_str(), 0x1234, back));
   // The mission chunk is left out of this comparison; the other chunks must match in number and
   // in order.
   EXPECT_TRUE(LightCache::chunksMatchProxies(back, {0xAB, 0xCD}));
   EXPECT_FALSE(LightCache::chunksMatchProxies(back, {0xAB}));
   EXPECT_FALSE(LightCache::chunksMatchProxies(back, {0xCD, 0xAB}));
   auto* interior = dynamic_cast<PersistInfo::InteriorChunk*>(back.chunks[2].get());
   ASSERT_TRUE(interior);
   EXPECT_EQ(std::vector<U32>({0, 3}), interior->mapIndices);
   ASSERT_EQ(2u, interior->lightMaps.size());
   EXPECT_EQ(0, std::memcmp(picture(2, 2, 3)->getBits(), interior->lightMaps[1]->getBits(), 12));
   EXPECT_TRUE(interior->lightDirectionMaps[0] && !interior->lightDirectionMaps[1]);
   // Another mission's CRC does not load.
   PersistInfo other;
   EXPECT_FALSE(LightCache::loadCacheFile(name.c_str(), 0x1235, other));
}

TEST_F(LightCacheFiles, RawLightMapsRoundTripWhenTheQualityIsNotZero)
{
   // The preference decides the form both when saving and when loading, so it is set before
   // sampleBytes writes the file.
   LightManager::prefs().lightingProfileQuality = 1;
   std::vector<U8> bytes = sampleBytes(5);
   EXPECT_TRUE(loads(bytes));
   // Read with the other form selected, the maps do not decode.
   LightManager::prefs().lightingProfileQuality = 0;
   EXPECT_FALSE(loads(bytes));
}

TEST_F(LightCacheFiles, DamagedFilesAreRefused)
{
   const std::vector<U8> good = sampleBytes(5);
   ASSERT_TRUE(loads(good));
   const auto patched = [&](size_t at, U32 value) {
      std::vector<U8> bytes = good;
      for (U32 i = 0; i < 4; ++i)
         bytes[at + i] = U8(value >> (8 * i));
      return bytes;
   };
   // Offsets: version 0, count 4, mission type 8 and CRC 12, terrain type 16.
   EXPECT_FALSE(loads(patched(0, 16))) << "version";
   EXPECT_FALSE(loads(patched(4, 0))) << "no chunks";
   EXPECT_FALSE(loads(patched(4, 4))) << "a chunk more than written";
   EXPECT_FALSE(loads(patched(8, 2))) << "first chunk not the mission";
   // The field holds 17 xor 5 = 20; with 6 in it, the mission no longer matches.
   EXPECT_FALSE(loads(patched(12, 6))) << "another mission";
   EXPECT_FALSE(loads(patched(16, 0))) << "a second mission chunk";
   EXPECT_FALSE(loads(patched(16, 4))) << "unknown chunk type";
   for (size_t cut : {size_t(3), size_t(30), good.size() / 2, good.size() - 5})
      EXPECT_FALSE(loads(std::vector<U8>(good.begin(), good.begin() + std::ptrdiff_t(cut)))) << cut;

   // The interior chunk: find its type, then the counts after CRC and
   // block length.
   size_t interior = 0;
   for (size_t at = 20; at + 4 <= good.size(); ++at)
      if (good[at] == 1 && good[at + 1] == 0 && good[at + 4] == 0xCD && good[at + 5] == 0)
         interior = at;
   // Zero marks "not found", which works because offset 0 belongs to the version.
   ASSERT_NE(0u, interior);
   // Type, CRC and block length take 4 bytes each, 12 in all. From here each list is a count
   // followed by its entries: the detail count and two details fill 4 + 8 = 12 bytes, so the index
   // count sits at + 12 and, after two indices, the light map count at + 24.
   const size_t details = interior + 12;
   // 0x40000000 entries of 4 bytes make 2^32, which wraps to 0 in 32 bits, so comparing that
   // product with the bytes left would wrongly pass this count.
   EXPECT_FALSE(loads(patched(details, 0x40000000))) << "detail count beyond the file";
   EXPECT_FALSE(loads(patched(details + 12, 0xFFFFFFF0))) << "index count beyond the file";
   EXPECT_FALSE(loads(patched(details + 24, 3))) << "light maps other than indices";
}

TEST_F(LightCacheFiles, MapsOfTheWrongShapeAreRefused)
{
   // A light map with a fourth byte per pixel is refused, and so is a direction map whose size
   // differs from its light map's, here 3 x 2 against 4 x 2.
   const struct
   {
      GFXFormat lightFormat;
      U32 directionWidth;
      bool loads;
   } cases[] = {
       {GFXFormatR8G8B8, 4, true},
       {GFXFormatR8G8B8A8, 4, false},
       {GFXFormatR8G8B8, 3, false},
   };
   for (const auto& c : cases)
   {
      PersistInfo info = sample(5);
      auto* interior = dynamic_cast<PersistInfo::InteriorChunk*>(info.chunks[2].get());
      interior->lightMaps[0] = picture(4, 2, 2, c.lightFormat);
      interior->lightDirectionMaps[0] = picture(c.directionWidth, 2, 4);
      ASSERT_TRUE(LightCache::saveCacheFile("game/missions/shape_1.ml", info));
      EXPECT_EQ(c.loads, loads(readFileBytes(mRoot / "game/missions/shape_1.ml")))
          << c.lightFormat << " " << c.directionWidth;
   }
}

// --- purge ------------------------------------------------------------------------------------------

class LightCachePurge : public LightCacheFiles
{
protected:
   // A cache file of the given version, size in bytes and modification day.
   void place(const std::string& name, U32 version, U32 size, const char* date)
   {
      std::vector<U8> bytes(size, 0);
      // A size under 4 leaves the version incomplete, as the 2-byte file of the first purge test
      // needs.
      for (U32 i = 0; i < std::min(4u, size); ++i)
         bytes[i] = U8(version >> (8 * i));
      const std::string path = mRoot / ("game/missions/" + name);
      writeFileBytes(path, bytes);
      // The date is set after the write, which would otherwise leave the present moment as the
      // modification time.
      commandOutput("touch -d '" + std::string(date) + "' '" + path + "'");
   }
   // The cache files left, in name order.
   std::string left()
   {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(mRoot / "game/missions"))
         names.push_back(entry.path().filename().string());
      // Directory iteration has no fixed order, so the names are sorted for a stable comparison.
      std::sort(names.begin(), names.end());
      std::string out;
      for (const auto& name : names)
         out += name + " ";
      return out;
   }
};

TEST_F(LightCachePurge, OldVersionsGoEvenWithoutALimit)
{
   place("current_1.ml", 17, 100, "2026-01-01");
   place("old_2.ml", 16, 100, "2026-01-01");
   place("short_3.ml", 17, 2, "2026-01-01");
   place("keep_4.ml", 17, 100, "2026-01-01");
   rescan();
   ConsoleCapture console;
   LightCache::purgeCacheFiles("game/missions/current_1.ml");
   EXPECT_EQ("current_1.ml keep_4.ml ", left());
   EXPECT_EQ(2u, console.warnings().size());
   // Purging also makes the resource manager forget the file, without a rescan.
   EXPECT_FALSE(ResourceManager->lookup("game/missions/old_2.ml"));
   EXPECT_TRUE(ResourceManager->lookup("game/missions/keep_4.ml"));
}

TEST_F(LightCachePurge, EachMethodRemovesItsOwnEndFirst)
{
   // Anything under 4096 bytes counts as 3 KB or less. minSize drops c (5000 left), then d (4000).
   // MAXSIZE drops b alone (3100), and its capitals show that case is ignored. lastUsed drops the
   // oldest, a (4100, still 4 KB), then d (3100), and the empty method does the same.
   const struct
   {
      const char* method;
      const char* left;
   } cases[] = {
       // Sizes a 1200, b 2200, c 300, d 1000 bytes; written on days 1, 3, 4, 2.
       // A limit of 3 KB with the current 600 bytes: 5300 bytes go until
       // whole kilobytes reach 3.
       {"minSize", "a_1.ml b_1.ml current_1.ml "},
       {"MAXSIZE", "a_1.ml c_1.ml current_1.ml d_1.ml "},
       {"", "b_1.ml c_1.ml current_1.ml "},
       {"lastUsed", "b_1.ml c_1.ml current_1.ml "},
   };
   for (const auto& c : cases)
   {
      for (const auto& entry : std::filesystem::directory_iterator(mRoot / "game/missions"))
         std::filesystem::remove(entry.path());
      place("current_1.ml", 17, 600, "2026-01-05");
      place("a_1.ml", 17, 1200, "2026-01-01");
      place("b_1.ml", 17, 2200, "2026-01-03");
      place("c_1.ml", 17, 300, "2026-01-04");
      place("d_1.ml", 17, 1000, "2026-01-02");
      rescan();
      Con::setVariable("$pref::sceneLighting::cacheSize", "3");
      Con::setVariable("$pref::sceneLighting::purgeMethod", c.method);
      // By size the current file, at 600 bytes, would be next after c under minSize, yet it is
      // spared.
      LightCache::purgeCacheFiles("game/missions/current_1.ml");
      EXPECT_EQ(c.left, left()) << c.method;
   }
}

TEST_F(LightCachePurge, LastCreatedRemovesTheEarliestCreatedFirst)
{
   // Created in the order first, second; each file's creation time is read
   // back, and the second is made again until the clock has moved on.
   place("current_1.ml", 17, 600, "2026-01-05");
   // The modification days run against the creation order, so removal by last use would take
   // second_1.ml instead. The total of 600 + 1800 + 1800 = 4200 bytes is 4 KB, and dropping one
   // file leaves 2400, within the limit.
   place("first_1.ml", 17, 1800, "2026-01-09");
   Platform::FileTime firstCreated = 0, secondCreated = 0, modified = 0;
   ASSERT_TRUE(Platform::getFileTimes("game/missions/first_1.ml", &firstCreated, &modified));
   do
   {
      place("second_1.ml", 17, 1800, "2026-01-01");
      ASSERT_TRUE(Platform::getFileTimes("game/missions/second_1.ml", &secondCreated, &modified));
      // The file is removed before it is written again, since overwriting would keep its creation
      // time.
      if (secondCreated == firstCreated)
         std::filesystem::remove(mRoot / "game/missions/second_1.ml");
   } while (secondCreated == firstCreated);
   rescan();
   Con::setVariable("$pref::sceneLighting::cacheSize", "3");
   Con::setVariable("$pref::sceneLighting::purgeMethod", "lastCreated");
   LightCache::purgeCacheFiles("game/missions/current_1.ml");
   EXPECT_EQ("current_1.ml second_1.ml ", left());
}

TEST_F(LightCachePurge, ZeroSizeRemovesAllButTheCurrentFile)
{
   // A current file of 1024 bytes is a whole kilobyte by itself, so the purge goes on until
   // nothing else is left. With 100 bytes the total is 2300; dropping big_1.ml, the older one,
   // leaves 300, which is 0 whole kilobytes, and small_1.ml stays.
   const struct
   {
      U32 currentSize;
      const char* left;
   } cases[] = {
       // At least a kilobyte: everything else goes.
       {1024, "current_1.ml "},
       // Smaller: files go only until the total falls below one kilobyte.
       {100, "current_1.ml small_1.ml "},
   };
   for (const auto& c : cases)
   {
      for (const auto& entry : std::filesystem::directory_iterator(mRoot / "game/missions"))
         std::filesystem::remove(entry.path());
      place("current_1.ml", 17, c.currentSize, "2026-01-05");
      place("big_1.ml", 17, 2000, "2026-01-01");
      place("small_1.ml", 17, 200, "2026-01-03");
      rescan();
      Con::setVariable("$pref::sceneLighting::cacheSize", "0");
      LightCache::purgeCacheFiles("game/missions/current_1.ml");
      EXPECT_EQ(c.left, left()) << c.currentSize;
   }
}

TEST_F(LightCachePurge, LinksAreNeverDeleted)
{
   TempDir outside;
   const std::string target = outside / "precious.ml";
   // The first four bytes read as version 16, so a plain file with this content would be purged as
   // outdated.
   writeFileBytes(target, {16, 0, 0, 0, 1, 2, 3});
   place("current_1.ml", 17, 100, "2026-01-05");
   std::filesystem::create_symlink(target, mRoot / "game/missions/link_1.ml");
   rescan();
   ConsoleCapture console;
   LightCache::purgeCacheFiles("game/missions/current_1.ml");
   EXPECT_TRUE(std::filesystem::exists(target));
   EXPECT_TRUE(std::filesystem::is_symlink(mRoot / "game/missions/link_1.ml"));
   ASSERT_EQ(1u, console.warnings().size());
   EXPECT_NE(std::string::npos, console.warnings()[0].find("not a plain file"));
}
} // namespace
