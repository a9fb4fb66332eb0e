// The light cache: its chunks read and written, the mission CRC and file
// name, loading and saving through the resource manager, and the purge of
// old and surplus cache files.
#include "lighting/persistInfo.h"

#include "console/console.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "platform/platformFile.h"
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The bytes a stream has left; counts read from a file may not exceed them.
U32 bytesLeft(Stream& stream)
{
   // A position at or past the end gives 0, so the unsigned subtraction cannot wrap into a huge
   // remainder.
   const U32 size = stream.getStreamSize(), at = stream.getPosition();
   return size > at ? size - at : 0;
}

// A count of u32 entries that the rest of the stream can hold.
bool readCount(Stream& stream, U32& count)
{
   // The position already stands after the count here. Dividing the bytes left, rather than
   // multiplying the count, avoids overflow: 10 bytes left admit a count of 2 and refuse 3.
   return stream.read(&count) && count <= bytesLeft(stream) / 4;
}

bool readU32s(Stream& stream, std::vector<U32>& out)
{
   U32 count = 0;
   if (!readCount(stream, count))
      return false;
   // The count has passed readCount, so a damaged file cannot demand more memory than its own
   // length accounts for.
   out.resize(count);
   for (U32& value : out)
      if (!stream.read(&value))
         return false;
   return true;
}

bool writeU32s(Stream& stream, const std::vector<U32>& values)
{
   bool ok = stream.write(U32(values.size()));
   // After the first failure ok stays false and the short circuit skips the remaining writes.
   for (U32 value : values)
      ok = ok && stream.write(value);
   return ok;
}

bool rawLightMaps()
{
   // The chunks do not record which form they hold; only the "-raw" in the file name tells.
   // Writing and reading one file therefore need the same setting.
   return LightManager::prefs().lightingProfileQuality != 0;
}

// A light map in the form the current quality selects.
std::unique_ptr<GBitmap> readBitmap(Stream& stream, bool raw)
{
   auto bitmap = std::make_unique<GBitmap>();
   const bool read = raw ? bitmap->readDump(stream) : bitmap->readPNG(stream, true, true);
   return read ? std::move(bitmap) : nullptr;
}

bool writeBitmap(Stream& stream, const GBitmap* bitmap, bool raw)
{
   // A missing light map fails the whole write, because the layout has no mark for one. Direction
   // maps do have a present byte, so writeBody calls this for them only when they exist.
   if (!bitmap)
      return false;
   return raw ? bitmap->writeDump(stream) : bitmap->writePNG(stream, false);
}

// Light maps hold three bytes a pixel.
bool isLightMapFormat(const GBitmap& bitmap)
{
   return bitmap.getBytesPerPixel() == 3;
}
} // namespace

// --- chunks ------------------------------------------------------------------------------------

bool PersistInfo::PersistChunk::read(Stream& stream)
{
   // The interior and terrain chunks call this before reading their own data, so the CRC leads
   // their bodies too. A mission chunk holds nothing else.
   return stream.read(&chunkCrc);
}

bool PersistInfo::PersistChunk::write(Stream& stream)
{
   return stream.write(chunkCrc);
}

PersistInfo::TerrainChunk::~TerrainChunk() = default;

bool PersistInfo::TerrainChunk::read(Stream& stream)
{
   if (!PersistChunk::read(stream))
      return false;
   // Terrain maps are PNG whatever the quality preference says; write passes the same false.
   lightMap = readBitmap(stream, false);
   return lightMap != nullptr;
}

bool PersistInfo::TerrainChunk::write(Stream& stream)
{
   return PersistChunk::write(stream) && writeBitmap(stream, lightMap.get(), false);
}

PersistInfo::InteriorChunk::~InteriorChunk() = default;

bool PersistInfo::InteriorChunk::read(Stream& stream)
{
   U32 blockLength = 0, secondLength = 0;
   if (!PersistChunk::read(stream) || !stream.read(&blockLength) || !readBody(stream) ||
       !stream.read(&secondLength) || secondLength > bytesLeft(stream))
      return false;
   // The length was checked against the bytes left, so the seek stays inside the stream. A length
   // of 0, which write stores, needs no seek.
   return secondLength == 0 || stream.setPosition(stream.getPosition() + secondLength);
}

