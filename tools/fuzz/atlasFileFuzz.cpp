// libFuzzer target: streamed terrain files (".atlas"). The input is the
// whole file: it is written to a scratch file and opened as the runtime
// opens one; every stub of every TOC it yields is then loaded (the frame
// and payload checks), and a stub that loaded is unloaded again.
#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "fuzzSupport.h"

#include <cstdio>

namespace
{
volatile U32 gSink;

template <typename TOC>
void loadEveryStub(TOC* toc)
{
   if (!toc)
      return;
   U32 sum = 0;
   for (U32 i = 0; i < toc->getStubCount(); ++i)
   {
      auto* stub = toc->getStub(i);
      if (!stub->getOffset() || !toc->immediateLoad(stub, 0))
         continue;
      if (!stub->mChunk || stub->mState != AtlasStubLoaded)
         abort(); // a load that answers true installs its chunk
      sum += stub->mChunk->mPayloadLength;
      toc->unloadChunk(stub);
   }
   gSink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), Con::init(), quietConsole(),
                          enterScratchDirectory("atlasFileFuzz"), true);
   (void)started;
   FILE* out = std::fopen("input.atlas", "wb");
   if (!out)
      abort();
   std::fwrite(data, 1, size, out);
   std::fclose(out);
   AtlasFile file;
   if (!file.open("input.atlas"))
      return 0;
   for (AtlasTOC* toc : file.getTOCs())
      if (!getTOCTypeName(toc) || toc->mTreeDepth < 0 || toc->mTreeDepth > AtlasTOC::MaxTreeDepth)
         abort(); // only the three resource TOCs, each of a depth it can hold
   loadEveryStub(file.findTOC<AtlasResourceGeomTOC>());
   loadEveryStub(file.findTOC<AtlasResourceTexTOC>());
   loadEveryStub(file.findTOC<AtlasResourceConfigTOC>());
   return 0;
}
