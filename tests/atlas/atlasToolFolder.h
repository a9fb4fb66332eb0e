// The fixture of the terrain tool commands' tests: each test runs in a
// folder of its own (the working directory while it runs) with a
// "terrain" and a "demo" folder and the resource manager over them.
#pragma once

#include "../fileTestSupport.h"
#include "core/resManager.h"

#include <gtest/gtest.h>

#include <filesystem>

inline void scanToolFolders()
{
   const char* paths[] = {"terrain", "demo"};
   ResourceManager->setModPaths(2, paths);
}

class AtlasToolFolder : public testing::Test
{
protected:
   void SetUp() override
   {
      mSaved = std::filesystem::current_path();
      std::filesystem::current_path(mRoot.path());
      std::filesystem::create_directories(mRoot / "terrain");
      std::filesystem::create_directories(mRoot / "demo");
      ResManager::create();
   }
   void TearDown() override
   {
      ResManager::destroy();
      std::filesystem::current_path(mSaved);
   }
   static void scan() { scanToolFolders(); }

   TempDir mRoot;
   std::filesystem::path mSaved;
};
