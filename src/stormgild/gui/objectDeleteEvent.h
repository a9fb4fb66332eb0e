// ObjectDeleteEvent: deletes its target when it runs. Posting one lets an
// object end its own life from inside its own callback, at a later
// simulation time. An event whose target goes first is cancelled with the
// target's other pending events.
#pragma once

#include "console/sim.h"

namespace Thaumarchs
{
class ObjectDeleteEvent : public SimEvent
{
public:
   void run(SimObject* object) override;
};
} // namespace Thaumarchs
