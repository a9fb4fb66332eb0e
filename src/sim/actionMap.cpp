#include "sim/actionMap.h"

void ActionMap::createGlobal() {}
void ActionMap::destroyGlobal() {}

bool ActionMap::handleEventGlobal(const InputEvent&)
{
   return false;
}

bool ActionMap::handleEvent(const InputEvent&)
{
   return false;
}
