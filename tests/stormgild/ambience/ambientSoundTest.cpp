// AmbientSound: the four-state cycle on the simulation's clock, the volume's
// 50 ms steps and their limit, members following their parent, the audio
// map's picture and extent, and the script functions that list and show
// the maps.
#include "stormgild/ambience/ambientSound.h"

#include "ambienceSupport.h"

#include <cmath>

using Thaumarchs::AmbientSound;
using Thaumarchs::AudioMap;

namespace
{
// Builds its sounds on the fixture's looping WindT profile. mMade holds each one through a
// SimObjectPtr, so a test may delete a sound itself.
class AmbientSoundTest : public AmbienceTest
{
protected:
   // A sound of WindT from volumeLow to volumeHigh; more fields appended.
   AmbientSound* sound(const std::string& name, const std::string& fields)
   {
      return make<AmbientSound>("return new AmbientSound(" + name + ") { audioProfile = WindT; " +
                                fields + " };");
   }
   // Every field of a state's duration set to ms.
   static std::string durations(S32 up, S32 top, S32 down, S32 bottom)
   {
      // Low and High get the same number, so a duration drawn between them is exact: pair("Up",
      // 300) gives "timeUpLow = 300; timeUpHigh = 300; ".
      auto pair = [](const char* state, S32 ms)
      {
         return std::string("time") + state + "Low = " + std::to_string(ms) + "; time" + state +
                "High = " + std::to_string(ms) + "; ";
      };
      return pair("Up", up) + pair("Top", top) + pair("Down", down) + pair("Bottom", bottom);
   }
};
} // namespace

TEST_F(AmbientSoundTest, AnUpOf300RisesInExactly300MsAndFallsAgain)
{
   AmbientSound* s =
       sound("BreathT", "volumeLow = 0.2; volumeHigh = 0.8; maxVolumeChange = 1; " +
                            durations(300, 1000, 300, 1000));
   ASSERT_NE(nullptr, s);
   evalScript("BreathT.play();");
   ASSERT_NE(NULL_AUDIOHANDLE, s->getHandle());
   EXPECT_TRUE(alxIsPlaying(s->getHandle()));
   EXPECT_EQ(AmbientSound::Up, s->getState());
   EXPECT_FLOAT_EQ(0.2f, s->getCurrentVolume());
   for (U32 step = 1; step <= 6; ++step)
   {
      advance(50);
      EXPECT_NEAR(0.2f + 0.6f * step * 50 / 300, s->getCurrentVolume(), 1e-5f) << step;
   }
   EXPECT_FLOAT_EQ(0.8f, s->getCurrentVolume());
   F32 gain = -1.0f; // back through the layer's gain curve
   alxGetSourcef(s->getHandle(), AL_GAIN, &gain);
   EXPECT_NEAR(0.8f, gain, 0.02f);
   // The step that reaches volumeHigh also changes the state; no further step is needed.
   EXPECT_EQ(AmbientSound::Top, s->getState());

   advance(1000); // the top, then the fall starts from volumeHigh
   EXPECT_EQ(AmbientSound::Down, s->getState());
   EXPECT_FLOAT_EQ(0.8f, s->getCurrentVolume());
   // Half of the fall takes off half of the range: 0.8 - 0.6 * 150 / 300 = 0.5.
   advance(150);
   EXPECT_NEAR(0.5f, s->getCurrentVolume(), 1e-5f);
   advance(150);
   EXPECT_EQ(AmbientSound::Bottom, s->getState());
   EXPECT_NEAR(0.2f, s->getCurrentVolume(), 1e-5f);

   evalScript("BreathT.stop();");
   EXPECT_EQ(NULL_AUDIOHANDLE, s->getHandle());
   // Twice the bottom's 1000 ms, so an event that outlived stop() would have moved the state away
   // from Bottom.
   advance(2000); // nothing pending
   EXPECT_EQ(AmbientSound::Bottom, s->getState());
}

