// What scripts see of the streamed terrain besides AtlasInstance2 itself:
// the first-generation terrain object AtlasInstance with its variables and
// method, and the offline tools that build, convert and import terrain
// files. Until those are built here they keep their registered names and
// argument counts (so scripts that call them are checked as before) and
// report that they are not available, naming themselves.
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "sim/sceneObject.h"

class AtlasInstance : public SceneObject
{
   typedef SceneObject Parent;

public:
   DECLARE_CONOBJECT(AtlasInstance);
   static void registerFields();
   bool onAdd() override
   {
      Con::errorf("AtlasInstance::onAdd - the first-generation chunk terrain is not available; use "
                  "AtlasInstance2.");
      return false;
   }

   StringTableEntry mChunkFile = StringTable::insert("");
   StringTableEntry mTQTFile = StringTable::insert("");
   StringTableEntry mMaterialName = StringTable::insert("");
   bool mHidden = false;

   static bool smShowChunkBounds, smRenderWireframe, smLockCamera, smCollideChunkBoxes,
       smCollideGeomBoxes, smSynchronousLoad;
};

IMPLEMENT_CO_NETOBJECT_V1(AtlasInstance);

bool AtlasInstance::smShowChunkBounds = false;
bool AtlasInstance::smRenderWireframe = false;
bool AtlasInstance::smLockCamera = false;
bool AtlasInstance::smCollideChunkBoxes = false;
bool AtlasInstance::smCollideGeomBoxes = false;
bool AtlasInstance::smSynchronousLoad = false;

void AtlasInstance::registerFields()
{
   Parent::registerFields();
   addField("hidden", TypeBool, Offset(mHidden, AtlasInstance), "Whether the terrain is drawn.");
   addField("chunkFile", TypeFilename, Offset(mChunkFile, AtlasInstance), "The chunk file (.chu).");
   addField("tqtFile", TypeFilename, Offset(mTQTFile, AtlasInstance),
            "The tiled texture file (.tqt).");
   addField("materialName", TypeString, Offset(mMaterialName, AtlasInstance),
            "The material the terrain is drawn with.");
   Con::addVariable("AtlasInstance::showChunkBounds", &smShowChunkBounds);
   Con::addVariable("AtlasInstance::renderWireframe", &smRenderWireframe);
   Con::addVariable("AtlasInstance::lockCamera", &smLockCamera);
   Con::addVariable("AtlasInstance::collideChunkBoxes", &smCollideChunkBoxes);
   Con::addVariable("AtlasInstance::collideGeomBoxes", &smCollideGeomBoxes);
   Con::addVariable("AtlasInstance::synchronousLoad", &smSynchronousLoad);
}

namespace
{
void notAvailable(const char* name)
{
   Con::errorf("%s - this terrain tool is not available in this build.", name);
}
} // namespace

ConsoleMethod(AtlasInstance, purge, void, 2, 2, "")
{
   notAvailable("AtlasInstance::purge");
}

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
