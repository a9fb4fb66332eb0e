/*
 * Checks the platform's mutexes, semaphores and threads. Ownership is tested by trying a lock from
 * a second thread, since the holder itself is let in again. Where order matters, threads wait for
 * each other at semaphores or flags instead of sleeping for a time. Data goes to a thread as one
 * untyped pointer to the test's locals, so a thread is joined before they are read for the result
 * or go out of scope.
 */
#include "platform/platformThread.h"
#include "../threadTestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
// Whether another thread can take the mutex without waiting; it gives it back.
bool otherThreadCanLock(void* mutex)
{
   bool taken = false;
   // The lambda writes to a local variable, so this helper depends on onOtherThread returning
   // after the lambda has finished.
   onOtherThread(
       [&]
       {
          taken = Mutex::lock(mutex, false);
          // Given back on the thread that took it, and only if it was taken.
          if (taken) Mutex::unlock(mutex);
       });
   return taken;
}

// A thread whose run reports that it has begun and then waits for the gate.
class GatedThread : public Thread
{
public:
   // False leaves the start to the test. A thread started from the base constructor could enter
   // run before the semaphores and this class's override exist.
   GatedThread() : Thread(nullptr, nullptr, false) {}
   ~GatedThread() override
   {
      // Joined before the semaphores go, as run still uses them. The gate must have been released
      // by then, or this waits forever.
      join();
      Semaphore::destroy(mEntered);
      Semaphore::destroy(mGate);
   }
   S32 run(void*) override
   {
      // Counted before mEntered is released, so a test that has got past mEntered sees this run in
      // mRuns.
      ++mRuns;
      Semaphore::release(mEntered);
      Semaphore::acquire(mGate, true);
      return 0;
   }
   // Both semaphores start at 0, so the first acquire waits until the other side releases.
   void* mEntered = Semaphore::create(0);
   void* mGate = Semaphore::create(0);
   std::atomic<S32> mRuns{0};
};
} // namespace

TEST(Mutex, IsRecursiveForTheHolderAndRefusesOtherThreads)
{
   void* mutex = Mutex::create();
   ASSERT_NE(nullptr, mutex);
   EXPECT_TRUE(Mutex::lock(mutex, true));
   // Locks are counted: after this second one it takes two unlocks before another thread gets in.
   EXPECT_TRUE(Mutex::lock(mutex, false)) << "the holder may lock again";
   EXPECT_FALSE(otherThreadCanLock(mutex));
   Mutex::unlock(mutex);
   EXPECT_FALSE(otherThreadCanLock(mutex)) << "one unlock of two leaves it held";
   Mutex::unlock(mutex);
   EXPECT_TRUE(otherThreadCanLock(mutex));
   Mutex::destroy(mutex);
}

TEST(Mutex, LockerHoldsForItsScope)
{
   void* mutex = Mutex::create();
   {
      MutexLocker locker(mutex);
      EXPECT_FALSE(otherThreadCanLock(mutex));
   }
   EXPECT_TRUE(otherThreadCanLock(mutex));
   Mutex::destroy(mutex);
}

TEST(InPlaceMutex, IsRecursiveForTheHolderAndRefusesOtherThreads)
{
   InPlaceMutex held;
   // The handle belongs to the InPlaceMutex, so the test does not pass it to Mutex::destroy.
   void* mutex = held.handle();
   ASSERT_NE(nullptr, mutex);
   EXPECT_TRUE(otherThreadCanLock(mutex)) << "a new mutex is free";
   {
      MutexLocker outer(mutex);
      EXPECT_TRUE(Mutex::lock(mutex, false)) << "the holder may lock again";
      EXPECT_FALSE(otherThreadCanLock(mutex));
      // Undoes the explicit lock; the level held by outer remains until its scope ends.
      Mutex::unlock(mutex);
      EXPECT_FALSE(otherThreadCanLock(mutex)) << "one unlock of two leaves it held";
   }
   EXPECT_TRUE(otherThreadCanLock(mutex));
}

TEST(InPlaceMutex, EachOwnerHasItsOwn)
{
   InPlaceMutex first;
   InPlaceMutex second;
   MutexLocker locker(first.handle());
   EXPECT_FALSE(otherThreadCanLock(first.handle()));
   EXPECT_TRUE(otherThreadCanLock(second.handle()));
}

