// The video texture tests' fixture: the files of makeTheoraFiles.py in a
// data root's "sounds" folder, a null graphics device for the textures, the
// stand-in decoder, the audio layer on the loopback device, and the console
// lines of the test.
#pragma once

#include "audioLayerSupport.h"
#include "theoraTestSupport.h"

#include "audio/theoraTexture.h"
#include "console/console.h"
#include "gfx/Null/gfxNullDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline std::mutex gVideoLogLock;
inline std::vector<std::string> gVideoLog;

inline void recordVideoLine(U32, const char* line)
{
   std::lock_guard<std::mutex> guard(gVideoLogLock);
   gVideoLog.push_back(line);
}

inline bool videoLogHas(const std::string& text)
{
   std::lock_guard<std::mutex> guard(gVideoLogLock);
   for (const std::string& line : gVideoLog)
      if (line.find(text) != std::string::npos)
         return true;
   return false;
}

// Mixes frames of the current context's loopback device.
inline void mixLoopback(U32 frames)
{
   ALCdevice* device = OpenAL::alcGetContextsDevice(OpenAL::alcGetCurrentContext());
   std::vector<S16> out(2 * 512);
   while (device && frames > 0)
   {
      const U32 now = std::min<U32>(frames, 512);
      LoopbackAudio::entries().render(device, out.data(), ALsizei(now));
      frames -= now;
   }
}

// The video files in the data root's "sounds" folder, a null graphics
// device for the textures, the stand-in decoder, and the loopback device.
class TheoraTextureTest : public AudioLayerTest
{
protected:
   void SetUp() override
   {
      AudioLayerTest::SetUp();
      ASSERT_TRUE(videoFiles().made);
      for (const char* name :
           {"noBegin", "vorbisOnly", "theoraCut", "bothCut", "bars", "noise", "withSound"})
         std::filesystem::copy_file(videoFiles().folder / (std::string(name) + ".ogv"),
                                    mRoot / (std::string("sounds/") + name + ".ogv"));
      scan();
      mDevice = new GFXNullDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      mDevice->init(GFXVideoMode());
      StandInVideo::reset();
      TheoraTexture::setDecoderFactory(&StandInVideo::create);
      {
         std::lock_guard<std::mutex> guard(gVideoLogLock);
         gVideoLog.clear();
      }
      Con::addConsumer(recordVideoLine);
   }
   void TearDown() override
   {
      Con::removeConsumer(recordVideoLine);
      if (HasFailure())
         for (const std::string& line : gVideoLog)
            std::printf("log: %s\n", line.c_str());
      TheoraTexture::setDecoderFactory(nullptr);
      StandInVideo::reset();
      GFXDevice::destroyAll();
      AudioLayerTest::TearDown();
   }

   // The files, made once for the test program.
   struct VideoFiles
   {
      TempDir folder;
      bool made = runQuietly(std::string("python3 '") + THAUM_FIXTURES +
                             "/../audio/makeTheoraFiles.py' '" + folder.path() + "'");
   };
   static const VideoFiles& videoFiles()
   {
      static VideoFiles files;
      return files;
   }

   // Lets the main thread serve the decoder thread (its sound, the audio
   // layer's update) until the video has ended.
   static void serveUntilEnded(TheoraTexture& texture)
   {
      while (texture.isPlaying())
      {
         texture.service();
         alxUpdate();
         std::this_thread::yield();
      }
      texture.service();
   }

   // The stand-in reports the texture's clock and the sound mixed so far.
   static void watch(TheoraTexture& texture, VideoClock& clock, U32 costMs = 0)
   {
      StandInVideo::State& s = StandInVideo::state();
      std::lock_guard<std::mutex> guard(s.lock);
      s.clock = [&texture] { return texture.getTime(); };
      s.rendered = [&clock] { return clock.mixedSeconds(); };
      s.sleeper = &clock;
      s.costMs = costMs;
   }

   static std::vector<StandInVideo::Shown> shown()
   {
      StandInVideo::State& s = StandInVideo::state();
      std::lock_guard<std::mutex> guard(s.lock);
      return s.shown;
   }

   GFXNullDevice* mDevice = nullptr;
};