// Every count is capped by the bytes left; each light map must be 24-bit
// and its direction map (when present) of the same size, else the chunk
// does not read and the pass relights.
bool PersistInfo::InteriorChunk::readBody(Stream& stream)
{
   U32 mapCount = 0, directionCount = 0;
   // There must be exactly one map index per light map, so a differing count is refused before a
   // bitmap is decoded.
   if (!readU32s(stream, detailMapCounts) || !readU32s(stream, mapIndices) ||
       !readCount(stream, mapCount) || mapCount != mapIndices.size())
      return false;
   const bool raw = rawLightMaps();
   for (U32 i = 0; i < mapCount; ++i)
   {
      // The map is stored before it is checked, so a failed read can leave a null or a
      // wrong-format map at the end of the list. The chunk is usable only when the read returns
      // true.
      lightMaps.push_back(readBitmap(stream, raw));
      if (!lightMaps.back() || !isLightMapFormat(*lightMaps.back()))
         return false;
   }
   if (!readCount(stream, directionCount) || directionCount != mapCount)
      return false;
   for (U32 i = 0; i < directionCount; ++i)
   {
      U8 present = 0;
      if (!stream.read(&present))
         return false;
      if (!present)
      {
         // The null keeps both lists aligned: entry i of the direction maps belongs to light map
         // i.
         lightDirectionMaps.push_back(nullptr);
         continue;
      }
      // Direction maps are PNG even when the light maps are raw.
      auto direction = readBitmap(stream, false);
      // The index is in range because directionCount equals mapCount and every light map has been
      // read by now.
      const GBitmap& map = *lightMaps[i];
      if (!direction || !isLightMapFormat(*direction) || direction->getWidth() != map.getWidth() ||
          direction->getHeight() != map.getHeight())
         return false;
      lightDirectionMaps.push_back(std::move(direction));
   }
   return true;
}

bool PersistInfo::InteriorChunk::write(Stream& stream)
{
   if (!PersistChunk::write(stream))
      return false;
   // The body's length is unknown until it is written, so a 0 holds its place and is overwritten
   // afterwards.
   const U32 lengthAt = stream.getPosition();
   if (!stream.write(U32(0)) || !writeBody(stream))
      return false;
   const U32 end = stream.getPosition();
   // The 4 is the length field itself: with the field at 100 and a body of 60 bytes, end is 164
   // and 164 - 100 - 4 gives 60. The position must return to end before the second block length is
   // written, or that 0 would land on the start of the body.
   return stream.setPosition(lengthAt) && stream.write(U32(end - lengthAt - 4)) &&
          stream.setPosition(end) && stream.write(U32(0));
}

bool PersistInfo::InteriorChunk::writeBody(Stream& stream)
{
   // The order must mirror readBody step by step. Nothing here compares the number of indices with
   // the number of light maps, but a file where they differ will not read back.
   if (!writeU32s(stream, detailMapCounts) || !writeU32s(stream, mapIndices) ||
       !stream.write(U32(lightMaps.size())))
      return false;
   const bool raw = rawLightMaps();
   for (const auto& map : lightMaps)
      if (!writeBitmap(stream, map.get(), raw))
         return false;
   // The direction count is the light-map count, not the size of lightDirectionMaps, because
   // readBody demands that the two be equal.
   if (!stream.write(U32(lightMaps.size())))
      return false;
   for (size_t i = 0; i < lightMaps.size(); ++i)
   {
      // A direction list shorter than the light maps counts as having no map for the rest; surplus
      // entries are not written.
      const GBitmap* direction = i < lightDirectionMaps.size() ? lightDirectionMaps[i].get() : nullptr;
      if (!stream.write(U8(direction ? 1 : 0)) || (direction && !writeBitmap(stream, direction, false)))
         return false;
   }
   return true;
}

// --- the chunk list ------------------------------------------------------------------------------

PersistInfo::PersistInfo() = default;
PersistInfo::~PersistInfo() = default;
PersistInfo::PersistInfo(PersistInfo&&) noexcept = default;
PersistInfo& PersistInfo::operator=(PersistInfo&&) noexcept = default;

