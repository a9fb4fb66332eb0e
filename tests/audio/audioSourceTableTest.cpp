// The source table on the loopback device: the gain curve, handles and their
// bits, which sounds are made, culling when all 16 slots are taken, the
// return of culled looping sounds no sooner than 500 ms later, and the device
// opened ahead on a worker, also only once a frame has been drawn.
#include "audioLayerSupport.h"

#include "console/console.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Makes and starts 16 looping sounds of that volume, filling the slots in order.
std::vector<AUDIOHANDLE> fillWithLoops(F32 volume)
{
   std::vector<AUDIOHANDLE> handles;
   Audio::Description loop;
   loop.mVolume = volume;
   loop.mIsLooping = true;
   for (U32 i = 0; i < Audio::MaxSources; ++i)
      handles.push_back(alxPlay(alxCreateSource(&loop, "sounds/long.wav")));
   return handles;
}
} // namespace

TEST(AudioGainCurve, LinearVolumesReadTheCurveAndGainsFindTheirStep)
{
   const struct
   {
      F32 linear;
      F32 gain;
   } points[] = {
       {-1.0f, 0.0f},         {0.0f, 0.0f},           {1.0f / 128, 0.001f},
       {13.0f / 128, 0.02f},  {0.2f, 0.041f},         {0.5f, 0.123f},
       {100.0f / 128, 0.271f}, {117.0f / 128, 0.5f},  {127.0f / 128, 0.99f},
       {1.0f, 1.0f},          {3.0f, 1.0f},
   };
   for (const auto& p : points)
      EXPECT_FLOAT_EQ(p.gain, alxLinearToGain(p.linear)) << p.linear;
   for (U32 step = 1; step < 128; ++step)
      EXPECT_FLOAT_EQ(step / 128.0f, alxGainToLinear(alxLinearToGain(step / 128.0f))) << step;
   EXPECT_FLOAT_EQ(117.0f / 128, alxGainToLinear(0.5f));
   EXPECT_FLOAT_EQ(116.0f / 128, alxGainToLinear(0.45f)); // between 0.43 and 0.5
   EXPECT_FLOAT_EQ(0.0f, alxGainToLinear(-2.0f));
   EXPECT_FLOAT_EQ(1.0f, alxGainToLinear(1.5f));
   EXPECT_FLOAT_EQ(0.0f, alxLinearToGain(std::numeric_limits<F32>::quiet_NaN()));
}

TEST_F(AudioLayerTest, HandlesShowLoopingAndStreamingButNeverTheInternalBits)
{
   Audio::setHandleCounter(0x0FFFFFFE);
   const struct
   {
      Audio::Description description;
      AUDIOHANDLE expected;
   } cases[] = {
       {sound(1.0f), 0x0FFFFFFF},
       {sound(1.0f, true), Audio::HandleLoopingBit | 1}, // the serial after 0x0FFFFFFF is 1
       {sound(1.0f, false, true), Audio::HandleStreamingBit | 2},
       {sound(1.0f, true, true), Audio::HandleStreamingBit | 3}, // a stream has no looping image
   };
   for (const auto& c : cases)
   {
      AUDIOHANDLE handle = alxCreateSource(&c.description, "sounds/long.wav");
      EXPECT_EQ(c.expected, handle);
      EXPECT_TRUE(ownsSlot(handle));
      EXPECT_FALSE(alxIsPlaying(handle));
      EXPECT_EQ(handle, alxPlay(handle));
      EXPECT_EQ(handle, alxPlay(handle)); // already playing
      EXPECT_TRUE(alxIsPlaying(handle));
   }
   EXPECT_LT(S32(cases[1].expected), 0);
   EXPECT_EQ(NULL_AUDIOHANDLE, alxPlay(0x0ABCDEF));
   EXPECT_EQ(nullptr, alxFindAudioStreamSource(cases[0].expected));
   EXPECT_NE(nullptr, alxFindAudioStreamSource(cases[2].expected));
}

