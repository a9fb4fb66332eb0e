// Helpers of the terrain tests: the fixture files tools/makeTerrain.py
// writes (made once per test program), the brute-force answers of
// tests/fixtures/terrain/terrainReference.py, and a data root with a mod
// path "game" in which scripts make terrain blocks.
#pragma once

#include "../fileTestSupport.h"
#include "console/console.h"
#include "console/sim.h"
#include "../core/consoleCapture.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "sceneGraph/sceneGraph.h"
#include "terrain/terrData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

inline std::string makeTerrainScript()
{
   return std::string("python3 '") + THAUM_TOOLS + "/makeTerrain.py' ";
}

inline std::string referenceScript()
{
   return std::string("python3 '") + THAUM_FIXTURES + "/terrain/terrainReference.py' ";
}

// The lines of the reference script's answer, split into numbers.
inline std::vector<std::vector<double>> referenceRows(const std::string& arguments)
{
   std::vector<std::vector<double>> rows;
   std::istringstream lines(commandOutput(referenceScript() + arguments));
   for (std::string line; std::getline(lines, line);)
   {
      std::istringstream words(line);
      std::vector<double> row;
      for (double v; words >> v;)
         row.push_back(v);
      rows.push_back(row);
   }
   return rows;
}

// The fixtures of makeTerrain.py, written once into a folder of their own.
inline const std::string& terrainFixtures()
{
   static TempDir folder;
   static bool made = [] {
      commandOutput(makeTerrainScript() + "fixtures '" + folder.path() + "'");
      commandOutput(makeTerrainScript() + "hills '" + folder / "hills.ter" + "'");
      commandOutput(makeTerrainScript() + "hills '" + folder / "twoMaterials.ter" +
                    "' game/red game/green");
      return true;
   }();
   (void)made;
   return folder.path();
}

// The file the ".ter" creator makes of bytes (null when refused), with the
// console lines it printed.
inline std::unique_ptr<TerrainFile> loadTerrainBytes(std::vector<U8> bytes,
                                                     std::vector<std::string>* lines = nullptr)
{
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   ConsoleCapture capture;
   std::unique_ptr<ResourceInstance> made(constructTerrainFile(stream));
   if (lines)
      for (const auto& line : capture.all())
         lines->push_back(line.second);
   return std::unique_ptr<TerrainFile>(static_cast<TerrainFile*>(made.release()));
}

inline std::unique_ptr<TerrainFile> loadTerrainFixture(const std::string& name,
                                                       std::vector<std::string>* lines = nullptr)
{
   return loadTerrainBytes(readFileBytes(terrainFixtures() + "/" + name), lines);
}

// A data root as working directory with the mod path "game", a resource
// manager and scene graphs; blocks made by scripts are deleted afterwards.
class TerrainWorld : public ::testing::Test
{
protected:
   void SetUp() override
   {
      mOldDir = std::filesystem::current_path();
      std::filesystem::create_directories(mRoot / "game/terrains");
      std::filesystem::current_path(mRoot.path());
      ResManager::create();
      ResourceManager->registerExtension(".ter", constructTerrainFile);
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      if (!gClientSceneGraph && !gServerSceneGraph)
      {
         gClientSceneGraph = new SceneGraph(true);
         gServerSceneGraph = new SceneGraph(false);
         mMadeGraphs = true;
      }
   }
   void TearDown() override
   {
      for (const char* name : {"Terrain", "Other"})
         while (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      if (mMadeGraphs)
      {
         delete gClientSceneGraph;
         delete gServerSceneGraph;
         gClientSceneGraph = gServerSceneGraph = nullptr;
      }
      ResManager::destroy();
      std::filesystem::current_path(mOldDir);
   }

   // Copies a fixture into game/terrains and rescans the mod path.
   std::string install(const std::string& fixture, const std::string& as = "")
   {
      const std::string name = "game/terrains/" + (as.empty() ? fixture : as);
      std::filesystem::copy_file(terrainFixtures() + "/" + fixture, mRoot / name,
                                 std::filesystem::copy_options::overwrite_existing);
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      return name;
   }

   // A server block named Terrain on a file below game/terrains.
   TerrainBlock* makeBlock(const std::string& file, S32 squareSize = 8,
                           const std::string& extra = "")
   {
      Con::evaluate(("new TerrainBlock(Terrain) { terrainFile = \"" + file +
                     "\"; squareSize = " + std::to_string(squareSize) + "; " + extra + " };")
                        .c_str());
      return dynamic_cast<TerrainBlock*>(Sim::findObject("Terrain"));
   }

   TempDir mRoot;
   std::filesystem::path mOldDir;
   bool mMadeGraphs = false;
};
