// The world of the tests that draw shapes on the OpenGL device (Mesa's
// llvmpipe headless) through the render bins: a resource manager over a
// temporary data root holding the fixture files, the simulation, the
// material property map and the render bins.
#pragma once

#include "../core/resTestSupport.h"
#include "../gfx/glTestSupport.h"
#include "console/sim.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapes/tsShape.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

class ShapeGLWorld : public GLDeviceTest
{
protected:
   // Copies files from fixtures (a folder ending in '/') into the data
   // root's common/shapes and loads common/shapes/<shapeFile>.
   void setUpWorld(const std::string& fixtures, std::initializer_list<const char*> files,
                   const char* shapeFile)
   {
      startWorld();
      std::filesystem::create_directories(mRoot.path() + "/common/shapes");
      for (const char* file : files)
         std::filesystem::copy_file(fixtures + file, mRoot.path() + "/common/shapes/" + file);
      const char* mods[] = {"common"};
      ResManager::get()->setModPaths(1, mods);
      shape = ResManager::get()->load((std::string("common/shapes/") + shapeFile).c_str());
   }
   // The same world over a data root that a generator of tools/ writes
   // ("python3 tools/<generator> <root>"), with the mods common and vexa.
   void setUpGeneratedWorld(const char* generator)
   {
      const std::string command = "python3 " + std::string(THAUM_TOOLS) + "/" + generator + " " + mRoot.path();
      ASSERT_EQ(0, std::system(command.c_str()));
      startWorld();
      const char* mods[] = {"common", "vexa"};
      ResManager::get()->setModPaths(2, mods);
   }
   void tearDownWorld()
   {
      shape.unlock();
      gRenderInstManager.shutdown();
      Sim::shutdown();
      MaterialPropertyMap::destroy();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   Resource<TSShape> shape;

private:
   void startWorld()
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      ResManager::get()->registerExtension(".dts", constructTSShape);
      Sim::init();
      MaterialPropertyMap::destroy();
      MaterialPropertyMap::create();
      GLDeviceTest::SetUp();
      Con::setVariable("$Pref::Video::ShaderPath", "");
      {
         ConsoleCapture quiet;
         gRenderInstManager.init();
      }
   }
};
