// CombatResolutionInit (match-update part 20): what the local player gained
// and lost in a battle, for the results screen: unit changes, texts and
// values, the looted items and the soul shards, built into army items.
//
// Body after the u32 part kind (integers big-endian, f32 the IEEE bits as a
// u32, flag = 1 byte, true only for 1, string = u16 n + n bytes, an s32
// count of 0 or less means none):
//   u32 first value   u32 second value
//   s32 n, n x unit entry (u32 unit type id, u32 count, u32 value,
//                          u32 fourth value)
//   string text   u32 third value   flag   u32 fourth value
//   u32 fifth value   f32 price factor   u32 money
//   flag second flag   flag loot present; only when set:
//     flag item data present; only when set: a lookup section
//       (legacyDataLookup.h) that the looted items refer to
//     s32 n, n x looted item record (lootedItem.h)
//     u32 soul shard item type id   s32 soul shard change (negative: lost)
//     f32 soul shard amount   f32 soul shard second value
// Each looted item whose type the lookup knows becomes an army item, and the
// soul shards one more when the lookup knows their type (combatResolution-
// Item.h); the lookup is dropped once they are built.
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"
#include "stormgild/gameserver/match/combatResolutionItem.h"
#include "stormgild/gameserver/match/lootedItem.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class CombatResolutionInit : public ActionDataMessage
{
public:
   struct UnitEntry
   {
      U32 mUnitTypeId = 0;
      U32 mCount = 0;
      U32 mValue = 0;
      U32 mFourthValue = 0;
   };

   // One unit type's losses, as the results screen reads a unit entry.
   struct UnitLoss
   {
      S32 mUnitTypeId = 0;
      S32 mLost = 0;
      S32 mCostPerUnit = 0; // resurrection points
      S32 mTakenPart = 0;
   };

   void unpack(NetworkStream& stream) override;

   // What the results screens read, by meaning (the wire field each one is):
   // the player's resurrection points (first value) and their maximum
   // (second value); the medical discount (not on the wire: 0).
   S32 getRevivePoints() const { return S32(mFirstValue); }
   S32 getMaxRevivePoints() const { return S32(mSecondValue); }
   S32 getDiscount() const { return 0; }
   // The unit entries as losses: type id, count lost, value = cost per unit,
   // fourth value = units that took part; in wire order.
   std::vector<UnitLoss> getLosses() const;
   // The result message (text).
   const std::string& getMessage() const { return mText; }
   // The mission the player must play next, 0 for none (third value).
   S32 getRequiredQuest() const { return S32(mThirdValue); }
   // Milliseconds of the gains frame (fourth value) and of the resurrection
   // frame (fifth value).
   S32 getGainsTime() const { return S32(mFourthValue); }
   S32 getResurrectionTime() const { return S32(mFifthValue); }
   // The part of an item's value its soul shards are worth (price factor).
   F32 getSoulShardRatio() const { return mPriceFactor; }
   // The local player won (second flag).
   bool isVictory() const { return mSecondFlag; }
   // The soul shards won (null when unknown) and the looted items.
   const std::shared_ptr<LegacyCombatResolutionSoulShard>& getSoulShard() const
   {
      return mSoulShard;
   }
   const std::vector<std::shared_ptr<LegacyCombatResolutionItem>>& getLootedItems() const
   {
      return mItems;
   }

   U32 mFirstValue = 0;
   U32 mSecondValue = 0;
   std::vector<UnitEntry> mUnitEntries;
   std::string mText;
   U32 mThirdValue = 0;
   bool mFlag = false;
   U32 mFourthValue = 0;
   U32 mFifthValue = 0;
   F32 mPriceFactor = 0.0f;
   // The player's funds: a looted item is within reach when its type's
   // value is not above them.
   U32 mMoney = 0;
   bool mSecondFlag = false;
   bool mLootPresent = false;
   // Read, unregistered; the results screen shows them.
   std::vector<std::unique_ptr<LootedItem>> mLootedItems;
   U32 mSoulShardTypeId = 0;
   S32 mSoulShardChange = 0;
   F32 mSoulShardAmount = 0.0f;
   F32 mSoulShardSecondValue = 0.0f;

   // One per looted item whose type the lookup knew, in wire order.
   std::vector<std::shared_ptr<LegacyCombatResolutionItem>> mItems;
   // Null when the lookup did not know the soul shards' type.
   std::shared_ptr<LegacyCombatResolutionSoulShard> mSoulShard;

private:
   void readLoot(NetworkStream& stream);
};
} // namespace Thaumarchs::GameServer
