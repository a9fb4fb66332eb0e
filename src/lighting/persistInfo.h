// The light cache: the result of a mission lighting pass kept in a ".ml"
// file beside the mission, so that the next load of the same mission with
// the same terrain and interior files and the same mission CRC reads the
// light maps back instead of computing them.
//
// File layout, all integers little-endian u32:
//
//   | version (17) | chunk count (never 0) | chunk count x (type | body) |
//
// The first chunk is the mission chunk, the others follow the pass's proxies
// in order, one each. Bodies:
//
//   mission (0)       | CRC = 17 xor the mission CRC |
//   terrain (2) and   | CRC (the proxy's validation CRC) | light map as PNG |
//   streamed terrain's
//   light map (3)
//   interior (1)      | CRC | block length | detail count | detail count x maps
//                     | index count | index count x map index | light-map count
//                     | light maps | direction-map count | count x (present
//                     byte, PNG when 1) | second block length (written 0) |
//
// Light maps are PNG streams, or the bitmap's raw engine form (GBitmap's
// dump) when $pref::LightManager::lxLightingProfileQuality is not 0. The
// block length counts the bytes from after itself to the end of the
// direction maps; a reader skips the second block by its length.
//
// Reading checks every count against the bytes the stream has left, wants
// 24-bit light maps and direction maps of their light map's size, and fails
// (the pass relights) on anything else. Main thread only.
#pragma once

#include "gfx/bitmap/gBitmap.h"
#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

class Stream;

class PersistInfo
{
public:
   static constexpr U32 Version = 17;

   struct PersistChunk
   {
      enum Type : U32
      {
         MissionChunkType = 0,
         InteriorChunkType = 1,
         TerrainChunkType = 2,
         AtlasLightMapChunkType = 3,
      };

      explicit PersistChunk(U32 type) : chunkType(type) {}
      virtual ~PersistChunk() = default;
      virtual bool read(Stream& stream);
      virtual bool write(Stream& stream);

      U32 chunkType;
      U32 chunkCrc = 0;
   };

   struct MissionChunk : PersistChunk
   {
      MissionChunk() : PersistChunk(MissionChunkType) {}
   };

   struct InteriorChunk : PersistChunk
   {
      InteriorChunk() : PersistChunk(InteriorChunkType) {}
      ~InteriorChunk() override;
      bool read(Stream& stream) override;
      bool write(Stream& stream) override;

      std::vector<U32> detailMapCounts;
      std::vector<U32> mapIndices;
      std::vector<std::unique_ptr<GBitmap>> lightMaps;
      // One per light map; null where the instance has no direction map.
      std::vector<std::unique_ptr<GBitmap>> lightDirectionMaps;

   private:
      bool readBody(Stream& stream);
      bool writeBody(Stream& stream);
   };

   // The terrain block's light map, or (as AtlasLightMapChunk) one
   // streamed-terrain light map.
   struct TerrainChunk : PersistChunk
   {
      explicit TerrainChunk(U32 type = TerrainChunkType) : PersistChunk(type) {}
      ~TerrainChunk() override;
      bool read(Stream& stream) override;
      bool write(Stream& stream) override;

      std::unique_ptr<GBitmap> lightMap;
   };

   struct AtlasLightMapChunk : TerrainChunk
   {
      AtlasLightMapChunk() : TerrainChunk(AtlasLightMapChunkType) {}
   };

   PersistInfo();
   ~PersistInfo();
   PersistInfo(PersistInfo&&) noexcept;
   PersistInfo& operator=(PersistInfo&&) noexcept;

   // False at the first failure (the version, a count of 0, a chunk type
   // out of order, a body that does not read).
   bool read(Stream& stream);
   bool write(Stream& stream);

   std::vector<std::unique_ptr<PersistChunk>> chunks;
};

// What the lighting pass does with its cache file.
namespace LightCache
{
// The mission chunk's value (17 xor the server's mission CRC) and the
// proxies' validation CRCs, sorted by the sign of their wrapped difference,
// through the engine's CRC as consecutive little-endian u32.
U32 computeMissionCrc(const std::vector<U32>& proxyCrcs, U32 missionCrc);
// "<mission file up to .mis>_<crc in hex>.ml" ("-raw.ml" when quality is
// not 0). The host chooses the mission file, so the name must be a plain
// relative path (ResManager::isWritablePath) inside a "missions" folder;
// false (with a warning, nothing named) otherwise.
bool makeCacheFileName(const char* missionFile, U32 crc, S32 quality, std::string& out);
// The name must be one makeCacheFileName accepts.
bool isCacheFileNameAllowed(const char* name);
// Writes the chunks through the resource manager, then opens the file once
// for reading so that it is known; false when it cannot be written.
bool saveCacheFile(const char* path, PersistInfo& info);
// Reads a file the resource manager knows; true when it reads and its first
// chunk is the mission chunk of this mission CRC.
bool loadCacheFile(const char* path, U32 missionCrc, PersistInfo& info);
// Exactly one chunk per proxy after the mission chunk, each with that
// proxy's validation CRC.
bool chunksMatchProxies(const PersistInfo& info, const std::vector<U32>& proxyCrcs);
// Removes cache files of other versions, then, while the cache is larger
// than $pref::sceneLighting::cacheSize kilobytes, others by
// $pref::sceneLighting::purgeMethod. The current file is never touched, and
// only plain files (not links) inside the data folders are deleted.
void purgeCacheFiles(const char* currentCacheFileName);
} // namespace LightCache
