// What the lobby's side panel asks of the single-player island map.
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
class PveIslandMapLink
{
public:
   virtual ~PveIslandMapLink() = default;
   // The territory the player clicked last on the map, or -1.
   virtual S32 getLastClickedTerritory() const = 0;
   // Sends the hero walking there; the map reports itself when no path exists.
   virtual void walkToTerritory(S32 territoryId) = 0;
};

// The live single-player island map, or null while none exists.
inline PveIslandMapLink* gPveIslandMap = nullptr;
} // namespace Thaumarchs
