// ActionMap: binds input events to script commands. The global action map sees
// every event first; the stack of active maps sees what neither it nor the
// canvas consumed.
#pragma once

#include "platform/event.h"

class ActionMap
{
public:
   // Creates the action map named "GlobalActionMap" and activates it.
   static void createGlobal();
   static void destroyGlobal();
   static bool handleEventGlobal(const InputEvent& event);
   static bool handleEvent(const InputEvent& event);
};