TEST(QuickMutex, IsRecursiveForTheHolderAndRefusesOtherThreads)
{
   QuickMutex mutex;
   // The counterpart of otherThreadCanLock for a lock that is an object with tryLock and not an
   // untyped handle.
   auto otherCanTake = [&]
   {
      bool taken = false;
      onOtherThread(
          [&]
          {
             taken = mutex.tryLock();
             if (taken) mutex.unlock();
          });
      return taken;
   };
   EXPECT_TRUE(otherCanTake()) << "a new lock is free";
   mutex.lock();
   EXPECT_TRUE(mutex.tryLock()) << "the holder may lock again";
   EXPECT_FALSE(otherCanTake());
   mutex.unlock();
   EXPECT_FALSE(otherCanTake()) << "one unlock of two leaves it held";
   mutex.unlock();
   EXPECT_TRUE(otherCanTake());
   {
      QuickMutex::Holder holder(mutex);
      EXPECT_FALSE(otherCanTake());
   }
   EXPECT_TRUE(otherCanTake());
}

TEST(QuickMutex, AWaitingThreadTakesItWhenGivenBack)
{
   QuickMutex mutex;
   std::atomic<bool> waiting{false};
   std::atomic<bool> taken{false};
   using State = std::tuple<QuickMutex*, std::atomic<bool>*, std::atomic<bool>*>;
   // Packs three addresses into the one pointer a thread callback receives. They point to locals,
   // which the join below keeps valid long enough.
   State state(&mutex, &waiting, &taken);
   // Taken before the thread exists, so the waiter cannot get in first.
   mutex.lock();
   Thread waiter(
       [](void* data) -> S32
       {
          State& s = *static_cast<State*>(data);
          std::get<1>(s)->store(true);
          QuickMutex::Holder holder(*std::get<0>(s));
          std::get<2>(s)->store(true);
          return 0;
       },
       &state, true);
   while (!waiting) sched_yield();
   // waiting is stored just before the lock is requested, so the other thread may not be blocked
   // yet. taken must be false either way.
   EXPECT_FALSE(taken) << "the lock is still held here";
   mutex.unlock();
   waiter.join();
   EXPECT_TRUE(taken);
}

TEST(QuickMutex, ThreadsTakingTurnsLoseNoUpdate)
{
   // Plain (non-atomic) updates under the lock from several threads at once:
   // the total is exact only when no two threads were ever inside together.
   QuickMutex mutex;
   struct Shared
   {
      QuickMutex* mutex;
      U64 total = 0;
   } shared{&mutex};
   constexpr S32 threads = 4;
   // Being constexpr, this can be used in the lambda without a capture; a lambda with captures
   // would not convert to the plain function pointer used for the callback.
   constexpr S32 rounds = 20000;
   std::vector<std::unique_ptr<Thread>> workers;
   for (S32 t = 0; t < threads; ++t)
      workers.emplace_back(new Thread(
          [](void* data) -> S32
          {
             auto* s = static_cast<Shared*>(data);
             for (S32 i = 0; i < rounds; ++i)
             {
                QuickMutex::Holder outer(*s->mutex);
                // The second holder locks again on the same thread, so the recursive path runs
                // under contention too.
                QuickMutex::Holder inner(*s->mutex);
                // Reading and writing are separate steps, with a yield between them every 64
                // rounds. If two threads were inside together, one would store an old value and an
                // update would be lost.
                const U64 seen = s->total;
                if (i % 64 == 0) sched_yield();
                s->total = seen + 1;
             }
             return 0;
          },
          &shared, true));
   for (auto& worker : workers)
      worker->join();
   // 4 threads of 20000 rounds make 80000.
   EXPECT_EQ(U64(threads) * rounds, shared.total);
}

TEST(Semaphore, CountsAcquiresAndReleases)
{
   struct Case
   {
      S32 initialCount;
      S32 immediateAcquires;
   } cases[] = {{0, 0}, {1, 1}, {3, 3}, {-5, 0}};
   // A negative initial count acts as 0 and leaves no debt: after -5, a single release is enough
   // for an acquire. In every case that release admits exactly one acquire, and the next is
   // refused.
   for (const Case& c : cases)
   {
      void* semaphore = Semaphore::create(c.initialCount);
      ASSERT_NE(nullptr, semaphore);
      for (S32 i = 0; i < c.immediateAcquires; ++i)
         EXPECT_TRUE(Semaphore::acquire(semaphore, false)) << "initial " << c.initialCount;
      EXPECT_FALSE(Semaphore::acquire(semaphore, false)) << "initial " << c.initialCount;
      Semaphore::release(semaphore);
      EXPECT_TRUE(Semaphore::acquire(semaphore, false));
      EXPECT_FALSE(Semaphore::acquire(semaphore, false));
      Semaphore::destroy(semaphore);
   }
}

TEST(Semaphore, ACountReleasedOnOneThreadWakesAnother)
{
   void* pair[] = {Semaphore::create(0), Semaphore::create(0)};
   // The worker waits for a request and answers it.
   Thread worker(
       [](void* data) -> S32
       {
          void** p = static_cast<void**>(data);
          Semaphore::acquire(p[0], true);
          Semaphore::release(p[1]);
          return 0;
       },
       pair, true);
   // The worker may not be waiting yet. The semaphore keeps the count, so the request is not lost.
   Semaphore::release(pair[0]);
   EXPECT_TRUE(Semaphore::acquire(pair[1], true));
   worker.join();
   EXPECT_FALSE(worker.isAlive());
   Semaphore::destroy(pair[0]);
   Semaphore::destroy(pair[1]);
}

