// Fuzz target: a bonus objective's or protection location's ghost update
// (picked by the op's bit 2; record format in buildingFuzzSupport.h), read
// by a client-side copy that then ticks and animates, with a hit between
// records (op bit 6) of an amount and piercing from the record's bytes.
// Defences, damage and flags may be anything: nothing may crash, hang, leak
// or read outside its buffers, and a client's copy runs no scripts.
#include "buildingFuzzSupport.h"
#include "stormgild/battle/protectionLocation.h"

namespace
{
Thaumarchs::Building* makeObjective(uint8_t kind)
{
   if (kind & 1)
      return new Thaumarchs::BonusObjective;
   return new Thaumarchs::ProtectionLocation;
}

// A stronghold datablock in place of the support's plain unit datablock:
// the objectives take only their own.
void useObjectiveData()
{
   auto* data = new Thaumarchs::StrongholdData;
   data->assignId();
   data->registerObject();
   data->maxDamage = 100.0f;
   data->defence = 10.0f;
   char error[256] = {};
   data->preload(true, error);
   buildingFuzz::gData = data;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   buildingFuzz::start();
   useObjectiveData();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   buildingFuzz::run(makeObjective, data, size);
   // A host's copy hit with amounts and piercing from the input.
   SimObjectPtr<Thaumarchs::Building> host = buildingFuzz::place(makeObjective, size ? data[0] : 0, true);
   for (size_t at = 0; host && at + 8 <= size; at += 8)
   {
      F32 amount = 0.0f, piercing = 0.0f;
      std::memcpy(&amount, data + at, 4);
      std::memcpy(&piercing, data + at + 4, 4);
      if (auto* objective = dynamic_cast<Thaumarchs::BonusObjective*>(host.getObject()))
         objective->takeDamage(nullptr, amount, piercing);
      if (host)
         host->simulateTick(nullptr);
   }
   if (host)
      host->deleteObject();
   return 0;
}
