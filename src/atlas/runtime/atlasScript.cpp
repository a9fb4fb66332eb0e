// What scripts see of the streamed terrain besides AtlasInstance2 itself:
// the first-generation terrain object AtlasInstance with its variables and
// method, which report that the first-generation terrain object is not
// available. The offline tools that build, convert and import terrain files
// live in src/atlas/tools/.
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
