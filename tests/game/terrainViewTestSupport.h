// A GameViewTest with a data root: a temporary working directory whose mod
// path "game" holds the terrain "makeTestTerrain" writes, a resource
// manager that loads ".ter" files, and a host terrain block named Terrain
// ghosted to the local client on demand.
#pragma once

#include "gameViewTestSupport.h"

#include "../fileTestSupport.h"
#include "core/resManager.h"
#include "terrain/terrData.h"

#include <filesystem>

class TerrainViewTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      mOldDir = std::filesystem::current_path();
      std::filesystem::create_directories(mRoot / "game/terrains");
      std::filesystem::current_path(mRoot.path());
      mMadeManager = !ResourceManager;
      ResManager::create();
      ResourceManager->registerExtension(".ter", constructTerrainFile);
      eval("makeTestTerrain(\"game/terrains/ground\");");
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
   }
   void TearDown() override
   {
      if (SimObject* terrain = Sim::findObject("Terrain"))
         terrain->deleteObject();
      exchange();
      GameViewTest::TearDown();
      if (mMadeManager)
         ResManager::destroy();
      std::filesystem::current_path(mOldDir);
   }

   // The host's block named Terrain, ghosted to the client.
   TerrainBlock* makeTerrain(S32 squareSize = 8)
   {
      eval("new TerrainBlock(Terrain) { terrainFile = \"game/terrains/ground.ter\"; squareSize = " +
           std::to_string(squareSize) + "; };");
      auto* block = dynamic_cast<TerrainBlock*>(Sim::findObject("Terrain"));
      exchange();
      return block;
   }

   TempDir mRoot;
   std::filesystem::path mOldDir;
   bool mMadeManager = false;
};
