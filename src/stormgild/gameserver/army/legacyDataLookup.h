// LegacyDataLookup: the item types, modifiers and abilities of one lookup
// section of the game server, by id. The army headquarters reads one at the
// head of every initialisation and the hero panel one with its consumables;
// everything built from it copies what it needs, and the lookup is dropped
// when the section's message has been read.
//
// Section (integers big-endian; each count is an i32, 0 or less: none):
//   count, then that many Modifier records (modifier.h)
//   count, then that many Ability records (ability.h)
//   count, then that many ItemCategory records (equippedItem.h), kept only
//          while the section is read
//   count, then that many EquippedItem records; each takes the names of the
//          category whose id it carries (both empty when none has it)
// The first record of an id stays; later ones with the same id are dropped.
#pragma once

#include "stormgild/gameserver/army/legacyDataLookupInterface.h"

#include <map>
#include <memory>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class LegacyDataLookup : public LegacyDataLookupInterface
{
public:
   // Reads one section into the maps; a section cut short throws
   // ProtocolException with what was read before it kept.
   void read(NetworkStream& stream);

   // Borrowed from the lookup, or null.
   const EquippedItem* findItem(S32 itemTypeId) const override;
   std::shared_ptr<Modifier> findModifier(S32 modifierId) const override;
   Ability* findAbility(S32 abilityId) const override;

   // Entered under the record's own id unless that id is taken (tests and
   // the match build lookups this way too).
   void addItem(const std::shared_ptr<EquippedItem>& item);
   void addModifier(const std::shared_ptr<Modifier>& modifier);
   void addAbility(const std::shared_ptr<Ability>& ability);

private:
   std::map<S32, std::shared_ptr<EquippedItem>> mItems;
   std::map<S32, std::shared_ptr<Modifier>> mModifiers;
   std::map<S32, std::shared_ptr<Ability>> mAbilities;
};
} // namespace Thaumarchs::GameServer
