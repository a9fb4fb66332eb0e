// ThunderSound: the claps' sine arch over a sequence, the wait between
// sequences, and the fields that would divide by zero or wait for weeks.
#include "stormgild/ambience/thunderSound.h"

#include "ambienceSupport.h"

#include "audio/audioDataBlock.h"

using Thaumarchs::ThunderSound;

namespace
{
class ThunderSoundTest : public AmbienceTest
{
protected:
   static void SetUpTestSuite()
   {
      AmbienceTest::SetUpTestSuite();
      // Three claps sharing one description, whose volume each clap sets.
      evalScript("datablock AudioDescription(ClapT) { volume = 1; type = 3; };"
                 "datablock AudioProfile(BoomT0) { filename = \"sounds/short.wav\"; "
                 "description = ClapT; };"
                 "datablock AudioProfile(BoomT1) { filename = \"sounds/short.wav\"; "
                 "description = ClapT; };"
                 "datablock AudioProfile(BoomT2) { filename = \"sounds/long.wav\"; "
                 "description = ClapT; };");
   }
   ThunderSound* thunder(const std::string& fields)
   {
      return make<ThunderSound>("return new ThunderSound(StormT) { audioProfileName = \"BoomT\"; " +
                                fields + " };");
   }
   static F32 clapVolume()
   {
      auto* description = dynamic_cast<AudioDescription*>(Sim::findObject("ClapT"));
      return description ? description->getDescription()->mVolume : -1.0f;
   }
   static S32 timeToNextClap(const ThunderSound& t) { return Sim::getEventTimeLeft(t.getPendingEvent()); }
};
} // namespace

TEST_F(ThunderSoundTest, ClapsFollowASineArchAndWaitBetweenSequences)
{
   ThunderSound* t = thunder("audioProfileRange = 3; volumeLow = 0.2; volumeHigh = 0.9; "
                             "lengthOfSequence = 1000; delayBetweenSequences = 500; "
                             "delayBetweenLightningLow = 250; delayBetweenLightningHigh = 250;");
   ASSERT_NE(nullptr, t);
   t->getRandom().setSeed(3);
   ConsoleCapture capture;
   evalScript("StormT.play();");
   // (ms into the sequence, the clap's volume, the wait for the next clap)
   const struct
   {
      U32 at;
      F32 volume;
      S32 next;
   } claps[] = {
       {0, 0.2f, 250},
       {250, 0.2f + 0.7f * 0.70710678f, 250},
       {500, 0.9f, 250},                      // the arch's top, half way
       {750, 0.2f + 0.7f * 0.70710678f, 750}, // the next would reach the end
       {1500, 0.2f, 250},                     // a new sequence
       {1750, 0.2f + 0.7f * 0.70710678f, 250},
   };
   U32 elapsed = 0;
   for (const auto& clap : claps)
   {
      advance(clap.at - elapsed);
      elapsed = clap.at;
      EXPECT_NEAR(clap.volume, clapVolume(), 1e-5f) << clap.at;
      EXPECT_EQ(clap.next, timeToNextClap(*t)) << clap.at;
   }
   EXPECT_TRUE(capture.errors().empty());
   evalScript("StormT.stop();");
   EXPECT_FALSE(Sim::isEventPending(t->getPendingEvent()));
}

TEST_F(ThunderSoundTest, FieldsThatWouldDivideByZeroOrWaitForWeeks)
{
   {
      ThunderSound* t = thunder("audioProfileRange = 0;");
      ConsoleCapture capture;
      evalScript("StormT.play();");
      EXPECT_EQ(std::vector<std::string>{"ThunderSound 'StormT': audioProfileRange 0 names no "
                                         "profile; it must be at least 1"},
                capture.errors());
      EXPECT_FALSE(Sim::isEventPending(t->getPendingEvent()));
      t->deleteObject();
   }
   {
      // A delay range upside down waits its low end.
      ThunderSound* t = thunder("audioProfileRange = 1; delayBetweenLightningLow = 300; "
                                "delayBetweenLightningHigh = 100; lengthOfSequence = 100000;");
      t->getRandom().setSeed(11);
      evalScript("StormT.play();");
      for (int clap = 0; clap < 5; ++clap)
      {
         EXPECT_EQ(300, timeToNextClap(*t)) << clap;
         advance(300);
      }
      t->deleteObject();
   }
   {
      // No length: no arch, every clap at the low volume, the sequences'
      // pause after each.
      ThunderSound* t = thunder("audioProfileRange = 2; lengthOfSequence = 0; volumeLow = 0.3; "
                                "volumeHigh = 1; delayBetweenSequences = 400; "
                                "delayBetweenLightningLow = 100; delayBetweenLightningHigh = 100;");
      evalScript("StormT.play();");
      for (int clap = 0; clap < 3; ++clap)
      {
         EXPECT_FLOAT_EQ(0.3f, clapVolume()) << clap;
         EXPECT_EQ(500, timeToNextClap(*t)) << clap;
         advance(500);
      }
      t->deleteObject();
   }
   ConsoleCapture capture;
   evalScript("new ThunderSound(NamelessT) { audioProfileRange = 2; }; NamelessT.play();"
              "NamelessT.delete();");
   EXPECT_EQ(std::vector<std::string>{"Missing audio profile name for 'NamelessT'"},
             capture.errors());
}
