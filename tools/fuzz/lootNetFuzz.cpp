// Fuzz target: a loot pickup's ghost update (record format in
// buildingFuzzSupport.h), read by a client-side pickup that then ticks and
// animates. Nothing may crash, hang, leak or read outside its buffers.
#include "buildingFuzzSupport.h"
#include "stormgild/battle/lootPickup.h"

namespace
{
Thaumarchs::Building* makeLoot(uint8_t)
{
   return new Thaumarchs::LootPickup;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   buildingFuzz::start();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   buildingFuzz::run(makeLoot, data, size);
   return 0;
}
