// Streamed sounds on the loopback device: a long Ogg Vorbis file plays to its
// end in the time it lasts with the decoder's positions, seeks while playing
// or paused, WAV streams find their samples by walking the chunks, a stream
// that finished leaves its source alone, and a culled stream comes back into
// the slot culled for it, reopening its file by its own copy of the name.
#include "audioLayerSupport.h"

#include "../core/consoleCapture.h"

#include <string>

namespace
{
// 20 s stereo at 44100 Hz: 176400 bytes a second. The ring of 16 pieces of
// 64 KB holds 262144 frames.
constexpr F32 kMusicSeconds = 20.0f;
constexpr F32 kRingSeconds = 262144.0f / 44100.0f;
constexpr F32 kPieceSeconds = 16384.0f / 44100.0f;

class AudioStreamTest : public AudioLayerTest
{
protected:
   void SetUp() override
   {
      AudioLayerTest::SetUp();
      ASSERT_TRUE(OggFixtures::get().ok());
      writeFileBytes(mRoot / "sounds/music.ogg", OggFixtures::get().bytes("long.ogg"));
      scan();
   }
   static AUDIOHANDLE stream(const char* file, bool looping = false)
   {
      Audio::Description d = sound(1.0f, looping, true);
      return alxCreateSource(&d, file);
   }
   // Renders and updates in steps of 100 ms while the sound plays (at most
   // limitMs); the rendered milliseconds.
   static U32 playOut(AUDIOHANDLE handle, U32 limitMs, std::vector<F32>* positions = nullptr)
   {
      U32 played = 0;
      while (alxIsPlaying(handle) && played < limitMs)
      {
         LoopbackAudio::render(100);
         played += 100;
         update();
         if (positions)
            positions->push_back(alxGetStreamPosition(handle));
      }
      return played;
   }
   static ALint sourceState(ALuint source)
   {
      ALint state = 0;
      OpenAL::alGetSourcei(source, AL_SOURCE_STATE, &state);
      return state;
   }
};
} // namespace

TEST_F(AudioStreamTest, ALongOggStreamPlaysToItsEndWithTheDecodersPositions)
{
   AUDIOHANDLE handle = stream("sounds/music.ogg");
   ASSERT_NE(NULL_AUDIOHANDLE, handle);
   EXPECT_FLOAT_EQ(kMusicSeconds, alxGetStreamDuration(handle));
   EXPECT_NEAR(kRingSeconds, alxGetStreamPosition(handle), 1e-3);

   alxPlay(handle);
   std::vector<F32> positions;
   U32 played = playOut(handle, 30000, &positions);
   // Every piece is heard once: no gap, no repeat.
   EXPECT_NEAR(kMusicSeconds * 1000, F32(played), 150.0f);
   for (size_t i = 0; i < positions.size(); ++i)
   {
      const F32 heard = 0.1f * F32(i + 1);
      const F32 expected = std::min(heard + kRingSeconds, kMusicSeconds);
      EXPECT_NEAR(expected, positions[i], kPieceSeconds + 0.01f) << "after " << heard << " s";
      if (i > 0)
         EXPECT_GE(positions[i], positions[i - 1]);
   }
   EXPECT_FLOAT_EQ(kMusicSeconds, positions.back());
   EXPECT_FALSE(ownsSlot(handle));
   EXPECT_NE(nullptr, alxFindAudioStreamSource(handle)); // until stopped
   alxStop(handle);
   EXPECT_EQ(nullptr, alxFindAudioStreamSource(handle));
   EXPECT_FLOAT_EQ(-1.0f, alxGetStreamPosition(handle));
}

