// Events that call into scripts: scheduled calls and calls handed over from
// other threads.
#include "console/sim.h"

#include "console/console.h"
#include "platform/platformThread.h"

#include <cstring>
#include <new>

// argv block: argc pointers, then the texts they point at.
SimConsoleEvent::SimConsoleEvent(S32 argc, const char** argv, bool onObject)
   : mArgc(argc), mOnObject(onObject)
{
   size_t size = sizeof(char*) * size_t(argc);
   for (S32 i = 0; i < argc; ++i)
      size += std::strlen(argv[i]) + 1;
   char* block = new char[size];
   mArgv = reinterpret_cast<char**>(block);
   char* text = block + sizeof(char*) * size_t(argc);
   for (S32 i = 0; i < argc; ++i)
   {
      size_t length = std::strlen(argv[i]) + 1;
      std::memcpy(text, argv[i], length);
      mArgv[i] = text;
      text += length;
   }
}

SimConsoleEvent::~SimConsoleEvent()
{
   delete[] reinterpret_cast<char*>(mArgv);
}

const char* SimConsoleEvent::call(SimObject* object)
{
   const char** argv = const_cast<const char**>(mArgv);
   return mOnObject ? Con::execute(object, mArgc, argv) : Con::executeGlobal(mArgc, argv);
}

void SimConsoleEvent::run(SimObject* object)
{
   call(object);
}

SimConsoleThreadExecEvent::SimConsoleThreadExecEvent(S32 argc, const char** argv,
                                                     ConsoleThreadHandBack* handBack)
   : SimConsoleEvent(argc, argv, false), mHandBack(handBack)
{
}

// Deleted without running: the waiting thread gets "" rather than waiting for ever.
SimConsoleThreadExecEvent::~SimConsoleThreadExecEvent()
{
   if (mHandBack)
      handBack("");
}

// The result is copied before the semaphore is released: afterwards the
// waiting thread owns the hand-back and this event must not touch it.
void SimConsoleThreadExecEvent::handBack(const char* result)
{
   size_t length = std::strlen(result) + 1;
   mHandBack->result = new char[length];
   std::memcpy(mHandBack->result, result, length);
   void* semaphore = mHandBack->semaphore;
   mHandBack = nullptr;
   Semaphore::release(semaphore);
}

void SimConsoleThreadExecEvent::run(SimObject* object)
{
   handBack(call(object));
}
