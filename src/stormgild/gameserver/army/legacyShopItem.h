// LegacyShopItem: one offer of the army headquarters' market: an item of a
// type (built like an owned item, legacyItem.h, but from its type alone),
// with its prices, its stock, the purchase requirements the server wrote
// for the player and the hero's gear slots a charm fits.
//
// Price options: 0 tribute points only, 1 soul shards only, 2 both together.
//
// Record (integers big-endian, bool one byte, true only when 1):
//   u32 item type id
//   bool option 0 offered;  when true: u32 tribute price
//   bool option 1 offered;  when true: u32 soul-shard price
//   bool option 2 offered;  when true: u32 tribute price, u32 soul-shard price
//   u32 stock limit (0: unlimited)   u32 stock
//   u32 n, then n strings: the requirements the player meets
//   u32 n, then n strings: the requirements the player does not meet
//   bool offer flag
//   u32 n, then n u32: the subtypes of the gear slots a charm fits
#pragma once

#include "stormgild/gameserver/army/legacyItem.h"

#include <map>

namespace Thaumarchs::GameServer
{
class NetworkStream;
}

namespace Thaumarchs::ArmyHq
{
class ShopItemInterface : public virtual ItemInterface
{
public:
   // 0 when the option has no such price.
   virtual S32 getTributePrice(S32 option) const = 0;
   virtual S32 getSoulShardPrice(S32 option) const = 0;
   virtual bool hasPriceOption(S32 option) const = 0;
   virtual S32 getStockLimit() const = 0; // 0: unlimited
   virtual S32 getStock() const = 0;
   virtual bool hasUnlimitedStock() const = 0;
   // A limited stock drops by one; answers hasUnlimitedStock.
   virtual bool consumeStock() = 0;
   virtual bool getOfferFlag() const = 0;
};

class LegacyShopItem : public ShopItemInterface, public LegacyItem
{
public:
   static constexpr U32 MinRecordBytes = 28;

   // Reads one record, always whole; the offer, or empty (logged) when the
   // lookup does not know its type.
   static std::shared_ptr<LegacyShopItem> read(GameServer::NetworkStream& stream,
                                               const ItemBuildContext& context);

   S32 getTributePrice(S32 option) const override;
   S32 getSoulShardPrice(S32 option) const override;
   bool hasPriceOption(S32 option) const override;
   S32 getStockLimit() const override { return mStockLimit; }
   S32 getStock() const override { return mStock; }
   bool hasUnlimitedStock() const override { return mStockLimit == 0; }
   bool consumeStock() override;
   bool getOfferFlag() const override { return mOfferFlag; }

   // The names of the type's modifier effects.
   const std::vector<std::string>& getEffectNames() const override { return mOfferEffectNames; }
   const std::vector<std::string>& getMetRequirements() const { return mMetRequirements; }
   const std::vector<std::string>& getUnmetRequirements() const { return mUnmetRequirements; }
   const std::vector<S32>& getCharmSlots() const { return mCharmSlots; }

   // The market's part of the description: what a charm does and the slots
   // it fits, then the purchase requirements.
   std::string buildExtraText() const override;

private:
   void readOffer(GameServer::NetworkStream& stream);
   void fillFromType(const GameServer::EquippedItem& type, const ItemBuildContext& context);
   std::string charmText() const;
   std::string requirementsText() const;

   U32 mPriceOptions = 0; // bit n: option n is offered
   std::map<S32, S32> mSoulShardPrices;
   std::map<S32, S32> mTributePrices;
   S32 mStockLimit = 0;
   S32 mStock = 0;
   std::vector<std::string> mOfferEffectNames;
   std::vector<std::string> mMetRequirements;
   std::vector<std::string> mUnmetRequirements;
   std::vector<S32> mCharmSlots;
   bool mOfferFlag = false;
};
} // namespace Thaumarchs::ArmyHq
