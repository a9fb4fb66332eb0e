// The engine core a benchmark that makes objects stands on: the string table,
// the console, the simulation and the resource manager. Benchmarks of one
// program share them, so each is started only where none runs yet.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stringTable.h"

inline void startBenchEngine()
{
   StringTable::create();
   if (!Con::isActive())
      Con::init();
   if (!Sim::getRootGroup())
      Sim::init();
   if (!ResManager::get())
      ResManager::create();
}
