// The OpenAL entry table: fallbacks without the library, the refusal of a
// library that lacks a core entry, a missing extension entry that does not
// fail the load, and the system's OpenAL Soft on its null backend.
#include "../core/consoleCapture.h"
#include "audioTestSupport.h"

#include "audio/openAL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
using namespace OpenAL;

class OpenALTable : public testing::Test
{
protected:
   void TearDown() override
   {
      OpenAL::unload();
      OpenAL::setLibraryName(nullptr);
   }
};

// Every entry answers its fallback: getters 0 or null, queries false, the
// error queries their error codes; calls without results change nothing.
void expectFallbacks()
{
   struct Case
   {
      const char* entry;
      std::function<S64()> call;
      S64 expected;
   };
   ALuint name = 77;
   ALint value = 5;
   const Case cases[] = {
       {"alGetError", [] { return alGetError(); }, 0xA003},
       {"alGetEnumValue", [] { return alGetEnumValue("AL_GAIN"); }, 0xA002},
       {"alcGetError", [] { return alcGetError(nullptr); }, 0xA001},
       {"alIsEnabled", [] { return alIsEnabled(1); }, 0},
       {"alIsExtensionPresent", [] { return alIsExtensionPresent("AL_EXT_FOO"); }, 0},
       {"alIsSource", [] { return alIsSource(1); }, 0},
       {"alIsBuffer", [] { return alIsBuffer(1); }, 0},
       {"alGetInteger", [] { return alGetInteger(AL_VERSION); }, 0},
       {"alGetDouble", [] { return S64(alGetDouble(AL_VERSION)); }, 0},
       {"alcMakeContextCurrent", [] { return alcMakeContextCurrent(nullptr); }, 0},
       {"alcOpenDevice", [] { return alcOpenDevice(nullptr) != nullptr; }, 0},
       {"alcCreateContext", [] { return alcCreateContext(nullptr, nullptr) != nullptr; }, 0},
       {"alcGetCurrentContext", [] { return alcGetCurrentContext() != nullptr; }, 0},
       {"alGetString", [] { return alGetString(AL_VERSION) != nullptr; }, 0},
       {"alGetProcAddress", [] { return alGetProcAddress("alEnable") != nullptr; }, 0},
       {"EAXGet", [] { return EAXGet(nullptr, 0, 0, nullptr, 0); }, 0},
       {"alGenBuffers", [&] { return alGenBuffers(1, &name), S64(name); }, 77},
       {"alGetBufferi", [&] { return alGetBufferi(1, AL_SIZE, &value), S64(value); }, 5},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, c.call()) << c.entry;
}

TEST_F(OpenALTable, WithoutTheLibraryEveryEntryIsAHarmlessFallback)
{
   expectFallbacks(); // before any load
   OpenAL::setLibraryName("libthaum-no-such-openal.so.1");
   EXPECT_FALSE(OpenAL::load());
   EXPECT_FALSE(OpenAL::isLoaded());
   expectFallbacks();
}

TEST_F(OpenALTable, ALibraryLackingACoreEntryNamesItAndKeepsTheFallbacks)
{
   OpenAL::setLibraryName(FAKEAL_NO_DOPPLER_VELOCITY_PATH);
   ConsoleCapture capture;
   EXPECT_FALSE(OpenAL::load());
   EXPECT_EQ(std::vector<std::string>{" Missing OpenAL function 'alDopplerVelocity'"},
             capture.errors());
   EXPECT_FALSE(OpenAL::isLoaded());
   expectFallbacks();
}

TEST_F(OpenALTable, AMissingExtensionEntryStaysNullAndTheLoadSucceeds)
{
   OpenAL::setLibraryName(FAKEAL_NO_EAX_GET_PATH);
   ConsoleCapture capture;
   ASSERT_TRUE(OpenAL::load());
   EXPECT_TRUE(capture.errors().empty());
   EXPECT_EQ(std::vector<std::string>{" Missing OpenAL Extension function 'EAXGet'"},
             capture.warnings());
   EXPECT_EQ(nullptr, EAXGet);
   EXPECT_NE(nullptr, EAXSet);
   OpenAL::unload();
   expectFallbacks();
}

TEST_F(OpenALTable, TheSystemLibraryIsLoadedByItsBareNameAndOpensTheNullDevice)
{
   // A bare name: the dynamic loader looks on the system's library path only.
   EXPECT_EQ(nullptr, std::strchr(OpenAL::getLibraryName(), '/'));
   OpenALContext context;
   ASSERT_TRUE(context.ok());
   EXPECT_NE(nullptr, alcGetCurrentContext());
   EXPECT_EQ(AL_NO_ERROR, alGetError());
   ALuint buffer = 0;
   alGenBuffers(1, &buffer);
   EXPECT_EQ(AL_NO_ERROR, alGetError());
   EXPECT_TRUE(alIsBuffer(buffer));
   alDeleteBuffers(1, &buffer);
   EXPECT_FALSE(alIsBuffer(buffer));
}
} // namespace
