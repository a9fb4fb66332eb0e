/*
 * Deletes the event's target through deleteObject; a null target is ignored.
 */
#include "stormgild/gui/objectDeleteEvent.h"

#include "console/simObjects/simObject.h"

namespace Thaumarchs
{
void ObjectDeleteEvent::run(SimObject* object)
{
   if (object)
      object->deleteObject();
}
} // namespace Thaumarchs
