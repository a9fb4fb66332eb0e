// The video texture: Ogg headers of files written page by page
// (makeTheoraFiles.py), the frame conversion against a reference of its
// tables in Python (yuvReference.py), and playback with the stand-in
// decoder on the loopback device, its clock moved only by the decoder
// thread's sleeps.
#include "theoraTextureFixture.h"

#include "audio/magicalPendrel.h"
#include "audio/theoraTexture.h"
#include "console/console.h"
#include "gfx/Null/gfxNullDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// --- headers -------------------------------------------------------------------------------------

struct HeaderCase
{
   const char* file;
   const char* message;
};

const HeaderCase kHeaderCases[] = {
    {"sounds/noBegin.ogv", "TheoraTexture::parseHeaders - No theora stream headers found."},
    {"sounds/vorbisOnly.ogv", "TheoraTexture::parseHeaders - No theora stream headers found."},
    {"sounds/theoraCut.ogv",
     "TheoraTexture::parseHeaders - End of file while searching for codec headers."},
    {"sounds/bothCut.ogv",
     "TheoraTexture::parseHeaders - End of file while searching for codec headers."},
};

void expectHeaderFailures(const std::function<bool(const std::string&)>& logHas)
{
   for (const HeaderCase& c : kHeaderCases)
   {
      SCOPED_TRACE(c.file);
      TheoraTexture texture;
      EXPECT_FALSE(texture.setFile(c.file, true, false));
      EXPECT_FALSE(texture.isLoaded());
      EXPECT_FALSE(texture.isPlaying());
      EXPECT_TRUE(logHas(c.message));
      EXPECT_TRUE(logHas("TheoraTexture::setFile - Failed to parse Ogg headers"));
      std::lock_guard<std::mutex> guard(gVideoLogLock);
      gVideoLog.clear();
   }
}

TEST_F(TheoraTextureTest, FilesWithoutWholeTheoraHeadersAreRefusedWithTheirMessage)
{
   expectHeaderFailures(videoLogHas);
}

TEST_F(TheoraTextureTest, TheLibraryDecoderRefusesTheSameFiles)
{
   std::string error;
   if (!createLibTheoraDecoder(error))
      GTEST_SKIP() << error;
   TheoraTexture::setDecoderFactory(nullptr);
   expectHeaderFailures(videoLogHas);
}

TEST_F(TheoraTextureTest, AMissingDecoderLibraryIsNamed)
{
   TheoraTexture::setDecoderFactory(
       [](std::string& error) { return createLibTheoraDecoder(error, "libtheora-absent.so.0"); });
   TheoraTexture texture;
   EXPECT_FALSE(texture.setFile("sounds/bars.ogv", true, false));
   EXPECT_FALSE(texture.isLoaded());
   EXPECT_TRUE(videoLogHas("libtheora-absent.so.0"));
}

TEST_F(TheoraTextureTest, AMissingFileIsReported)
{
   TheoraTexture texture;
   EXPECT_FALSE(texture.setFile("sounds/none.ogv", true, false));
   EXPECT_TRUE(videoLogHas("TheoraTexture::setFile - Theora file 'sounds/none.ogv' not found."));
}

TEST_F(TheoraTextureTest, AVideoLoadsWithItsFrameSizeAndPicture)
{
   TheoraTexture texture;
   ASSERT_TRUE(texture.setFile("sounds/withSound.ogv", false, false));
   EXPECT_TRUE(texture.isLoaded());
   EXPECT_FALSE(texture.isPlaying());
   EXPECT_TRUE(texture.hasAudio());
   ASSERT_NE(nullptr, texture.getBitmap());
   EXPECT_EQ(80u, texture.getBitmap()->getWidth());
   EXPECT_EQ(64u, texture.getBitmap()->getHeight());
   EXPECT_EQ(80u, texture.getTexture().getWidth());
   EXPECT_TRUE(videoLogHas("Ogg logical stream 7e01 is Theora 80x64 10.00 fps video"));
   EXPECT_TRUE(videoLogHas("      - Frame content is 64x48 with offset (8,8)."));
   EXPECT_TRUE(videoLogHas("Ogg logical stream 7e02 is Vorbis 1 channel 22050 Hz audio."));
}