TEST_F(AudioStreamTest, SeeksMoveAPlayingOrPausedStreamButNotAStoppedOne)
{
   AUDIOHANDLE unstarted = stream("sounds/music.ogg");
   EXPECT_FALSE(alxSetStreamPosition(unstarted, 5.0f));
   EXPECT_NEAR(kRingSeconds, alxGetStreamPosition(unstarted), 1e-3);
   EXPECT_FALSE(alxSetStreamPosition(NULL_AUDIOHANDLE, 5.0f));
   alxStop(unstarted);

   AUDIOHANDLE handle = alxPlay(stream("sounds/music.ogg"));
   LoopbackAudio::render(1000);
   update();
   const ALuint source = alxFindSource(handle);
   OpenAL::alSourcePause(source);
   EXPECT_TRUE(alxSetStreamPosition(handle, 10.0f));
   EXPECT_EQ(AL_PAUSED, sourceState(source));
   EXPECT_NEAR(10.0f + kRingSeconds, alxGetStreamPosition(handle), 1e-3);

   OpenAL::alSourcePlay(source);
   U32 played = playOut(handle, 30000);
   EXPECT_NEAR(10000.0f, F32(played), 150.0f); // the last ten seconds, once
}

TEST_F(AudioStreamTest, ThePlayedPositionTrailsTheDecoderByWhatIsQueued)
{
   AUDIOHANDLE handle = alxPlay(stream("sounds/music.ogg"));
   EXPECT_NEAR(0.0f, alxGetStreamPlayedPosition(handle), 0.01f);
   const struct
   {
      U32 renderMs;
      F32 heard;
   } steps[] = {{1000, 1.0f}, {2500, 3.5f}};
   for (const auto& step : steps)
   {
      for (U32 done = 0; done < step.renderMs; done += 100)
      {
         LoopbackAudio::render(100);
         update();
      }
      EXPECT_NEAR(step.heard, alxGetStreamPlayedPosition(handle), 0.05f) << step.heard;
      EXPECT_NEAR(step.heard + kRingSeconds, alxGetStreamPosition(handle), kPieceSeconds + 0.01f);
   }
   // A seek: heard from there on.
   EXPECT_TRUE(alxSetStreamPosition(handle, 12.0f));
   EXPECT_NEAR(12.0f, alxGetStreamPlayedPosition(handle), 0.01f);
   EXPECT_FLOAT_EQ(-1.0f, alxGetStreamPlayedPosition(NULL_AUDIOHANDLE));
}

TEST_F(AudioStreamTest, AWavStreamFindsItsSamplesPastOtherChunks)
{
   std::vector<U8> longFormat = wavFormatChunk(1, 1, 8000, 8).body;
   longFormat.insert(longFormat.end(), {0, 0}); // an 18-byte format chunk
   std::vector<U8> samples(8000, 200);
   writeFileBytes(mRoot / "sounds/chunky.wav",
                  wavFile({{"LIST", std::vector<U8>(27, 'x')},
                           {"fmt ", longFormat},
                           {"fact", {1, 2, 3, 4}},
                           {"data", samples}}));
   scan();
   AUDIOHANDLE handle = alxPlay(stream("sounds/chunky.wav"));
   EXPECT_NEAR(1000.0f, F32(playOut(handle, 5000)), 150.0f);

   ConsoleCapture capture;
   EXPECT_FLOAT_EQ(-1.0f, alxGetStreamPosition(handle));
   EXPECT_FLOAT_EQ(-1.0f, alxGetStreamDuration(handle));
   EXPECT_EQ((std::vector<std::string>{"GetElapsedTime not implemented in WaveStreams yet",
                                       "GetTotalTime not implemented in WaveStreams yet"}),
             capture.warnings());
   EXPECT_EQ(NULL_AUDIOHANDLE, alxPlay(stream("sounds/short.mp3")));
}

