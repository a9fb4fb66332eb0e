// Threads, mutexes and semaphores over pthreads and POSIX semaphores.
#include "platform/platformAssert.h"
#include "platform/platformThread.h"

#include "console/console.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

// --- Mutex: a recursive pthread mutex on the heap ---------------------------

void* Mutex::create()
{
   pthread_mutexattr_t attr;
   pthread_mutexattr_init(&attr);
   pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
   pthread_mutex_t* mutex = new pthread_mutex_t;
   const int rc = pthread_mutex_init(mutex, &attr);
   pthread_mutexattr_destroy(&attr);
   if (rc != 0)
   {
      delete mutex;
      Con::errorf("Mutex::create - the system refused a mutex (error %d)", rc);
      return nullptr;
   }
   return mutex;
}

void Mutex::destroy(void* mutex)
{
   AssertFatal(mutex, "Mutex::destroy - null mutex");
   if (!mutex) return;
   pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
   delete static_cast<pthread_mutex_t*>(mutex);
}

bool Mutex::lock(void* mutex, bool block)
{
   AssertFatal(mutex, "Mutex::lock - null mutex");
   if (!mutex) return false;
   pthread_mutex_t* m = static_cast<pthread_mutex_t*>(mutex);
   return (block ? pthread_mutex_lock(m) : pthread_mutex_trylock(m)) == 0;
}

void Mutex::unlock(void* mutex)
{
   AssertFatal(mutex, "Mutex::unlock - null mutex");
   if (mutex) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}

// --- InPlaceMutex: a recursive pthread mutex in its owner's storage ---------

static_assert(sizeof(pthread_mutex_t) <= sizeof(InPlaceMutex),
              "InPlaceMutex has no room for the system's mutex");
static_assert(alignof(pthread_mutex_t) <= alignof(InPlaceMutex),
              "InPlaceMutex is not aligned for the system's mutex");

InPlaceMutex::InPlaceMutex()
{
   // A constant initialiser: nothing to ask the system for, nothing to fail.
   new (mStorage) pthread_mutex_t(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP);
}

InPlaceMutex::~InPlaceMutex()
{
   pthread_mutex_destroy(static_cast<pthread_mutex_t*>(handle()));
}

// --- QuickMutex: the waits of a contended lock -------------------------------

// Marks the lock contended and sleeps until it is free; whoever gives back a
// contended lock wakes one sleeper, which then takes it (still marked
// contended, as others may sleep too).
void QuickMutex::waitForLock()
{
   while (mState.exchange(Contended, std::memory_order_acquire) != Free)
      mState.wait(Contended, std::memory_order_relaxed);
}

void QuickMutex::wakeWaiter()
{
   mState.notify_one();
}

// --- Semaphore: an unnamed POSIX semaphore on the heap -----------------------

void* Semaphore::create(S32 initialCount)
{
   const S32 count = initialCount < 0 ? 0 : initialCount;
   sem_t* semaphore = new sem_t;
   if (sem_init(semaphore, 0, unsigned(count)) != 0)
   {
      delete semaphore;
      Con::errorf("Semaphore::create - the system refused a semaphore (error %d)", errno);
      return nullptr;
   }
   return semaphore;
}

void Semaphore::destroy(void* semaphore)
{
   AssertFatal(semaphore, "Semaphore::destroy - null semaphore");
   if (!semaphore) return;
   sem_destroy(static_cast<sem_t*>(semaphore));
   delete static_cast<sem_t*>(semaphore);
}

bool Semaphore::acquire(void* semaphore, bool block)
{
   AssertFatal(semaphore, "Semaphore::acquire - null semaphore");
   if (!semaphore) return false;
   sem_t* s = static_cast<sem_t*>(semaphore);
   if (!block) return sem_trywait(s) == 0;
   // A signal handler may interrupt the wait; that is not a count.
   while (sem_wait(s) != 0)
      if (errno != EINTR) return false;
   return true;
}

void Semaphore::release(void* semaphore)
{
   AssertFatal(semaphore, "Semaphore::release - null semaphore");
   if (semaphore) sem_post(static_cast<sem_t*>(semaphore));
}

// --- Thread -------------------------------------------------------------------

