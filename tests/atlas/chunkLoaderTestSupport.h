// Helpers of the chunk terrain loader tests: a data root "t" in a fresh
// working folder holding a generated chunk file, a resource manager over it,
// and waiting for the loader with a deadline (never for a fixed time).
#pragma once

#include "../fileTestSupport.h"
#include "chunkFileWriter.h"
#include "atlas/old/atlasResource.h"
#include "console/console.h"
#include "platform/platformTimer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

class ChunkLoaderRoot
{
public:
   // A chunk file of the depth over a 2^logSize field, as "t/terrain.chu".
   explicit ChunkLoaderRoot(S32 depth = 3, U32 logSize = 4) : mCwd(mRoot.path())
   {
      std::filesystem::create_directories(mRoot / "t");
      ChuRollingField field(logSize, 2.0f, 0.25f);
      mWritten = chuWriteFile(mRoot / "t/terrain.chu", field, depth);
      ResManager::create();
      ResourceManager->registerExtension(".chu", createAtlasResource);
      const char* paths[] = {"t"};
      ResourceManager->setModPaths(1, paths);
   }
   ~ChunkLoaderRoot()
   {
      for (ResourceObject* object : mLoaded)
         ResourceManager->unlock(object);
      ResManager::destroy();
   }
   ChunkLoaderRoot(const ChunkLoaderRoot&) = delete;
   ChunkLoaderRoot& operator=(const ChunkLoaderRoot&) = delete;

   bool written() const { return mWritten; }
   std::string operator/(const std::string& name) const { return mRoot / name; }

   // The shared resource of a path, as a terrain object gets it (held until
   // the root goes).
   AtlasResource* load(const char* path = "t/terrain.chu")
   {
      ResourceObject* object = ResourceManager->load(path);
      if (!object)
         return nullptr;
      mLoaded.push_back(object);
      return dynamic_cast<AtlasResource*>(object->mInstance);
   }

private:
   TempDir mRoot;
   WorkingDirectory mCwd;
   bool mWritten = false;
   std::vector<ResourceObject*> mLoaded;
};

// Services the resource a frame at a time until done() holds or ten seconds
// pass; whether it held. Before each frame request() asks again for what is
// still wanted, as the LOD selection does (a request still waiting in a slot
// may be replaced by a more wanted one).
inline bool serviceUntil(AtlasResource& resource, S32& frame, const std::function<bool()>& done,
                         const std::function<void()>& request = {})
{
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
   while (!done())
   {
      if (std::chrono::steady_clock::now() > deadline)
         return false;
      if (request)
         request();
      resource.serviceLoader(++frame);
      Platform::sleep(1);
   }
   return true;
}

// Whether every entry of a level has its geometry (type 0) or texture.
inline bool levelResident(const AtlasResource& resource, S32 level, U32 type)
{
   const S32 n = 1 << level;
   for (S32 y = 0; y < n; ++y)
      for (S32 x = 0; x < n; ++x)
      {
         const AtlasResourceEntry* entry = resource.getEntry(AtlasTOC::nodeIndex(level, y, x));
         if (!entry || !entry->isResident(type))
            return false;
      }
   return true;
}
