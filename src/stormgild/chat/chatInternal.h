// Shared inside the chat folder only.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "console/simObjects/simSet.h"

namespace Thaumarchs::Chat
{
// The object in instance, or a new T registered with the simulation and put
// in the root group (which deletes it at shutdown); null when T's
// registration fails.
template <class T> T* registeredSingleton(SimObjectPtr<T>& instance)
{
   if (instance.isNull())
   {
      T* object = new T;
      if (!object->registerObject())
      {
         delete object;
         return nullptr;
      }
      if (SimGroup* root = Sim::getRootGroup())
         root->addObject(object);
      instance = object;
   }
   return instance;
}
} // namespace Thaumarchs::Chat
