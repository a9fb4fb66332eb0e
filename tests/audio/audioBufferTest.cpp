// AudioBuffer through the resource manager: finding buffers by name (the
// ".ogg" stand-in for a ".wav" name, letter case, the cache), and filling
// OpenAL buffers on OpenAL Soft's null device from loose files and from a
// deflated zip member, with their sizes as OpenAL reports them; and the
// paths that give no buffer: a bad file, no context, no library.
#include "../core/consoleCapture.h"
#include "../core/resTestSupport.h"
#include "audioTestSupport.h"

#include "audio/audioBuffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// SetUp writes a small set of good and broken sound files below a temporary root, and scan then
// hands their folder to the resource manager. Each test gets a handle from AudioBuffer::find,
// which needs no OpenAL, and then asks it for an OpenAL buffer, which needs a current context.
// That is why an OpenALContext is made before getALBuffer wherever a buffer is expected. What
// OpenAL received is read back through query.
class AudioBufferTest : public DataRoot
{
protected:
   void SetUp() override
   {
      DataRoot::SetUp();
      ASSERT_TRUE(OggFixtures::get().ok());
      AudioBuffer::registerResourceTypes(*ResourceManager);
      std::filesystem::create_directories(mRoot / "sounds");
      writeFileBytes(mRoot / "sounds/steps.ogg", OggFixtures::get().bytes("stereo.ogg"));
      // Stored in capitals and asked for as step.wav. It holds 500 one-byte mono samples at 128,
      // the middle of unsigned 8-bit sound.
      writeFileBytes(mRoot / "sounds/STEP.WAV",
                     wavFile({wavFormatChunk(1, 1, 11025, 8), {"data", std::vector<U8>(500, 128)}}));
      // 800 bytes of 16-bit stereo are 200 frames of 4 bytes.
      writeFileBytes(mRoot / "sounds/voice.wav",
                     wavFile({wavFormatChunk(1, 2, 22050, 16), {"data", std::vector<U8>(800, 1)}}));
      writeFileBytes(mRoot / "sounds/broken.wav", std::vector<U8>(40, 'x'));
      writeFileBytes(mRoot / "sounds/broken.ogg", std::vector<U8>(40, 'x'));
      writeFileBytes(mRoot / "sounds/three.ogg", OggFixtures::get().bytes("three.ogg"));
      scan();
   }
   void scan()
   {
      const char* paths[] = {"sounds"};
      ResourceManager->setModPaths(1, paths);
   }
   // size, bits, channels and frequency of an OpenAL buffer
   static std::vector<ALint> query(ALuint buffer)
   {
      std::vector<ALint> values;
      for (ALenum parameter : {AL_SIZE, AL_BITS, AL_CHANNELS, AL_FREQUENCY})
      {
         // The -1 stays if OpenAL refuses the query, so the comparison fails instead of using a
         // stray value. The expected lists follow the order of the parameters above.
         ALint value = -1;
         OpenAL::alGetBufferi(buffer, parameter, &value);
         values.push_back(value);
      }
      return values;
   }
};

TEST_F(AudioBufferTest, FindTakesTheOggFileForAWavNameAndIgnoresCase)
{
   struct Case
   {
      const char* asked;
      const char* registeredAs; // null: not found
   };
   const Case cases[] = {
       {"sounds/steps.wav", "sounds/steps.ogg"}, {"sounds/STEPS.Wav", "sounds/steps.ogg"},
       {"sounds/step.wav", "sounds/step.wav"},   {"sounds/voice.wav", "sounds/voice.wav"},
       {"sounds/none.wav", nullptr},             {"sounds/none.ogg", nullptr},
       {"", nullptr},
   };
   for (const Case& c : cases)
   {
      Resource<AudioBuffer> buffer = AudioBuffer::find(c.asked);
      ASSERT_EQ(c.registeredAs != nullptr, bool(buffer)) << c.asked;
      if (buffer)
      {
         // Case is ignored because the file on disk is STEP.WAV while the table says step.wav.
         EXPECT_STRCASEEQ(c.registeredAs, buffer->getFileName()) << c.asked;
      }
   }
}

TEST_F(AudioBufferTest, EveryRequestForAFileSharesOneBuffer)
{
   Resource<AudioBuffer> first = AudioBuffer::find("sounds/voice.wav");
   Resource<AudioBuffer> second = AudioBuffer::find("SOUNDS/Voice.WAV");
   ASSERT_TRUE(first);
   EXPECT_EQ(first.getObject(), second.getObject());
   EXPECT_NE(first.getObject(), AudioBuffer::find("sounds/steps.ogg").getObject());
}