// Chunks are appended without clearing the list, so pass an empty PersistInfo. After a failure it
// still holds the chunks read so far, the last perhaps half filled.
bool PersistInfo::read(Stream& stream)
{
   U32 version = 0, count = 0;
   if (!stream.read(&version) || version != Version || !stream.read(&count) || count == 0)
      return false;
   // The list grows one chunk at a time, so an excessive count reserves no memory and fails at the
   // first type the stream cannot supply.
   for (U32 i = 0; i < count; ++i)
   {
      U32 type = 0;
      if (!stream.read(&type))
         return false;
      // The position decides which types are valid: a mission chunk only at index 0, the others
      // only after it. An unknown type ends the read, since its body has no length by which to
      // skip it.
      std::unique_ptr<PersistChunk> chunk;
      if (i == 0 && type == PersistChunk::MissionChunkType)
         chunk = std::make_unique<MissionChunk>();
      else if (i > 0 && type == PersistChunk::InteriorChunkType)
         chunk = std::make_unique<InteriorChunk>();
      else if (i > 0 && type == PersistChunk::TerrainChunkType)
         chunk = std::make_unique<TerrainChunk>();
      else if (i > 0 && type == PersistChunk::AtlasLightMapChunkType)
         chunk = std::make_unique<AtlasLightMapChunk>();
      else
         return false;
      chunks.push_back(std::move(chunk));
      if (!chunks.back()->read(stream))
         return false;
   }
   return true;
}

bool PersistInfo::write(Stream& stream)
{
   // The order is not checked while writing: the caller must put the mission chunk first, or read
   // will refuse the file.
   if (!stream.write(Version) || !stream.write(U32(chunks.size())))
      return false;
   for (const auto& chunk : chunks)
      if (!stream.write(chunk->chunkType) || !chunk->write(stream))
         return false;
   return true;
}

// --- mission CRC and file name ------------------------------------------------------------------

U32 LightCache::computeMissionCrc(const std::vector<U32>& proxyCrcs, U32 missionCrc)
{
   std::vector<U32> values = proxyCrcs;
   // Mixing in the version makes a new file version change the value being hashed even when the
   // mission and the proxies stay the same.
   values.push_back(PersistInfo::Version ^ missionCrc);
   // This is not a plain unsigned sort: 0xFFFFFFFF - 1 is 0xFFFFFFFE, or -2 as signed, so
   // 0xFFFFFFFF comes before 1. Another ordering would give a different CRC for the same input.
   std::sort(values.begin(), values.end(), [](U32 a, U32 b) { return S32(a - b) < 0; });
   U32 crc = InitialCRCValue;
   for (U32 value : values)
   {
      // Splitting the value by shifts fixes the byte order, so the CRC does not depend on the
      // host's.
      const U8 bytes[4] = {U8(value), U8(value >> 8), U8(value >> 16), U8(value >> 24)};
      crc = calculateCRC(bytes, 4, crc);
   }
   return crc;
}

bool LightCache::isCacheFileNameAllowed(const char* name)
{
   if (!ResManager::isWritablePath(name) || !ResManager::hasExtension(name, ".ml"))
      return false;
   // Some folder of the path is a "missions" folder.
   const char* part = name;
   // Only parts followed by a slash are tested, so the file's own name never counts. The length
   // test wants the whole folder name: "data/Missions/a.ml" passes, "data/missions2/a.ml" does
   // not.
   for (const char* slash; (slash = std::strchr(part, '/')) != nullptr; part = slash + 1)
      if (slash - part == 8 && strncasecmp(part, "missions", 8) == 0)
         return true;
   return false;
}

bool LightCache::makeCacheFileName(const char* missionFile, U32 crc, S32 quality, std::string& out)
{
   char base[256] = {};
   std::snprintf(base, sizeof(base), "%s", missionFile ? missionFile : "");
   // The cut is at the first ".mis" in the path. "data/missions/hall.mis" with CRC 0x1a2b gives
   // "data/missions/hall_1a2b.ml", or "hall_1a2b-raw.ml" in that folder for a nonzero quality. A
   // null mission file leaves an empty base, which has no folder and is refused below.
   if (char* mis = std::strstr(base, ".mis"))
      *mis = '\0';
   // This holds the longest result: 255 characters of base, an underscore, 8 hex digits, "-raw.ml"
   // and the terminator make 272.
   char name[300];
   std::snprintf(name, sizeof(name), quality != 0 ? "%s_%x-raw.ml" : "%s_%x.ml", base, crc);
   if (!isCacheFileNameAllowed(name))
   {
      Con::warnf("Lighting: the mission file '%s' gives no cache file name inside the mission "
                 "folders; the lighting is not cached.",
                 base);
      return false;
   }
   out = name;
   return true;
}