TEST_F(TheoraTextureTest, TheLibraryDecoderPlaysAnEncodedVideoRightWayUp)
{
   std::string error;
   if (!createLibTheoraDecoder(error))
      GTEST_SKIP() << error;
   const int encoded =
       std::system((std::string("python3 '") + THAUM_FIXTURES + "/../audio/encodeTheora.py' '" +
                    (mRoot / "sounds/real.ogv") + "' >/dev/null 2>&1")
                       .c_str());
   if (WEXITSTATUS(encoded) == 3)
      GTEST_SKIP() << "no Theora encoder";
   ASSERT_EQ(0, encoded);
   scan();
   TheoraTexture::setDecoderFactory(nullptr);
   VideoClock clock;
   TheoraTexture texture;
   texture.setClock(&clock);
   ASSERT_TRUE(texture.setFile("sounds/real.ogv", false, false));
   EXPECT_TRUE(videoLogHas("      - Frame content is 64x48 with offset (8,16)."));
   texture.runPlayback();
   EXPECT_EQ(500u, clock.ticks()); // five frames at 10 fps, each waited for
   // The picture's quarters (red, blue / green, white) at the bitmap's
   // top left; lossy, so within a margin.
   const struct
   {
      U32 x, y;
      ColorI colour;
   } probes[] = {{16, 12, ColorI(254, 0, 0)},
                 {48, 12, ColorI(0, 0, 255)},
                 {16, 36, ColorI(0, 255, 1)},
                 {48, 36, ColorI(254, 254, 254)}};
   for (const auto& p : probes)
   {
      const U8* rgb = texture.getBitmap()->getAddress(p.x, p.y);
      const ColorI got(rgb[0], rgb[1], rgb[2]);
      EXPECT_LE(std::abs(S32(got.red) - S32(p.colour.red)), 24) << p.x << "," << p.y;
      EXPECT_LE(std::abs(S32(got.green) - S32(p.colour.green)), 24) << p.x << "," << p.y;
      EXPECT_LE(std::abs(S32(got.blue) - S32(p.colour.blue)), 24) << p.x << "," << p.y;
   }
}

// --- conversion ----------------------------------------------------------------------------------

// The bitmap the reference makes of the planes, converted at (x0, y0) into
// a bitmap of the given size whose bytes start as fill.
std::vector<U8> referenceBitmap(const TempDir& dir, const StandInVideo::Planes& p, U32 x0, U32 y0,
                                U32 width, U32 height, U8 fill)
{
   std::vector<U8> bytes;
   const S32 numbers[] = {p.width, p.height, p.yStride,  p.width / 2, p.height / 2, p.cStride,
                          S32(x0), S32(y0),  S32(width), S32(height), S32(fill)};
   for (S32 n : numbers)
      appendLE(bytes, U32(n), 4);
   bytes.insert(bytes.end(), p.y.begin(), p.y.end());
   bytes.insert(bytes.end(), p.u.begin(), p.u.end());
   bytes.insert(bytes.end(), p.v.begin(), p.v.end());
   writeFileBytes(dir / "planes.bin", bytes);
   EXPECT_TRUE(runQuietly(std::string("python3 '") + THAUM_FIXTURES +
                          "/../audio/yuvReference.py' '" + (dir / "planes.bin") + "' '" +
                          (dir / "expected.rgb") + "'"));
   return readFileBytes(dir / "expected.rgb");
}

void expectSameBitmap(const std::vector<U8>& expected, const GBitmap& bitmap)
{
   const U32 width = bitmap.getWidth();
   ASSERT_EQ(expected.size(), size_t(width) * bitmap.getHeight() * 3);
   U32 wrong = 0;
   for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i] != bitmap.getBits()[i] && wrong++ < 5)
         ADD_FAILURE() << "pixel (" << (i / 3) % width << ", " << (i / 3) / width << ") byte "
                       << i % 3 << ": " << int(bitmap.getBits()[i]) << ", reference "
                       << int(expected[i]);
   EXPECT_EQ(0u, wrong);
}

TEST_F(TheoraTextureTest, AConvertedFrameEqualsTheReferenceOfTheTables)
{
   VideoClock clock;
   TheoraTexture texture; // stopped before its clock goes
   texture.setClock(&clock);
   ASSERT_TRUE(texture.setFile("sounds/noise.ogv", false, false));
   texture.runPlayback();
   StandInVideo::Planes planes = StandInVideo::state().last;
   ASSERT_EQ(80, planes.width);
   ASSERT_EQ(96, planes.yStride);
   TempDir dir;
   expectSameBitmap(referenceBitmap(dir, planes, 8, 8, 80, 64, 0), *texture.getBitmap());
}

