/*
 * Keeps a queue of owned events in due order and the simulation clock. postEvent stamps an event
 * with its due time and a sequence number; advanceToTime takes out the due ones, sets the clock to
 * each event's time and processes it. Both work on one state object made on first use, whose
 * destructor deletes what is still queued.
 */
#include "console/sim.h"

#include "console/console.h"

#include <cstring>
#include <memory>
#include <queue>
#include <vector>

namespace
{
struct Later
{
   bool operator()(const SimEvent* a, const SimEvent* b) const
   {
      // priority_queue puts its largest element on top, so the comparison is reversed: of times 20
      // and 10, 10 comes out first.
      return a->time != b->time ? a->time > b->time : a->sequence > b->sequence;
   }
};

struct SimState
{
   std::priority_queue<SimEvent*, std::vector<SimEvent*>, Later> queue;
   SimTime currentTime = 0;
   U32 nextSequence = 0;

   void clear()
   {
      while (!queue.empty())
      {
         delete queue.top();
         queue.pop();
      }
   }
   ~SimState() { clear(); }
};

SimState& state()
{
   static SimState s;
   return s;
}
} // namespace

SimConsoleEvent::SimConsoleEvent(S32 argc, const char** argv) : mArgc(argc), mArgv(new char*[argc])
{
   for (S32 i = 0; i < argc; ++i)
   {
      size_t length = std::strlen(argv[i]) + 1;
      mArgv[i] = new char[length];
      std::memcpy(mArgv[i], argv[i], length);
   }
}

SimConsoleEvent::~SimConsoleEvent()
{
   for (S32 i = 0; i < mArgc; ++i)
      delete[] mArgv[i];
   delete[] mArgv;
}

void SimConsoleEvent::process()
{
   Con::execute(mArgc, const_cast<const char**>(mArgv));
}

namespace Sim
{
void init()
{
   state().currentTime = 0;
}

void shutdown()
{
   state().clear();
}

SimTime getCurrentTime()
{
   return state().currentTime;
}

U32 postEvent(SimEvent* event, SimTime time)
{
   SimState& s = state();
   // A past time becomes now: at clock 100, a post for 40 is due at 100.
   event->time = time < s.currentTime ? s.currentTime : time;
   event->sequence = s.nextSequence++;
   s.queue.push(event);
   return event->sequence;
}

void advanceToTime(SimTime targetTime)
{
   SimState& s = state();
   while (!s.queue.empty() && s.queue.top()->time <= targetTime)
   {
      std::unique_ptr<SimEvent> event(s.queue.top());
      // Popped before it runs, since process may post events; those due by targetTime still run in
      // this loop.
      s.queue.pop();
      s.currentTime = event->time;
      event->process();
   }
   s.currentTime = targetTime;
}

void advanceTime(SimTime delta)
{
   advanceToTime(state().currentTime + delta);
}
} // namespace Sim
