// What scripts see of the streamed terrain besides the terrain objects:
// the offline tools that build, convert and import terrain files. Until
// those are built here they keep their registered names and argument
// counts (so scripts that call them are checked as before) and report that
// they are not available, naming themselves.
#include "console/consoleTypes.h"
#include "console/sim.h"

namespace
{
void notAvailable(const char* name)
{
   Con::errorf("%s - this terrain tool is not available in this build.", name);
}
} // namespace

#define ATLAS_TOOL_VOID(name, minArgs, maxArgs)                                                     \
   ConsoleFunction(name, void, minArgs, maxArgs, "")                                               \
   {                                                                                               \
      notAvailable(#name);                                                                         \
   }
#define ATLAS_TOOL_BOOL(name, minArgs, maxArgs)                                                     \
   ConsoleFunction(name, bool, minArgs, maxArgs, "")                                               \
   {                                                                                               \
      notAvailable(#name);                                                                         \
      return false;                                                                                \
   }

ATLAS_TOOL_BOOL(atlasGenerateBlenderTerrain, 5, 20)
ATLAS_TOOL_BOOL(atlasGenerateUniqueTerrain, 4, 4)
ATLAS_TOOL_VOID(atlasDumpFileInfo, 3, 3)
ATLAS_TOOL_BOOL(atlasConvertTextureTOC, 4, 4)
ATLAS_TOOL_VOID(atlasGenerateGeometryFromHeightfield, 6, 6)
ATLAS_TOOL_VOID(atlasGenerateTextureTOCFromLargeJPEG, 4, 4)
ATLAS_TOOL_VOID(atlasGenerateTextureTOCFromTiles, 5, 5)
ATLAS_TOOL_BOOL(atlasGenerateOpacityTOC, 4, 4)
ATLAS_TOOL_VOID(importOldAtlasCHU, 3, 3)
ATLAS_TOOL_VOID(importOldAtlasTQT, 3, 3)
