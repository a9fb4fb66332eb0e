// The parameter surface on the loopback device: gains by handle with the
// channel and master volumes, the remembered records of sounds without a
// source, the listener, and the audio script functions called by name.
#include "audioLayerSupport.h"

#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"

#include <cstdio>

namespace
{
// Asks OpenAL itself for the gain, past the layer's own bookkeeping, so the result includes
// channel and master volume. The handle must own a slot: alxFindSource otherwise yields no valid
// source, the read fails and the starting -1, which no real gain can be, comes back.
F32 sourceGain(AUDIOHANDLE handle)
{
   F32 gain = -1.0f;
   OpenAL::alGetSourcef(alxFindSource(handle), AL_GAIN, &gain);
   return gain;
}

// Reads through the layer instead of OpenAL: the sound's own volume on the linear scale, before
// the channel and master volumes are applied.
F32 linearVolume(AUDIOHANDLE handle)
{
   F32 volume = -1.0f;
   alxGetSourcef(handle, AL_GAIN_LINEAR, &volume);
   return volume;
}

std::string call(std::vector<const char*> argv)
{
   return callScript(std::move(argv));
}

// The text "%7.3f %7.3f %7.3f" of three values, as the C library prints it.
std::string threeFloats(F32 x, F32 y, F32 z)
{
   // The widest float prints as 39 digits, a point, 3 decimals and perhaps a sign, 44 characters.
   // Three of them with two spaces and the terminator need 135, so nothing is cut off.
   char text[200];
   std::snprintf(text, sizeof(text), "%7.3f %7.3f %7.3f", double(x), double(y), double(z));
   return text;
}
} // namespace