TEST(Thread, LifecycleFollowsTheRunSemaphore)
{
   GatedThread thread;
   EXPECT_FALSE(thread.isAlive()) << "not started";

   thread.start();
   // Waits until run has been entered. The gate is still closed, so the thread is certainly alive
   // at the next check.
   Semaphore::acquire(thread.mEntered, true);
   EXPECT_TRUE(thread.isAlive()) << "run has not returned";
   thread.start(); // a running thread is not started again
   EXPECT_TRUE(thread.isAlive());

   Semaphore::release(thread.mGate);
   thread.join();
   EXPECT_FALSE(thread.isAlive());
   EXPECT_EQ(1, thread.mRuns.load());
   thread.join(); // an ended thread: returns at once

   // An ended thread may run again.
   thread.start();
   // The first run's release of mEntered was used up above, so this waits for the second run and
   // not for a leftover count.
   Semaphore::acquire(thread.mEntered, true);
   Semaphore::release(thread.mGate);
   thread.join();
   EXPECT_EQ(2, thread.mRuns.load());
}

TEST(Thread, BaseRunReturnsTheCallbackResult)
{
   S32 value = 41;
   Thread thread([](void* data) -> S32 { return ++*static_cast<S32*>(data); }, &value, false);
   // Calls run directly on this thread, without starting one: the callback raises 41 to 42 and its
   // result is passed on.
   EXPECT_EQ(42, thread.run(&value));
   Thread empty(nullptr, nullptr, false);
   EXPECT_EQ(0, empty.run(nullptr));
}

TEST(Thread, DestroyingARunningThreadWaitsForIt)
{
   struct Work
   {
      void* started = Semaphore::create(0);
      void* gate = Semaphore::create(0);
      S32 steps = 0;
   } work;
   auto* thread = new Thread(
       [](void* data) -> S32
       {
          Work* w = static_cast<Work*>(data);
          Semaphore::release(w->started);
          Semaphore::acquire(w->gate, true);
          for (S32 i = 0; i < 1000; ++i)
             ++w->steps;
          return 0;
       },
       &work, true);
   Semaphore::acquire(work.started, true);
   EXPECT_TRUE(thread->isAlive());
   // Opened before the delete, because the destructor waits for the thread and a closed gate would
   // block it forever.
   Semaphore::release(work.gate);
   delete thread;
   // A plain variable can be read here because the destructor has waited; 1000 shows that the
   // callback ran to its end.
   EXPECT_EQ(1000, work.steps);
   Semaphore::destroy(work.started);
   Semaphore::destroy(work.gate);
}

TEST(Thread, WorkersShareCountersUnderAMutex)
{
   constexpr S32 kThreads = 8;
   constexpr S32 kIncrements = 20000;
   struct Shared
   {
      void* mutex = Mutex::create();
      S64 counter = 0;
   } shared;
   std::vector<std::unique_ptr<Thread>> threads;
   for (S32 i = 0; i < kThreads; ++i)
      threads.push_back(std::make_unique<Thread>(
          [](void* data) -> S32
          {
             Shared* s = static_cast<Shared*>(data);
             for (S32 n = 0; n < kIncrements; ++n)
             {
                // Recursive locking on the way in, as nested callers do.
                MutexLocker outer(s->mutex);
                MutexLocker inner(s->mutex);
                // The counter is not atomic: the mutex alone keeps the total at 8 * 20000 =
                // 160000.
                ++s->counter;
             }
             return 0;
          },
          &shared, true));
   for (auto& thread : threads)
      thread->join();
   EXPECT_EQ(S64(kThreads) * kIncrements, shared.counter);
   Mutex::destroy(shared.mutex);
}

TEST(Thread, ABackgroundThreadIsScheduledAsBatchWorkAndOthersAreNot)
{
   // -1 is not a scheduling policy, so it shows if a lambda did not run.
   int policy = -1, othersPolicy = -1;
   bool marked = false;
   onOtherThread(
       [&]
       {
          marked = Platform::setCurrentThreadBackground();
          // On Linux, 0 means the calling thread, not the whole process, so this has to be asked
          // from inside the lambda.
          policy = sched_getscheduler(0);
       });
   onOtherThread([&] { othersPolicy = sched_getscheduler(0); });
   EXPECT_TRUE(marked);
   EXPECT_EQ(policy, SCHED_BATCH);
   // Only the thread that asked: the caller and later threads keep theirs.
   EXPECT_EQ(othersPolicy, SCHED_OTHER);
   EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}
