// TerritoryGuard: the guard figure the single-player island map stands
// beside a territory that offers a special mission. An animated static
// shape that knows its territory and whether it is active; the map sets its
// shape, scale, place and facing, turns active guards towards the hero and
// switches each between sequence 0 (standing) and 3 (the hero is on its
// territory).
#pragma once

#include "stormgild/unit/island/animatedStatic.h"

namespace Thaumarchs
{
class TerritoryGuard : public AnimatedStatic
{
public:
   typedef AnimatedStatic Parent;

   static constexpr S32 StandSequence = 0;
   static constexpr S32 AlertSequence = 3;

   explicit TerritoryGuard(S32 territory) : mTerritory(territory) {}

   S32 mTerritory;
   bool mActive = true;
};
} // namespace Thaumarchs
