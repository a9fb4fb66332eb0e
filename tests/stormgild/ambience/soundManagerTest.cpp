// The sound manager on OpenAL Soft's loopback device: a fixture sound files
// list loads, profiles and unit links play or leave their warnings, one-shots
// do not overlap themselves, the fades follow elapsed / fade time tick by
// tick with the tick dispatcher as the clock, and what is asked for while the
// device opens plays once it is there.
#include "stormgild/ambience/soundManager.h"

#include "../../audio/audioLayerSupport.h"
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"

#include "console/consoleInternal.h"

using Thaumarchs::SoundManager;
using Thaumarchs::SoundTrack;

namespace
{
class SoundManagerTest : public AudioLayerTest
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   void SetUp() override
   {
      AudioLayerTest::SetUp();
      put("vexa/data/soundfiles.xml",
          "<files><data path=\"sfx\"/>"
          "<descriptionfiles><file path=\"descriptions.xml\"/></descriptionfiles>"
          "<actionfiles><file path=\"actions.xml\"/></actionfiles>"
          "<definitionfiles><file path=\"units.xml\"/><file path=\"missing.xml\"/>"
          "<file path=\"more.xml\"/></definitionfiles></files>");
      put("sfx/descriptions.xml",
          "<descriptions>"
          "<description name=\"music\"><volume value=\"0.8\"/><loop value=\"true\"/>"
          "<audiotype value=\"music\"/></description>"
          "<description name=\"effect\"><volume value=\"1\"/></description>"
          "</descriptions>");
      put("sfx/actions.xml", "<actions><data path=\"sounds\"/>"
                             "<action name=\"knight_attack\">"
                             "<profile name=\"swing\" file=\"long.wav\" description=\"effect\"/>"
                             "<profile name=\"clash\" file=\"long.wav\" description=\"effect\"/>"
                             "</action><action name=\"empty\"/></actions>");
      put("sfx/units.xml",
          "<definitions><data path=\"sounds\"/>"
          "<unit name=\"knight\"><link type=\"attack\" action=\"knight_attack\"/>"
          "<link type=\"attack\" action=\"empty\"/><link type=\"die\" action=\"nothing\"/>"
          "<link type=\"idle\" action=\"empty\"/></unit>"
          "<unit name=\"archer\"><link type=\"attack\" action=\"nothing\"/></unit>"
          "<profile name=\"theme\" file=\"long.wav\" description=\"music\"/>"
          "<profile name=\"battle\" file=\"long.wav\" description=\"music\"/>"
          "<profile name=\"quick\" file=\"long.wav\" description=\"music\">"
          "<volume value=\"0.1\"/></profile>"
          "<profile name=\"swing\" file=\"short.wav\" description=\"effect\"/>"
          "<profile name=\"click\" file=\"short.wav\" description=\"effect\"/>"
          "</definitions>");
      // A second unit of the same name replaces the first one's links.
      put("sfx/more.xml", "<definitions><unit name=\"archer\">"
                          "<link type=\"attack\" action=\"knight_attack\"/></unit></definitions>");
      const char* paths[] = {"vexa", "sfx", "sounds"};
      ResourceManager->setModPaths(3, paths);
      ASSERT_TRUE(manager.load("vexa/data/soundfiles.xml"));
   }

   // One tick of the dispatcher (the manager's clock).
   static void tick() { ITickable::advanceTime(ITickable::TickMs); }
   // The linear volume the track's source was given.
   static F32 sourceVolume(const SoundTrack& track)
   {
      F32 volume = -1.0f;
      alxGetSourcef(track.handle, AL_GAIN_LINEAR, &volume);
      return volume;
   }

   SoundManager manager;
};
} // namespace

TEST_F(SoundManagerTest, TheFilesListLoadsProfilesActionsAndUnits)
{
   EXPECT_TRUE(manager.isTicking());
   const Thaumarchs::SoundProfile* theme = manager.findProfile("theme");
   ASSERT_NE(nullptr, theme);
   EXPECT_EQ("sounds/long.wav", theme->file);
   EXPECT_EQ(4, theme->parameters.mType);
   EXPECT_TRUE(theme->parameters.mIsLooping);
   // By name the definition file's profile wins; the action keeps its own copy.
   EXPECT_EQ("sounds/short.wav", manager.findProfile("swing")->file);
   ASSERT_NE(nullptr, manager.findAction("knight_attack"));
   EXPECT_EQ("sounds/long.wav", (*manager.findAction("knight_attack"))[0]->file);

   EXPECT_FALSE(manager.load("vexa/data/missing.xml"));
   EXPECT_FALSE(manager.isTicking());
   EXPECT_EQ(nullptr, manager.findProfile("theme"));
}

