// Fuzz target: a strategic location's ghost update (strategic, tactical,
// victory and capture-point kinds, picked by the op's bits 2-3; record
// format in buildingFuzzSupport.h), read by a client-side location that then
// ticks and animates. Durations, states and progress may be anything: the
// reader must keep them usable (no division by zero, no progress outside
// 0..1) and nothing may crash, hang, leak or read outside its buffers.
#include "buildingFuzzSupport.h"
#include "stormgild/battle/strategicLocation.h"

namespace
{
Thaumarchs::Building* makeLocation(uint8_t kind)
{
   switch (kind)
   {
   case 0: return new Thaumarchs::StrategicLocation(320, 640, 480);
   case 1: return new Thaumarchs::TacticalLocation(0);
   case 2: return new Thaumarchs::VictoryObjective(96);
   default: return new Thaumarchs::CapturePointLocation(32);
   }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   buildingFuzz::start();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   buildingFuzz::run(makeLocation, data, size);
   return 0;
}
