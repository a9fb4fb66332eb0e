// The source table on OpenAL Soft's loopback device: the test decides when
// OpenAL mixes (render), so sounds finish and streams drain in rendered time,
// not wall time, and the culling clock is a number the test sets.
#pragma once

#include "../core/resTestSupport.h"
#include "audioTestSupport.h"

#include "audio/audioSource.h"
#include "audio/audioStreamSource.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace LoopbackAudio
{
constexpr ALCint Rate = 44100;

// OpenAL Soft's loopback entries, from the same library the layer loads.
struct Entries
{
   ALCdevice* (*open)(const ALCchar*) = nullptr;
   void (*render)(ALCdevice*, void*, ALsizei) = nullptr;
};

inline const Entries& entries()
{
   static Entries found = []
   {
      Entries e;
      // Kept open for the process, so the entries outlive the layer's unloads.
      if (void* library = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL))
      {
         e.open = reinterpret_cast<ALCdevice* (*)(const ALCchar*)>(
            dlsym(library, "alcLoopbackOpenDeviceSOFT"));
         e.render = reinterpret_cast<void (*)(ALCdevice*, void*, ALsizei)>(
            dlsym(library, "alcRenderSamplesSOFT"));
      }
      return e;
   }();
   return found;
}

inline ALCdevice* openDevice()
{
   return entries().open ? entries().open(nullptr) : nullptr;
}

// ALC_FORMAT_CHANNELS_SOFT stereo, ALC_FORMAT_TYPE_SOFT short, ALC_FREQUENCY.
constexpr ALCint kAttributes[] = {0x1990, 0x1501, 0x1991, 0x1402, 0x1007, Rate, 0};
constexpr Audio::DeviceSetup kSetup = {&openDevice, kAttributes};

// Mixes ms milliseconds of the current context's device.
inline void render(U32 ms)
{
   ALCdevice* device = OpenAL::alcGetContextsDevice(OpenAL::alcGetCurrentContext());
   std::vector<S16> frames(2 * 441);
   for (U32 done = 0; device && done < ms; done += 10)
      entries().render(device, frames.data(), 441);
}
} // namespace LoopbackAudio

// A data root with sound files, the layer open on the loopback device and a
// culling clock the test moves.
class AudioLayerTest : public DataRoot
{
protected:
   void SetUp() override
   {
      DataRoot::SetUp();
      ASSERT_NE(nullptr, LoopbackAudio::entries().render) << "OpenAL Soft's loopback device";
      AudioBuffer::registerResourceTypes(*ResourceManager);
      writeSound("sounds/long.wav", 8000 * 10); // 10 s of 8-bit mono at 8000 Hz
      writeSound("sounds/short.wav", 800);      // 0.1 s
      scan();
      sNow = 100000;
      Audio::setClock(&clock);
      Audio::setDeviceSetup(&LoopbackAudio::kSetup);
      ASSERT_TRUE(alxOpen());
   }
   void TearDown() override
   {
      alxClose();
      Audio::setDeviceSetup(nullptr);
      Audio::setClock(nullptr);
      DataRoot::TearDown();
   }

   // An 8-bit mono 8000 Hz WAV file of frames samples of a square wave,
   // before any extra chunks.
   void writeSound(const std::string& path, U32 frames, std::vector<WavChunk> before = {})
   {
      std::vector<U8> samples(frames);
      for (U32 i = 0; i < frames; ++i)
         samples[i] = (i / 20) % 2 ? 160 : 96;
      before.push_back(wavFormatChunk(1, 1, 8000, 8));
      before.push_back({"data", samples});
      std::filesystem::create_directories((mRoot / path).substr(0, (mRoot / path).rfind('/')));
      writeFileBytes(mRoot / path, wavFile(before));
   }
   // Makes the resource manager see the files written so far.
   void scan()
   {
      const char* paths[] = {"sounds"};
      ResourceManager->setModPaths(1, paths);
   }

   static Audio::Description sound(F32 volume, bool looping = false, bool streaming = false,
                                   S32 type = 0, F32 priority = 0.0f)
   {
      Audio::Description d;
      d.mVolume = volume;
      d.mIsLooping = looping;
      d.mIsStreaming = streaming;
      d.mType = type;
      d.mPriority = priority;
      return d;
   }
   // Makes and starts a sound; its handle.
   static AUDIOHANDLE play(const Audio::Description& d, const char* file = "sounds/long.wav")
   {
      return alxPlay(alxCreateSource(&d, file));
   }
   static bool ownsSlot(AUDIOHANDLE handle) { return alxFindSource(handle) != ALuint(-1); }
   // Moves the culling clock and runs one update.
   static void update(U32 advanceMs = 0)
   {
      sNow += advanceMs;
      alxUpdate();
   }

   // Once a frame has been drawn, runs the main loop's step that takes the
   // device's open over until the open has ended; how it ended (Pending when
   // the worker has not ended within a minute: a worker that hangs fails the
   // test instead of hanging it). Only this step runs: alxFrameDrawn would
   // take the open over itself, and how it ended would be lost.
   static AlxOpening finishAfterFrames()
   {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      AlxOpening result = AlxOpening::Pending;
      while ((result = alxFinishOpening()) == AlxOpening::Pending &&
             std::chrono::steady_clock::now() < until)
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return result;
   }

   static U32 clock() { return sNow; }
   static inline U32 sNow = 0;
};
