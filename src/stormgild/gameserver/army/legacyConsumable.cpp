/*
 * Builds a battle consumable from its item type and that type's ability, and composes its
 * description. The lookup is needed just while building: names, flags and times are stored in the
 * object. Later count changes touch the count alone, as the description does not mention it.
 */
#include "stormgild/gameserver/army/legacyConsumable.h"

#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/descriptionText.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/itemText.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::GameServer
{
std::shared_ptr<LegacyConsumable> LegacyConsumable::build(S32 typeId, S32 count, S32 cost,
                                                          S32 panelPosition,
                                                          const LegacyDataLookupInterface& lookup)
{
   const EquippedItem* type = lookup.findItem(typeId);
   if (!type)
      return nullptr;
   auto consumable = std::make_shared<LegacyConsumable>();
   consumable->mUsableUnitTypes = type->getUsableUnitTypes();
   // Without a known ability the item is still built and keeps its default time and flags.
   if (const Ability* ability = lookup.findAbility(type->getAbilityId()))
   {
      consumable->mReuseTime = ability->getReuseTime();
      consumable->mFriendly = ability->hasFlag(Ability::Friendly);
      consumable->mHostile = ability->hasFlag(Ability::Hostile);
   }
   consumable->mTypeId = typeId;
   consumable->mCount = count;
   consumable->mCost = cost;
   consumable->mPanelPosition = panelPosition;
   consumable->mName = type->getItemName();
   consumable->mIconName = type->getIcon();
   consumable->mTypeName = type->getTypeName();
   // Runs last because it reads the type id, name and cost set above.
   consumable->buildDescription(lookup);
   return consumable;
}

void LegacyConsumable::decrementCount()
{
   // Going from 0 gives -1; addSaturated guards the far end of the range.
   mCount = addSaturated(mCount, -1);
}

void LegacyConsumable::incrementCount()
{
   mCount = addSaturated(mCount, 1);
}

void LegacyConsumable::buildDescription(const LegacyDataLookupInterface& lookup)
{
   // The type is looked up again since this method is public and may be given another lookup; an
   // unknown type leaves the old description in place.
   const EquippedItem* type = lookup.findItem(mTypeId);
   if (!type)
      return;
   // Each line opens with a push that the next part closes. With cost 5 and value 0 the text is
   // the name, a pop, a new line, a push, the cost and the final pop, so pushes and pops balance.
   std::string text = std::string("<spush><color:") + ArmyHq::ItemColour::Other + ">" + mName;
   if (mCost > 0)
      text += "<spop>\n<spush>" + Phrase("thpanel_consumable_cost").arg(mCost).text();
   if (type->getValue() > 0)
      text += "<spop>\n<spush>" + Phrase("item_value").arg(type->getValue()).text();
   text += "<spop>";
   // Also fills the stats that the getters answer from, so dropping this call would lose more than
   // text.
   ArmyHq::appendModifierTexts(*type, lookup, *mStats, nullptr, text);
   ArmyHq::appendAbilityText(*type, lookup, text);
   mDescription = text;
}
} // namespace Thaumarchs::GameServer
