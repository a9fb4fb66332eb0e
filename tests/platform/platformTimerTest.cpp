/*
 * Drives the platform timer with a clock the tests move by hand, so that elapsed times come out
 * exact. The fixture tests install kFakeSource with Platform::setTimerSource and run
 * TimeManager::process, whose time events reach RecordingGame through the global Game; the
 * PlatformTimer tests build a timer on the same source and call measure, then commit. Both groups
 * share gClock, which is reset and set up before the source is installed or the timer is built.
 * The rest check virtual time, local time and random numbers on the real platform.
 */
#include "platform/platformTimer.h"

#include "platform/gameInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace
{
// A clock the test moves by hand: a nanosecond counter (when hasCounter) and
// a millisecond tick count.
struct FakeClock
{
   bool hasCounter = true;
   S64 counter = 0;
   U32 ticks = 0;
} gClock;

// A frequency of 1000000000 makes one counter unit a nanosecond, so 2.9 ms is 2900000. A false
// result sends the timer to the tick count instead.
bool fakeFrequency(S64* ticksPerSecond)
{
   *ticksPerSecond = 1000000000;
   return gClock.hasCounter;
}
bool fakeCounter(S64* counter)
{
   *counter = gClock.counter;
   return gClock.hasCounter;
}
U32 fakeTicks()
{
   return gClock.ticks;
}
const TimerSource kFakeSource = {fakeFrequency, fakeCounter, fakeTicks};

// A game object that keeps the elapsed times of the time events posted to it.
class RecordingGame : public GameInterface
{
public:
   // A failed ASSERT returns from this method, so an event of another type is never cast to
   // TimeEvent.
   void postEvent(const Event& event) override
   {
      ASSERT_EQ(TimeEventType, event.type);
      ASSERT_EQ(8, event.size);
      times.push_back(static_cast<const TimeEvent&>(event).elapsedTime);
   }
   std::vector<U32> times;
};

class TimeManagerTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Nothing here assigns the new object to Game: the tests depend on its construction doing
      // that, so the old pointer has to be read first.
      mSavedGame = Game;
      mGame = new RecordingGame;
      gClock = FakeClock();
   }
   void TearDown() override
   {
      // Game is written after the delete, so the restored pointer stands whatever the destructor
      // leaves there.
      delete mGame;
      Game = mSavedGame;
      Platform::setTimerSource(Platform::systemTimerSource());
   }
   // Moves the fake counter to ms (milliseconds since its start) and runs a pass.
   void passAt(F64 ms)
   {
      // Rounded, not truncated: a product such as 2.9 * 1e6 may land just below the whole number
      // and would lose a nanosecond.
      gClock.counter = S64(std::llround(ms * 1e6));
      TimeManager::process();
   }

   GameInterface* mSavedGame = nullptr;
   RecordingGame* mGame = nullptr;
};
} // namespace

TEST_F(TimeManagerTest, ShortPassesAccumulateAndTheFractionIsCarried)
{
   Platform::setTimerSource(kFakeSource);
   passAt(2.9);
   EXPECT_TRUE(mGame->times.empty()) << "2.9 ms is below the step";
   // The pass at 2.9 ms committed nothing, so this one measures from 0: 3 ms are posted and 0.1 ms
   // stays.
   passAt(3.1);
   ASSERT_EQ(std::vector<U32>{3}, mGame->times);
   // The 0.1 ms carried makes the next 2.9 ms a whole 3 ms step.
   passAt(6.0005);
   // 6.0005 - 3.1 + 0.1 is 3.0005; the extra 0.0005 keeps rounding in a double from falling short
   // of 3.
   EXPECT_EQ((std::vector<U32>{3, 3}), mGame->times);
}

TEST_F(TimeManagerTest, MeasuringDoesNotCommit)
{
   Platform::setTimerSource(kFakeSource);
   gClock.counter = 10500000;
   EXPECT_EQ(10u, Platform::getRealMilliseconds());
   EXPECT_EQ(10u, Platform::getRealMilliseconds());
   passAt(11.0);
   EXPECT_EQ(std::vector<U32>{11}, mGame->times);
   // The pass committed at exactly 11 ms, so nothing has elapsed since.
   EXPECT_EQ(0u, Platform::getRealMilliseconds());
}

TEST_F(TimeManagerTest, WithoutACounterWholeTickDifferencesArePosted)
{
   gClock.hasCounter = false;
   // Set before the source is installed, because this tick is the starting point: 0xFFFFFFF2 is 2
   // later and posts nothing, 0xFFFFFFF3 is 3 later and posts. Across the wrap, 2 - 0xFFFFFFF3 in
   // 32 bits is 15.
   gClock.ticks = 0xFFFFFFF0u;
   Platform::setTimerSource(kFakeSource);
   const struct
   {
      U32 ticks;
      bool posts;
      U32 elapsed;
   } passes[] = {{0xFFFFFFF2u, false, 0},
                 {0xFFFFFFF3u, true, 3},
                 {0xFFFFFFF5u, false, 0},
                 {0x00000002u, true, 15} /* across the wrap */,
                 {0x00000006u, true, 4}};
   std::vector<U32> expected;
   for (const auto& pass : passes)
   {
      gClock.ticks = pass.ticks;
      gClock.counter += 123456789; // ignored without a counter
      TimeManager::process();
      if (pass.posts) expected.push_back(pass.elapsed);
      EXPECT_EQ(expected, mGame->times) << "at tick " << pass.ticks;
   }
}

