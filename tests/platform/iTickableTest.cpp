#include "platform/iTickable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Writes what it receives as "t" (tick), "i<fraction*32>" and "f<ms>".
class Recorder : public ITickable
{
public:
   void interpolate(F32 delta) override { log.push_back("i" + std::to_string(S32(delta * 32.0f))); }
   void tick() override { log.push_back("t"); }
   void advanceFrame(F32 seconds) override
   {
      log.push_back("f" + std::to_string(S32(seconds * 1000.0f + 0.5f)));
   }
   std::vector<std::string> take()
   {
      std::vector<std::string> out;
      out.swap(log);
      return out;
   }
   std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Starts on a tick boundary (0 when the program starts), which is where the
// table's times count from.
TEST(TickDispatcher, TicksAndInterpolationFollowTheThirtyTwoMillisecondGrid)
{
   ITickable::advanceTime((32 - ITickable::getCurrentTime() % 32) % 32);
   Recorder ticking, idle;
   ticking.setTicking(true);
   struct Step
   {
      U32 elapsed;
      bool ticked;
      Log ticking;
   } steps[] = {
      {0, false, {"i0", "f0"}},                                   // at 0: on a boundary
      {10, true, {"t", "i22", "f10"}},                             // target tick 32
      {22, false, {"i0", "f22"}},                                  // lands on 32
      {100, true, {"t", "t", "t", "t", "i28", "f100"}},            // 132: four ticks to 160
      {28, false, {"i0", "f28"}},                                  // 160: the tick came earlier
      {40, true, {"t", "t", "i24", "f40"}},                        // 200: ticks 192 and 224
      {10, false, {"i14", "f10"}},                                 // 210
      {20, true, {"i0", "t", "i26", "f20"}},                       // 230: back onto 224 first
      {1, false, {"i25", "f1"}},                                   // 231
   };
   for (const Step& step : steps)
   {
      SCOPED_TRACE(step.elapsed);
      EXPECT_EQ(step.ticked, ITickable::advanceTime(step.elapsed));
      EXPECT_EQ(step.ticking, ticking.take());
      EXPECT_EQ(Log{"f" + std::to_string(step.elapsed)}, idle.take()); // not ticking: frames only
   }
}

// Deletes its neighbour on its first tick and creates a newcomer, which the
// same pass reaches; the walk never steps past the end of the list.
class Churner : public Recorder
{
public:
   void tick() override
   {
      Recorder::tick();
      if (victim)
         delete std::exchange(victim, nullptr);
      if (!newcomer)
      {
         newcomer = std::make_unique<Recorder>();
         newcomer->setTicking(true);
      }
   }
   Recorder* victim = nullptr;
   std::unique_ptr<Recorder> newcomer;
};

TEST(TickDispatcher, ObjectsMadeOrDestroyedDuringAPassAreSafe)
{
   Churner churner;
   churner.setTicking(true);
   churner.victim = new Recorder;
   churner.victim->setTicking(true);
   EXPECT_TRUE(ITickable::advanceTime(32));
   ASSERT_NE(nullptr, churner.newcomer);
   Log log = churner.newcomer->take();
   ASSERT_FALSE(log.empty());
   EXPECT_EQ("f32", log.back()); // reached in the pass that created it
}
} // namespace
