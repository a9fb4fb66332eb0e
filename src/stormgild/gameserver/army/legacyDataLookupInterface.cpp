/*
 * Holds one process-wide function pointer and calls it afresh on each request, so the answer
 * follows the provider's present state.
 */
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"

#include <utility>

namespace Thaumarchs::GameServer
{
namespace
{
CurrentLookupProvider gCurrentLookupProvider = nullptr;
}

CurrentLookupProvider setCurrentLookupProvider(CurrentLookupProvider provider)
{
   // Handing back the old provider lets a caller restore it later.
   return std::exchange(gCurrentLookupProvider, provider);
}

LegacyDataLookupInterface* getCurrentLookup()
{
   return gCurrentLookupProvider ? gCurrentLookupProvider() : nullptr;
}
} // namespace Thaumarchs::GameServer
