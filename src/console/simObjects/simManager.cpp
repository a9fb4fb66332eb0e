// The simulation manager: global dictionaries, the root group and standard
// objects, object lookup by text, and the event queue.
#include "console/sim.h"

#include "console/consoleInternal.h"
#include "console/simObjects/simDataBlock.h"
#include "console/simObjects/simDictionary.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "platform/platformThread.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr U32 kFirstDynamicId = 0x20003;
constexpr U32 kRootGroupId = 0xFFFFFFFF;

// The queue is a singly linked list sorted by due time; events due at the same
// time keep their posting order. running is false before init and after
// shutdown: events posted then are deleted at once.
struct SimState
{
   SimEvent* queue = nullptr;
   SimTime currentTime = 0;
   SimTime targetTime = 0;
   U32 nextSequence = 1;
   bool running = false;
   std::atomic<U32> nextObjectId{kFirstDynamicId};
   SimIdDictionary* ids = nullptr;
   SimNameDictionary* names = nullptr;
   std::atomic<SimGroup*> rootGroup{nullptr};
   SimDataBlockGroup* dataBlockGroup = nullptr;
};

SimState& simState()
{
   static SimState s;
   return s;
}

// The event-queue mutex lives for the process, so that a thread posting
// during shutdown never meets a freed lock. Every deleted object takes it to
// cancel its events: a quick one.
QuickMutex& queueMutex()
{
   static QuickMutex* const mutex = new QuickMutex;
   return *mutex;
}

struct StandardObject
{
   const char* name;
   bool group;
};
const StandardObject kStandardObjects[] = {
   {"ActiveActionMapSet", false}, {"GhostAlwaysSet", false},
   {"LightSet", false},           {"WayPointSet", false},
   {"fxReplicatorSet", false},    {"fxFoliageSet", false},
   {"fxTreeReplicatorSet", false}, {"reflectiveSet", false},
   {"MaterialSet", false},        {"ActionMapGroup", true},
   {"ClientGroup", true},         {"GuiGroup", true},
   {"ScriptClassGroup", true},    {"GuiDataGroup", true},
   {"TCPGroup", true},            {"ClientConnectionGroup", true},
   {"ChunkFileGroup", true},      {"lxMissionLightingFilterSet", false},
};

void addStandardObject(SimObject* object, const char* name)
{
   object->registerObject(name);
   simState().rootGroup.load()->addObject(object);
}

void deleteQueue(SimEvent*& queue)
{
   while (SimEvent* event = queue)
   {
      queue = event->nextEvent;
      delete event;
   }
}
} // namespace

