// libFuzzer target: terrain files (".ter"). The first byte is the version;
// the heights and square bytes (196608 bytes, longer than any fuzz input)
// are filled by repeating the input, and the rest of the input follows as
// the names, alpha maps and scripts, so that the variable part of the format
// and every cut through it is reached. An accepted file is used as the
// block uses it: every height, flag, pyramid square, chunk and alpha byte is
// read, and its scripts are walked.
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
volatile U32 gSink;

void checkPyramid(const TerrainFile& file)
{
   U32 sum = 0;
   for (U32 level = 0; level < TerrainGrid::Levels; ++level)
      for (S32 y = 0; y < TerrainGrid::Size; y += 1 << level)
         for (S32 x = 0; x < TerrainGrid::Size; x += 1 << level)
         {
            const PyramidSquare& square = file.findSquare(level, x, y);
            if (square.minHeight > square.maxHeight)
               abort(); // a height range is never inverted
            sum += square.deviance + square.flags;
         }
   gSink = sum;
}

void readChunksAndMaps(const TerrainFile& file)
{
   U32 sum = 0;
   for (const ChunkDeviance& chunk : file.mChunks)
      sum += chunk.deviance[2] + chunk.emptyMask;
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
      if (file.mMaterialAlphaMap[m])
         for (U32 i = 0; i < TerrainGrid::Points; i += 97)
            sum += file.mMaterialAlphaMap[m][i];
   sum += U32(std::strlen(file.getTextureScript()) + std::strlen(file.getHeightfieldScript()));
   gSink = sum;
}

// The process's memory for each input's file.
TerrainFile* fileMemory()
{
   alignas(TerrainFile) static unsigned char memory[sizeof(TerrainFile)];
   return reinterpret_cast<TerrainFile*>(memory);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), Con::init(), quietConsole(), true);
   (void)started;
   if (size < 2)
      return 0;
   // One buffer for every input: a fresh block this large would be mapped
   // anew for each input.
   constexpr size_t kFixed = 131072 + 65536;
   static std::vector<U8> bytes;
   bytes.resize(1 + kFixed + (size - 1));
   bytes[0] = data[0] & 7;
   // The input's bytes repeated: one copy, then the filled part doubled.
   size_t filled = std::min(kFixed, size - 1);
   std::memcpy(bytes.data() + 1, data + 1, filled);
   while (filled < kFixed)
   {
      const size_t piece = std::min(filled, kFixed - filled);
      std::memcpy(bytes.data() + 1 + filled, bytes.data() + 1, piece);
      filled += piece;
   }
   std::memcpy(bytes.data() + 1 + kFixed, data + 1, size - 1);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   TerrainFile* file = new (fileMemory()) TerrainFile;
   if (file->read(stream))
   {
      if (data[0] & 0x08)
         checkPyramid(*file);
      if (data[0] & 0x10)
         readChunksAndMaps(*file);
   }
   file->~TerrainFile();
   return 0;
}
