// Helpers of the first-generation chunk file tests: the files
// tools/makeChunkFile.py writes (made once per test program) and loading a
// file into an AtlasResource.
#pragma once

#include "../fileTestSupport.h"
#include "chunkFileWriter.h"
#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasMesher.h"
#include "atlas/old/atlasResource.h"
#include "atlas/old/atlasResourceInfo.h"
#include "core/fileStream.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

inline std::string chuToolCommand()
{
   return std::string("python3 '") + THAUM_TOOLS + "/makeChunkFile.py' ";
}

inline const TempDir& chuFixtures()
{
   static TempDir folder;
   static bool made = [] {
      return std::system((chuToolCommand() + "fixtures '" + folder.path() + "'").c_str()) == 0;
   }();
   EXPECT_TRUE(made);
   return folder;
}

// The resource of a chunk file, or null when it is refused.
inline std::unique_ptr<AtlasResource> chuLoad(const std::string& path)
{
   FileStream stream;
   if (!stream.open(path.c_str(), Stream::Read))
      return nullptr;
   return std::unique_ptr<AtlasResource>(static_cast<AtlasResource*>(createAtlasResource(stream)));
}

// Reads and installs the geometry of every leaf chunk; false when one is
// refused.
inline bool chuLoadLeaves(AtlasResource& resource, const std::string& path)
{
   FileStream stream;
   if (!stream.open(path.c_str(), Stream::Read))
      return false;
   const S32 n = 1 << (resource.mTreeDepth - 1);
   for (S32 x = 0; x < n; ++x)
      for (S32 y = 0; y < n; ++y)
      {
         AtlasResourceEntry* leaf = resource.getLeaf(x, y);
         AtlasResourceInfo* info = leaf ? resource.readGeometry(stream, leaf) : nullptr;
         if (!info)
            return false;
         leaf->installGeometry(info);
      }
   return true;
}

