/*
 * Fills sets of combat stats from defaults, other sets or the game server's stream, pairing
 * getters and setters by name where the source is another set, so that slot order and storage
 * order may differ.
 */
#include "stormgild/unit/unitStats.h"

#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs
{
UnitStats::UnitStats()
{
#define THAUM_STAT_DEFAULT(name, initial) mValues[name] = initial;
   THAUM_UNIT_STATS(THAUM_STAT_DEFAULT)
#undef THAUM_STAT_DEFAULT
}

UnitStats UnitStats::fromInterface(const UnitStatsInterface& source)
{
   UnitStats copy;
#define THAUM_STAT_COPY(name) copy.set##name(source.get##name());
   THAUM_UNIT_STAT_SLOTS(THAUM_STAT_COPY)
#undef THAUM_STAT_COPY
   return copy;
}

UnitStats UnitStats::difference(const UnitStatsInterface& a, const UnitStatsInterface& b)
{
   UnitStats result;
#define THAUM_STAT_DIFFERENCE(name) result.set##name(a.get##name() - b.get##name());
   THAUM_UNIT_STAT_SLOTS(THAUM_STAT_DIFFERENCE)
#undef THAUM_STAT_DIFFERENCE
   result.setThreatMultiplier(1.0f);
   result.setThreatBonus(0.0f);
   return result;
}

void UnitStats::read(GameServer::NetworkStream& stream)
{
   // The loop index is the enum value, so reordering THAUM_UNIT_STATS changes which stat takes
   // which streamed float.
   for (U32 stat = 0; stat < StreamedStats; ++stat)
      mValues[stat] = stream.readF32();
}
} // namespace Thaumarchs
