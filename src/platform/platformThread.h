// Threads, mutexes and semaphores: the engine's only way to run work off the
// main thread and to lock. Mutexes and semaphores are opaque handles (void*)
// used through free functions, so that no platform header leaks into the rest
// of the engine; a null handle is refused with an assertion, never a crash.
//
// Any thread may use any of these; handles may be shared between threads.
// Mutexes are recursive per thread. Semaphores are not owned by a thread: a
// count taken by one thread may be released by another.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <cstdint>

namespace Mutex
{
// Allocates a recursive mutex; `destroy` frees it. Null when the system
// refuses one.
void* create();
void destroy(void* mutex);
// block true waits as long as needed and answers true; block false tries once
// and answers whether the lock was taken (true for the holding thread itself).
bool lock(void* mutex, bool block = true);
void unlock(void* mutex);
} // namespace Mutex

// A recursive mutex held inside its owner, with nothing allocated: for
// objects made by the thousand (every set and dictionary of the simulation
// has one). `handle` is used with Mutex::lock / unlock and MutexLocker, never
// with Mutex::destroy: the destructor releases it. The owner must not be
// moved or copied while it lives.
class InPlaceMutex
{
public:
   InPlaceMutex();
   ~InPlaceMutex();
   InPlaceMutex(const InPlaceMutex&) = delete;
   InPlaceMutex& operator=(const InPlaceMutex&) = delete;

   void* handle() const { return mStorage; }

private:
   // Room for the system's mutex (40 bytes on this machine's 64-bit systems).
   alignas(16) mutable unsigned char mStorage[64];
};

// A recursive lock held inside its owner for data taken and given back many
// times a frame by one thread (the simulation's dictionaries and sets, the
// string table) that other threads may still reach. Taking it free and
// giving it back are a few atomic instructions with no call into the
// system; a thread that finds it held by another sleeps until it is given
// back. Use it through QuickMutex::Holder or std::lock_guard; the owner must
// not be moved or copied while it lives.
class QuickMutex
{
public:
   QuickMutex() = default;
   QuickMutex(const QuickMutex&) = delete;
   QuickMutex& operator=(const QuickMutex&) = delete;

   void lock()
   {
      const uintptr_t me = threadToken();
      if (mOwner.load(std::memory_order_relaxed) == me)
      {
         ++mDepth;
         return;
      }
      U32 expected = Free;
      if (!mState.compare_exchange_strong(expected, Held, std::memory_order_acquire,
                                          std::memory_order_relaxed))
         waitForLock();
      mOwner.store(me, std::memory_order_relaxed);
      mDepth = 1;
   }
   // Takes the lock unless another thread holds it.
   bool tryLock()
   {
      const uintptr_t me = threadToken();
      if (mOwner.load(std::memory_order_relaxed) == me)
      {
         ++mDepth;
         return true;
      }
      U32 expected = Free;
      if (!mState.compare_exchange_strong(expected, Held, std::memory_order_acquire,
                                          std::memory_order_relaxed))
         return false;
      mOwner.store(me, std::memory_order_relaxed);
      mDepth = 1;
      return true;
   }
   // Only by the holding thread.
   void unlock()
   {
      if (--mDepth) return;
      mOwner.store(0, std::memory_order_relaxed);
      if (mState.exchange(Free, std::memory_order_release) == Contended) wakeWaiter();
   }

   class Holder
   {
   public:
      explicit Holder(QuickMutex& mutex) : mMutex(mutex) { mMutex.lock(); }
      ~Holder() { mMutex.unlock(); }
      Holder(const Holder&) = delete;
      Holder& operator=(const Holder&) = delete;

   private:
      QuickMutex& mMutex;
   };

private:
   enum : U32
   {
      Free,
      Held,
      Contended, // held, and a thread may be sleeping on it
   };
   // Different for every running thread, never 0.
   static uintptr_t threadToken()
   {
      static thread_local char token;
      return reinterpret_cast<uintptr_t>(&token);
   }
   void waitForLock();
   void wakeWaiter();

   std::atomic<U32> mState{Free};
   std::atomic<uintptr_t> mOwner{0};
   U32 mDepth = 0; // read and written by the holder only
};

// Holds a mutex for the lifetime of a scope.
class MutexLocker
{
public:
   explicit MutexLocker(void* mutex) : mMutex(mutex) { Mutex::lock(mMutex, true); }
   ~MutexLocker() { Mutex::unlock(mMutex); }
   MutexLocker(const MutexLocker&) = delete;
   MutexLocker& operator=(const MutexLocker&) = delete;

private:
   void* mMutex;
};

namespace Semaphore
{
// A counting semaphore; counts range over 0..2,147,483,647 and the initial
// count is clamped to that range. Null when the system refuses one.
void* create(S32 initialCount);
void destroy(void* semaphore);
// block true waits without time limit and answers true; block false answers
// true only when a count could be taken at once.
bool acquire(void* semaphore, bool block = true);
void release(void* semaphore);
} // namespace Semaphore

// A thread of the engine. The work is the callback given at construction, or
// a subclass's override of `run`. The run semaphore (count 1 when idle) is
// held exactly while the routine runs, which is what `isAlive` and `join` test.
//
// Lifecycle: created -> start -> running -> run returns -> ended; start may
// run it again. There is no stop request: a subclass makes its run loop end on
// its own. Destroying a running thread waits for it.
//
// A subclass that overrides `run` passes autoStart false and calls `start` at
// the end of its own constructor, and calls `join` in its own destructor: the
// base constructor and destructor run while the subclass part does not exist,
// so a routine started or still running then would call into a half-built or
// destroyed object.
class Thread
{
public:
   typedef S32 (*Callback)(void* data);

   Thread(Callback callback = nullptr, void* data = nullptr, bool autoStart = true);
   virtual ~Thread();

   // Does nothing while the thread is alive; otherwise starts the routine.
   virtual void start();
   // Waits until the routine has ended; returns at once when it is not alive.
   virtual void join();
   // The work; the base calls the callback (0 without one).
   virtual S32 run(void* data);
   // A hint: another thread testing at the same moment may see "alive".
   virtual bool isAlive();

   Thread(const Thread&) = delete;
   Thread& operator=(const Thread&) = delete;

private:
   struct ThreadData* mData;
};

namespace Platform
{
// Bytes of the calling thread's machine stack still free below the caller's
// frame (stacks grow down here), for code that nests deep (the interpreter)
// to stop before the stack runs out; StackRoomUnknown when the system does
// not tell.
constexpr U64 StackRoomUnknown = ~U64(0);
U64 getStackRoomLeft();
// Runs routine(data) on a new thread whose machine stack holds stackBytes,
// waits for it and answers what it answered. The game's main loop runs so,
// on a stack large enough for deep script nesting through the engine in
// every build; -1, with a message, when the system refuses the thread.
// meanwhile, when given, runs on the calling thread once the new thread has
// started, before the wait.
S32 runOnLargeStack(U64 stackBytes, S32 (*routine)(void*), void* data,
                    void (*meanwhile)() = nullptr);
// Marks the calling thread as background work (loaders, decoders): it gets
// its fair share of the processor but, when woken, does not take it from the
// thread that woke it, which goes on with its frame. False when the system
// refuses.
bool setCurrentThreadBackground();
} // namespace Platform
