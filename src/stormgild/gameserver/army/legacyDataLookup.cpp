/*
 * Fills three id maps from a stream and answers searches in them. Records enter their map one by
 * one as they are read, and a further read adds to what is there. Because an entry is not replaced
 * once made, pointers handed out earlier stay valid while the lookup lives.
 */
#include "stormgild/gameserver/army/legacyDataLookup.h"

#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
namespace
{
// The return type follows the map's value type, so one template serves both items and abilities
// and answers a borrowed pointer.
template <class Map>
auto find(const Map& map, S32 id) -> decltype(map.begin()->second.get())
{
   auto found = map.find(id);
   return found == map.end() ? nullptr : found->second.get();
}
} // namespace

void LegacyDataLookup::read(NetworkStream& stream)
{
   for (U32 n = stream.readSignedCount(Modifier::MinRecordBytes); n > 0; --n)
   {
      auto modifier = std::make_shared<Modifier>();
      modifier->unpack(stream);
      addModifier(modifier);
   }
   for (U32 n = stream.readSignedCount(Ability::MinRecordBytes); n > 0; --n)
   {
      auto ability = std::make_shared<Ability>();
      ability->unpack(stream);
      addAbility(ability);
   }
   // Must come before the items, whose category names are filled in from this local table.
   ItemCategories categories = readItemCategories(stream);
   for (U32 n = stream.readSignedCount(EquippedItem::MinRecordBytes); n > 0; --n)
   {
      auto item = std::make_shared<EquippedItem>();
      item->read(stream);
      item->applyKeyTexts(categories);
      addItem(item);
   }
}

const EquippedItem* LegacyDataLookup::findItem(S32 itemTypeId) const
{
   return find(mItems, itemTypeId);
}

std::shared_ptr<Modifier> LegacyDataLookup::findModifier(S32 modifierId) const
{
   // Does not use the helper above, which would give a raw pointer and lose the shared ownership
   // the caller gets here.
   auto found = mModifiers.find(modifierId);
   return found == mModifiers.end() ? nullptr : found->second;
}

Ability* LegacyDataLookup::findAbility(S32 abilityId) const
{
   return find(mAbilities, abilityId);
}

void LegacyDataLookup::addItem(const std::shared_ptr<EquippedItem>& item)
{
   // emplace leaves an existing key alone: of two items with id 7 the first stays.
   mItems.emplace(S32(item->getItemId()), item);
}

void LegacyDataLookup::addModifier(const std::shared_ptr<Modifier>& modifier)
{
   mModifiers.emplace(modifier->getId(), modifier);
}

void LegacyDataLookup::addAbility(const std::shared_ptr<Ability>& ability)
{
   mAbilities.emplace(S32(ability->getAbilityId()), ability);
}
} // namespace Thaumarchs::GameServer
