// The lobby island tests' world: console and simulation, a temporary data
// root holding the scene tools/makeIslandShapes.py writes (six territory
// tiles, keys 1 to 6, with their joints), and a Material mapped to each
// territory material so that every territory has a material instance.
#pragma once

#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"
#include "../../../fileTestSupport.h"

#include "core/resManager.h"
#include "shapes/tsShape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The data root of the island scene, made in a temporary folder that
// becomes the working folder; the console must be running.
class IslandRoot
{
public:
   static constexpr const char* IslandShape = "vexa/data/islands/pve/patria.dts";

   // Writes the scene and maps a Material to each territory material.
   static void make()
   {
      TSShape::initStatics();
      root = std::make_unique<TempDir>();
      const std::string command =
          std::string("python3 '") + THAUM_TOOLS + "/makeIslandShapes.py' '" + root->path() + "'";
      ASSERT_EQ(0, std::system(command.c_str()));
      Con::evaluate("if (!isObject(MaterialPropertyMap)) new MaterialPropertyMap(MaterialPropertyMap);");
      for (int i = 0; i < 7; i++)
         Con::evaluatef("new Material(IslandField%d) { mapTo = \"field_%d\"; };", i, i);
      Con::evaluate("new Material(IslandEarth) { mapTo = \"earth\"; };");
   }
   // The resource manager on the scene's folder, the working folder.
   static void mount()
   {
      oldDir = std::filesystem::current_path().string();
      std::filesystem::current_path(root->path());
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
   }
   static void unmount()
   {
      ResManager::destroy();
      std::filesystem::current_path(oldDir);
   }
   static void drop() { root.reset(); }

private:
   static inline std::unique_ptr<TempDir> root;
   static inline std::string oldDir;
};

class IslandWorld : public ::testing::Test, public IslandRoot
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      make();
      mount();
   }
   static void TearDownTestSuite()
   {
      stopConsoleAndSimulation();
      unmount();
      drop();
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
};