TEST_F(AudioLayerTest, QuietOneShotsAreNotMadeButQuietLoopsWaitWithoutASlot)
{
   ASSERT_TRUE(alxSetChannelVolume(5, 0.0f));
   const struct
   {
      Audio::Description description;
      const char* file;
      bool made;
      bool inSlot;
   } cases[] = {
       {sound(0.05f), "sounds/long.wav", false, false},
       {sound(0.06f), "sounds/long.wav", true, true},
       {sound(1.0f, false, false, 5), "sounds/long.wav", false, false},
       {sound(1.0f, false, false, 32), "sounds/long.wav", false, false},
       {sound(1.0f, true, false, -1), "sounds/long.wav", false, false},
       {sound(1.0f), "sounds/none.wav", false, false},
       {sound(1.0f), "", false, false},
       {sound(0.05f, true), "sounds/long.wav", true, false},
       {sound(1.0f, true, false, 5), "sounds/long.wav", true, false},
       {sound(1.0f, true, false, 5), "sounds/none.wav", false, false},
       {sound(0.05f, false, true), "sounds/long.wav", false, false},
   };
   for (const auto& c : cases)
   {
      AUDIOHANDLE handle = alxCreateSource(&c.description, c.file);
      EXPECT_EQ(c.made, handle != NULL_AUDIOHANDLE) << c.description.mVolume << " " << c.file;
      EXPECT_EQ(c.inSlot, ownsSlot(handle)) << c.description.mVolume << " " << c.file;
   }

   // The silent channel's loop starts once its channel can be heard.
   AUDIOHANDLE waiting = alxCreateSource(&cases[8].description, "sounds/long.wav");
   EXPECT_EQ(waiting, alxPlay(waiting));
   update();
   EXPECT_FALSE(ownsSlot(waiting));
   alxSetChannelVolume(5, 1.0f);
   update();
   EXPECT_TRUE(ownsSlot(waiting));
   EXPECT_TRUE(alxIsPlaying(waiting));
}

TEST_F(AudioLayerTest, SoundsThatStopOrNeverStartedLoseTheirSlot)
{
   Audio::Description plain = sound(1.0f), loop = sound(1.0f, true);
   AUDIOHANDLE unstarted = alxCreateSource(&plain, "sounds/long.wav");
   AUDIOHANDLE unstartedLoop = alxCreateSource(&loop, "sounds/long.wav");
   AUDIOHANDLE shortOne = play(sound(1.0f), "sounds/short.wav");
   LoopbackAudio::render(200);
   update(1000);
   for (AUDIOHANDLE handle : {unstarted, unstartedLoop, shortOne})
   {
      EXPECT_FALSE(ownsSlot(handle));
      EXPECT_EQ(NULL_AUDIOHANDLE, alxPlay(handle)) << handle;
   }
}

TEST_F(AudioLayerTest, ALouderSoundTakesTheQuietestSlotAndTheLoopReturnsAfter500Ms)
{
   std::vector<AUDIOHANDLE> loops = fillWithLoops(0.5f);
   // Not louder than priority + score of any slot: nothing is made.
   EXPECT_EQ(NULL_AUDIOHANDLE, play(sound(0.4f)));
   EXPECT_EQ(NULL_AUDIOHANDLE, play(sound(0.5f)));

   AUDIOHANDLE loud = play(sound(0.8f));
   ASSERT_NE(NULL_AUDIOHANDLE, loud);
   EXPECT_FALSE(ownsSlot(loops[0])); // the first of equals
   for (U32 i = 1; i < loops.size(); ++i)
      EXPECT_TRUE(ownsSlot(loops[i])) << i;
   S32 looping = 0;
   alxGetSourcei(loops[0], AL_LOOPING, &looping);
   EXPECT_EQ(1, looping); // the handle still names the waiting loop

   alxStop(loud);
   update(499);
   EXPECT_FALSE(ownsSlot(loops[0]));
   update(1);
   EXPECT_TRUE(ownsSlot(loops[0]));
   EXPECT_TRUE(alxIsPlaying(loops[0]));
}

TEST_F(AudioLayerTest, AReturningLoopMayCullAQuieterSoundButNotAnEqualOne)
{
   std::vector<AUDIOHANDLE> loops = fillWithLoops(0.5f);
   AUDIOHANDLE loud = play(sound(0.8f));
   ASSERT_FALSE(ownsSlot(loops[0]));
   update(600);
   EXPECT_FALSE(ownsSlot(loops[0])); // every slot scores 0.5 or more
   alxSourcef(loops[7], AL_GAIN_LINEAR, 0.1f);
   update();
   EXPECT_TRUE(ownsSlot(loops[0]));
   EXPECT_FALSE(ownsSlot(loops[7]));
   EXPECT_TRUE(ownsSlot(loud));
   // The newly culled loop waits its 500 ms.
   alxStop(loud);
   update(499);
   EXPECT_FALSE(ownsSlot(loops[7]));
   update(1);
   EXPECT_TRUE(ownsSlot(loops[7]));
}

