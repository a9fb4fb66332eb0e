/*
 * Overlays one set of choices on another: a map is replaced whole, not entry by entry, and an
 * empty one cannot clear earlier choices.
 */
#include "stormgild/gui/combatres/combatResChoices.h"

namespace Thaumarchs
{
void CombatResChoices::mergeNonEmpty(const CombatResChoices& other)
{
   if (!other.mRevivedUnits.empty())
      mRevivedUnits = other.mRevivedUnits;
   if (!other.mGnosisItems.empty())
      mGnosisItems = other.mGnosisItems;
   if (!other.mSoulShardItems.empty())
      mSoulShardItems = other.mSoulShardItems;
}
} // namespace Thaumarchs