TEST(PlatformTimer, CommitCarriesTheFractionOfTheLastMeasurement)
{
   gClock = FakeClock();
   PlatformTimer timer(kFakeSource);
   gClock.counter = 2900000;
   EXPECT_EQ(2u, timer.measure());
   gClock.counter = 3100000;
   EXPECT_EQ(3u, timer.measure());
   EXPECT_EQ(0.0, timer.getRemainder()) << "nothing committed yet";
   // The carry comes from the measurement at 3.1 ms, not from the one at 2.9 ms, which would leave
   // 0.9.
   timer.commit();
   EXPECT_NEAR(0.1, timer.getRemainder(), 1e-9);
}

TEST(PlatformTimer, CarryKeepsPostedStepsWithinAMillisecondOfTheCounter)
{
   // The seed differs from run to run; the failure messages print it so that a failing sequence
   // can be repeated.
   const U32 seed = U32(std::time(nullptr));
   std::mt19937 random(seed);
   std::uniform_int_distribution<S64> stepNs(1, 7000000);
   gClock = FakeClock();
   PlatformTimer timer(kFakeSource);
   ASSERT_TRUE(timer.usesCounter());
   U64 posted = 0;
   // A timer that dropped its fractions would lose about half a millisecond per commit and break
   // the 1 ms bound within a few commits.
   for (S32 pass = 0; pass < 20000; ++pass)
   {
      gClock.counter += stepNs(random);
      const U32 elapsed = timer.measure();
      // Without a commit the starting point stays put, so the next measurement covers this time
      // again.
      if (elapsed < 3) continue;
      timer.commit();
      posted += elapsed;
      // At a commit, the counter's time is the posted sum plus the carry,
      // which is below 1 ms (give or take the rounding of a double).
      const F64 real = F64(gClock.counter) / 1e6;
      ASSERT_GE(real - F64(posted), -1e-6) << "seed " << seed;
      ASSERT_LT(real - F64(posted), 1.0 + 1e-6) << "seed " << seed;
      ASSERT_NEAR(real - F64(posted), timer.getRemainder(), 1e-6) << "seed " << seed;
   }
}

TEST(PlatformTimer, FallsBackToTheTickCountWhenTheCounterFails)
{
   gClock = FakeClock();
   gClock.hasCounter = false;
   PlatformTimer timer(kFakeSource);
   EXPECT_FALSE(timer.usesCounter());
   gClock.ticks = 7;
   EXPECT_EQ(7u, timer.measure());
   timer.commit();
   EXPECT_EQ(0.0, timer.getRemainder()) << "no fraction is carried";
   EXPECT_TRUE(PlatformTimer(Platform::systemTimerSource()).usesCounter());
}

TEST(VirtualTime, OnlyAdvancesWhenTold)
{
   // Virtual time is shared by the whole process, so the test compares with a starting value and
   // not with 0.
   const U32 start = Platform::getVirtualTime();
   Platform::advanceTime(0);
   EXPECT_EQ(start, Platform::getVirtualTime());
   Platform::advanceTime(1024);
   Platform::advanceTime(16);
   EXPECT_EQ(start + 1040, Platform::getVirtualTime());
}

TEST(LocalTime, MatchesTheEpochSecondsInUtc)
{
   const char* savedTz = std::getenv("TZ");
   // Copied because setenv may invalidate the text getenv returned; afterwards savedTz only tells
   // unset from empty.
   const std::string saved = savedTz ? savedTz : "";
   setenv("TZ", "UTC", 1);
   tzset();
   LocalTime local;
   U32 before, after;
   do // read again when the second changed in between
   {
      before = Platform::getEpochSeconds();
      Platform::getLocalTime(local);
      after = Platform::getEpochSeconds();
   } while (before != after);
   EXPECT_EQ(before % 60, local.sec);
   EXPECT_EQ(before / 60 % 60, local.min);
   EXPECT_EQ(before / 3600 % 24, local.hour);
   // Day 0 gives (0 + 4) % 7 = 4, which is Thursday when Sunday is 0.
   EXPECT_EQ((before / 86400 + 4) % 7, local.weekDay) << "1970-01-01 was a Thursday";
   EXPECT_GE(local.year, 124) << "years since 1900";
   EXPECT_FALSE(local.isDaylightSaving);
   // The checks above are EXPECTs, which carry on after a failure, so the time zone is put back
   // for later tests in any case.
   if (savedTz)
      setenv("TZ", saved.c_str(), 1);
   else
      unsetenv("TZ");
   tzset();
}

TEST(RandomUnit, StaysInsideTheOpenUnitInterval)
{
   F32 low = 1.0f, high = 0.0f;
   for (S32 i = 0; i < 10000; ++i)
   {
      const F32 unit = Platform::randomUnit();
      ASSERT_GT(unit, 0.0f);
      ASSERT_LT(unit, 1.0f);
      low = std::min(low, unit);
      high = std::max(high, unit);
   }
   // For even draws, the chance that none of 10000 falls below 0.01 is 0.99^10000, about 2e-44.
   EXPECT_LT(low, 0.01f);
   EXPECT_GT(high, 0.99f);
}
