// libFuzzer target: the streamed terrain object's ghost update. The input is
// an update as a host sends it; a client's copy reads it, its file names go
// through the checks a client applies, and when they pass the copy is added
// as the client adds it. The bytes after the update are written to
// "t/in.atlas" first, so an update naming that file opens them.
#include "atlas/core/atlasFile.h"
#include "atlas/runtime/atlasInstance2.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/net/netConnection.h"

#include <cstdio>
#include <filesystem>

namespace
{
class FuzzGhost : public AtlasInstance2
{
public:
   FuzzGhost() { mNetFlags |= IsGhost; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = [] {
      startQuietSimulation();
      enterScratchDirectory("atlasInstanceFuzz");
      std::filesystem::create_directories("t");
      ResManager::create();
      ResourceManager->registerExtension(".atlas", constructAtlasFileResource);
      gClientSceneGraph = new SceneGraph(true);
      // A texture that never arrives must not hold a run for 30 seconds.
      AtlasInstance2::smClipMapFillTimeoutMs = 50;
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

   // The rest of the input is the file an update may name.
   const size_t used = std::min(size, size_t(in.getPosition()));
   putResourceFile("t", "in.atlas", data + used, size - used);

   const bool safe = AtlasInstance2::isSafeFileName(ghost->getAtlasFileName(), ".atlas");
   if (unpacked && safe && ghost->registerObject())
   {
      if (!ghost->getGeomTOC() || ghost->getLightMapSize() < 16 || ghost->getLightMapSize() > 4096)
         abort(); // an added terrain always has its geometry and a sane light map size
      RayInfo info;
      ghost->castRay(Point3F(0, 0, 1e4f), Point3F(0, 0, -1e4f), &info);
      ghost->deleteObject();
   }
   else
      delete ghost;
   ResourceManager->purge();
   return 0;
}