TEST_F(SoundManagerTest, MissingProfilesUnitsLinksAndActionsLeaveWarnings)
{
   const struct
   {
      const char* unit; // null: play the profile
      const char* name;
      bool plays;
      const char* warning; // null: none
   } cases[] = {
       {nullptr, "click", true, nullptr},
       {nullptr, "nothing", false, "WARNING: Could not find profile \"nothing\""},
       {"knight", "attack", true, nullptr}, // the first link of the type
       {"archer", "attack", true, nullptr}, // the later unit's links
       {"nobody", "attack", false, "WARNING: Coult not find unit with name \"nobody\""},
       {"knight", "run", false, "WARNING: Coult not find link with type \"run\" for unit \"knight\""},
       {"knight", "die", false, "WARNING: Could not find sound profile for knight with link type die"},
       {"knight", "idle", false, nullptr}, // an action without profiles
   };
   std::vector<std::string> expected;
   for (const auto& c : cases)
   {
      AUDIOHANDLE handle = c.unit ? manager.playLinkSound(c.unit, c.name) : manager.play(c.name);
      EXPECT_EQ(c.plays, alxIsPlaying(handle)) << c.name;
      if (c.warning)
         expected.push_back(c.warning);
      EXPECT_EQ(expected, manager.getWarnings()) << c.name;
   }
   // Warnings outlive a reload and are printed between two rulers.
   ASSERT_TRUE(manager.load("vexa/data/soundfiles.xml"));
   ConsoleCapture capture;
   manager.dump();
   expected.insert(expected.begin(), "---- Sound Warnings " + std::string(60, '-'));
   expected.push_back(std::string(80, '-'));
   EXPECT_EQ(expected, capture.at(Con::Normal));
}

TEST_F(SoundManagerTest, WarningsKeepTheLatestWhenTheListIsFull)
{
   const size_t extra = 5;
   for (size_t i = 0; i < SoundManager::MaxWarnings + extra; ++i)
      manager.play("missing" + std::to_string(i));
   const std::vector<std::string>& warnings = manager.getWarnings();
   ASSERT_EQ(SoundManager::MaxWarnings, warnings.size());
   EXPECT_EQ(U64(SoundManager::MaxWarnings + extra), manager.getWarningCount());
   EXPECT_EQ("WARNING: Could not find profile \"missing" + std::to_string(extra) + "\"",
             warnings.front());
   EXPECT_EQ("WARNING: Could not find profile \"missing" +
                 std::to_string(SoundManager::MaxWarnings + extra - 1) + "\"",
             warnings.back());
}

TEST_F(SoundManagerTest, AOneShotDoesNotOverlapItself)
{
   AUDIOHANDLE first = manager.playUnique("click");
   ASSERT_NE(NULL_AUDIOHANDLE, first);
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.playUnique("click"));
   LoopbackAudio::render(200); // the click lasts 100 ms
   update();
   tick();
   EXPECT_NE(NULL_AUDIOHANDLE, manager.playUnique("click"));

   // A one-shot that could not start blocks its name until the next tick.
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.playUnique("nothing"));
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.playUnique("nothing"));
   EXPECT_EQ(1u, manager.getWarnings().size());
   tick();
   manager.playUnique("nothing");
   EXPECT_EQ(2u, manager.getWarnings().size());
}

TEST_F(SoundManagerTest, FadesFollowElapsedOverFadeTimeTickByTick)
{
   manager.fadeIn("theme", 1000, false);
   ASSERT_EQ(1u, manager.getTracks().size());
   EXPECT_FLOAT_EQ(0.05f, manager.getTracks()[0].gain);
   // (tick, gain, still fading in): the gain climbs 32 / 1000 a tick from 1 ms
   // and stops at the profile's 0.8 after 25 ticks.
   const struct
   {
      U32 tick;
      F32 gain;
      bool fadingIn;
   } fadeIn[] = {{1, 0.033f, true}, {2, 0.065f, true}, {10, 0.321f, true},
                 {24, 0.769f, true}, {25, 0.8f, false}, {30, 0.8f, false}};
   U32 ticks = 0;
   for (const auto& step : fadeIn)
   {
      for (; ticks < step.tick; ++ticks)
         tick();
      const SoundTrack& track = manager.getTracks()[0];
      EXPECT_FLOAT_EQ(step.gain, track.gain) << "tick " << step.tick;
      EXPECT_EQ(step.fadingIn, track.fadingIn) << "tick " << step.tick;
      EXPECT_FLOAT_EQ(alxGainToLinear(step.gain), sourceVolume(track)) << "tick " << step.tick;
   }
   // Out from 0.8 over a 500 ms fade: elapsed starts at 400 and falls by 32.
   manager.fadeOutAll(500);
   const AUDIOHANDLE handle = manager.getTracks()[0].handle;
   const struct
   {
      U32 tick;
      F32 gain;
   } fadeOut[] = {{1, 0.736f}, {5, 0.48f}, {11, 0.096f}};
   ticks = 0;
   for (const auto& step : fadeOut)
   {
      for (; ticks < step.tick; ++ticks)
         tick();
      ASSERT_EQ(1u, manager.getTracks().size());
      EXPECT_FLOAT_EQ(step.gain, manager.getTracks()[0].gain) << "tick " << step.tick;
   }
   tick(); // 0.032: at most 0.05, the track ends
   EXPECT_TRUE(manager.getTracks().empty());
   EXPECT_FALSE(alxIsPlaying(handle));
}

