// A data root for suites that place shape objects: the console and the
// simulation, a temporary working directory whose mod path "common" holds
// the given fixture files under common/shapes/, and a resource manager that
// loads ".dts" files. Start it from SetUpTestSuite, stop it from
// TearDownTestSuite. PlacedObjects makes objects from script text and
// deletes the ones still there.
#pragma once

#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"
#include "console/console.h"
#include "console/simObjects/simObject.h"
#include "core/resManager.h"
#include "shapes/tsShape.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The static shapes' fixtures.
inline const std::string kStatics = std::string(THAUM_FIXTURES) + "/game/statics/";

class ShapeDataRoot
{
public:
   // Each entry is a full fixture path; the file keeps its name.
   void start(const std::vector<std::string>& fixtures)
   {
      startConsoleAndSimulation();
      TSShape::initStatics();
      mRoot = std::make_unique<TempDir>();
      std::filesystem::create_directories(mRoot->path() + "/common/shapes");
      for (const std::string& fixture : fixtures)
         std::filesystem::copy_file(fixture, mRoot->path() + "/common/shapes/" +
                                                 std::filesystem::path(fixture).filename().string());
      mOldDir = std::filesystem::current_path();
      std::filesystem::current_path(mRoot->path());
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
   }
   void stop()
   {
      stopConsoleAndSimulation();
      ResManager::destroy();
      std::filesystem::current_path(mOldDir);
      mRoot.reset();
   }
   std::string path() const { return mRoot->path(); }

private:
   std::unique_ptr<TempDir> mRoot;
   std::filesystem::path mOldDir;
};

class PlacedObjects
{
public:
   ~PlacedObjects() { clear(); }
   // "return new <Class>() { <fields> };" run as script: the object, or null
   // when it was not added.
   template <class T> T* place(const std::string& className, const std::string& fields)
   {
      const std::string id =
          Con::evaluate(("return new " + className + "() { " + fields + " };").c_str());
      auto* object = dynamic_cast<T*>(Sim::findObject(id.c_str()));
      if (object)
         mObjects.push_back(object);
      return object;
   }
   void clear()
   {
      for (SimObjectPtr<SimObject>& object : mObjects)
         if (object)
            object->deleteObject();
      mObjects.clear();
   }

private:
   std::vector<SimObjectPtr<SimObject>> mObjects;
};
