// The items a battle's results list: every item won (LegacyCombatResolution-
// Item: an owned item of its type with how many were won and the gnosis
// dissolving them yields) and the soul shards won or lost
// (LegacyCombatResolutionSoulShard). The results screens show them with
// the item operations (itemInterface.h).
#pragma once

#include "stormgild/gameserver/army/legacyItem.h"

namespace Thaumarchs::GameServer
{
class CombatResolutionItemInterface : public virtual ArmyHq::ItemInterface
{
public:
   virtual S32 getLootCount() const = 0;
   virtual bool getLootFlag() const = 0;
   virtual F32 getGnosisYield() const = 0;
};

class LegacyCombatResolutionItem : public virtual CombatResolutionItemInterface,
                                   public ArmyHq::LegacyItem
{
public:
   // The item of a looted-item record: its type as an owned item (kind by
   // the loot rule, soulbound as the record says), or empty when the lookup
   // does not know the type. Loot of any kind is within reach when the
   // player's money is at least its type's value (no level rule).
   static std::shared_ptr<LegacyCombatResolutionItem>
   build(S32 typeId, S32 lootCount, bool lootFlag, F32 gnosisYield, bool soulbound, U32 money,
         const ArmyHq::ItemBuildContext& context);

   S32 getLootCount() const override { return mLootCount; }
   bool getLootFlag() const override { return mLootFlag; }
   F32 getGnosisYield() const override { return mGnosisYield; }

protected:
   // Fills the item from its type as an unworn stack, affordable by money.
   bool fillFromType(S32 typeId, bool soulbound, U32 money,
                     const ArmyHq::ItemBuildContext& context, KindRule kindRule);

   S32 mLootCount = 0;
   bool mLootFlag = false;
   F32 mGnosisYield = 0.0f;
};

class CombatResolutionSoulShardInterface : public virtual CombatResolutionItemInterface
{
public:
   virtual F32 getShardAmount() const = 0;
   virtual F32 getShardValue() const = 0;
   // 1 when the battle cost soul shards, else 0.
   virtual F32 getShardFlag() const = 0;
};

class LegacyCombatResolutionSoulShard : public CombatResolutionSoulShardInterface,
                                        public LegacyCombatResolutionItem
{
public:
   // The soul-shard entry (kind 9) of the results: the change as its count
   // when positive (0 when shards were lost, which flags it), the amount
   // truncated toward zero and the second value; empty when the lookup does
   // not know the soul-shard type.
   static std::shared_ptr<LegacyCombatResolutionSoulShard>
   build(S32 soulShardTypeId, S32 change, F32 amount, F32 secondValue, U32 money,
         const ArmyHq::ItemBuildContext& context);

   F32 getShardAmount() const override { return F32(mShardAmount); }
   F32 getShardValue() const override { return mShardValue; }
   F32 getShardFlag() const override { return mShardFlag ? 1.0f : 0.0f; }

private:
   S32 mShardAmount = 0;
   bool mShardFlag = false;
   F32 mShardValue = 0.0f;
};
} // namespace Thaumarchs::GameServer
