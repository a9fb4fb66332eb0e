// A clock for the sockets' deadlines (Socket::setDeadlineClock) that stands
// still until the test moves it, so that a test decides when a connect
// timeout or a wait limit passes instead of the machine's speed:
//
//   DrivenSocketClock clock;            // installed for the object's life
//   ... a socket arms a 300 ms deadline and waits on another thread ...
//   clock.moveTo(clock.start() + 299);
//   clock.waitForReadings(6);           // the socket looked and waits on
//   clock.moveTo(clock.start() + 300);  // now its wait ends
//
// A waiting socket reads the clock before each sleep and again when the
// sleep runs out, to decide whether its time is up; arming a deadline and
// the first wait of a connect read it once more each. So six readings after
// a move hold at least one such decision on the new time followed by
// another reading: the socket went on waiting (one that gave up reads it no
// more). A sleep lasts at most what is left of the deadline on this clock,
// in real time, so a socket sees a move within that time.
//
// StuckGuard turns a wait that never ends into a failure: unless disarmed
// in time, it runs its rescue (typically: move the clock past every
// deadline), after which the test's own checks fail instead of it hanging.
#pragma once

#include "stormgild/gameserver/wire/socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DrivenSocketClock
{
public:
   DrivenSocketClock()
   {
      sNow = kStart;
      sReadings = 0;
      Thaumarchs::GameServer::Socket::setDeadlineClock(&read);
   }
   ~DrivenSocketClock() { Thaumarchs::GameServer::Socket::setDeadlineClock(nullptr); }
   DrivenSocketClock(const DrivenSocketClock&) = delete;
   DrivenSocketClock& operator=(const DrivenSocketClock&) = delete;

   // The time the clock shows until it is first moved.
   static S64 start() { return kStart; }
   static S64 now() { return sNow; }
   // Sets the time and starts counting readings afresh (a reading between
   // the two goes uncounted, never one of the old time counted).
   static void moveTo(S64 ms)
   {
      sNow = ms;
      sReadings = 0;
   }
   static U64 readings() { return sReadings; }
   // Waits until the clock has been read count times since the last move;
   // false when that took longer than limitMs of real time.
   static bool waitForReadings(U64 count, int limitMs = 30000)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
      while (sReadings < count)
      {
         if (std::chrono::steady_clock::now() > end)
            return false;
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return true;
   }

private:
   static constexpr S64 kStart = 1000000;

   static S64 read()
   {
      ++sReadings;
      return sNow;
   }

   static inline std::atomic<S64> sNow{kStart};
   static inline std::atomic<U64> sReadings{0};
};

class StuckGuard
{
public:
   StuckGuard(std::function<void()> rescue, int limitMs = 30000)
      : mThread([this, rescue = std::move(rescue), limitMs] {
           std::unique_lock<std::mutex> hold(mLock);
           if (!mDone.wait_for(hold, std::chrono::milliseconds(limitMs), [this] { return mDisarmed; }))
           {
              mRescued = true;
              rescue();
           }
        })
   {
   }
   ~StuckGuard()
   {
      disarm();
      mThread.join();
   }
   StuckGuard(const StuckGuard&) = delete;
   StuckGuard& operator=(const StuckGuard&) = delete;

   void disarm()
   {
      {
         std::lock_guard<std::mutex> hold(mLock);
         mDisarmed = true;
      }
      mDone.notify_all();
   }
   // The rescue ran: something waited far longer than it should.
   bool rescued() const { return mRescued; }

private:
   std::mutex mLock;
   std::condition_variable mDone;
   bool mDisarmed = false;
   std::atomic<bool> mRescued{false};
   std::thread mThread;
};
