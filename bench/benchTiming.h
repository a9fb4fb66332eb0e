// Wall-clock timing of the benchmarks that time parts of their work
// themselves (a comparison of two ways, a headline figure): seconds since
// a moment, seconds of one call, the median of repeated runs, the median
// of a manual-time benchmark's iterations; and the calling thread's
// processor time, for rates that other threads' load must not sway.
#pragma once

#include <algorithm>
#include <chrono>
#include <time.h>
#include <vector>

using BenchClock = std::chrono::steady_clock;

inline double benchSecondsSince(BenchClock::time_point start)
{
   return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// The wall time one call of the work takes, in seconds.
template <typename Work> double benchSecondsOf(Work&& work)
{
   const auto start = BenchClock::now();
   work();
   return benchSecondsSince(start);
}

// The median of the values (0 for none): repeated runs on a shared machine
// are compared by their medians.
inline double benchMedian(std::vector<double> values)
{
   if (values.empty())
      return 0.0;
   std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
   return values[values.size() / 2];
}

// The iterations of a manual-time benchmark: before each, prepare (not
// timed), then the work, whose wall time is the iteration's. The median of
// the works' times, in milliseconds.
template <typename State, typename Prepare, typename Work>
double benchManualMedianMs(State& state, Prepare&& prepare, Work&& work)
{
   std::vector<double> ms;
   for ([[maybe_unused]] auto _ : state)
   {
      prepare();
      const double seconds = benchSecondsOf(work);
      ms.push_back(seconds * 1000.0);
      state.SetIterationTime(seconds);
   }
   return benchMedian(std::move(ms));
}

// The processor seconds the calling thread has used.
inline double benchThreadSeconds()
{
   timespec now{};
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs the work once per iteration (each run handles `items` things; the
// last run's answer goes to result) and gives the things handled per
// processor second of the calling thread.
template <typename State, typename Work, typename Result>
double benchItemsPerThreadSecond(State& state, double items, Work&& work, Result& result)
{
   double seconds = 0.0;
   for ([[maybe_unused]] auto _ : state)
   {
      const double start = benchThreadSeconds();
      result = work();
      seconds += benchThreadSeconds() - start;
   }
   return items * double(state.iterations()) / seconds;
}
