#include "platform/iTickable.h"

#include <gtest/gtest.h>

#include <string>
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

// The only test of this program that advances the dispatcher, so its times
// start at 0.
TEST(TickDispatcher, TicksAndInterpolationFollowTheThirtyTwoMillisecondGrid)
{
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
} // namespace
