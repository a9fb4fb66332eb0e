// Sim: the simulation clock and its event queue. Events run in time order,
// and events of the same time in the order they were posted. Other threads
// hand work to the main thread by posting here.
#pragma once

#include "platform/types.h"

typedef U32 SimTime;

class SimEvent
{
public:
   virtual ~SimEvent() = default;
   // Runs the event; it is deleted afterwards by the queue.
   virtual void process() = 0;

   SimTime time = 0;
   U32 sequence = 0;
};

// Evaluates a script function call (argv[0] is the function name) when it runs.
class SimConsoleEvent : public SimEvent
{
public:
   SimConsoleEvent(S32 argc, const char** argv);
   void process() override;

private:
   S32 mArgc;
   char** mArgv;

public:
   ~SimConsoleEvent() override;
};

namespace Sim
{
void init();
void shutdown();
SimTime getCurrentTime();
// Queues an event (ownership passes to the queue) to run at the given time.
U32 postEvent(SimEvent* event, SimTime time);
// Runs every event due up to targetTime, then sets the clock to targetTime.
void advanceToTime(SimTime targetTime);
void advanceTime(SimTime delta);
} // namespace Sim