TEST_F(SoundManagerTest, FadeEdgeCases)
{
   manager.fadeIn("click", 500, false); // not music
   EXPECT_TRUE(manager.getTracks().empty());

   manager.fadeIn("theme", 1000, false);
   manager.fadeOut("theme"); // still fading in: nothing changes
   EXPECT_TRUE(manager.getTracks()[0].fadingIn);
   manager.crossfadeWithCurrent("theme", 0); // fades of no time end at the next tick
   ASSERT_EQ(2u, manager.getTracks().size());
   EXPECT_TRUE(manager.getTracks()[0].fadingOut);
   manager.fadeIn("theme", 1000, true); // listed: nothing new
   EXPECT_EQ(2u, manager.getTracks().size());
   tick(); // the old track ends; the one behind it steps from the next tick
   ASSERT_EQ(1u, manager.getTracks().size());
   EXPECT_TRUE(manager.getTracks()[0].fadingIn);
   tick();
   EXPECT_FLOAT_EQ(0.8f, manager.getTracks()[0].gain);
   EXPECT_FALSE(manager.getTracks()[0].fadingIn);

   // A negative fade time from a script ends the fade too.
   manager.fadeOutAll(-100);
   tick();
   EXPECT_TRUE(manager.getTracks().empty());

   // Two tracks that end in one tick leave one tick apart.
   manager.fadeIn("theme", 0, false);
   manager.fadeIn("battle", 0, false);
   tick();
   manager.fadeOutAll(0);
   tick();
   EXPECT_EQ(1u, manager.getTracks().size());
   tick();
   EXPECT_TRUE(manager.getTracks().empty());

   // A finished track leaves at the next tick; stopAll empties everything.
   manager.fadeIn("quick", 0, false);
   tick();
   alxStop(manager.getTracks()[0].handle);
   tick();
   EXPECT_TRUE(manager.getTracks().empty());
   manager.fadeIn("theme", 100, false);
   manager.playUnique("click");
   manager.stopAll();
   EXPECT_TRUE(manager.getTracks().empty());
   EXPECT_TRUE(manager.getOneShots().empty());
}

TEST_F(SoundManagerTest, ScriptFunctionsReachTheProcessWideManager)
{
   auto callIn = [](std::vector<const char*> argv)
   {
      NamespaceEntry* entry =
         Con::lookupNamespace("SoundManager")->lookup(StringTable::insert(argv[0]));
      EXPECT_NE(nullptr, entry) << argv[0];
      return entry ? std::string(entry->execute(S32(argv.size()), argv.data(), nullptr)) : "";
   };
   std::shared_ptr<SoundManager> shared = SoundManager::getInstance();
   callIn({"reload"});
   ASSERT_NE(nullptr, shared->findProfile("theme"));
   callIn({"crossfadeWithCurrent", "theme", "1000"});
   ASSERT_EQ(1u, shared->getTracks().size());
   std::string handle = std::to_string(S32(shared->getTracks()[0].handle));
   EXPECT_EQ("1", callIn({"isPlaying", handle.c_str()}));
   EXPECT_EQ("1", callIn({"isTrackPlaying", "theme"}));
   EXPECT_EQ("0", callIn({"isTrackPlaying", "battle"}));
   callIn({"fadeOutAll", "300"});
   EXPECT_EQ(S32(300 * 0.05f), shared->getTracks()[0].elapsed);
   callIn({"stopAll"});
   EXPECT_TRUE(shared->getTracks().empty());
   EXPECT_EQ("0", callIn({"isPlaying", handle.c_str()}));
   EXPECT_EQ("0", callIn({"isTrackPlaying", "theme"}));
   shared->clear();
}

