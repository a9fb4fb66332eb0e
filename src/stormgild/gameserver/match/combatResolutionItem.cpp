/*
 * Builds the entries for a battle's results from the type ids and numbers that the results carry.
 * Both build functions go through fillFromType, which looks up the type, fills the owned-item part
 * and judges whether the player's money suffices; they differ in the rule that picks the kind. The
 * loot numbers are set only after that step succeeds, and an unknown type yields a null pointer
 * that callers must expect.
 */
#include "stormgild/gameserver/match/combatResolutionItem.h"

#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::GameServer
{
bool LegacyCombatResolutionItem::fillFromType(S32 typeId, bool soulbound, U32 money,
                                              const ArmyHq::ItemBuildContext& context,
                                              KindRule kindRule)
{
   const EquippedItem* type = context.lookup.findItem(typeId);
   if (!type)
      return false;
   InventoryItem record;
   record.typeId = typeId;
   record.flags = soulbound ? U32(InventoryItem::Soulbound) : 0u;
   fill(*type, record, context, kindRule);
   // Both sides are widened to 64 bits so that a large unsigned sum, such as 3,000,000,000, is not
   // taken for a negative one. Money equal to the value is enough.
   mMeetsRequirement = S64(money) >= S64(type->getValue());
   buildTooltip();
   return true;
}

std::shared_ptr<LegacyCombatResolutionItem>
LegacyCombatResolutionItem::build(S32 typeId, S32 lootCount, bool lootFlag, F32 gnosisYield,
                                  bool soulbound, U32 money,
                                  const ArmyHq::ItemBuildContext& context)
{
   auto item = std::make_shared<LegacyCombatResolutionItem>();
   if (!item->fillFromType(typeId, soulbound, money, context, ArmyHq::lootKindOf))
      return nullptr;
   item->mLootCount = lootCount;
   item->mLootFlag = lootFlag;
   item->mGnosisYield = gnosisYield;
   return item;
}

std::shared_ptr<LegacyCombatResolutionSoulShard>
LegacyCombatResolutionSoulShard::build(S32 soulShardTypeId, S32 change, F32 amount,
                                       F32 secondValue, U32 money,
                                       const ArmyHq::ItemBuildContext& context)
{
   auto shard = std::make_shared<LegacyCombatResolutionSoulShard>();
   // Ignores the item type: a soul shard has a fixed kind and slot 0, so the loot rule is not
   // consulted.
   auto soulShardKind = [](const EquippedItem&) { return ArmyHq::KindAndSlot{ArmyHq::KindSoulShard, 0}; };
   if (!shard->fillFromType(soulShardTypeId, false, money, context, soulShardKind))
      return nullptr;
   // A change of 3 gives count 3 and no flag, -3 gives count 0 with the flag set, and 0 gives
   // neither. The size of a loss is therefore not kept in the count.
   shard->mLootCount = change > 0 ? change : 0;
   // The fraction is lost for good here: an amount of 2.9 is stored as 2, and getShardAmount
   // returns 2.0.
   shard->mShardAmount = truncateToS32(amount);
   shard->mShardFlag = change < 0;
   shard->mShardValue = secondValue;
   return shard;
}
} // namespace Thaumarchs::GameServer