TEST_F(AudioBufferTest, OpenALBuffersHoldTheDecodedSamples)
{
   OpenALContext context;
   ASSERT_TRUE(context.ok());
   struct Case
   {
      const char* name;
      std::vector<ALint> sizeBitsChannelsRate;
   };
   // Sizes are in bytes: steps.ogg decodes to 66150 frames of two 16-bit channels, 66150 x 4 =
   // 264600, which is 1.5 seconds at 44100 Hz.
   const Case cases[] = {
       {"sounds/step.wav", {500, 8, 1, 11025}},
       {"sounds/voice.wav", {800, 16, 2, 22050}},
       {"sounds/steps.wav", {66150 * 4, 16, 2, 44100}},
   };
   for (const Case& c : cases)
   {
      Resource<AudioBuffer> buffer = AudioBuffer::find(c.name);
      ASSERT_TRUE(buffer) << c.name;
      ALuint name = buffer->getALBuffer();
      ASSERT_NE(0u, name) << c.name;
      EXPECT_EQ(c.sizeBitsChannelsRate, query(name)) << c.name;
      EXPECT_EQ(name, buffer->getALBuffer()) << c.name << ": filled once";
   }
}

TEST_F(AudioBufferTest, AnOggFileInsideADeflatedArchiveDecodesWhole)
{
   // "music.zip" serves its members below the mod path "music".
   std::filesystem::create_directories(mRoot / "stage");
   writeFileBytes(mRoot / "stage/theme.ogg", OggFixtures::get().bytes("chained.ogg"));
   ASSERT_TRUE(zip("-9 ../music.zip theme.ogg", "stage"));
   // With the loose copy gone, only the member of music.zip can satisfy the lookup.
   std::filesystem::remove_all(mRoot / "stage");
   const char* paths[] = {"music"};
   ResourceManager->setModPaths(1, paths);
   OpenALContext context;
   ASSERT_TRUE(context.ok());
   Resource<AudioBuffer> buffer = AudioBuffer::find("music/theme.ogg");
   ASSERT_TRUE(buffer);
   ALuint name = buffer->getALBuffer();
   ASSERT_NE(0u, name);
   // Both parts of the chained stream must arrive: 220500 + 44100 mono samples of 2 bytes make
   // 529200 bytes, or 12 seconds at 22050 Hz. Stopping after the first part would give 441000.
   EXPECT_EQ((std::vector<ALint>{(220500 + 44100) * 2, 16, 1, 22050}), query(name));
}

TEST_F(AudioBufferTest, AFileThatCannotBeDecodedGivesNoBufferAndSaysWhy)
{
   OpenALContext context;
   ASSERT_TRUE(context.ok());
   const struct
   {
      const char* name;
      const char* reason;
   } cases[] = {
       {"sounds/broken.wav", "holds no samples"},
       {"sounds/broken.ogg", "is not a readable Ogg Vorbis file (error -132)"},
       {"sounds/three.ogg", "has 3 channels; only mono and stereo play"},
   };
   for (const auto& c : cases)
   {
      Resource<AudioBuffer> buffer = AudioBuffer::find(c.name);
      ASSERT_TRUE(buffer) << c.name;
      // The capture starts after find, so the one warning counted comes from getALBuffer: finding
      // a file does not prove that it decodes.
      ConsoleCapture capture;
      EXPECT_EQ(0u, buffer->getALBuffer()) << c.name;
      ASSERT_EQ(1u, capture.warnings().size()) << c.name;
      EXPECT_EQ(std::string("AudioBuffer: '") + c.name + "' " + c.reason, capture.warnings()[0]);
   }
}

TEST_F(AudioBufferTest, WithoutAContextOrWithoutTheLibraryThereIsNoBuffer)
{
   Resource<AudioBuffer> buffer = AudioBuffer::find("sounds/voice.wav");
   ASSERT_TRUE(buffer);
   {
      OpenALContext context;
      ASSERT_TRUE(context.ok());
      // The context still exists but is no longer current, and that alone must be enough to give
      // no buffer.
      OpenAL::alcMakeContextCurrent(nullptr);
      EXPECT_EQ(0u, buffer->getALBuffer());
   }
   OpenAL::setLibraryName("libthaum-no-such-openal.so.1");
   EXPECT_FALSE(OpenAL::load());
   // Drops the made-up name, so that later tests do not try to load it.
   OpenAL::setLibraryName(nullptr);
   EXPECT_EQ(0u, buffer->getALBuffer());
}

TEST_F(AudioBufferTest, PurgingTheResourceDeletesItsOpenALBuffer)
{
   OpenALContext context;
   ASSERT_TRUE(context.ok());
   ALuint name = 0;
   {
      Resource<AudioBuffer> buffer = AudioBuffer::find("sounds/voice.wav");
      name = buffer->getALBuffer();
      ASSERT_NE(0u, name);
   }
   // The last handle is gone, yet the OpenAL buffer lives on: the resource manager keeps the
   // object until purge drops it.
   EXPECT_TRUE(OpenAL::alIsBuffer(name));
   ResourceManager->purge();
   EXPECT_FALSE(OpenAL::alIsBuffer(name));
}
} // namespace