// The thread-data record. Besides the run semaphore it keeps the pthread of
// the last start, which is reaped (pthread_join) before the next start and by
// join, so that no ended thread's resources are left behind. threadLock
// serialises start and the reaping.
struct ThreadData
{
   Thread::Callback callback;
   void* data;
   Thread* owner;
   void* runSemaphore;
   void* threadLock;
   pthread_t thread;
   bool hasThread;
};

namespace
{
void* threadRoutine(void* arg)
{
   ThreadData* d = static_cast<ThreadData*>(arg);
   d->owner->run(d->data);
   Semaphore::release(d->runSemaphore);
   return nullptr;
}

// Waits for the pthread of the last start, whose routine has ended or is
// ending. Called with threadLock held.
void reapThread(ThreadData* d)
{
   if (!d->hasThread) return;
   pthread_join(d->thread, nullptr);
   d->hasThread = false;
}
} // namespace

Thread::Thread(Callback callback, void* data, bool autoStart)
{
   mData = new ThreadData{callback, data, this, Semaphore::create(1), Mutex::create(), {}, false};
   if (autoStart) start();
}

Thread::~Thread()
{
   join();
   Semaphore::destroy(mData->runSemaphore);
   Mutex::destroy(mData->threadLock);
   delete mData;
}

void Thread::start()
{
   MutexLocker lock(mData->threadLock);
   if (isAlive()) return;
   Semaphore::acquire(mData->runSemaphore, true);
   reapThread(mData);
   const int rc = pthread_create(&mData->thread, nullptr, threadRoutine, mData);
   if (rc != 0)
   {
      Semaphore::release(mData->runSemaphore);
      Con::errorf("Thread::start - the system refused a thread (error %d)", rc);
      return;
   }
   mData->hasThread = true;
}

void Thread::join()
{
   if (isAlive())
   {
      Semaphore::acquire(mData->runSemaphore, true);
      Semaphore::release(mData->runSemaphore);
   }
   MutexLocker lock(mData->threadLock);
   reapThread(mData);
}

S32 Thread::run(void* data)
{
   return mData->callback ? mData->callback(data) : 0;
}

bool Thread::isAlive()
{
   if (!Semaphore::acquire(mData->runSemaphore, false)) return true;
   Semaphore::release(mData->runSemaphore);
   return false;
}

// --- machine stacks ----------------------------------------------------------

namespace
{
// The lowest address of the calling thread's stack (0 when unknown), found
// once per thread.
uintptr_t stackLowEnd()
{
   thread_local uintptr_t low = [] {
      pthread_attr_t attr;
      if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t(0);
      void* address = nullptr;
      size_t size = 0;
      const bool known = pthread_attr_getstack(&attr, &address, &size) == 0;
      pthread_attr_destroy(&attr);
      return known ? reinterpret_cast<uintptr_t>(address) : uintptr_t(0);
   }();
   return low;
}

struct LargeStackCall
{
   S32 (*routine)(void*);
   void* data;
   S32 result;
};

void* runLargeStackCall(void* call)
{
   LargeStackCall* c = static_cast<LargeStackCall*>(call);
   c->result = c->routine(c->data);
   return nullptr;
}
} // namespace

U64 Platform::getStackRoomLeft()
{
   const uintptr_t low = stackLowEnd();
   const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
   if (!low || here < low) return StackRoomUnknown;
   return U64(here - low);
}

S32 Platform::runOnLargeStack(U64 stackBytes, S32 (*routine)(void*), void* data,
                              void (*meanwhile)())
{
   pthread_attr_t attr;
   pthread_attr_init(&attr);
   pthread_attr_setstacksize(&attr, size_t(stackBytes));
   LargeStackCall call = {routine, data, -1};
   pthread_t thread;
   const int rc = pthread_create(&thread, &attr, runLargeStackCall, &call);
   pthread_attr_destroy(&attr);
   if (rc != 0)
   {
      std::fprintf(stderr, "Platform::runOnLargeStack - the system refused a thread of %llu MB "
                           "of stack (error %d)\n",
                   (unsigned long long)(stackBytes >> 20), rc);
      return -1;
   }
   if (meanwhile)
      meanwhile();
   pthread_join(thread, nullptr);
   return call.result;
}

bool Platform::setCurrentThreadBackground()
{
   // A batch thread is scheduled like any other but never preempts the
   // running thread on wake-up.
   sched_param param{};
   return pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
}
