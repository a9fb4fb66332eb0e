/*
 * Fills the headquarters from an initialisation, sharing its objects and copying its numbers, and
 * finds units by a linear search.
 */
#include "stormgild/gameserver/army/armyHq.h"

#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::ArmyHq
{
void ArmyHq::initialize(const std::shared_ptr<ArmyHqInitInterface>& init)
{
   if (!init)
      return;
   mUnits = init->getUnits();
   mStockpile = init->getStockpile();
   mThaumarch = init->getThaumarch();
   mMarket = init->getMarket();
// Expands to one assignment per listed number; the train supply is set separately because it is
// truncated to a whole number.
#define THAUM_ARMY_HQ_COPY(type, name) mNumbers.name = init->get##name();
   THAUM_ARMY_HQ_NUMBERS(THAUM_ARMY_HQ_COPY)
#undef THAUM_ARMY_HQ_COPY
   mTrainSupply = truncateToS32(init->getTrainSupply());
}

std::shared_ptr<ArmyUnitInterface> ArmyHq::findUnit(S32 unitTypeId) const
{
   for (const std::shared_ptr<ArmyUnitInterface>& unit : mUnits)
      if (unit->getTypeId() == unitTypeId)
         return unit;
   return nullptr;
}
} // namespace Thaumarchs::ArmyHq
