// AmbienceEvent<T>: the base of the ambient objects' timers, a simulation
// event whose process() runs an operation of the T it was posted to. Each
// object keeps the ids post() answers so that it can cancel its events.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"

#include <algorithm>

namespace Thaumarchs
{
template <class T> class AmbienceEvent : public SimEvent
{
public:
   // Queues the event (which the queue then owns) for object delay ms from
   // now on the simulation's clock; its id.
   U32 post(S32 delay, SimObject* object)
   {
      return Sim::postEvent(object, this, Sim::getCurrentTime() + U32(std::max(delay, 0)));
   }
   void run(SimObject* object) override
   {
      if (T* target = dynamic_cast<T*>(object))
         process(*target);
   }
   virtual void process(T& target) = 0;
};
} // namespace Thaumarchs
