/*
 * Turns an item type's modifier and ability ids into tooltip text through the data lookup. Both
 * functions append to the caller's text, so call order sets the order of the pieces, and modifiers
 * also feed the item's stats in the same pass.
 */
#include "stormgild/gameserver/army/itemText.h"

#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/army/legacyItemStats.h"
#include "stormgild/gameserver/records/modifier.h"

namespace Thaumarchs::ArmyHq
{
bool appendModifierTexts(const GameServer::EquippedItem& type,
                         const GameServer::LegacyDataLookupInterface& lookup, LegacyItemStats& stats,
                         std::vector<std::string>* effectNames, std::string& text)
{
   bool named = false;
   for (S32 id : type.getModifierIds())
   {
      // An unknown id adds neither text nor stats, and the remaining ids are still handled.
      std::shared_ptr<GameServer::Modifier> modifier = lookup.findModifier(id);
      if (!modifier)
         continue;
      modifier->buildDescription(&lookup, false);
      text += modifier->getFullText();
      stats.addModifier(*modifier);
      if (effectNames && !modifier->getEffectName().empty())
      {
         effectNames->push_back(modifier->getEffectName());
         named = true;
      }
   }
   // Stays false when effectNames is null, even if modifiers have effect names.
   return named;
}

bool appendAbilityText(const GameServer::EquippedItem& type,
                       const GameServer::LegacyDataLookupInterface& lookup, std::string& text)
{
   GameServer::Ability* ability = lookup.findAbility(type.getAbilityId());
   if (!ability)
      return false;
   // The ability's modifiers are resolved before its description is built.
   ability->resolveModifiers(lookup);
   text += ability->buildDescription(&lookup, false);
   return true;
}
} // namespace Thaumarchs::ArmyHq
