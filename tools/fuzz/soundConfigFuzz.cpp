// Fuzz target: the game's text configuration, read from files written with
// the fuzzer's bytes. Nothing may crash, hang, leak or read outside its
// buffers.
//
// The first byte picks the reader (byte % 5): 0 a configuration file
// (ExecConfig); 1 the sound files list; 2 a sound description file; 3 an
// action file; 4 a definition file, the last two with the descriptions of
// the same bytes read as a description file.
#include "fuzzSupport.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "stormgild/gameScriptFunctions.h"
#include "stormgild/utility/soundDescriptionFiles.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Thaumarchs;

namespace
{
const char* const kFile = "input.xml";

bool writeInput(const uint8_t* data, size_t size)
{
   FILE* file = std::fopen(kFile, "wb");
   if (!file)
      return false;
   bool written = std::fwrite(data, 1, size, file) == size;
   return std::fclose(file) == 0 && written;
}

void readAsSoundFiles(U32 kind)
{
   std::vector<SoundDescription> descriptions;
   readSoundDescriptions(kFile, descriptions);
   if (kind == 1)
   {
      SoundFileLists lists;
      readSoundFileLists(kFile, lists);
   }
   else if (kind == 3)
   {
      SoundActions actions;
      readSoundActions(kFile, actions, descriptions);
   }
   else if (kind == 4)
   {
      SoundDefinitions definitions;
      readSoundDefinitions(kFile, definitions, descriptions);
   }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   enterScratchDirectory("thaumConfigFuzz");
   StringTable::create();
   Con::init();
   Sim::init();
   quietConsole();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size == 0 || !writeInput(data + 1, size - 1))
      return 0;
   U32 kind = data[0] % 5;
   if (kind == 0)
      execConfigFile(kFile);
   else
      readAsSoundFiles(kind);
   return 0;
}