// A rise drawn as 50 ms would cover the whole range in one step, which the limit has to cut to
// 0.07. From 0 to 1 at that limit takes 15 steps, or 750 ms, which fits into the longest rise of
// 900 ms.
TEST_F(AmbientSoundTest, VolumeStepsNeverExceedMaxVolumeChange)
{
   for (S32 seed : {1, 77, 4242})
   {
      // The name carries the seed because the sounds of earlier rounds exist until TearDown.
      AmbientSound* s = sound("StepT" + std::to_string(seed),
                              "volumeLow = 0; volumeHigh = 1; maxVolumeChange = 0.07; "
                              "timeUpLow = 50; timeUpHigh = 900; timeTopLow = 100; "
                              "timeTopHigh = 800; timeDownLow = 50; timeDownHigh = 900; "
                              "timeBottomLow = 100; timeBottomHigh = 800;");
      ASSERT_NE(nullptr, s);
      // Seeded before play(), so that the first durations drawn already depend on the seed and a
      // failure can be repeated.
      s->getRandom().setSeed(seed);
      evalScript("StepT" + std::to_string(seed) + ".play();");
      // Every update is seen: a state change steps at once, between the
      // 50 ms steps.
      F32 previous = s->getCurrentVolume();
      // Without these two a volume that never moved would pass the limit check.
      F32 largest = 0.0f;
      F32 highest = 0.0f;
      for (U32 ms = 0; ms < 10000; ++ms)
      {
         // Moving by single milliseconds keeps two 50 ms steps from adding up in one reading,
         // which would look like a change of 0.14.
         advance(1);
         const F32 change = std::fabs(s->getCurrentVolume() - previous);
         EXPECT_LE(change, 0.07f + 1e-6f) << "seed " << seed << " at " << ms;
         largest = std::max(largest, change);
         highest = std::max(highest, s->getCurrentVolume());
         previous = s->getCurrentVolume();
      }
      // The limit was reached, and the cycle still made it to the top.
      EXPECT_NEAR(0.07f, largest, 1e-6f) << "seed " << seed;
      EXPECT_NEAR(1.0f, highest, 1e-6f) << "seed " << seed;
      evalScript("StepT" + std::to_string(seed) + ".stop();");
   }
}

// The child's own 5000 ms are longer than the 4000 ms watched, so a change of its state must come
// from the parent.
TEST_F(AmbientSoundTest, AMemberFollowsWithinItsLagAndIgnoresItsOwnTimes)
{
   AmbientSound* parent =
       sound("ParentT", "volumeLow = 0; volumeHigh = 1; maxVolumeChange = 1; "
                        "timeUpLow = 200; timeUpHigh = 400; timeTopLow = 300; timeTopHigh = 600; "
                        "timeDownLow = 200; timeDownHigh = 400; timeBottomLow = 300; "
                        "timeBottomHigh = 600;");
   AmbientSound* child = sound("ChildT", "volumeLow = 0.1; volumeHigh = 0.5; maxVolumeChange = 1; "
                                         "timeFromParentLow = 100; timeFromParentHigh = 250; " +
                                             durations(5000, 5000, 5000, 5000));
   ASSERT_TRUE(parent && child);
   // Joined before the start, because the script plays only ParentT and the child has to be
   // started through it.
   parent->addObject(child);
   parent->getRandom().setSeed(5);
   child->getRandom().setSeed(9);
   evalScript("ParentT.play();");

   std::vector<U32> parentChanges, childChanges;
   std::vector<F32> childVolume; // by millisecond since the start
   U32 parentState = parent->getState(), childState = child->getState();
   const U32 start = Sim::getCurrentTime();
   // The start counts as the parent's first change, since the child answers it too; this keeps
   // both lists paired by index.
   parentChanges.push_back(start);
   // Entry 0 is the volume right after play(), so entry n is the volume n ms later.
   childVolume.push_back(child->getCurrentVolume());
   for (U32 ms = 1; ms <= 4000; ++ms)
   {
      advance(1);
      if (parent->getState() != parentState)
         parentChanges.push_back(Sim::getCurrentTime());
      if (child->getState() != childState)
         childChanges.push_back(Sim::getCurrentTime());
      childVolume.push_back(child->getCurrentVolume());
      parentState = parent->getState();
      childState = child->getState();
   }
   // The parent changed state at least every 600 ms; the child followed each
   // change once, 100 to 250 ms later, never by its own 5000 ms times.
   ASSERT_GE(parentChanges.size(), 7u);
   // With at most 600 ms a state, 4000 ms hold six changes after the start, hence the seven above.
   // The parent's last change may come too close to the end for the child to answer, so the child
   // may be one short.
   ASSERT_GE(childChanges.size(), parentChanges.size() - 1);
   ASSERT_LE(childChanges.size(), parentChanges.size());
   for (size_t i = 0; i < childChanges.size(); ++i)
   {
      // Paired by index and not by nearest time, as a lag of 250 ms can outlast a parent state of
      // 200 ms. A child that changed too early makes the unsigned difference wrap to a huge
      // number, which fails the upper bound.
      const U32 lag = childChanges[i] - parentChanges[i];
      EXPECT_GE(lag, 100u) << i;
      EXPECT_LE(lag, 250u) << i;
   }
   // Its first rise, in its own volume range, takes the parent's first rise:
   // the 50 ms step that reaches the rise's end reaches 0.5, the one before
   // does not.
   const U32 rise = parentChanges[1] - parentChanges[0];
   ASSERT_GE(rise, 200u);
   ASSERT_LE(rise, 400u);
   const U32 up = childChanges[0] - start;
   // Rounds up to whole steps. A rise of 230 ms gives 279 / 50 = 5: the fourth step is at 0.1 +
   // 0.4 * 200 / 230 = 0.448, and the fifth, at 250 ms, is held at 0.5.
   const U32 steps = (rise + 49) / 50;
   EXPECT_NEAR(0.1f, childVolume[up], 1e-5f);
   EXPECT_NEAR(0.1f + 0.4f * F32(steps - 1) * 50 / F32(rise), childVolume[up + 50 * (steps - 1)],
               1e-5f);
   EXPECT_NEAR(0.5f, childVolume[up + 50 * steps], 1e-5f);
   evalScript("ParentT.stop();");
}