TEST_F(AudioLayerTest, GainsAreKeptLinearAndScaledByChannelAndMaster)
{
   // The curve has 128 steps and is read at volume * channel * master. In the second row gain 0.5
   // is step 117, and 117/128 * 0.5 * 128 = 58.5 falls to step 58, gain 0.111. In the third 0.5 *
   // 0.5 = 0.25 is step 32, gain 0.053.
   const struct
   {
      ALenum parameter;
      F32 value;
      F32 channel;
      F32 master;
      // What the layer answers for AL_GAIN_LINEAR. It doesn't change with channel or master, and
      // 2.0 is kept as given.
      F32 linear;
      // What the OpenAL source ends up with, after the product is limited to 1 and sent through
      // the curve.
      F32 gain;
   } cases[] = {
       {AL_GAIN, 0.5f, 1.0f, 1.0f, 117.0f / 128, 0.5f},
       {AL_GAIN, 0.5f, 0.5f, 1.0f, 117.0f / 128, 0.111f}, // curve step 58
       {AL_GAIN_LINEAR, 0.5f, 1.0f, 0.5f, 0.5f, 0.053f},  // curve step 32
       {AL_GAIN_LINEAR, 2.0f, 1.0f, 1.0f, 2.0f, 1.0f},    // the product is clamped
       {AL_GAIN_LINEAR, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
   };
   for (const auto& c : cases)
   {
      alxSetChannelVolume(3, c.channel);
      alxSetMasterVolume(c.master);
      // Started at full volume and changed afterwards, because a one-shot as quiet as the last
      // row's 0 would not be made at all.
      AUDIOHANDLE handle = play(sound(1.0f, false, false, 3));
      alxSourcef(handle, c.parameter, c.value);
      EXPECT_FLOAT_EQ(c.linear, linearVolume(handle)) << c.value;
      EXPECT_FLOAT_EQ(c.gain, sourceGain(handle)) << c.value;
      alxStop(handle);
   }
}

TEST_F(AudioLayerTest, ChannelVolumesRegainOnlyTheirOwnPlayingSounds)
{
   AUDIOHANDLE music = play(sound(1.0f, false, false, 4));
   AUDIOHANDLE voice = play(sound(0.5f, false, false, 2));
   // The steps build on each other, so their order matters. Music has volume 1.0 and voice 0.5:
   // channel 4 at 0.5 gives music 0.5, gain 0.123, and channel 2 at 0.5 gives voice 0.25, gain
   // 0.053. 1.7 acts as 1 and -1 as 0, while channel 32 is refused and changes neither sound.
   const struct
   {
      U32 channel;
      F32 volume;
      bool accepted;
      F32 musicGain;
      F32 voiceGain;
   } steps[] = {
       {4, 0.5f, true, 0.123f, 0.123f}, {2, 0.5f, true, 0.123f, 0.053f},
       {4, 1.7f, true, 1.0f, 0.053f},   {2, -1.0f, true, 1.0f, 0.0f},
       {32, 0.5f, false, 1.0f, 0.0f},
   };
   for (const auto& s : steps)
   {
      EXPECT_EQ(s.accepted, alxSetChannelVolume(s.channel, s.volume)) << s.channel;
      EXPECT_FLOAT_EQ(s.musicGain, sourceGain(music)) << s.channel << " " << s.volume;
      EXPECT_FLOAT_EQ(s.voiceGain, sourceGain(voice)) << s.channel << " " << s.volume;
   }
   // The channels answer with the limited values, not with the 1.7 and -1 they were given.
   EXPECT_FLOAT_EQ(1.0f, alxGetChannelVolume(4));
   EXPECT_FLOAT_EQ(0.0f, alxGetChannelVolume(2));
}

TEST_F(AudioLayerTest, ACulledLoopAnswersFromWhatItRemembers)
{
   Audio::Description loop = sound(0.5f, true);
   std::vector<AUDIOHANDLE> loops;
   // Takes every slot with equally loud loops, so the louder one-shot that follows has to cull
   // one; among equals that is the first.
   for (U32 i = 0; i < Audio::MaxSources; ++i)
      loops.push_back(play(loop));
   play(sound(0.8f));
   const AUDIOHANDLE culled = loops[0];
   // With a slot still in hand, the calls below would reach a real source and prove nothing about
   // the remembered record.
   ASSERT_FALSE(ownsSlot(culled));

   alxSourcef(culled, AL_PITCH, 1.5f);
   alxSourcef(culled, AL_GAIN, 0.5f);
   alxSourcef(culled, AL_MAX_DISTANCE, 40.0f);
   alxSource3f(culled, AL_POSITION, 1.0f, 2.0f, 3.0f);
   alxSourcei(culled, AL_CONE_INNER_ANGLE, 90);
   // The gain set as 0.5 reads as 117/128 on the linear scale and as 0.5 again through the curve,
   // so both views of the one setting agree.
   const struct
   {
      ALenum parameter;
      F32 expected;
   } floats[] = {
       {AL_PITCH, 1.5f},           {AL_GAIN_LINEAR, 117.0f / 128}, {AL_GAIN, 0.5f},
       {AL_MAX_DISTANCE, 40.0f},   {AL_VELOCITY, -7.0f}, // not remembered: untouched
   };
   for (const auto& f : floats)
   {
      // Reset for each parameter, so an answer left from the previous one can't pass, and an
      // unanswered read shows as -7.
      F32 value = -7.0f;
      alxGetSourcef(culled, f.parameter, &value);
      EXPECT_FLOAT_EQ(f.expected, value) << f.parameter;
   }
   F32 x = 0, y = 0, z = 0;
   alxGetSource3f(culled, AL_POSITION, &x, &y, &z);
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), Point3F(x, y, z));
   // Looping was never set by a call on the handle; it comes from the description the sound was
   // made with.
   S32 looping = 0, inner = 0;
   alxGetSourcei(culled, AL_LOOPING, &looping);
   alxGetSourcei(culled, AL_CONE_INNER_ANGLE, &inner);
   EXPECT_EQ(1, looping);
   EXPECT_EQ(90, inner);
   // A handle that names nothing leaves the output alone.
   F32 untouched = -7.0f;
   alxGetSourcef(0x0BADBAD, AL_PITCH, &untouched);
   EXPECT_FLOAT_EQ(-7.0f, untouched);
}

