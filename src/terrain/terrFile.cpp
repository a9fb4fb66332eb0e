// TerrainFile: the ".ter" reader and writer (layout in terrFile.h).
#include "terrain/terrFile.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/stream.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* kBannerStars = " ****************************************************";

void printResaveBanner()
{
   for (int i = 0; i < 3; ++i)
      Con::errorf("%s", kBannerStars);
   Con::errorf(" PLEASE RESAVE THE TERRAIN FILE FOR THIS MISSION!  THANKS!");
   for (int i = 0; i < 3; ++i)
      Con::errorf("%s", kBannerStars);
}

// Reads `size` bytes or reports which part of the file ends early.
bool readPart(Stream& stream, U32 size, void* out, const char* part)
{
   if (stream.readBytes(size, out))
      return true;
   Con::errorf("TerrainFile::load: the file ends inside its %s.", part);
   return false;
}

// The per-point conversions of a load run once for each of the grid's 65536
// points and branch only on their loop bounds, so a fuzzing build's coverage
// tracing learns nothing from them, while tracing each bound's comparison
// made them slower than building the whole square pyramid.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif
void decodeU16s(const U8* bytes, U16* out, U32 count)
{
   for (U32 i = 0; i < count; ++i)
      out[i] = U16(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

// Each square byte's base material (bits 0-2) and kept flag (bit 7).
void splitSquareBytes(const U8* squares, U8* materials, U16* flags)
{
   for (U32 i = 0; i < TerrainGrid::Points; ++i)
   {
      materials[i] = squares[i] & 7;
      flags[i] = squares[i] & TerrainFile::Modified;
   }
}
#if defined(__clang__)
#pragma clang attribute pop
#endif

// Little-endian 16-bit values, read a block of bytes at a time.
bool readU16s(Stream& stream, U16* out, U32 count, const char* part)
{
   U8 bytes[4096];
   for (U32 done = 0; done < count;)
   {
      const U32 piece = std::min<U32>(count - done, sizeof(bytes) / 2);
      if (!readPart(stream, piece * 2, bytes, part))
         return false;
      decodeU16s(bytes, out + done, piece);
      done += piece;
   }
   return true;
}

// A length-prefixed script; the text grows as its bytes arrive, so a length
// that runs past the end of the file allocates no more than the file holds.
bool readScript(Stream& stream, std::optional<std::string>& out, const char* part)
{
   U32 length = 0;
   if (!stream.read(&length))
   {
      Con::errorf("TerrainFile::load: the file ends inside its %s.", part);
      return false;
   }
   std::string text;
   char buffer[4096];
   while (length > 0)
   {
      U32 piece = std::min<U32>(length, sizeof(buffer));
      if (!readPart(stream, piece, buffer, part))
         return false;
      text.append(buffer, piece);
      length -= piece;
   }
   out = std::move(text);
   return true;
}

bool writeScript(Stream& stream, const std::optional<std::string>& text)
{
   const U32 length = text ? U32(text->size()) : 0;
   return stream.write(length) && (length == 0 || stream.writeBytes(length, text->data()));
}
} // namespace

TerrainFile::TerrainFile()
{
   PyramidSquare* level = mPyramid;
   for (S32 L = TerrainGrid::Levels - 1; L >= 0; --L)
   {
      mLevels[L] = level;
      level += 1u << (2 * (8 - L));
   }
}

TerrainFile::~TerrainFile() = default;

// --- reading ---------------------------------------------------------------------------------

TerrainFile* TerrainFile::load(Stream& stream)
{
   std::unique_ptr<TerrainFile> file(new TerrainFile);
   return file->read(stream) ? file.release() : nullptr;
}

bool TerrainFile::read(Stream& stream)
{
   U8 version = 0;
   if (!stream.read(&version))
   {
      Con::errorf("TerrainFile::load: the file is empty.");
      return false;
   }
   if (version > FileVersion)
   {
      Con::errorf("TerrainFile::load: version %u is newer than this client reads.", version);
      return false;
   }
   if (version < FileVersion)
      printResaveBanner();
   if (!readBody(stream, version))
      return false;
   buildSquarePyramid();
   return true;
}

bool TerrainFile::readBody(Stream& stream, U8 version)
{
   using namespace TerrainGrid;
   if (!readU16s(stream, mHeightMap, Points, "heights"))
      return false;
   U8 squares[Points];
   if (!readPart(stream, Points, squares, "square bytes"))
      return false;
   splitSquareBytes(squares, mBaseMaterialMap, mFlagMap);
   // Non-empty names are packed to the front in file order.
   U32 named = 0;
   for (U32 slot = 0; slot < MaterialSlots; ++slot)
   {
      U8 length = 0;
      char name[256];
      if (!readPart(stream, 1, &length, "material names") ||
          (length > 0 && !readPart(stream, length, name, "material names")))
         return false;
      name[length] = '\0';
      if (length > 0)
         mMaterialFileName[named++] = StringTable::insert(name, true);
   }
   if (version == 1)
   {
      // No alpha maps: every square's base material is opaque at the point
      // of the square's index.
      for (U32 i = 0; i < Points; ++i)
      {
         std::unique_ptr<U8[]>& map = mMaterialAlphaMap[mBaseMaterialMap[i]];
         if (!map)
            map.reset(new U8[Points]());
         map[i] = 255;
      }
   }
   else
   {
      for (U32 slot = 0; slot < named; ++slot)
      {
         mMaterialAlphaMap[slot].reset(new U8[Points]);
         if (!readPart(stream, Points, mMaterialAlphaMap[slot].get(), "alpha maps"))
            return false;
      }
   }
   if (version == 3)
      return readScript(stream, mTextureScript, "texture script") &&
             readScript(stream, mHeightfieldScript, "heightfield script");
   return true;
}

// --- writing ---------------------------------------------------------------------------------

bool TerrainFile::clearEmptyAlphaSlots(U32 slot)
{
   const U8* map = mMaterialAlphaMap[slot].get();
   if (!mMaterialFileName[slot] || !*mMaterialFileName[slot])
      return false;
   if (map && std::any_of(map, map + TerrainGrid::Points, [](U8 a) { return a != 0; }))
      return false;
   mMaterialFileName[slot] = nullptr;
   return true;
}

bool TerrainFile::writeBody(Stream& stream)
{
   using namespace TerrainGrid;
   bool ok = stream.write(FileVersion);
   for (U32 i = 0; i < Points; ++i)
      ok = stream.write(mHeightMap[i]) && ok;
   U8 squares[Points];
   for (U32 i = 0; i < Points; ++i)
      squares[i] = U8(mBaseMaterialMap[i] | (mFlagMap[i] & Modified));
   ok = stream.writeBytes(Points, squares) && ok;
   for (U32 slot = 0; slot < MaterialSlots; ++slot)
   {
      clearEmptyAlphaSlots(slot);
      const char* name = mMaterialFileName[slot] ? mMaterialFileName[slot] : "";
      const U8 length = U8(std::min<size_t>(std::strlen(name), 255));
      ok = stream.write(length) && (length == 0 || stream.writeBytes(length, name)) && ok;
   }
   for (U32 slot = 0; slot < MaterialSlots; ++slot)
      if (mMaterialFileName[slot] && *mMaterialFileName[slot])
         ok = stream.writeBytes(Points, mMaterialAlphaMap[slot].get()) && ok;
   ok = writeScript(stream, mTextureScript) && ok;
   return writeScript(stream, mHeightfieldScript) && ok;
}

bool TerrainFile::writeFile(const char* fileName)
{
   FileStream stream;
   if (!ResManager::openFileForWrite(stream, fileName))
      return false;
   return writeBody(stream);
}
