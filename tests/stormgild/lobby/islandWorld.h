// The lobby island tests' world: console and simulation, a temporary data
// root holding the scene tools/makeIslandShapes.py writes (six territory
// tiles, keys 1 to 6, with their joints), and a Material mapped to each
// territory material so that every territory has a material instance.
#pragma once

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"

#include "core/resManager.h"
#include "shapes/tsShape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class IslandWorld : public ::testing::Test
{
protected:
   static constexpr const char* IslandShape = "vexa/data/islands/pve/patria.dts";

   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      TSShape::initStatics();
      root = std::make_unique<TempDir>();
      const std::string command =
          std::string("python3 '") + THAUM_TOOLS + "/makeIslandShapes.py' '" + root->path() + "'";
      ASSERT_EQ(0, std::system(command.c_str()));
      oldDir = std::filesystem::current_path().string();
      std::filesystem::current_path(root->path());
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
      Con::evaluate("if (!isObject(MaterialPropertyMap)) new MaterialPropertyMap(MaterialPropertyMap);");
      for (int i = 0; i < 7; i++)
         Con::evaluatef("new Material(IslandField%d) { mapTo = \"field_%d\"; };", i, i);
      Con::evaluate("new Material(IslandEarth) { mapTo = \"earth\"; };");
   }
   static void TearDownTestSuite()
   {
      stopConsoleAndSimulation();
      ResManager::destroy();
      std::filesystem::current_path(oldDir);
      root.reset();
   }

   template <class T> T* keep(T* object)
   {
      made.push_back(object);
      return object;
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      made.clear();
   }

   std::vector<SimObjectPtr<SimObject>> made;
   static inline std::unique_ptr<TempDir> root;
   static inline std::string oldDir;
};