// A looping stream of a file far shorter than one buffer plays on: its file
// is read again within each buffer, and the sound keeps its slot.
TEST_F(AudioStreamTest, AShortLoopingWavStreamPlaysOn)
{
   std::vector<U8> samples(800); // 0.1 s at 8000 Hz
   for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = U8(i % 20 < 10 ? 40 : 216);
   writeFileBytes(mRoot / "sounds/blip.wav",
                  wavFile({wavFormatChunk(1, 1, 8000, 8), {"data", samples}}));
   scan();
   AUDIOHANDLE handle = alxPlay(stream("sounds/blip.wav", true));
   ASSERT_TRUE(ownsSlot(handle));
   EXPECT_EQ(3000u, playOut(handle, 3000));
   EXPECT_TRUE(alxIsPlaying(handle));
   EXPECT_EQ(AL_PLAYING, sourceState(alxFindSource(handle)));
}

// A frame longer than the whole queue (the ring of a stream) lets its source
// run dry: the stream is refilled and plays on, and is heard to its end.
TEST_F(AudioStreamTest, AStreamThatRanDryPlaysOnAfterALongFrame)
{
   AUDIOHANDLE handle = alxPlay(stream("sounds/music.ogg"));
   LoopbackAudio::render(U32(kRingSeconds * 1000) + 500);
   update();
   EXPECT_TRUE(ownsSlot(handle));
   LoopbackAudio::render(100);
   update();
   EXPECT_TRUE(alxIsPlaying(handle));
   EXPECT_GT(playOut(handle, 30000), 10000u);
}

TEST_F(AudioStreamTest, AFinishedStreamLeavesItsSourceAlone)
{
   writeFileBytes(mRoot / "sounds/tune.ogg", OggFixtures::get().bytes("stereo.ogg")); // 1.5 s
   scan();
   AUDIOHANDLE handle = alxPlay(stream("sounds/tune.ogg"));
   const ALuint source = alxFindSource(handle);
   EXPECT_NEAR(1500.0f, F32(playOut(handle, 5000)), 150.0f);
   for (int i = 0; i < 3; ++i)
   {
      LoopbackAudio::render(100);
      update();
   }
   EXPECT_FALSE(ownsSlot(handle));
   EXPECT_NE(AL_PLAYING, sourceState(source)); // it does not start over

   // The next sound on that source keeps its own buffer.
   AUDIOHANDLE next = play(sound(1.0f));
   ASSERT_EQ(source, alxFindSource(next));
   LoopbackAudio::render(100);
   update();
   ALint queued = 0;
   OpenAL::alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
   EXPECT_EQ(1, queued);
   alxStop(handle); // ending the old stream does not touch the source
   EXPECT_TRUE(alxIsPlaying(next));
}

TEST_F(AudioStreamTest, ACulledStreamComesBackIntoTheSlotCulledForIt)
{
   AUDIOHANDLE music = NULL_AUDIOHANDLE;
   {
      std::string name = "sounds/music.ogg";
      Audio::Description d = sound(0.5f, false, true);
      music = alxPlay(alxCreateSource(&d, name.c_str()));
      name.assign(name.size(), '?'); // the caller's text changes and goes
   }
   Audio::Description loop = sound(0.5f, true);
   std::vector<AUDIOHANDLE> loops;
   for (U32 i = 1; i < Audio::MaxSources; ++i)
      loops.push_back(play(loop));
   LoopbackAudio::render(500);
   update();

   AUDIOHANDLE loud = play(sound(0.8f)); // culls the stream in slot 0
   ASSERT_FALSE(ownsSlot(music));
   ASSERT_TRUE(ownsSlot(loud));
   alxSourcef(loops[3], AL_GAIN_LINEAR, 0.1f);
   update(500);
   EXPECT_TRUE(ownsSlot(music));
   EXPECT_FALSE(ownsSlot(loops[3]));
   ASSERT_NE(nullptr, alxFindAudioStreamSource(music));
   EXPECT_STREQ("sounds/music.ogg", alxFindAudioStreamSource(music)->getFileName());
   // It starts its file over and plays.
   EXPECT_NEAR(kRingSeconds, alxGetStreamPosition(music), 1e-3);
   LoopbackAudio::render(200);
   update();
   EXPECT_TRUE(alxIsPlaying(music));
}