TEST_F(AudioLayerTest, TheListenerFollowsItsMatrixAndLinearGain)
{
   // Turned about all three axes, so that a swapped or wrongly signed matrix element shows in the
   // orientation.
   MatrixF transform(EulerF(0.3f, 0.2f, 1.1f), Point3F(4.0f, 5.0f, 6.0f));
   alxListenerMatrix(transform);
   F32 orientation[6] = {};
   OpenAL::alGetListenerfv(AL_ORIENTATION, orientation);
   const F32* m = transform.m;
   // OpenAL keeps the orientation as the "at" vector followed by the "up" vector. "At" is the
   // negated matrix elements 2, 6 and 10, "up" the elements 1, 5 and 9.
   const F32 expected[6] = {-m[2], -m[6], -m[10], m[1], m[5], m[9]};
   for (U32 i = 0; i < 6; ++i)
      EXPECT_NEAR(expected[i], orientation[i], 1e-6f) << i;
   F32 x = 0, y = 0, z = 0;
   OpenAL::alGetListener3f(AL_POSITION, &x, &y, &z);
   EXPECT_EQ(Point3F(4.0f, 5.0f, 6.0f), Point3F(x, y, z));

   // Linear 0.5 is curve step 64, so OpenAL holds 0.123 while the layer still answers 0.5.
   alxListenerf(AL_GAIN_LINEAR, 0.5f);
   F32 gain = 0.0f, linear = 0.0f;
   OpenAL::alGetListenerf(AL_GAIN, &gain);
   alxGetListenerf(AL_GAIN_LINEAR, &linear);
   EXPECT_FLOAT_EQ(0.123f, gain);
   EXPECT_FLOAT_EQ(0.5f, linear);
}

// --- the script functions -------------------------------------------------------------------

