// Fuzz target: the island tools' files, written with the fuzzer's bytes and
// read as a zone definition file (which is then written and read back) or
// as the islands file (the island list and the territory choices). Nothing
// may crash, hang, leak or read outside its buffers.
//
// The first byte picks the reader (byte % 2): 0 zones, 1 islands.
#include "fuzzSupport.h"

#include "stormgild/tools/island/islandsFile.h"
#include "stormgild/tools/island/zoneDefinition.h"

#include <cstdio>

using namespace Thaumarchs;

namespace
{
const char* const kFile = "input.xml";
const char* const kWritten = "written.xml";

bool writeInput(const uint8_t* data, size_t size)
{
   FILE* file = std::fopen(kFile, "wb");
   if (!file)
      return false;
   bool written = std::fwrite(data, 1, size, file) == size;
   return std::fclose(file) == 0 && written;
}

void readZones()
{
   ZoneDefinitionFile zones = readZoneDefinitions(kFile);
   if (writeZoneDefinitions(zones.zones, kWritten))
      readZoneDefinitions(kWritten);
}

void readIslands()
{
   readIslandList(kFile);
   readIslandChoices(kFile);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   enterScratchDirectory("thaumIslandFilesFuzz");
   startQuietSimulation();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size == 0 || !writeInput(data + 1, size - 1))
      return 0;
   if (data[0] % 2 == 0)
      readZones();
   else
      readIslands();
   return 0;
}
