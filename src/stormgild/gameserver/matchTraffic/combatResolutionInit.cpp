/*
 * Reads a battle's results and turns the loot into army items for the results screen. unpack takes
 * the fixed fields first, since readLoot needs the money and price factor from them. readLoot then
 * reads all the loot before building anything from it.
 */
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"

#include "stormgild/gameserver/army/legacyDataLookup.h"
#include "stormgild/gameserver/army/legacyItem.h"

namespace Thaumarchs::GameServer
{
namespace
{
// The shortest looted item: id, four empty strings, count, two flags, value.
constexpr U32 MinLootedItemBytes = 4 + 4 * 2 + 2 + 1 + 4 + 1;
} // namespace

void CombatResolutionInit::unpack(NetworkStream& stream)
{
   mFirstValue = stream.readU32();
   mSecondValue = stream.readU32();
   // 16 bytes is one unit entry: four u32 fields.
   for (U32 n = stream.readSignedCount(16); n > 0; --n)
   {
      UnitEntry& entry = mUnitEntries.emplace_back();
      entry.mUnitTypeId = stream.readU32();
      entry.mCount = stream.readU32();
      entry.mValue = stream.readU32();
      entry.mFourthValue = stream.readU32();
   }
   mText = stream.readString();
   mThirdValue = stream.readU32();
   mFlag = stream.readBool();
   mFourthValue = stream.readU32();
   mFifthValue = stream.readU32();
   mPriceFactor = stream.readF32();
   mMoney = stream.readU32();
   mSecondFlag = stream.readBool();
   mLootPresent = stream.readBool();
   if (mLootPresent)
      readLoot(stream);
}

void CombatResolutionInit::readLoot(NetworkStream& stream)
{
   // The lookup lives only for this call, so everything that needs it is built before returning.
   // Without the item data flag it stays as constructed.
   LegacyDataLookup lookup;
   if (stream.readBool())
      lookup.read(stream);
   // The shortest item is 4 + 8 + 2 + 1 + 4 + 1 = 20 bytes.
   for (U32 n = stream.readSignedCount(MinLootedItemBytes); n > 0; --n)
   {
      auto item = std::make_unique<LootedItem>();
      item->read(stream);
      mLootedItems.push_back(std::move(item));
   }
   mSoulShardTypeId = stream.readU32();
   mSoulShardChange = stream.readS32();
   mSoulShardAmount = stream.readF32();
   mSoulShardSecondValue = stream.readF32();

   // The context carries the lookup, money and price factor to both the item and the soul shard
   // builds.
   const ArmyHq::ItemBuildContext context{lookup, S32(mMoney), mPriceFactor};
   // Items that build to null are skipped, so mItems can be shorter than mLootedItems and their
   // indexes need not match: with the second of three unknown, mItems[1] comes from
   // mLootedItems[2].
   for (const std::unique_ptr<LootedItem>& looted : mLootedItems)
      if (auto item = LegacyCombatResolutionItem::build(S32(looted->mItemId), looted->mCount,
                                                        looted->mLootFlag, looted->mValue,
                                                        looted->mSoulbound, mMoney, context))
         mItems.push_back(std::move(item));
   mSoulShard = LegacyCombatResolutionSoulShard::build(S32(mSoulShardTypeId), mSoulShardChange,
                                                       mSoulShardAmount, mSoulShardSecondValue,
                                                       mMoney, context);
}

std::vector<CombatResolutionInit::UnitLoss> CombatResolutionInit::getLosses() const
{
   // Returns a new list on each call, with the unsigned wire values cast to the signed types of
   // UnitLoss.
   std::vector<UnitLoss> losses;
   losses.reserve(mUnitEntries.size());
   for (const UnitEntry& entry : mUnitEntries)
      losses.push_back({S32(entry.mUnitTypeId), S32(entry.mCount), S32(entry.mValue),
                        S32(entry.mFourthValue)});
   return losses;
}
} // namespace Thaumarchs::GameServer
