// The outdoor scene's test world: the terrain tests' data root (mod path
// "game", scene graphs of both sides) with PNG pictures, a recording
// graphics device, and the reference answers of
// tests/fixtures/outdoor/outdoorReference.py.
#pragma once

#include "terrainTestSupport.h"

#include "core/fileStream.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureManager.h"
#include "terrain/cloudLayer.h"

#include <gmock/gmock.h>

inline std::string outdoorReference(const std::string& arguments)
{
   return commandOutput(std::string("python3 '") + THAUM_FIXTURES + "/outdoor/outdoorReference.py' " + arguments);
}

// The lines of a reference answer, split into numbers.
inline std::vector<std::vector<double>> outdoorRows(const std::string& arguments)
{
   std::vector<std::vector<double>> rows;
   std::istringstream lines(outdoorReference(arguments));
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

// The bytes of a hex text.
inline std::vector<U8> hexBytes(const std::string& hex)
{
   std::vector<U8> bytes;
   for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(U8(std::stoul(hex.substr(i, 2), nullptr, 16)));
   return bytes;
}

class OutdoorWorld : public TerrainWorld
{
protected:
   static void SetUpTestSuite() { GFXTextureManager::init(); }

   void SetUp() override
   {
      TerrainWorld::SetUp();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      {
         ConsoleCapture quiet;
         mDevice->init(GFXVideoMode());
      }
      mDevice->clearLog();
      CloudLayer::shared() = CloudLayer::Shared();
   }
   void TearDown() override
   {
      for (SimObject* object : mMade)
         if (object)
            object->deleteObject();
      mMade.clear();
      for (const char* name : {"Sky", "TheSun", "Water"})
         while (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      TerrainWorld::TearDown();
      GFXDevice::destroyAll();
   }

   // A size x size picture of one colour at name (below the root).
   void putPicture(const std::string& name, const ColorI& color, U32 size = 8)
   {
      std::filesystem::create_directories(std::filesystem::path(mRoot / name).parent_path());
      GBitmap bitmap(size, size, false, GFXFormatR8G8B8A8);
      for (U32 i = 0; i < size * size; ++i)
         bitmap.setColor(i % size, i / size, color);
      FileStream out;
      ASSERT_TRUE(out.open((mRoot / name).c_str(), Stream::Write));
      ASSERT_TRUE(bitmap.writePNG(out));
      out.close();
   }
   void putText(const std::string& name, const std::string& text)
   {
      std::filesystem::create_directories(std::filesystem::path(mRoot / name).parent_path());
      writeFileText(mRoot / name, text);
   }
   void rescan()
   {
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
   }
   // An object made by the test, deleted after it (a safe pointer: a test
   // may delete it first).
   template <class T> T* keep(T* object)
   {
      mMade.push_back(object);
      return object;
   }

   GFXRecordingDevice* mDevice = nullptr;
   std::vector<SimObjectPtr<SimObject>> mMade;
};