// --- load and save ------------------------------------------------------------------------------

bool LightCache::saveCacheFile(const char* path, PersistInfo& info)
{
   if (!ResourceManager || !isCacheFileNameAllowed(path))
      return false;
   FileStream file;
   if (!ResManager::openFileForWrite(file, path))
      return false;
   const bool written = info.write(file);
   // The file is closed before the result is examined, so a failed write does not leave it open
   // and the reopening below finds it finished.
   file.close();
   if (!written)
      return false;
   // A null stream here does not turn the save into a failure.
   if (Stream* check = ResourceManager->openStreamByPath(path))
      ResourceManager->closeStream(check);
   return true;
}

bool LightCache::loadCacheFile(const char* path, U32 missionCrc, PersistInfo& info)
{
   if (!ResourceManager || !ResourceManager->lookup(path))
      return false;
   Stream* stream = ResourceManager->openStreamByPath(path);
   if (!stream)
      return false;
   const bool read = info.read(*stream);
   ResourceManager->closeStream(stream);
   // This vouches only for the mission chunk; whether the other chunks fit the current proxies is
   // for chunksMatchProxies to tell.
   return read && !info.chunks.empty() &&
          info.chunks[0]->chunkType == PersistInfo::PersistChunk::MissionChunkType &&
          info.chunks[0]->chunkCrc == (PersistInfo::Version ^ missionCrc);
}

bool LightCache::chunksMatchProxies(const PersistInfo& info, const std::vector<U32>& proxyCrcs)
{
   if (info.chunks.size() != proxyCrcs.size() + 1)
      return false;
   // The comparison is by position, proxy k against chunk k + 1, so the same CRCs in another order
   // do not match.
   for (size_t k = 0; k < proxyCrcs.size(); ++k)
      if (info.chunks[k + 1]->chunkCrc != proxyCrcs[k])
         return false;
   return true;
}

// --- purge ------------------------------------------------------------------------------------------

