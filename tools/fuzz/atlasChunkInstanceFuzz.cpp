// libFuzzer target: the first-generation chunk terrain object's ghost
// update. The input is an update as a host sends it; a client's copy reads
// it and, when it reads whole, is added as the client adds it (with the
// material the client has), so the chunk file it names is loaded and its
// root streamed in on the main thread. The bytes after the update are
// written to "t/in.chu" first, so an update naming that file opens them.
#include "atlas/old/atlasInstance.h"
#include "atlas/old/atlasResource.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/net/netConnection.h"

#include <cstdio>
#include <filesystem>

namespace
{
class FuzzGhost : public AtlasInstance
{
public:
   FuzzGhost() { mNetFlags |= IsGhost; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = []
   {
      startQuietSimulation();
      enterScratchDirectory("atlasChunkInstanceFuzz");
      std::filesystem::create_directories("t");
      ResManager::create();
      ResourceManager->registerExtension(".chu", createAtlasResource);
      gClientSceneGraph = new SceneGraph(true);
      Con::evaluate("new CustomMaterial(AtlasMaterial) {};");
      // Loads happen on the main thread: no loader thread outlives an input.
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", true);
      return true;
   }();
   (void)started;
   if (size > 1 << 20)
      return 0;

   FuzzGhost* ghost = new FuzzGhost;
   NetConnection::clearPacketError();
   BitStream in(const_cast<uint8_t*>(data), S32(size));
   ghost->unpackUpdate(nullptr, &in);
   const bool unpacked = !in.hasError() && !NetConnection::getPacketError()[0];

   const size_t used = std::min(size, size_t(in.getPosition()));
   putResourceFile("t", "in.chu", data + used, size - used);

   if (unpacked && ghost->registerObject())
   {
      if (!ghost->getResource() || !ghost->getRootEntry())
         abort(); // an added terrain always has its chunk tree
      ghost->getResource()->precache();
      RayInfo info;
      ghost->castRay(Point3F(0, 0, 1e4f), Point3F(0, 0, -1e4f), &info);
      ghost->deleteObject();
   }
   else
      delete ghost;
   ResourceManager->purge();
   return 0;
}