// The start-up opens the device only once the title screen is drawn, after
// the title has asked for its music: what was asked meanwhile is heard once
// the device is there, in order, the music's whole fade-in included.
TEST_F(SoundManagerTest, SoundsAskedForWhileTheDeviceOpensPlayOnceItIsThere)
{
   alxClose();
   ASSERT_TRUE(alxOpenAfterFrame());
   manager.fadeIn("battle", 1000, false); // faded out before it was heard
   manager.crossfadeWithCurrent("theme", 1000);
   ASSERT_EQ(1u, manager.getTracks().size());
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.play("click"));
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.playUnique("swing"));
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.playUnique("swing")); // waits once
   MatrixF at;
   at.setPosition(Point3F(3.0f, 0.0f, 0.0f));
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.playLinkSound("knight", "attack", &at));
   EXPECT_EQ(3u, manager.getQueuedCount());
   EXPECT_TRUE(manager.getWarnings().empty());

   // Ticks while it opens: the theme's fade waits.
   tick();
   tick();
   ASSERT_EQ(1u, manager.getTracks().size());
   EXPECT_EQ("theme", manager.getTracks()[0].name);
   EXPECT_TRUE(manager.getTracks()[0].waiting);
   EXPECT_EQ(1, manager.getTracks()[0].elapsed);
   EXPECT_EQ(3u, manager.getQueuedCount());

   Audio::setHandleCounter(0);
   alxFrameDrawn(); // the open's worker starts
   ASSERT_EQ(AlxOpening::Opened, finishAfterFrames());
   tick();
   // Handles are counted from 1 in the order the sounds were made.
   EXPECT_EQ(0u, manager.getQueuedCount());
   EXPECT_TRUE(alxIsPlaying(1)); // click
   EXPECT_TRUE(alxIsPlaying(2)); // swing, listed as a one-shot
   ASSERT_EQ(1u, manager.getOneShots().size());
   EXPECT_EQ(2u, manager.getOneShots()[0].first);
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.playUnique("swing"));
   EXPECT_TRUE(alxIsPlaying(3)); // the knight's attack
   const SoundTrack& theme = manager.getTracks()[0];
   EXPECT_FALSE(theme.waiting);
   EXPECT_EQ(4u, theme.handle & Audio::HandleCompareMask);
   EXPECT_TRUE(alxIsPlaying(theme.handle));
   EXPECT_FLOAT_EQ(alxGainToLinear(0.05f), sourceVolume(theme));
   // From here the fade is the one a track started with the device open has.
   tick();
   EXPECT_FLOAT_EQ(0.033f, manager.getTracks()[0].gain);
   EXPECT_FLOAT_EQ(alxGainToLinear(0.033f), sourceVolume(manager.getTracks()[0]));
}

// Without a device in the end, the waiting track fades silent as tracks do
// without one and the queue, which never holds more than MaxQueued, is
// dropped; stopAll and a reload forget what waits.
TEST_F(SoundManagerTest, WithoutADeviceInTheEndWhatWaitedIsDroppedAsWithoutOne)
{
   alxClose();
   ASSERT_TRUE(alxOpenAfterFrame());
   manager.play("click");
   manager.stopAll();
   EXPECT_EQ(0u, manager.getQueuedCount());
   manager.play("click");
   ASSERT_TRUE(manager.load("vexa/data/soundfiles.xml"));
   EXPECT_EQ(0u, manager.getQueuedCount());

   for (size_t i = 0; i < SoundManager::MaxQueued + 2; ++i)
      manager.play("click");
   EXPECT_EQ(SoundManager::MaxQueued, manager.getQueuedCount());
   EXPECT_EQ((std::vector<std::string>(
                 2, "WARNING: Too many sounds wait for the sound device; dropped \"click\"")),
             manager.getWarnings());
   manager.fadeIn("quick", 64, false);

   OpenAL::setLibraryName("libthaum-no-such-openal.so.1");
   alxFrameDrawn();
   EXPECT_EQ(AlxOpening::Failed, finishAfterFrames());
   OpenAL::setLibraryName(nullptr);
   tick();
   EXPECT_EQ(0u, manager.getQueuedCount());
   ASSERT_EQ(1u, manager.getTracks().size());
   EXPECT_FALSE(manager.getTracks()[0].waiting);
   EXPECT_EQ(NULL_AUDIOHANDLE, manager.getTracks()[0].handle);
   // Silent, it fades in (0.1 over 64 ms) and leaves as a finished track.
   tick();
   tick();
   tick();
   EXPECT_TRUE(manager.getTracks().empty());
   ASSERT_TRUE(alxOpen()); // as the fixture left it
}
