// The video texture's two threads: the main thread draws, asks the clock
// and updates the audio layer while the decoder thread converts frames,
// fills sound buffers and advances the clock, and stops it at any point.
// Built also with ThreadSanitizer (THAUM_TSAN), which reports any access
// the two make to shared state without a lock.
#include "theoraTextureFixture.h"

namespace
{
TEST_F(TheoraTextureTest, StopIsCleanWhileTheMainThreadDrawsAndAsksTheClock)
{
   for (const char* file : {"sounds/withSound.ogv", "sounds/bars.ogv"})
      for (U32 passes : {0u, 3u, 40u, 100000u})
      {
         SCOPED_TRACE(testing::Message() << file << " " << passes);
         VideoClock clock(mixLoopback);
         TheoraTexture texture; // stopped before its clock goes
         texture.setClock(&clock);
         ASSERT_TRUE(texture.setFile(file, true, false));
         F64 last = 0.0;
         for (U32 i = 0; i < passes && texture.isPlaying(); ++i)
         {
            texture.refreshTexture();
            const F64 now = texture.getTime();
            EXPECT_GE(now, last); // the clock never runs back
            last = now;
            alxUpdate();
            std::this_thread::yield();
         }
         texture.stop();
         EXPECT_FALSE(texture.isPlaying());
         EXPECT_EQ(NULL_AUDIOHANDLE, texture.getAudioHandle());
         texture.refreshTexture();
      }
}
} // namespace