TEST_F(TheoraTextureTest, EveryPlaneIsReadAtItsOwnOffsetAndStride)
{
   TheoraFrameInfo info;
   info.frameWidth = 80;
   info.frameHeight = 64;
   info.pictureWidth = 64;
   info.pictureHeight = 48;
   const StandInVideo::Planes planes = StandInVideo::makePlanes(info, 1, 77);
   TheoraPicture picture;
   picture.y = {planes.y.data(), 80, 64, planes.yStride};
   picture.u = {planes.u.data(), 40, 32, planes.cStride};
   picture.v = {planes.v.data(), 40, 32, planes.cStride};
   // Offsets even and odd; bitmaps of the frame's size and smaller (a kept
   // texture of an earlier, smaller video).
   const struct
   {
      U32 x0, y0, width, height;
   } cases[] = {{8, 8, 80, 64}, {0, 0, 80, 64}, {9, 7, 80, 64}, {8, 8, 40, 30}, {79, 63, 80, 64}};
   TempDir dir;
   for (const auto& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.width << "x" << c.height);
      GBitmap bitmap(c.width, c.height, false, GFXFormatR8G8B8);
      std::memset(bitmap.getWritableBits(), 0x5A, bitmap.getSurfaceSize(0));
      theoraConvertPicture(picture, c.x0, c.y0, bitmap);
      expectSameBitmap(referenceBitmap(dir, planes, c.x0, c.y0, c.width, c.height, 0x5A), bitmap);
   }
}

// --- the time keeper -----------------------------------------------------------------------------

TEST(MagicalPendrel, TheClockAdvancesByEveryBufferUpToTheOneHeard)
{
   MagicalPendrel keeper;
   keeper.addBuffer(1, 0.25);
   keeper.addBuffer(2, 0.5);
   keeper.addBuffer(3, 0.125);
   EXPECT_DOUBLE_EQ(0.75, keeper.advancetime(2)); // buffers 1 and 2
   EXPECT_DOUBLE_EQ(0.0, keeper.advancetime(2));  // the same buffer again
   EXPECT_EQ(1u, keeper.getRecordCount());
   keeper.addBuffer(1, 1.0); // buffer 1 comes back, queued after 3
   EXPECT_DOUBLE_EQ(0.125, keeper.advancetime(3));
   EXPECT_DOUBLE_EQ(1.0, keeper.advancetime(1));
   EXPECT_EQ(0u, keeper.getRecordCount());
   EXPECT_DOUBLE_EQ(0.0, keeper.advancetime(7)); // never queued: a warning, nothing
}

TEST(MagicalPendrel, RecordsAreNotReusedOnceTheirBlocksAreFreed)
{
   MagicalPendrel keeper;
   for (U32 round = 0; round < 3; ++round)
   {
      // More records than one block holds, all played at once: the blocks
      // go back to the heap, and the next round must carve new ones.
      for (U32 i = 0; i < 1500; ++i)
         keeper.addBuffer(i + 1, 0.001);
      EXPECT_NEAR(1.5, keeper.advancetime(1500), 1e-9);
      EXPECT_EQ(0u, keeper.getRecordCount());
      keeper.addBuffer(9, 0.5);
      keeper.addBuffer(10, 0.25);
      EXPECT_DOUBLE_EQ(0.75, keeper.advancetime(10));
   }
   keeper.addBuffer(4, 0.5);
   keeper.reset();
   keeper.addBuffer(4, 0.25);
   EXPECT_DOUBLE_EQ(0.25, keeper.advancetime(4));
}

// --- playback ------------------------------------------------------------------------------------

TEST_F(TheoraTextureTest, WithoutSoundFramesShowAtTheirTimesOnTheTickCount)
{
   VideoClock clock;
   TheoraTexture texture; // stopped before its clock goes
   texture.setClock(&clock);
   watch(texture, clock);
   ASSERT_TRUE(texture.setFile("sounds/bars.ogv", true, false));
   EXPECT_FALSE(texture.hasAudio());
   serveUntilEnded(texture);
   const std::vector<StandInVideo::Shown> frames = shown();
   ASSERT_EQ(12u, frames.size());
   for (U32 n = 0; n < frames.size(); ++n)
   {
      EXPECT_EQ(n, frames[n].frame);
      EXPECT_GE(frames[n].clock, (n + 1) / 10.0 - 1e-9) << n;
      EXPECT_LT(frames[n].clock, (n + 1) / 10.0 + 0.003) << n;
   }
   EXPECT_NEAR(clock.ticks() * 0.001, texture.getTime(), 1e-9);
}

// Samples of the sound track: 2 s at 22050 Hz.
constexpr F64 kTrackSeconds = 2.0;
// The longest buffer the track's packets fill (blocks of 2048 samples give
// at most 1024 new samples a packet), and room for the mixer's resampling.
constexpr F64 kBufferSlack = 1024.0 / 22050.0 + 0.005;

