/*
 * Keeps one replaceable provider function and asks it for the current lookup on each call; without
 * a provider the lookup is null.
 */
#include "stormgild/gameserver/legacyDataLookupInterface.h"

namespace Thaumarchs::GameServer
{
namespace
{
CurrentLookupProvider gCurrentLookupProvider = nullptr;
}

void setCurrentLookupProvider(CurrentLookupProvider provider)
{
   gCurrentLookupProvider = provider;
}

LegacyDataLookupInterface* getCurrentLookup()
{
   return gCurrentLookupProvider ? gCurrentLookupProvider() : nullptr;
}
} // namespace Thaumarchs::GameServer
