// Fuzz target: the battle building's ghost update, read by a client-side
// building after the battle unit's part (the record format is in
// buildingFuzzSupport.h). Nothing may crash, hang, leak or read outside its
// buffers; owner and action point ids may name anything.
#include "buildingFuzzSupport.h"

namespace
{
Thaumarchs::Building* makeBuilding(uint8_t)
{
   return new Thaumarchs::Building;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   buildingFuzz::start();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   buildingFuzz::run(makeBuilding, data, size);
   return 0;
}
