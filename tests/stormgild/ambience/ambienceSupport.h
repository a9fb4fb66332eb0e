// The battle map's ambient objects on OpenAL Soft's loopback device: a data
// root with sound files and pictures, the simulation's clock moved by the
// test, and the objects made by script text as the mission scripts make them.
#pragma once

#include "../../audio/audioLayerSupport.h"
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"

#include "console/sim.h"
#include "gfx/bitmap/gBitmap.h"

#include <string>
#include <vector>

class AmbienceTest : public AudioLayerTest
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      evalScript("datablock AudioDescription(AmbientLoopT) { volume = 1; isLooping = true; "
                 "type = 1; };"
                 "datablock AudioProfile(WindT) { filename = \"sounds/long.wav\"; "
                 "description = AmbientLoopT; };"
                 "datablock AudioDescription(MusicStreamT) { volume = 1; isStreaming = true; "
                 "type = 4; };"
                 "datablock AudioProfile(MusicT) { filename = \"sounds/music.ogg\"; "
                 "description = MusicStreamT; };");
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   void SetUp() override
   {
      AudioLayerTest::SetUp();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      // The mission scripts' extent of the terrain, as the test sets it.
      evalScript("function getAtlasSizeInfo() { return $AtlasInfoT; }");
      Con::setVariable("$AtlasInfoT", "-100 -100");
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& object : mMade)
         if (object)
            object->deleteObject();
      AudioLayerTest::TearDown();
   }

   // The object the script text's "return new ...;" made, deleted after the test.
   template <class T> T* make(const std::string& script)
   {
      T* object = dynamic_cast<T*>(Sim::findObject(evalScript(script).c_str()));
      mMade.emplace_back(object);
      return object;
   }

   // Makes the resource manager see the files below the root's sounds and
   // vexa folders.
   void scanAll()
   {
      std::filesystem::create_directories(mRoot / "vexa");
      const char* paths[] = {"sounds", "vexa"};
      ResourceManager->setModPaths(2, paths);
   }

   // A greyscale PNG written by ImageMagick from rows of bytes (top row
   // first) as vexa/data/missions/<name>.png; false when it failed.
   bool writeGreyPicture(const std::string& name, const std::vector<std::vector<U8>>& rows)
   {
      const std::string folder = mRoot / "vexa/data/missions";
      std::filesystem::create_directories(folder);
      std::vector<U8> raw;
      for (const std::vector<U8>& row : rows)
         raw.insert(raw.end(), row.begin(), row.end());
      writeFileBytes(folder + "/" + name + ".raw", raw);
      const std::string size = std::to_string(rows[0].size()) + "x" + std::to_string(rows.size());
      const bool made = runQuietly("cd '" + folder + "' && convert -size " + size + " -depth 8 gray:" +
                                   name + ".raw -define png:color-type=0 -define png:bit-depth=8 " +
                                   name + ".png");
      std::filesystem::remove(folder + "/" + name + ".raw");
      scanAll();
      return made;
   }

   static void advance(U32 ms) { Sim::advanceTime(ms); }

   std::vector<SimObjectPtr<SimObject>> mMade;
};
