// CombatResChoices: what the player chose on the combat result screen, held
// by value by the screen and by each of its frames: the units to resurrect
// (unit type id to number of units) and the looted items to dissolve into
// gnosis or into soul shards (item type id to number of pieces). An item in
// neither item map is kept. The three maps go out, in this order, as the
// three maps of the unit revive request.
#pragma once

#include "platform/types.h"

#include <map>

namespace Thaumarchs
{
struct CombatResChoices
{
   using Map = std::map<S32, S32>;

   Map mRevivedUnits;
   Map mGnosisItems;
   Map mSoulShardItems;

   // Each of the three maps of `other` that is not empty replaces this
   // record's map of the same kind; an empty one leaves it as it is.
   void mergeNonEmpty(const CombatResChoices& other);
};
} // namespace Thaumarchs
