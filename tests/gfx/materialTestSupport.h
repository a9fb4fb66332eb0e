// A fixture for the materials, material lists and render bins on the
// recording device: a data root whose mod path "art" holds small PNG
// pictures, a fresh simulation with the "MaterialPropertyMap" object, and
// script text run through the console.
#pragma once

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"

#include "console/sim.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/materials/material.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/texture/gfxTextureManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class MaterialSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
      GFXTextureManager::init();
   }
   static void TearDownTestSuite() { Con::shutdown(); }

   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      std::filesystem::create_directories(mRoot / "art");
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      Sim::init();
      MaterialPropertyMap::destroy();
      MaterialPropertyMap::create();
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      ConsoleCapture quiet;
      mDevice->init(GFXVideoMode());
      mDevice->clearLog();
   }
   void TearDown() override
   {
      Sim::shutdown();
      GFXDevice::destroyAll();
      ResManager::destroy();
      mCwd.reset();
      for (const char* pref : {"$pref::Video::disableNormalmapping",
                               "$pref::Video::disableCubemapping",
                               "$pref::Video::disablePixSpecular", "$Con::File"})
         Con::setVariable(pref, "");
   }

   // A width x height picture of one colour at <name>.png below the root;
   // "art" and "shapes" are the mod paths.
   void putPicture(const std::string& name, const ColorI& color, U32 width = 4, U32 height = 4)
   {
      const std::filesystem::path file = mRoot / (name + ".png");
      std::filesystem::create_directories(file.parent_path());
      GBitmap bitmap(width, height, false, GFXFormatR8G8B8);
      for (U32 y = 0; y < height; ++y)
         for (U32 x = 0; x < width; ++x)
            bitmap.setColor(x, y, color);
      FileStream out;
      ASSERT_TRUE(out.open(file.c_str(), Stream::Write));
      ASSERT_TRUE(bitmap.writePNG(out));
      out.close();
      std::filesystem::create_directories(mRoot / "shapes");
      const char* mods[] = {"art", "shapes"};
      ResManager::get()->setModPaths(2, mods);
   }

   static void run(const std::string& script) { Con::evaluate(script.c_str()); }

   template <class T = Material>
   static T* find(const char* name)
   {
      return dynamic_cast<T*>(Sim::findObject(name));
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   GFXRecordingDevice* mDevice = nullptr;
};