class AudioScriptTest : public AudioLayerTest
{
protected:
   void SetUp() override
   {
      // Comes first: the profile names a sound file that the base fixture writes and scans, and
      // the tests need the layer open.
      AudioLayerTest::SetUp();
      Con::evaluate("new AudioDescription(ScriptDescT) { volume = 1; type = 3; };"
                    "new AudioProfile(ScriptProfileT) { filename = \"sounds/long.wav\";"
                    " description = ScriptDescT; };");
   }
   void TearDown() override
   {
      // The profile goes before the description it refers to, and both before the base fixture
      // closes the layer. The lookup may find nothing if a script object was never made.
      for (const char* name : {"ScriptProfileT", "ScriptDescT"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      AudioLayerTest::TearDown();
   }
};

TEST_F(AudioScriptTest, TheDriverStartsAndStops)
{
   // The fixture has already opened the layer; starting the driver again still answers 1.
   EXPECT_EQ("1", call({"OpenALInitDriver"}));
   EXPECT_TRUE(alxIsOpen());
   call({"OpenALShutdownDriver"});
   EXPECT_FALSE(alxIsOpen());
   EXPECT_EQ("0", call({"alxCreateSource", "ScriptProfileT"})); // no context
   EXPECT_EQ("1", call({"OpenALInitDriver"}));
   EXPECT_NE("", call({"alGetString", "AL_VENDOR"}));
   EXPECT_NE("0", call({"alxCreateSource", "ScriptProfileT"}));
}

TEST_F(AudioScriptTest, SoundsAreMadeFromProfilesOrDescriptionsAndPlayedByHandle)
{
   std::string fromProfile = call({"alxCreateSource", "ScriptProfileT"});
   // The three trailing arguments are a position, which a description that isn't 3D doesn't use.
   std::string placed = call({"alxCreateSource", "ScriptDescT", "sounds/short.wav", "1", "2", "3"});
   ASSERT_NE("0", fromProfile);
   ASSERT_NE("0", placed);
   EXPECT_EQ("0", call({"alxIsPlaying", fromProfile.c_str()}));
   EXPECT_EQ(fromProfile, call({"alxPlay", fromProfile.c_str()}));
   EXPECT_EQ("1", call({"alxIsPlaying", fromProfile.c_str(), "ignored"}));
   // Not 3D: the description's sound stays around the listener.
   EXPECT_EQ(threeFloats(0, 0, 1), call({"alxGetSource3f", placed.c_str(), "AL_POSITION"}));

   // Given a profile's name instead of a handle, alxPlay makes a new sound and starts it, so the
   // handle differs from the one already playing.
   std::string played = call({"alxPlay", "ScriptProfileT", "1 2 3"});
   EXPECT_NE("0", played);
   EXPECT_EQ("1", call({"alxIsPlaying", played.c_str()}));
   call({"alxStop", played.c_str()});
   EXPECT_EQ("0", call({"alxIsPlaying", played.c_str()}));
   // The sound from the profile is still playing here, which makes it the one to show that
   // everything stops.
   call({"alxStopAll"});
   EXPECT_EQ("0", call({"alxIsPlaying", fromProfile.c_str()}));

   // Created only now, so that the list compared below holds just the messages of the two failed
   // lookups.
   ConsoleCapture capture;
   EXPECT_EQ("0", call({"alxCreateSource", "NoSuchT"}));
   EXPECT_EQ("0", call({"alxPlay", "NoSuchT"}));
   EXPECT_EQ((std::vector<std::string>{"Unable to locate audio profile/description 'NoSuchT'",
                                       "Unable to locate audio profile 'NoSuchT'"}),
             capture.at(Con::Normal));
}

TEST_F(AudioScriptTest, WaveLengthsAreInMilliseconds)
{
   writeSound("sounds/third.wav", 2667); // 333.375 ms at 8000 Hz
   // The fixture scanned before this file was written, so the resource manager has to look again.
   scan();
   const struct
   {
      const char* file;
      const char* length;
   } cases[] = {{"sounds/long.wav", "10000"},
                {"sounds/short.wav", "100"},
                {"sounds/third.wav", "333"},
                {"sounds/none.wav", "0"}};
   for (const auto& c : cases)
      EXPECT_EQ(c.length, call({"alxGetWaveLen", c.file})) << c.file;
}

TEST_F(AudioScriptTest, ParametersByNameAndTheirRefusals)
{
   std::string handle = call({"alxPlay", call({"alxCreateSource", "ScriptProfileT"}).c_str()});
   // Points into the string above, which must stay alive and unchanged as long as the table's rows
   // use it.
   const char* h = handle.c_str();
   // Rows run in order on one sound and one listener, so a get reads what an earlier row set.
   // Parameter names are matched regardless of case. A refused set answers an empty string, a
   // refused get 0 or "0 0 0"; a name that exists but doesn't suit the function is refused like an
   // unknown one.
   const struct
   {
      std::vector<const char*> argv;
      std::string result;
      std::string error; // "" when none
   } cases[] = {
       {{"alxSource3f", h, "AL_POSITION", "1 2 3"}, "", ""},
       {{"alxGetSource3f", h, "AL_POSITION"}, threeFloats(1, 2, 3), ""},
       {{"alxSource3f", h, "AL_POSITION", "4", "5", "6"}, "", ""},
       {{"alxGetSource3f", h, "al_position"}, threeFloats(4, 5, 6), ""},
       // Values far too wide for 64 bytes come back whole.
       {{"alxSource3f", h, "AL_POSITION", "3e38 -3e38 1e30"}, "", ""},
       {{"alxGetSource3f", h, "AL_POSITION"}, threeFloats(3e38f, -3e38f, 1e30f), ""},
       {{"alxSource3f", h, "AL_POSITION", "1", "2"}, "", "cAudio_alxSource3f: wrong number of args"},
       {{"alxGetSource3f", h, "AL_GAIN"}, "0 0 0",
        "cAudio_alxGetSource3f: invalid enum name 'AL_GAIN'"},
       {{"alxSourcef", h, "AL_GAIN_LINEAR", "0.25"}, "", ""},
       {{"alxGetSourcef", h, "AL_GAIN_LINEAR"}, "0.25", ""},
       {{"alxSourcef", h, "AL_VENDOR", "1"}, "", "cAudio_alxSourcef: invalid enum name 'AL_VENDOR'"},
       {{"alxGetSourcef", h, "AL_BOGUS"}, "0", "cAudio_alxGetSourcef: invalid enum name 'AL_BOGUS'"},
       {{"alxSourcei", h, "AL_CONE_OUTER_ANGLE", "120"}, "", ""},
       {{"alxGetSourcei", h, "AL_CONE_OUTER_ANGLE"}, "120", ""},
       {{"alxGetSourcei", h, "AL_PITCH"}, "0", "cAudio_alxGetSourcei: invalid enum name 'AL_PITCH'"},
       {{"alxSourcei", h, "AL_GAIN", "1"}, "", "cAudio_alxSourcei: invalid enum name 'AL_GAIN'"},
       {{"alGetString", "AL_GAIN"}, "", "alGetString: invalid enum name 'AL_GAIN'"},
       {{"alxListenerf", "AL_GAIN_LINEAR", "0.5"}, "", ""},
       {{"alxGetListenerf", "AL_GAIN_LINEAR"}, "0.5", ""},
       {{"alxListenerf", "AL_PITCH", "1"}, "", "alxListenerf: invalid enum name 'AL_PITCH'"},
       {{"alxGetListenerf", "AL_DIRECTION"}, "0", "alxGetListenerf: invalid enum name 'AL_DIRECTION'"},
       {{"alListener3f", "AL_POSITION", "7 8 9"}, "", ""},
       {{"alGetListener3f", "AL_POSITION"}, threeFloats(7, 8, 9), ""},
       {{"alListener3f", "AL_POSITION", "1", "2", "3"}, "", ""},
       {{"alGetListener3f", "AL_POSITION"}, threeFloats(1, 2, 3), ""},
       {{"alListener3f", "AL_POSITION", "1", "2"}, "", "alListener3f: wrong number of arguments"},
       {{"alListener3f", "AL_DIRECTION", "1 2 3"}, "", "alListener3f: invalid enum name 'AL_DIRECTION'"},
       {{"alGetListener3f", "AL_GAIN"}, "0 0 0", "alGetListener3f: invalid enum name 'AL_GAIN'"},
       {{"alGetListeneri", "AL_GAIN"}, "0", "alGetListeneri: invalid enum name 'AL_GAIN'"},
       {{"alxSetChannelVolume", "3", "1.7"}, "1", ""},
       {{"alxGetChannelVolume", "3"}, "1", ""},
       {{"alxSetChannelVolume", "32", "0.5"}, "0",
        "alxSetChannelVolume: channel '32' out of range [0, 32]"},
       {{"alxGetChannelVolume", "-1"}, "0", "alxGetChannelVolume: invalid channel '-1'"},
       {{"alxGetStreamPosition", "0"}, "-1", ""},
       {{"alxGetStreamDuration", h}, "-1", ""},
   };
   for (const auto& c : cases)
   {
      // A fresh capture for each row, so errors can't carry over to the next.
      ConsoleCapture capture;
      EXPECT_EQ(c.result, call(c.argv)) << c.argv[0] << " " << c.argv[c.argv.size() - 1];
      std::vector<std::string> errors = capture.errors();
      // Compares the whole list: a row without an error text must print no error, and the others
      // exactly one.
      EXPECT_EQ(c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error},
                errors)
         << c.argv[0];
   }
}
