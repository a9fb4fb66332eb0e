// Pieces of the item tooltip texts that the owned items, market offers and
// consumables share: their colours and the texts of an item type's
// modifiers and ability. The texts are markup of the styled text control
// (descriptionText.h).
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class EquippedItem;
class LegacyDataLookupInterface;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs::ArmyHq
{
class LegacyItemStats;

namespace ItemColour
{
constexpr const char* Equipment = "beee60"; // names of weapons and armour
constexpr const char* Other = "9ed5ff";     // names of every other item
constexpr const char* TypeLine = "4bbd2d";
constexpr const char* Unmet = "ea3f3f"; // unmet requirements, soulbinding
} // namespace ItemColour

// Appends the full text of every modifier of the type that the lookup knows,
// in order, and adds each to stats. With effectNames, each modifier's effect
// name that is not empty is appended there too; the result says whether one
// was.
bool appendModifierTexts(const GameServer::EquippedItem& type,
                         const GameServer::LegacyDataLookupInterface& lookup, LegacyItemStats& stats,
                         std::vector<std::string>* effectNames, std::string& text);
// Appends the description of the type's ability when the lookup knows it;
// the result says whether it did.
bool appendAbilityText(const GameServer::EquippedItem& type,
                       const GameServer::LegacyDataLookupInterface& lookup, std::string& text);
} // namespace Thaumarchs::ArmyHq