TEST_F(AudioLayerTest, StoppingACulledLoopEndsIt)
{
   std::vector<AUDIOHANDLE> loops = fillWithLoops(0.5f);
   AUDIOHANDLE loud = play(sound(0.8f));
   alxStop(loops[0]);
   alxStop(loud);
   update(1000);
   EXPECT_FALSE(ownsSlot(loops[0]));
   EXPECT_EQ(NULL_AUDIOHANDLE, alxPlay(loops[0]));
   // Its slot stays free for a newcomer, which culls nothing.
   EXPECT_TRUE(ownsSlot(play(sound(0.3f))));
   for (U32 i = 1; i < loops.size(); ++i)
      EXPECT_TRUE(ownsSlot(loops[i])) << i;
}

TEST_F(AudioLayerTest, DistanceFadesNewSoundsAndMutesThoseBeyondTheirRange)
{
   Audio::Description far = sound(0.1f);
   far.mIs3D = true;
   far.mReferenceDistance = 10.0f;
   far.mMaxDistance = 110.0f;
   MatrixF at60, at50;
   at60.setPosition(Point3F(0.0f, 60.0f, 0.0f)); // factor 0.5: score 0.05
   at50.setPosition(Point3F(0.0f, 50.0f, 0.0f)); // factor 0.6: score 0.06
   EXPECT_EQ(NULL_AUDIOHANDLE, alxCreateSource(&far, "sounds/long.wav", &at60));
   AUDIOHANDLE handle = alxPlay(alxCreateSource(&far, "sounds/long.wav", &at50));
   ASSERT_TRUE(ownsSlot(handle));

   F32 gain = -1.0f;
   update();
   OpenAL::alGetSourcef(alxFindSource(handle), AL_GAIN, &gain);
   EXPECT_FLOAT_EQ(alxLinearToGain(0.1f), gain);
   MatrixF listener;
   listener.setPosition(Point3F(0.0f, -100.0f, 0.0f)); // 150 away, beyond 110
   alxListenerMatrix(listener);
   update();
   OpenAL::alGetSourcef(alxFindSource(handle), AL_GAIN, &gain);
   EXPECT_FLOAT_EQ(0.0f, gain);
}

namespace
{
// The loopback device, opened through a setup that notes on which thread.
std::vector<std::thread::id> gOpenedOn;
ALCdevice* openNotingThread()
{
   gOpenedOn.push_back(std::this_thread::get_id());
   return LoopbackAudio::openDevice();
}
constexpr Audio::DeviceSetup kNotingSetup = {&openNotingThread, LoopbackAudio::kAttributes};

std::string evaluate(const char* script)
{
   const char* result = Con::evaluate(script);
   return result ? result : "";
}
} // namespace

// The scripts open the device ahead, on a worker; the driver's start takes
// that device over instead of opening another. A device opened ahead and
// never taken over closes with the layer; an open layer, or one already
// being opened, starts nothing; without the library nothing opens.
TEST_F(AudioLayerTest, ADeviceOpenedAheadIsTakenOverByTheDriversStart)
{
   EXPECT_EQ("0", evaluate("return OpenALBeginInitDriver();")); // open already
   alxClose();
   Audio::setDeviceSetup(&kNotingSetup);
   gOpenedOn.clear();

   EXPECT_EQ("1", evaluate("return OpenALBeginInitDriver();"));
   EXPECT_EQ("0", evaluate("return OpenALBeginInitDriver();"));
   EXPECT_EQ("1", evaluate("return OpenALInitDriver();"));
   ASSERT_EQ(1u, gOpenedOn.size());
   EXPECT_NE(std::this_thread::get_id(), gOpenedOn[0]);
   // The device taken over plays.
   AUDIOHANDLE handle = play(sound(1.0f));
   ASSERT_TRUE(ownsSlot(handle));
   EXPECT_TRUE(alxIsPlaying(handle));
   LoopbackAudio::render(200);
   EXPECT_TRUE(alxIsPlaying(handle));

   // Opened ahead, then the layer closed: the next start opens anew.
   alxClose();
   EXPECT_TRUE(alxBeginOpen());
   alxClose();
   EXPECT_FALSE(alxIsOpen());
   ASSERT_TRUE(alxOpen());
   ASSERT_EQ(3u, gOpenedOn.size());
   EXPECT_EQ(std::this_thread::get_id(), gOpenedOn[2]);
   EXPECT_TRUE(ownsSlot(play(sound(1.0f))));

   alxClose();
   OpenAL::setLibraryName("libthaum-no-such-openal.so.1");
   EXPECT_TRUE(alxBeginOpen());
   EXPECT_FALSE(alxOpen());
   EXPECT_FALSE(alxIsOpen());
   OpenAL::setLibraryName(nullptr);
   Audio::setDeviceSetup(&LoopbackAudio::kSetup);
   ASSERT_TRUE(alxOpen()); // as the fixture left it
}

