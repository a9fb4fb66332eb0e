// Sim: the simulation manager. It owns the id and name dictionaries, the root
// group with the standard sets and groups, and the event queue that runs
// scheduled calls and engine events as simulation time advances.
//
// Events run in time order, and events due at the same time in the order they
// were posted. Other threads hand work to the main thread by posting here: the
// queue, the id dictionary and every name dictionary are locked; events run on
// the main thread inside Sim::advanceToTime.
#pragma once

#include "platform/types.h"

class SimObject;
class SimGroup;
class SimDataBlockGroup;
class SimIdDictionary;
class SimNameDictionary;

typedef U32 SimTime;

class SimEvent
{
public:
   virtual ~SimEvent() = default;
   // Runs the event on its target; the queue deletes it afterwards.
   virtual void run(SimObject* object) = 0;

   SimEvent* nextEvent = nullptr;
   SimTime startTime = 0; // simulation time when posted
   SimTime time = 0;      // when it is due
   U32 sequenceCount = 0;
   SimObject* destObject = nullptr;
};

// A call of a script function (or, on-object, of a method of the target),
// with copies of its arguments made when the event is built.
class SimConsoleEvent : public SimEvent
{
public:
   SimConsoleEvent(S32 argc, const char** argv, bool onObject = false);
   ~SimConsoleEvent() override;
   SimConsoleEvent(const SimConsoleEvent&) = delete;
   SimConsoleEvent& operator=(const SimConsoleEvent&) = delete;
   void run(SimObject* object) override;

protected:
   // The call's result, valid until the next call.
   const char* call(SimObject* object);

private:
   S32 mArgc;
   char** mArgv; // one block: argc pointers, then the texts
   bool mOnObject;
};

// What a thread waiting in Con::executeGlobal gets back: the main thread
// copies the result into it before it releases the semaphore.
struct ConsoleThreadHandBack
{
   void* semaphore;
   char* result; // heap copy owned by the waiting thread
};

// A global call posted by another thread; runs it and hands the result back.
// An event deleted without running (cancelled, shut down) hands back "".
class SimConsoleThreadExecEvent : public SimConsoleEvent
{
public:
   SimConsoleThreadExecEvent(S32 argc, const char** argv, ConsoleThreadHandBack* handBack);
   ~SimConsoleThreadExecEvent() override;
   void run(SimObject* object) override;

private:
   void handBack(const char* result);
   ConsoleThreadHandBack* mHandBack;
};

namespace Sim
{
void init();
void shutdown();

// --- objects -------------------------------------------------------------------
SimObject* findObject(U32 id);
// An id, a name, or a path ("/a/b", "name/child", "123/child"); null when none.
SimObject* findObject(const char* text);
inline SimObject* findObjectById(U32 id) { return findObject(id); }
template <class T>
bool findObject(const char* text, T*& out)
{
   out = dynamic_cast<T*>(findObject(text));
   return out != nullptr;
}
SimGroup* getRootGroup();
SimDataBlockGroup* getDataBlockGroup();
// A standard set or group by name ("ClientGroup", ...), null before init.
SimObject* getStandardObject(const char* name);

// Used by SimObject registration: the next dynamic id (0x20003 upward) and the
// global dictionaries (null before init and after shutdown).
U32 nextObjectId();
SimIdDictionary* getIdDictionary();
SimNameDictionary* getNameDictionary();

// --- events --------------------------------------------------------------------
// Queues the event (the queue owns it) for target at time; a null target
// deletes it and answers 0. Returns the event's sequence number.
U32 postEvent(SimObject* target, SimEvent* event, SimTime time);
U32 postEventIn(SimObject* target, SimEvent* event, SimTime delay);
void cancelEvent(U32 sequence);
void cancelPendingEvents(SimObject* object);
bool isEventPending(U32 sequence);
S32 getEventTimeLeft(U32 sequence);
S32 getTimeSinceStart(U32 sequence);
S32 getScheduleDuration(U32 sequence);
// Runs every event due up to targetTime, then sets the clock to targetTime.
void advanceToTime(SimTime targetTime);
void advanceTime(SimTime delta);
SimTime getCurrentTime();
SimTime getTargetTime();
} // namespace Sim
