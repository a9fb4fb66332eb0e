// LegacyArmyHqInit: the initialisation entry (kind 1) of the army
// headquarters message: the whole army at once. Reading it builds every
// unit, the stockpile, the hero and the market from the item types,
// modifiers and abilities of the lookup section at its head; the lookup and
// the other temporary tables are dropped when the entry has been read.
//
// Body (integers big-endian; every count an i32, 0 or less: none):
//    1 stockpile capacity        2 army proficiency       3 max consumable level
//    4 hero level                5 f32 dissolve factor    6 tribute points
//    7-10 item type ids of soul shards, metal, stone and wood
//   11 lookup section (legacyDataLookup.h)
//   12 count, UnitType records, kept by unit type id while the entry is read
//   13 count, PatriaUnit records: the units built from templates
//   14 count, InventoryItem records: the player's items, by position (the
//      first of a position stays); each adds its quantity to the first
//      resource total whose type it has, in the order soul shards, wood,
//      metal, stone
//   15 (nothing: the stockpile is built from the items)
//   16 the hero's UnitType record   17 its UnitCustomizeData (server form)
//   18 count, InventoryItem records: the hero's equipment
//   19 count, market offer records (legacyShopItem.h)
//   20 train reserve   21 train funds   22 f32 train supply
//   23 count, army unit records (armyUnit.h), listed after the templated units
//   24-27 f32 defence curve A, B, C, D
//   28 stockpile parameter A   29 stockpile parameter B
//   30-32 extra ints 1 to 3    33-34 f32 extra floats 1 and 2   35 f32 gnosis
#pragma once

#include "stormgild/gameserver/army/armyHqMessageData.h"
#include "stormgild/gameserver/army/armyUnit.h"
#include "stormgild/gameserver/army/legacyShopItem.h"
#include "stormgild/gameserver/army/legacyStockpile.h"
#include "stormgild/gameserver/army/legacyThaumarch.h"

#include <vector>

namespace Thaumarchs::ArmyHq
{
// The numbers an initialisation gives the headquarters: type, name.
#define THAUM_ARMY_HQ_NUMBERS(X)                                                                   \
   X(S32, TributePoints)                                                                           \
   X(S32, SoulShards)                                                                              \
   X(S32, TrainFunds)                                                                              \
   X(S32, TrainReserve)                                                                            \
   X(F32, DefenceCurveA)                                                                           \
   X(F32, DefenceCurveB)                                                                           \
   X(F32, DefenceCurveC)                                                                           \
   X(F32, DefenceCurveD)                                                                           \
   X(S32, StockpileParamA)                                                                         \
   X(S32, StockpileParamB)                                                                         \
   X(S32, ExtraInt1)                                                                               \
   X(S32, ExtraInt2)                                                                               \
   X(S32, ExtraInt3)                                                                               \
   X(F32, ExtraFloat1)                                                                             \
   X(F32, ExtraFloat2)                                                                             \
   X(F32, Gnosis)                                                                                  \
   X(S32, Wood)                                                                                    \
   X(S32, Metal)                                                                                   \
   X(S32, Stone)

struct ArmyHqNumbers
{
#define THAUM_ARMY_HQ_FIELD(type, name) type name = 0;
   THAUM_ARMY_HQ_NUMBERS(THAUM_ARMY_HQ_FIELD)
#undef THAUM_ARMY_HQ_FIELD
};

using UnitList = std::vector<std::shared_ptr<ArmyUnitInterface>>;
using MarketList = std::vector<std::shared_ptr<ShopItemInterface>>;

class ArmyHqInitInterface : public ArmyHqMessageData
{
public:
   virtual const UnitList& getUnits() const = 0;
   virtual std::shared_ptr<ThaumarchInterface> getThaumarch() const = 0;
   virtual std::shared_ptr<StockpileInterface> getStockpile() const = 0;
   virtual const MarketList& getMarket() const = 0;
#define THAUM_ARMY_HQ_GETTER(type, name) virtual type get##name() const = 0;
   THAUM_ARMY_HQ_NUMBERS(THAUM_ARMY_HQ_GETTER)
#undef THAUM_ARMY_HQ_GETTER
   virtual S32 getArmyProficiency() const = 0;
   virtual F32 getTrainSupply() const = 0;
};

class LegacyArmyHqInit : public ArmyHqInitInterface
{
public:
   S32 getKind() const override { return EntryInit; }
   void pack(GameServer::BufferStream&) const override {}
   // Reads the body above; a body cut short throws ProtocolException and
   // the entry is to be dropped.
   void unpack(GameServer::NetworkStream& stream) override;

   const UnitList& getUnits() const override { return mUnits; }
   std::shared_ptr<ThaumarchInterface> getThaumarch() const override { return mThaumarch; }
   std::shared_ptr<StockpileInterface> getStockpile() const override { return mStockpile; }
   const MarketList& getMarket() const override { return mMarket; }
#define THAUM_ARMY_HQ_GETTER(type, name)                                                           \
   type get##name() const override { return mNumbers.name; }
   THAUM_ARMY_HQ_NUMBERS(THAUM_ARMY_HQ_GETTER)
#undef THAUM_ARMY_HQ_GETTER
   S32 getArmyProficiency() const override { return mArmyProficiency; }
   F32 getTrainSupply() const override { return mTrainSupply; }
   S32 getMaxConsumableLevel() const { return mMaxConsumableLevel; }

private:
   struct ResourceTypes;
   void readArmy(GameServer::NetworkStream& stream, const ItemBuildContext& context,
                 const ResourceTypes& resources, S32 capacity);
   void readUnits(GameServer::NetworkStream& stream, const ItemBuildContext& context);
   void readHero(GameServer::NetworkStream& stream, const ItemBuildContext& context);
   void readMarket(GameServer::NetworkStream& stream, const ItemBuildContext& context);
   void readClosingNumbers(GameServer::NetworkStream& stream);
   void countResource(const GameServer::InventoryItem& record, const ResourceTypes& resources);

   UnitList mUnits;
   MarketList mMarket;
   std::shared_ptr<StockpileInterface> mStockpile;
   std::shared_ptr<ThaumarchInterface> mThaumarch;
   ArmyHqNumbers mNumbers;
   S32 mArmyProficiency = 0;
   S32 mMaxConsumableLevel = 0;
   F32 mTrainSupply = 0.0f;
};
} // namespace Thaumarchs::ArmyHq
