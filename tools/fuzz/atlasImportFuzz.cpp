// libFuzzer target: the import of first-generation chunk files (".chu") into
// a streamed terrain file. The input is the whole chunk file: it is written
// to a scratch file and imported as importOldAtlasCHU imports one; a file
// the import accepted must open again with a geometry TOC of the chunk
// file's depth whose every stub holds a chunk that loads.
// Seeds: the chunk files of tools/makeChunkFile.py (corpus).
#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "atlas/tools/atlasImportOld.h"
#include "fuzzSupport.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), Con::init(), quietConsole(),
                          enterScratchDirectory("atlasImportFuzz"), true);
   (void)started;
   if (size > 1 << 18)
      return 0;
   FILE* out = std::fopen("input.chu", "wb");
   if (!out)
      abort();
   std::fwrite(data, 1, size, out);
   std::fclose(out);
   std::remove("output.atlas");
   if (!atlasImportOldCHU("input.chu", "output.atlas"))
      return 0;
   U16 depth = 0;
   std::memcpy(&depth, data + 6, 2); // an accepted file holds its header
   AtlasFile file;
   if (!file.open("output.atlas"))
      abort();
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   if (!geom || geom->mTreeDepth != depth)
      abort();
   for (U32 i = 0; i < geom->getStubCount(); ++i)
   {
      AtlasResourceGeomStub* stub = geom->getStub(i);
      if (!geom->immediateLoad(stub, 0))
         abort(); // every imported chunk reads back
      geom->unloadChunk(stub);
   }
   return 0;
}