namespace Sim
{
// --- start and stop ------------------------------------------------------------------------

void init()
{
   SimState& s = simState();
   {
      QuickMutex::Holder lock(queueMutex());
      deleteQueue(s.queue);
      s.currentTime = s.targetTime = 0;
      s.nextSequence = 1;
      s.running = true;
   }
   s.ids = new SimIdDictionary;
   s.names = new SimNameDictionary(true);
   SimGroup* root = new SimGroup;
   root->setId(kRootGroupId);
   root->registerObject("RootGroup");
   s.rootGroup = root;
   s.nextObjectId = kFirstDynamicId;
   for (const StandardObject& standard : kStandardObjects)
      addStandardObject(standard.group ? new SimGroup : static_cast<SimObject*>(new SimSet),
                        standard.name);
   s.dataBlockGroup = new SimDataBlockGroup;
   addStandardObject(s.dataBlockGroup, "DataBlockGroup");
}

// The tree goes first, then the queue: every event still queued (with any
// thread waiting on one) is deleted under the queue mutex.
void shutdown()
{
   SimState& s = simState();
   QuickMutex::Holder lock(queueMutex());
   if (SimGroup* root = s.rootGroup.exchange(nullptr))
      root->deleteObject();
   s.dataBlockGroup = nullptr;
   delete s.names;
   delete s.ids;
   s.names = nullptr;
   s.ids = nullptr;
   s.running = false;
   deleteQueue(s.queue);
}

// --- objects -------------------------------------------------------------------------------

U32 nextObjectId()
{
   return simState().nextObjectId++;
}

SimIdDictionary* getIdDictionary()
{
   return simState().ids;
}

SimNameDictionary* getNameDictionary()
{
   return simState().names;
}

SimGroup* getRootGroup()
{
   return simState().rootGroup;
}

SimDataBlockGroup* getDataBlockGroup()
{
   return simState().dataBlockGroup;
}

SimObject* getStandardObject(const char* name)
{
   SimGroup* root = simState().rootGroup;
   StringTableEntry interned = Con::findName(name);
   return root && interned ? root->findObject(interned) : nullptr;
}

SimObject* findObject(U32 id)
{
   SimIdDictionary* ids = simState().ids;
   return ids ? ids->find(id) : nullptr;
}

namespace
{
// A decimal id at the start of text; false when it overflows 32 bits.
bool readId(const char* text, U32& id)
{
   errno = 0;
   unsigned long long value = std::strtoull(text, nullptr, 10);
   id = U32(value);
   return errno == 0 && value <= 0xFFFFFFFFull;
}

SimObject* findNamed(const char* text)
{
   const char* slash = std::strchr(text, '/');
   StringTableEntry name = slash ? StringTable::lookupN(text, S32(slash - text))
                                 : Con::findName(text);
   SimNameDictionary* names = simState().names;
   SimObject* found = name && names ? names->find(name) : nullptr;
   return found && slash ? found->findObjectByPath(slash + 1) : found;
}
} // namespace

SimObject* findObject(const char* text)
{
   if (!text)
      return nullptr;
   if (text[0] == '/')
   {
      SimGroup* root = simState().rootGroup;
      return root ? root->findObjectByPath(text + 1) : nullptr;
   }
   if (!std::isdigit(U8(text[0])))
      return findNamed(text);
   U32 id;
   if (!readId(text, id))
      return nullptr;
   SimObject* found = findObject(id);
   const char* slash = std::strchr(text + 1, '/');
   return found && slash ? found->findObjectByPath(slash + 1) : found;
}

// --- events --------------------------------------------------------------------------------

U32 postEvent(SimObject* target, SimEvent* event, SimTime time)
{
   QuickMutex::Holder lock(queueMutex());
   SimState& s = simState();
   event->time = time;
   event->destObject = target;
   if (!target || !s.running)
   {
      delete event;
      return 0;
   }
   event->startTime = s.currentTime;
   event->sequenceCount = s.nextSequence++;
   SimEvent** walk = &s.queue;
   while (*walk && (*walk)->time <= time)
      walk = &(*walk)->nextEvent;
   event->nextEvent = *walk;
   *walk = event;
   return event->sequenceCount;
}

U32 postEventIn(SimObject* target, SimEvent* event, SimTime delay)
{
   QuickMutex::Holder lock(queueMutex());
   return postEvent(target, event, simState().currentTime + delay);
}

namespace
{
// Unlinks and deletes the events the predicate picks (only the first when once).
template <class Pick>
void removeEvents(Pick pick, bool once)
{
   QuickMutex::Holder lock(queueMutex());
   for (SimEvent** walk = &simState().queue; *walk;)
   {
      SimEvent* event = *walk;
      if (!pick(event))
      {
         walk = &event->nextEvent;
         continue;
      }
      *walk = event->nextEvent;
      delete event;
      if (once)
         return;
   }
}

SimEvent* findEvent(U32 sequence)
{
   for (SimEvent* walk = simState().queue; walk; walk = walk->nextEvent)
      if (walk->sequenceCount == sequence)
         return walk;
   return nullptr;
}
} // namespace

void cancelEvent(U32 sequence)
{
   removeEvents([sequence](SimEvent* e) { return e->sequenceCount == sequence; }, true);
}

void cancelPendingEvents(SimObject* object)
{
   removeEvents([object](SimEvent* e) { return e->destObject == object; }, false);
}

bool isEventPending(U32 sequence)
{
   QuickMutex::Holder lock(queueMutex());
   return findEvent(sequence) != nullptr;
}

S32 getEventTimeLeft(U32 sequence)
{
   QuickMutex::Holder lock(queueMutex());
   SimEvent* event = findEvent(sequence);
   return event ? S32(event->time - simState().currentTime) : 0;
}

S32 getTimeSinceStart(U32 sequence)
{
   SimEvent* event = findEvent(sequence);
   return event ? S32(simState().currentTime - event->startTime) : 0;
}

S32 getScheduleDuration(U32 sequence)
{
   SimEvent* event = findEvent(sequence);
   return event ? S32(event->time - event->startTime) : 0;
}

// The queue's lock is held only to take the next event off the queue, never
// while it runs: an event may wait for another thread (a script that ends a
// worker thread), and that thread may be posting an event at that moment.
void advanceToTime(SimTime targetTime)
{
   SimState& s = simState();
   for (;;)
   {
      SimEvent* event;
      {
         QuickMutex::Holder lock(queueMutex());
         s.targetTime = targetTime;
         if (!s.queue || s.queue->time > targetTime)
         {
            s.currentTime = targetTime;
            return;
         }
         event = s.queue;
         s.queue = event->nextEvent;
         s.currentTime = event->time;
      }
      if (!event->destObject->isDeleted())
         event->run(event->destObject);
      delete event;
   }
}

void advanceTime(SimTime delta)
{
   SimTime target;
   {
      QuickMutex::Holder lock(queueMutex());
      target = simState().currentTime + delta;
   }
   advanceToTime(target);
}

SimTime getCurrentTime()
{
   QuickMutex::Holder lock(queueMutex());
   return simState().currentTime;
}

SimTime getTargetTime()
{
   return simState().targetTime;
}
} // namespace Sim