namespace
{
// The loopback device behind a gate the test opens: the worker waits in
// openDevice, having said so, until the test lets it through. Should the
// main thread wait for the worker, the worker gives up waiting after a
// while (a hang is no failure report) and says so.
struct Gate
{
   std::mutex mutex;
   std::condition_variable changed;
   bool entered = false;
   bool open = false;
   bool gaveUp = false;
};
Gate* gGate = nullptr;
ALCdevice* openBehindGate()
{
   std::unique_lock<std::mutex> lock(gGate->mutex);
   gGate->entered = true;
   gGate->changed.notify_all();
   gGate->gaveUp =
       !gGate->changed.wait_for(lock, std::chrono::seconds(60), [] { return gGate->open; });
   lock.unlock();
   return openNotingThread();
}
constexpr Audio::DeviceSetup kGatedSetup = {&openBehindGate, LoopbackAudio::kAttributes};

std::vector<bool> gReported;
void noteOpened(bool opened)
{
   gReported.push_back(opened);
}
} // namespace

// An open asked for after a frame starts nothing until the main loop has
// drawn one; then a worker opens the device while every entry point goes on
// without waiting for it (a wait would hang here, as the worker is held in
// the device's open), and the next step after a frame takes it over and
// reports it.
TEST_F(AudioLayerTest, AnOpenAskedForAfterAFrameNeverHoldsUpTheMainThread)
{
   alxClose();
   Gate gate;
   gGate = &gate;
   Audio::setDeviceSetup(&kGatedSetup);
   gOpenedOn.clear();
   gReported.clear();

   gate.open = true;
   ASSERT_TRUE(alxOpenAfterFrame(&noteOpened));
   EXPECT_FALSE(alxOpenAfterFrame(&noteOpened));
   EXPECT_TRUE(alxIsOpening());
   EXPECT_EQ(AlxOpening::Pending, alxFinishOpening());
   alxClose(); // waits for the worker, had one been started
   EXPECT_TRUE(gOpenedOn.empty()) << "the device was opened before a frame was drawn";
   EXPECT_FALSE(alxIsOpening());

   gate.open = false;
   gate.entered = false;
   ASSERT_TRUE(alxOpenAfterFrame(&noteOpened));
   alxFrameDrawn();
   {
      std::unique_lock<std::mutex> lock(gate.mutex);
      ASSERT_TRUE(
          gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.entered; }))
          << "no worker opened the device";
   }
   // The worker is inside the device's open: the main thread plays on.
   const Audio::Description d = sound(1.0f);
   EXPECT_EQ(NULL_AUDIOHANDLE, alxCreateSource(&d, "sounds/long.wav"));
   EXPECT_EQ(NULL_AUDIOHANDLE, alxPlay(1));
   update();
   alxListenerf(AL_GAIN_LINEAR, 0.5f);
   alxListenerMatrix(MatrixF());
   alxStopAll();
   EXPECT_TRUE(alxSetChannelVolume(2, 0.5f));
   EXPECT_FALSE(alxIsPlaying(1));
   EXPECT_FALSE(alxIsOpen());
   EXPECT_TRUE(alxIsOpening());
   EXPECT_EQ(AlxOpening::Pending, alxFinishOpening());
   alxFrameDrawn();
   EXPECT_TRUE(gReported.empty());

   {
      std::lock_guard<std::mutex> lock(gate.mutex);
      EXPECT_FALSE(gate.gaveUp) << "the main thread waited for the worker";
      gate.open = true;
   }
   gate.changed.notify_all();
   EXPECT_EQ(AlxOpening::Opened, finishAfterFrames());
   EXPECT_EQ(std::vector<bool>{true}, gReported);
   ASSERT_EQ(1u, gOpenedOn.size());
   EXPECT_NE(std::this_thread::get_id(), gOpenedOn[0]);
   EXPECT_TRUE(alxIsOpen());
   EXPECT_FALSE(alxIsOpening());
   EXPECT_EQ(AlxOpening::None, alxFinishOpening());
   EXPECT_FALSE(alxOpenAfterFrame(&noteOpened)); // open already
   // The device taken over plays.
   AUDIOHANDLE handle = play(sound(1.0f));
   ASSERT_TRUE(ownsSlot(handle));
   LoopbackAudio::render(200);
   EXPECT_TRUE(alxIsPlaying(handle));
   EXPECT_EQ(std::vector<bool>{true}, gReported);

   gGate = nullptr;
   alxClose();
   Audio::setDeviceSetup(&LoopbackAudio::kSetup);
   ASSERT_TRUE(alxOpen()); // as the fixture left it
}