TEST_F(AmbientSoundTest, TheAudioMapReadsThePictureBottomRowAtTheLowestY)
{
   ASSERT_TRUE(writeGreyPicture("mapT", {{10, 20, 30, 40}, {50, 60, 70, 80}}));
   AudioMap map;
   ASSERT_TRUE(map.load("mapT"));
   EXPECT_EQ(4, map.getWidth());
   EXPECT_EQ(2, map.getHeight());
   // The origin is the first number of $AtlasInfoT, and the extent reaches as far on the other
   // side of zero: -100 gives a size of 200.
   EXPECT_EQ(-100, AudioMap::getExtent().originX);
   EXPECT_EQ(200, AudioMap::getExtent().size);
   // Extent -100..100: a column is 50 units wide, a row 100 units high.
   const struct
   {
      F32 x, y;
      U8 byte;
   } cases[] = {
       {-100, -100, 50}, {-60, -100, 60},  {-75, -100, 60}, // halves away from zero
       {20, -60, 70},    {0, 0, 30},       {100, 100, 40},  {-1000, 1000, 10},
       {1000, -1000, 80}, {-26, 49, 20},
   };
   // The column is (x + 100) / 50 and the row, counted from the bottom, (y + 100) / 100, both
   // rounded. (20, -60) gives 2.4 and 0.4, so column 2 of the bottom row, which is 70. Points
   // beyond the picture take its edge: (100, 100) gives column 4 and row 2, held at 3 and 1, which
   // is 40.
   for (const auto& c : cases)
      EXPECT_FLOAT_EQ(c.byte / 255.0f, map.sample(c.x, c.y)) << c.x << ", " << c.y;
}

