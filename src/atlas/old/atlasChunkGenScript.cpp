// The console commands of the chunked geometry generator: a chunk file from
// a raw heightfield, the fixed demo run and a timing test of sample reads.
#include "atlas/old/atlasActivationHeightfield.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformFile.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <memory>

namespace
{
// Reads the raw file into the field with load; false (the caller's
// message printed) when it cannot be opened or read.
template <class Field>
bool loadRawInto(Field& field, const char* path, const char* failure,
                 bool (Field::*load)(Stream&) = &Field::loadRaw16)
{
   // With no ResourceManager this counts as a file that cannot be opened. A successful load
   // therefore also proves that ResourceManager exists, which is why the callers use it afterwards
   // without a test.
   Stream* raw = ResourceManager ? ResourceManager->openStreamByPath(path) : nullptr;
   if (!raw)
   {
      // failure is a format string that gets path as its one argument; a text without a
      // placeholder, as doChunkGen passes, simply ignores it.
      Con::errorf(failure, path);
      return false;
   }
   const bool loaded = (field.*load)(*raw);
   // The stream is closed whether or not the load succeeded, so the result is kept aside first.
   ResourceManager->closeStream(raw);
   return loaded;
}

// Runs the checks from cheap to costly: size, parameters, raw data, and only then the output file.
// A refused argument or an unreadable raw file therefore leaves an existing output file untouched.
template <class Generator>
void generateFromRaw16(const char* command, const char* rawPath, S32 size, F32 spacing,
                       F32 verticalScale, const char* outPath, F32 baseMaxError, S32 depth,
                       bool (Generator::*load)(Stream&))
{
   // A size of 512 and one of 513 both give log size 9, so the field has 513 samples a side either
   // way and the raw file must hold that many.
   const S32 logSize = AtlasActivationHeightfield::logSizeOf(size);
   if (logSize < 0)
   {
      Con::errorf("%s - size %d is not a power of two (or one more).", command, size);
      return;
   }
   if (!AtlasActivationHeightfield::checkParameters(command, U32(logSize), depth, baseMaxError))
      return;
   auto field = std::make_unique<Generator>(U32(logSize), spacing, verticalScale);
   if (!loadRawInto(*field, rawPath, "generateChunkFileFromRaw16 - failed to load '%s'!", load))
      return;
   FileStream out;
   bool opened = ResourceManager->openForWrite(out, outPath, Stream::Write);
   out.close();
   opened = opened && ResourceManager->openForWrite(out, outPath, Stream::ReadWrite);
   if (!opened)
   {
      Con::errorf("generateChunkFileFromRaw16 - failed to open output file!");
      return;
   }
   field->generateChunkFile(out, depth, baseMaxError);
   out.close();
}
} // namespace

ConsoleFunction(generateChunkFileFromRaw16, void, 8, 8,
                "(rawPath, size, spacing, verticalScale, outPath, baseMaxError, depth)")
{
   // The generator type has to be spelled out: loadRaw16 is a member of AtlasHeightfield, so
   // deducing the type from the pointer would pick that base, which has no generateChunkFile.
   // argv[0] is the command's own name, used in the messages.
   generateFromRaw16<AtlasActivationHeightfield>(
       argv[0], argv[1], strToInt(argv[2]), strToFloat(argv[3]), strToFloat(argv[4]), argv[5],
       strToFloat(argv[6]), strToInt(argv[7]), &AtlasActivationHeightfield::loadRaw16);
}

ConsoleFunction(atlasOldGenerateChunkFileFromRaw16, void, 8, 8,
                "(rawPath, size, spacing, verticalScale, outPath, baseMaxError, depth)")
{
   // loadRawU16 insists on the exact length: for size 513 that is 263,169 samples, or 526,338
   // bytes.
   generateFromRaw16<AtlasOldActivationHeightfield>(
       argv[0], argv[1], strToInt(argv[2]), strToFloat(argv[3]), strToFloat(argv[4]), argv[5],
       strToFloat(argv[6]), strToInt(argv[7]), &AtlasOldActivationHeightfield::loadRawU16);
}

ConsoleFunction(doChunkGen, void, 1, 1, "()")
{
   const char* rawPath = "demo/data/terrains/test_16_513.raw";
   const char* outPath = "demo/data/terrains/small.chu";
   const S32 depth = 5;
   const F32 baseMaxError = 0.5f;
   // Log size 9 gives 513 samples a side and, at spacing 2, a terrain 1024 units wide. The
   // vertical scale is 1/512, so raw values 0 to 65535 become heights from -64 to just under 64.
   auto field = std::make_unique<AtlasActivationHeightfield>(9, 2.0f, 0.001953125f);
   if (!loadRawInto(*field, rawPath, "doChunkGen - failed to load!"))
      return;
   // The old output is deleted only once the raw data is in memory, so a failed load keeps it.
   Platform::deleteFile(outPath);
   FileStream out;
   if (!ResourceManager->openForWrite(out, outPath, Stream::ReadWrite))
   {
      Con::errorf("doChunkGen - failed to open output file!");
      return;
   }
   field->generateChunkFile(out, depth, baseMaxError);
   out.close();
}

ConsoleFunction(testCHF, void, 1, 1, "()")
{
   AtlasHeightfield field(11, 8.0f, 0.03125f);
   if (!loadRawInto(field, "demo/data/terrains/test_16_2049.raw", "testCHF - failed to load!"))
      return;
   const S32 queries = 33488928;
   const U32 start = Platform::getRealMilliseconds();
   S32 total = 0;
   for (S32 i = 0; i < 2045 * 2045; ++i)
   {
      // Clamping to 1..2045 keeps the neighbours read below within 0..2046, inside the field's
      // 0..2048; sample itself checks no range.
      const S32 x = std::clamp(S32(Platform::randomUnit() * 2046), 1, 2045);
      const S32 z = std::clamp(S32(Platform::randomUnit() * 2046), 1, 2045);
      for (S32 dx = -1; dx <= 1; ++dx)
         for (S32 dz = -1; dz <= 1; ++dz)
            if (dx || dz)
               total += field.sample(x + dx, z + dz);
   }
   // At least one millisecond is assumed, so the rate below never divides by zero. Printing total
   // keeps the sample reads from being optimised away.
   const U32 elapsed = std::max(1u, Platform::getRealMilliseconds() - start);
   Con::printf(" Did %d queries in %dms. Approx %f queries/ms. Total=%d", queries, S32(elapsed),
               F64(queries) / F64(elapsed), total);
}
