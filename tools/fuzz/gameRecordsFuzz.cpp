// Fuzz target: arbitrary bytes to every reader of the shared game records,
// and what the client then does with what they read.
//
// The input is the body of one game-server frame. Each u8 picks the next
// record to read (op % 4: unit stats, unit type, modifier, ability) until the
// body is used up or a reader refuses. The modifiers read form the lookup
// that then describes every modifier and ability; the same bytes are also a
// squad's stats update (a bit stream) read with that lookup as the current
// match's, recalculated and written back. Nothing may crash, hang, leak or
// read outside its buffers; refusals are exceptions.
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/unit/squad/squadStats.h"
#include "stormgild/unit/unitStats.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"


#include <map>
#include <memory>
#include <vector>

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

namespace
{
class Lookup : public LegacyDataLookupInterface
{
public:
   const EquippedItem* findItem(S32) const override { return nullptr; }
   std::shared_ptr<Modifier> findModifier(S32 id) const override
   {
      auto found = modifiers.find(id);
      return found == modifiers.end() ? nullptr : found->second;
   }
   Ability* findAbility(S32) const override { return nullptr; }

   std::map<S32, std::shared_ptr<Modifier>> modifiers;
};

Lookup* gLookup = nullptr;

struct Records
{
   Lookup lookup;
   std::vector<std::unique_ptr<Ability>> abilities;
};

void readRecords(NetworkStream& stream, Records& records)
{
   while (stream.getFrameRemaining() > 0)
   {
      switch (stream.readU8() % 4)
      {
      case 0: UnitStats().read(stream); break;
      case 1: UnitType().read(stream); break;
      case 2:
      {
         auto modifier = std::make_shared<Modifier>();
         modifier->unpack(stream);
         records.lookup.modifiers[modifier->getId()] = modifier;
         break;
      }
      default:
         records.abilities.push_back(std::make_unique<Ability>());
         records.abilities.back()->unpack(stream);
         break;
      }
   }
}

void describe(Records& records)
{
   for (auto& [id, modifier] : records.lookup.modifiers)
      modifier->buildDescription(&records.lookup, (id & 1) != 0);
   for (auto& ability : records.abilities)
   {
      for (U32 slot = 0; slot < Ability::ModifierSlots; ++slot)
         ability->getModifier(slot);
      ability->buildDescription(&records.lookup, true);
      ability->resolveModifiers(records.lookup);
      ability->buildDescription(&records.lookup, false);
      ability->getReuseSeconds();
      ability->getReuseTimeMs();
   }
}

void readSquadStats(const uint8_t* data, size_t size)
{
   std::vector<U8> bytes(data, data + size);
   BitStream in(bytes.data(), S32(bytes.size()));
   SquadStats stats(1);
   stats.unpackUpdate(&in, nullptr);
   stats.recalculate();
   std::vector<U8> out(4096);
   BitStream written(out.data(), S32(out.size()));
   stats.packUpdate(SquadStats::InitialUpdateMask | SquadStats::ModifiersMask, &written, nullptr);
}

bool setUp()
{
   startQuietSimulation();
   setCurrentLookupProvider([]() -> LegacyDataLookupInterface* { return gLookup; });
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   int ends[2];
   if (!feedSocketPair(data, size, ends))
      return 0;
   Records records;
   {
      Socket socket(ends[0]);
      NetworkStream stream(&socket);
      try
      {
         stream.readFrameBody(U32(size));
         readRecords(stream, records);
      }
      catch (const Thaumarchs::Exception&)
      {
         // a record cut short: what was read before it stays
      }
   }
   ::close(ends[1]);
   gLookup = &records.lookup;
   describe(records);
   readSquadStats(data, size);
   gLookup = nullptr;
   return 0;
}