namespace
{
struct CacheFile
{
   std::string name;
   U32 size = 0;
   bool timesKnown = false;
   Platform::FileTime created = 0;
   Platform::FileTime modified = 0;
};

// Every other ".ml" file on disk; the current file only adds its size.
std::vector<CacheFile> findCacheFiles(const char* current, U64& total)
{
   std::vector<CacheFile> files;
   StringTableEntry fullPath = nullptr;
   for (ResourceObject* entry = ResourceManager->findMatch("*.ml", &fullPath); entry;
        entry = ResourceManager->findMatch("*.ml", &fullPath, entry))
   {
      if (!(entry->mFlags & ResourceObject::OnDisk) || (entry->mFlags & ResourceObject::ZipMember))
         continue;
      const S32 onDisk = Platform::getFileSize(fullPath);
      // When the size on disk cannot be had, the resource manager's recorded size stands in.
      const U32 size = onDisk >= 0 ? U32(onDisk) : entry->mFileSize;
      // A substring test, since the current name may be relative while fullPath is longer. The
      // check for an empty name matters: strstr finds an empty string in every path, so all files
      // would be taken for the current one.
      if (current && *current && std::strstr(fullPath, current))
      {
         total += size;
         continue;
      }
      CacheFile file;
      file.name = fullPath;
      file.size = size;
      file.timesKnown = Platform::getFileTimes(fullPath, &file.created, &file.modified);
      files.push_back(file);
   }
   return files;
}

// The resource manager forgets the file; it is deleted only when it is a
// plain file itself (not a link) inside the data folders.
void removeCacheFile(const std::string& name, const char* message)
{
   // This comes before the checks, so a file that is then kept on disk is forgotten as well.
   ResourceManager->forget(name.c_str());
   if (name.find("..") != std::string::npos)
      return;
   if (!ResManager::isWritablePath(name.c_str()) || !Platform::isPlainFileNoFollow(name.c_str()))
   {
      Con::warnf("Lighting: '%s' is not a plain file inside the data folders; it is kept.",
                 name.c_str());
      return;
   }
   // The message is used as a format string and must contain exactly one %s, for the name.
   Con::warnf(message, name.c_str());
   Platform::deleteFile(name.c_str());
}

// True when the file opens and does not start with the current version.
bool isOldCacheFile(const CacheFile& file, bool& opened)
{
   Stream* stream = ResourceManager->openStreamByPath(file.name.c_str());
   opened = stream != nullptr;
   if (!stream)
      return false;
   U32 version = 0;
   const bool read = stream->read(&version);
   ResourceManager->closeStream(stream);
   // A file too short to hold a version counts as old. One that does not open was reported as not
   // old above, so it stays in the list for the size purge.
   return !read || version != PersistInfo::Version;
}

// The end of the list goes first.
void sortForPurge(std::vector<CacheFile>& files, const char* method)
{
   const auto byTime = [](bool creation) {
      return [creation](const CacheFile& a, const CacheFile& b) {
         // Files without known times sort behind those with them and so are purged first.
         // Otherwise the newest come first, leaving the oldest at the end.
         if (a.timesKnown != b.timesKnown)
            return a.timesKnown;
         const Platform::FileTime ta = creation ? a.created : a.modified;
         const Platform::FileTime tb = creation ? b.created : b.modified;
         return Platform::compareFileTimes(ta, tb) > 0;
      };
   };
   // The order looks reversed because the purge takes from the back: for minSize, sizes 10, 30, 20
   // become 30, 20, 10 and the 10 goes first. An unrecognised method falls through to the
   // modification time.
   if (!strcasecmp(method, "minSize"))
      std::stable_sort(files.begin(), files.end(),
                       [](const CacheFile& a, const CacheFile& b) { return a.size > b.size; });
   else if (!strcasecmp(method, "maxSize"))
      std::stable_sort(files.begin(), files.end(),
                       [](const CacheFile& a, const CacheFile& b) { return a.size < b.size; });
   else if (!strcasecmp(method, "lastCreated"))
      std::stable_sort(files.begin(), files.end(), byTime(true));
   else
      std::stable_sort(files.begin(), files.end(), byTime(false));
}
} // namespace

void LightCache::purgeCacheFiles(const char* currentCacheFileName)
{
   if (!ResourceManager)
      return;
   const char* sizeText = Con::getVariable("$pref::sceneLighting::cacheSize");
   // An unset or empty preference becomes -1, meaning no size limit. Text that does not start with
   // a number reads as 0.
   const S64 cacheSize = sizeText && *sizeText ? S64(std::atoi(sizeText)) : -1;
   U64 total = 0;
   std::vector<CacheFile> files = findCacheFiles(currentCacheFileName, total);

   // Walking backwards lets erase shift only entries that have already been visited.
   for (size_t i = files.size(); i-- > 0;)
   {
      bool opened = false;
      if (isOldCacheFile(files[i], opened))
      {
         removeCacheFile(files[i].name, "Removing old lighting file '%s'.");
         files.erase(files.begin() + std::ptrdiff_t(i));
      }
   }
   // Without a limit the purge ends here, after the files of other versions have gone.
   if (cacheSize == -1 || files.empty())
      return;
   // The total already holds the current file's size, so that file uses up part of the limit
   // although it is not in the list.
   for (const CacheFile& file : files)
      total += file.size;
   if (S64(total / 1024) < cacheSize)
      return;
   sortForPurge(files, Con::getVariable("$pref::sceneLighting::purgeMethod"));
   // Sizes compare in whole kilobytes, rounded down. With a limit of 100, a current file of 40 KB
   // and others of 60 and 50 KB, removing the 50 brings 150 down to 100 and the loop stops. If the
   // current file alone exceeds the limit, the loop ends when the list is empty.
   while (S64(total / 1024) > cacheSize && !files.empty())
   {
      const CacheFile file = files.back();
      files.pop_back();
      total -= file.size;
      removeCacheFile(file.name, "Removing lighting file '%s'.");
   }
}