TEST_F(AmbientSoundTest, AudioMapExtentsAndPicturesThatCannotServe)
{
   ASSERT_TRUE(writeGreyPicture("mapT", {{10, 20}, {30, 40}}));
   put("vexa/data/missions/colourT.png", "");
   // Colour type 2 is RGB, where mapT has the greyscale type 0. Naming it keeps ImageMagick from
   // choosing a smaller type for a plain red picture.
   ASSERT_TRUE(runQuietly("cd '" + (mRoot / "vexa/data/missions") +
                          "' && convert -size 2x2 xc:red -define png:color-type=2 colourT.png"));
   // writeGreyPicture() scanned before colourT.png was written, so the folders are scanned again.
   scanAll();
   const struct
   {
      const char* info;
      const char* name;
      bool loads;
      std::vector<std::string> errors;
   } cases[] = {
       {"-100 -100", "mapT", true, {}},
       {"-100 -50", "mapT", true, {"The AtlasInstance are missing key properties"}},
       {"-100", "mapT", true, {"The AtlasInstance are missing key properties"}},
       {"0.4 0.4", "mapT", false, {"The AtlasInstance are missing key properties"}},
       {"", "mapT", false, {"Unable to find the atlas instance for audio maps"}},
       {"-100 -100", "colourT", false, {}},
       {"-100 -100", "none", false, {}},
   };
   // Unequal numbers or a single one are reported but the map still loads, while "0.4 0.4" and an
   // empty text stop it. A colour picture or a missing one fails without a console error.
   for (const auto& c : cases)
   {
      // Set before load(), which reads the extent through getAtlasSizeInfo().
      Con::setVariable("$AtlasInfoT", c.info);
      ConsoleCapture capture;
      AudioMap map;
      EXPECT_EQ(c.loads, map.load(c.name)) << c.info << " " << c.name;
      EXPECT_EQ(c.loads, map.isLoaded());
      EXPECT_EQ(c.errors, capture.errors()) << c.info << " " << c.name;
      // The lower left pixel is 30, the first byte of the second row given.
      if (c.loads)
         EXPECT_FLOAT_EQ(30 / 255.0f, map.sample(-100, -100));
   }
}

TEST_F(AmbientSoundTest, StartErrorsLeaveTheSoundUsable)
{
   AmbientSound* bare =
       make<AmbientSound>("return new AmbientSound(BareT) { volumeHigh = 1; };");
   AmbientSound* mapped = sound("MappedT", "audioMapName = \"none\"; volumeHigh = 1;");
   ASSERT_TRUE(bare && mapped);
   {
      // Each capture lives only for its block, so the two starts don't see each other's errors.
      ConsoleCapture capture;
      evalScript("BareT.play();");
      EXPECT_EQ(std::vector<std::string>{"Missing audio profile for 'BareT'"}, capture.errors());
   }
   {
      ConsoleCapture capture;
      evalScript("MappedT.play();");
      // The order matters in this comparison: the camera is reported before the map.
      EXPECT_EQ((std::vector<std::string>{"Failed to find the camera object",
                                          "Failed to load audio map 'none'"}),
                capture.errors());
   }
   // Without map and camera it plays and breathes all the same.
   EXPECT_TRUE(alxIsPlaying(mapped->getHandle()));
   advance(1000);
   EXPECT_NEAR(1.0f, mapped->getCurrentVolume(), 1e-5f);
}

// load() calls the script function from inside play(), so the sound is deleted while its own start
// is still running.
TEST_F(AmbientSoundTest, AScriptThatDeletesTheSoundWhileItsMapLoadsEndsTheStart)
{
   AmbientSound* doomed = sound("DoomedT", "audioMapName = \"mapT\"; volumeHigh = 1;");
   ASSERT_NE(nullptr, doomed);
   // Turns null when the object is deleted, whereas doomed is left dangling and must not be used
   // after play().
   SimObjectPtr<AmbientSound> held(doomed);
   // Replaces the fixture's function for this test only; SetUp defines it again before the next.
   evalScript("function getAtlasSizeInfo() { DoomedT.delete(); return \"-100 -100\"; }");
   ConsoleCapture capture;
   evalScript("DoomedT.play();");
   EXPECT_TRUE(held.isNull());
   advance(500); // nothing of it is left to run
}