TEST_F(TheoraTextureTest, WithSoundTheClockFollowsTheBuffersHeardAndPlaybackEndsWithTheSound)
{
   VideoClock clock(mixLoopback);
   TheoraTexture texture; // stopped before its clock goes
   texture.setClock(&clock);
   watch(texture, clock);
   ASSERT_TRUE(texture.setFile("sounds/withSound.ogv", true, false));
   ASSERT_TRUE(texture.hasAudio());
   ASSERT_NE(NULL_AUDIOHANDLE, texture.getAudioHandle());
   serveUntilEnded(texture);
   const std::vector<StandInVideo::Shown> frames = shown();
   ASSERT_EQ(20u, frames.size());
   for (U32 n = 0; n < frames.size(); ++n)
   {
      SCOPED_TRACE(n);
      EXPECT_EQ(n, frames[n].frame);
      // The clock is the end of the buffer being heard.
      EXPECT_GE(frames[n].clock, frames[n].rendered - 0.005);
      EXPECT_LE(frames[n].clock, frames[n].rendered + kBufferSlack);
      if (n + 1 < frames.size())
         EXPECT_GE(frames[n].clock, (n + 1) / 10.0 - 1e-9);
   }
   // The last frame waited for the sound's end: the sound was heard out.
   EXPECT_NEAR(kTrackSeconds, frames.back().clock, 1e-6);
   EXPECT_GE(clock.mixedSeconds(), kTrackSeconds - kBufferSlack);
   EXPECT_FALSE(texture.isPlaying());
   EXPECT_EQ(NULL_AUDIOHANDLE, texture.getAudioHandle());
}

TEST_F(TheoraTextureTest, LateFramesAreDroppedButOneShowsEverySecond)
{
   VideoClock clock(mixLoopback);
   TheoraTexture texture; // stopped before its clock goes
   texture.setClock(&clock);
   watch(texture, clock, 250); // every frame costs a quarter second
   ASSERT_TRUE(texture.setFile("sounds/withSound.ogv", true, false));
   serveUntilEnded(texture);
   const std::vector<StandInVideo::Shown> frames = shown();
   EXPECT_EQ(20u, StandInVideo::state().decoded);
   ASSERT_GE(frames.size(), 2u);
   EXPECT_LT(frames.size(), 10u);
   EXPECT_NE(0u, frames.front().frame); // the first frame was already late
   F64 previous = 0.0;
   for (size_t i = 0; i < frames.size(); ++i)
   {
      SCOPED_TRACE(i);
      if (i > 0)
         EXPECT_GT(frames[i].frame, frames[i - 1].frame);
      // Never more than a second, one frame's cost and one buffer apart.
      EXPECT_LE(frames[i].clock - previous, 1.0 + 0.25 + kBufferSlack);
      previous = frames[i].clock;
   }
}

TEST_F(TheoraTextureTest, StopEndsTheThreadInEveryState)
{
   for (const char* file : {"sounds/withSound.ogv", "sounds/bars.ogv"})
      for (U32 servedPasses : {0u, 1u, 5u})
      {
         SCOPED_TRACE(testing::Message() << file << " " << servedPasses);
         VideoClock clock(mixLoopback);
         TheoraTexture texture; // stopped before its clock goes
         texture.setClock(&clock);
         ASSERT_TRUE(texture.setFile(file, true, false));
         // Without service the thread waits for its sound: stop frees it.
         for (U32 i = 0; i < servedPasses; ++i)
            texture.service();
         texture.stop();
         EXPECT_FALSE(texture.isPlaying());
         EXPECT_EQ(NULL_AUDIOHANDLE, texture.getAudioHandle());
         EXPECT_TRUE(texture.isLoaded());
         // The file stays loaded and starts again.
         ASSERT_TRUE(texture.setFile(file, true, true));
         EXPECT_TRUE(texture.isPlaying() || !texture.isLoaded());
      }
}

TEST_F(TheoraTextureTest, AVideoWhoseSoundGetsNoSourcePlaysSilentlyOnTheTickCount)
{
   alxClose(); // no device: no sound source
   VideoClock clock;
   TheoraTexture texture; // stopped before its clock goes
   texture.setClock(&clock);
   watch(texture, clock);
   ASSERT_TRUE(texture.setFile("sounds/withSound.ogv", true, false));
   EXPECT_FALSE(texture.hasAudio());
   EXPECT_TRUE(videoLogHas("Could not alxCreateSource for oggMixedStream."));
   serveUntilEnded(texture);
   EXPECT_EQ(20u, shown().size());
   EXPECT_NEAR(2.0, shown().back().clock, 0.003);
}
} // namespace
