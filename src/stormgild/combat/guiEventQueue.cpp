/*
 * Registers the event queue class with the console; addEvent ignores its arguments.
 */
#include "stormgild/combat/guiEventQueue.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiEventQueue);

void GuiEventQueue::addEvent(const std::string&, const std::string&, const Point3F&, S32, S32) {}
} // namespace Thaumarchs