TEST_F(AmbientSoundTest, ListShowAndHideAudioMaps)
{
   {
      // Has to run before the set is made, because the listing looks the set up by its name.
      ConsoleCapture capture;
      evalScript("listAudioMaps();");
      EXPECT_EQ(std::vector<std::string>{"Unable to find the AmbientAudioSet"}, capture.errors());
   }
   SimGroup* set = make<SimGroup>("return new SimGroup(AmbientAudioSet);");
   AmbientSound* first = sound("FirstT", "");
   AmbientSound* second = sound("SecondT", "");
   ASSERT_TRUE(set && first && second);
   // The group owns its members. TearDown deletes the set first and both sounds with it, and their
   // entries in mMade are null by then.
   set->addObject(first);
   set->addObject(second);
   {
      ConsoleCapture capture;
      evalScript("listAudioMaps();");
      EXPECT_EQ((std::vector<std::string>{"FirstT", "SecondT"}), capture.at(0));
   }
   evalScript("showAudioMap(SecondT);");
   EXPECT_EQ(second, AmbientSound::getShownAudioMap());
   {
      ConsoleCapture capture;
      // An object that is not an ambient sound is reported and also clears the earlier choice,
      // SecondT.
      evalScript("showAudioMap(AmbientAudioSet);");
      EXPECT_EQ(std::vector<std::string>{"Unable to find the ambient sound"}, capture.errors());
      EXPECT_EQ(nullptr, AmbientSound::getShownAudioMap());
   }
   evalScript("showAudioMap(FirstT);");
   evalScript("hideAudioMap();");
   EXPECT_EQ(nullptr, AmbientSound::getShownAudioMap());
   evalScript("showAudioMap(FirstT);");
   // Deleting the shown sound must clear the choice, or the getter would return a dangling
   // pointer.
   evalScript("FirstT.delete();");
   EXPECT_EQ(nullptr, AmbientSound::getShownAudioMap());
}

TEST_F(AmbientSoundTest, TheGladeOfTheDataRootPlaysItsWindOverItsAudioMap)
{
   for (const char* tool : {"makeSounds.py", "makeAudioMaps.py"})
      ASSERT_TRUE(runQuietly(std::string("python3 '") + THAUM_TOOLS + "/" + tool + "' '" +
                             mRoot.path() + "'"))
          << tool;
   scanAll();
   {
      // The mission's script as the client runs it (compiled there).
      const std::vector<U8> bytes =
          readFileBytes(std::string(THAUM_DATA) + "/vexa/data/missions/glade_ambience.cs");
      // Ends the test when the script can't be read; running an empty text would report no errors
      // either.
      ASSERT_FALSE(bytes.empty());
      const std::string script(bytes.begin(), bytes.end());
      ConsoleCapture capture;
      evalScript(script);
      EXPECT_EQ(std::vector<std::string>{}, capture.errors());
   }
   auto* wind = dynamic_cast<AmbientSound*>(Sim::findObject("GladeWind"));
   ASSERT_NE(nullptr, wind);
   // The mission's script made the set without make(), so it is handed to mMade to be deleted even
   // when an assertion ends the test early.
   mMade.emplace_back(Sim::findObject("AmbientAudioSet"));
   EXPECT_TRUE(alxIsPlaying(wind->getHandle()));
   advance(6000); // the first rise, at most 6 s
   EXPECT_GE(wind->getCurrentVolume(), 0.3f - 1e-5f);
   EXPECT_LE(wind->getCurrentVolume(), 0.7f + 1e-5f);

   // Its map over the glade's terrain: full in the clearing, a third far out.
   AudioMap map;
   ASSERT_TRUE(map.load("glade_audio"));
   // From -1024 a size of 2048 reaches 1024, so the points sampled below lie inside the extent and
   // none is held at an edge.
   EXPECT_EQ(-1024, AudioMap::getExtent().originX);
   EXPECT_EQ(2048, AudioMap::getExtent().size);
   EXPECT_FLOAT_EQ(1.0f, map.sample(0, 0));
   EXPECT_FLOAT_EQ(1.0f, map.sample(100, -100));
   EXPECT_FLOAT_EQ(85 / 255.0f, map.sample(1000, 1000));
   EXPECT_FLOAT_EQ(85 / 255.0f, map.sample(-1000, 0));

   // Read before the set is deleted, since wind goes with its group and can't be asked afterwards.
   const AUDIOHANDLE handle = wind->getHandle();
   evalScript("AmbientAudioSet.delete();");
   EXPECT_FALSE(alxIsPlaying(handle));
}