// Without the library the open asked for ends reported as failed and the
// layer stays closed; closing forgets an open asked for; the driver's own
// start takes one over at once; and the script function names the script
// callback told how it ended.
TEST_F(AudioLayerTest, AnOpenAskedForAfterAFrameEndsInOneReportOrIsSuperseded)
{
   alxClose();
   gReported.clear();
   OpenAL::setLibraryName("libthaum-no-such-openal.so.1");
   ASSERT_TRUE(alxOpenAfterFrame(&noteOpened));
   alxFrameDrawn();
   EXPECT_EQ(AlxOpening::Failed, finishAfterFrames());
   EXPECT_EQ(std::vector<bool>{false}, gReported);
   EXPECT_FALSE(alxIsOpen());
   EXPECT_FALSE(alxIsOpening());
   EXPECT_FALSE(OpenAL::isLoaded());
   OpenAL::setLibraryName(nullptr);

   // Closed before a frame, or while the worker opens: nothing is reported,
   // nothing stays open.
   ASSERT_TRUE(alxOpenAfterFrame(&noteOpened));
   alxClose();
   EXPECT_FALSE(alxIsOpening());
   ASSERT_TRUE(alxOpenAfterFrame(&noteOpened));
   alxFrameDrawn();
   alxClose();
   EXPECT_FALSE(alxIsOpening());
   EXPECT_EQ(AlxOpening::None, finishAfterFrames());
   EXPECT_FALSE(alxIsOpen());
   EXPECT_EQ(std::vector<bool>{false}, gReported);

   // The driver's start opens at once in place of the open asked for.
   ASSERT_TRUE(alxOpenAfterFrame(&noteOpened));
   ASSERT_TRUE(alxOpen());
   EXPECT_FALSE(alxIsOpening());
   alxFrameDrawn();
   EXPECT_EQ(AlxOpening::None, alxFinishOpening());
   EXPECT_EQ(std::vector<bool>{false}, gReported);

   alxClose();
   evaluate("function noteSoundOpened(%opened) { $noteSoundOpened = $noteSoundOpened @ %opened; }");
   evaluate("$noteSoundOpened = \"\";");
   EXPECT_EQ("0", evaluate(("return OpenALInitDriverAfterFrame(\"" + std::string(300, 'x') +
                            "\");").c_str()));
   EXPECT_FALSE(alxIsOpening());
   EXPECT_EQ("1", evaluate("return OpenALInitDriverAfterFrame(\"noteSoundOpened\");"));
   EXPECT_EQ("0", evaluate("return OpenALInitDriverAfterFrame(\"noteSoundOpened\");"));
   alxFrameDrawn();
   EXPECT_EQ(AlxOpening::Opened, finishAfterFrames());
   EXPECT_EQ("1", evaluate("return $noteSoundOpened;"));
   EXPECT_TRUE(alxIsOpen()); // as the fixture left it
}
