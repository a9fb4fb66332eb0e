/*
 * Reads the army's starting state from a stream and turns it into units, a stockpile, a hero and
 * market offers. The fields arrive in one fixed order, so each helper must consume exactly its own
 * part before the next one runs. The lookup and the build context live in the stack frame of
 * unpack and feed the helpers, while results go into the members. Lists and totals are added to
 * without being cleared first, so an instance is meant to be read once.
 */
#include "stormgild/gameserver/army/legacyArmyHqInit.h"

#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyDataLookup.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/records/patriaUnit.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::ArmyHq
{
using GameServer::InventoryItem;
using GameServer::NetworkStream;

// The item type ids whose quantities are summed into the resource totals.
struct LegacyArmyHqInit::ResourceTypes
{
   // Each stays 0 until unpack fills it; the ids must be known before readArmy reads the first
   // item.
   S32 soulShards = 0;
   S32 metal = 0;
   S32 stone = 0;
   S32 wood = 0;
};

void LegacyArmyHqInit::unpack(NetworkStream& stream)
{
   // Capacity, hero level and dissolve factor have no member of their own: they serve the building
   // of items and units and end with this call.
   S32 capacity = stream.readS32();
   mArmyProficiency = stream.readS32();
   mMaxConsumableLevel = stream.readS32();
   S32 thaumarchLevel = stream.readS32();
   F32 dissolveFactor = stream.readF32();
   mNumbers.TributePoints = stream.readS32();
   ResourceTypes resources;
   resources.soulShards = stream.readS32();
   resources.metal = stream.readS32();
   resources.stone = stream.readS32();
   resources.wood = stream.readS32();
   GameServer::LegacyDataLookup lookup;
   lookup.read(stream);
   // Made after the lookup has been read, since the builders search it for item types.
   ItemBuildContext context{lookup, mArmyProficiency, dissolveFactor, mMaxConsumableLevel,
                            thaumarchLevel};
   readArmy(stream, context, resources, capacity);
   readHero(stream, context);
   readMarket(stream, context);
   mNumbers.TrainReserve = stream.readS32();
   mNumbers.TrainFunds = stream.readS32();
   mTrainSupply = stream.readF32();
   readUnits(stream, context);
   readClosingNumbers(stream);
}

// Unit types, the units of the templates, the items and the stockpile.
void LegacyArmyHqInit::readArmy(NetworkStream& stream, const ItemBuildContext& context,
                                const ResourceTypes& resources, S32 capacity)
{
   // Filled before the template units are read, because LegacyUnit::build takes the whole table.
   LegacyUnit::UnitTypes unitTypes;
   for (U32 n = stream.readSignedCount(UnitType::MinRecordBytes); n > 0; --n)
   {
      auto type = std::make_shared<UnitType>();
      type->read(stream);
      unitTypes.emplace(type->getUnitId(), type);
   }
   for (U32 n = stream.readSignedCount(GameServer::PatriaUnit::MinRecordBytes); n > 0; --n)
   {
      // The record is read as an argument, so its bytes are consumed even when build answers null
      // and the stream stays at the next record.
      auto unit = LegacyUnit::build(context.lookup, context.armyProficiency,
                                    context.dissolveFactor, GameServer::PatriaUnit::read(stream),
                                    unitTypes);
      if (unit)
         mUnits.push_back(unit);
   }
   LegacyStockpile::ItemRecords items;
   for (U32 n = stream.readSignedCount(InventoryItem::MinRecordBytes); n > 0; --n)
   {
      std::shared_ptr<InventoryItem> record = InventoryItem::read(stream);
      // Counted before the position is checked: stacks of 30 and 20 of one resource that name the
      // same position give a total of 50, though the stockpile gets just the first stack.
      countResource(*record, resources);
      items.emplace(S32(record->position), record);
   }
   mStockpile = LegacyStockpile::build(capacity, context, items);
}

// The first resource whose type the item has takes its quantity.
void LegacyArmyHqInit::countResource(const InventoryItem& record, const ResourceTypes& resources)
{
   // The order decides when two resources carry the same id: if soul shards and wood were both 50,
   // an item of type 50 would count as soul shards alone.
   S32* total = record.typeId == resources.soulShards ? &mNumbers.SoulShards
                : record.typeId == resources.wood     ? &mNumbers.Wood
                : record.typeId == resources.metal    ? &mNumbers.Metal
                : record.typeId == resources.stone    ? &mNumbers.Stone
                                                      : nullptr;
   // Other items leave the totals alone. The sum goes through addSaturated because plain signed
   // overflow is undefined.
   if (total)
      *total = addSaturated(*total, record.quantity);
}

// The type and the customization come ahead of the equipment on the wire, and the hero is built
// once the last piece has been read.
void LegacyArmyHqInit::readHero(NetworkStream& stream, const ItemBuildContext& context)
{
   auto type = std::make_shared<UnitType>();
   type->read(stream);
   auto customization = std::make_shared<UnitCustomizeData>();
   customization->unpack(stream);
   std::vector<std::shared_ptr<InventoryItem>> equipment;
   for (U32 n = stream.readSignedCount(InventoryItem::MinRecordBytes); n > 0; --n)
      equipment.push_back(InventoryItem::read(stream));
   mThaumarch = LegacyThaumarch::build(context, *type, equipment, customization);
}

void LegacyArmyHqInit::readMarket(NetworkStream& stream, const ItemBuildContext& context)
{
   // An offer that comes back empty is left out, so the market may hold fewer entries than the
   // count says.
   for (U32 n = stream.readSignedCount(LegacyShopItem::MinRecordBytes); n > 0; --n)
      if (auto offer = LegacyShopItem::read(stream, context))
         mMarket.push_back(offer);
}

void LegacyArmyHqInit::readUnits(NetworkStream& stream, const ItemBuildContext& context)
{
   // Appends to the list readArmy began, so running this earlier would change the order of the
   // units as well as misread the stream.
   for (U32 n = stream.readSignedCount(ArmyUnit::MinRecordBytes); n > 0; --n)
      mUnits.push_back(
         ArmyUnit::read(stream, context.lookup, context.armyProficiency, context.dissolveFactor));
}

void LegacyArmyHqInit::readClosingNumbers(NetworkStream& stream)
{
   // Integers and floats are both four bytes here, so swapping two reads would raise no error but
   // would put wrong numbers into the fields.
   mNumbers.DefenceCurveA = stream.readF32();
   mNumbers.DefenceCurveB = stream.readF32();
   mNumbers.DefenceCurveC = stream.readF32();
   mNumbers.DefenceCurveD = stream.readF32();
   mNumbers.StockpileParamA = stream.readS32();
   mNumbers.StockpileParamB = stream.readS32();
   mNumbers.ExtraInt1 = stream.readS32();
   mNumbers.ExtraInt2 = stream.readS32();
   mNumbers.ExtraInt3 = stream.readS32();
   mNumbers.ExtraFloat1 = stream.readF32();
   mNumbers.ExtraFloat2 = stream.readF32();
   mNumbers.Gnosis = stream.readF32();
}
} // namespace Thaumarchs::ArmyHq
