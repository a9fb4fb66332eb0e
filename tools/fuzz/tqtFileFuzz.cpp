// libFuzzer target: tiled quadtree texture files (".tqt"). The input is
// written as a file and opened through the resource manager as the terrain
// opens it; an accepted file has every tile of its first four levels read,
// and a wrapped coordinate. A small one is merged four times with itself
// into a file one level deeper (copying every record and building the new
// root from the copied tiles), which must then open.
#include "atlas/old/atlasTQTFile.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "gfx/texture/ddsFile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
volatile U32 gSink;

void readTiles(AtlasTQTFile& file)
{
   const U32 levels = std::min(file.getTreeDepth(), 4u);
   for (U32 level = 0; level < levels; ++level)
      for (S32 x = 0; x < (1 << level); ++x)
         for (S32 y = 0; y < (1 << level); ++y)
            if (std::unique_ptr<DDSFile> dds = file.loadDDS(S32(level), x, y))
               gSink = dds->mWidth + dds->mMipMapCount;
   file.loadDDS(S32(levels - 1), -7, 1 << 30);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started =
       (startQuietSimulation(), enterScratchDirectory("tqtFileFuzz"), ResManager::create(), true);
   (void)started;
   {
      FileStream out;
      if (!ResManager::openFileForWrite(out, "fuzz/in.tqt") || !out.writeBytes(U32(size), data))
         abort();
   }
   AtlasTQTFile file("fuzz/in.tqt");
   if (!file.isValid())
      return 0;
   readTiles(file);
   if (file.getTreeDepth() <= 3 && file.getTileSize() <= 16)
   {
      AtlasTQTFile merged;
      if (merged.merge(file, file, file, file, "fuzz/out.tqt"))
      {
         AtlasTQTFile back("fuzz/out.tqt");
         if (!back.isValid() || back.getTreeDepth() != file.getTreeDepth() + 1)
            abort(); // a merge that succeeded wrote a file that opens
         readTiles(back);
      }
   }
   return 0;
}
