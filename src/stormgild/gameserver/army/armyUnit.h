// The squad types of the player's army in the army headquarters: how many
// squads of each there are, what a squad costs to train, its eight equipment
// slots and its stats (equippedUnit.h). ArmyUnit is read from an army unit
// record; LegacyUnit is built from a unit template (patriaUnit.h) and its
// unit type.
//
// Slot keys: 0 weapon, 1 armour, 2 to 4 the equipment at positions 0 to 2,
// 5 to 7 the tomes at positions 0 to 2. Every built unit has all eight.
//
// Army unit record (integers big-endian, bool one byte, true only when 1):
//   u32 unit type id   bool record flag   string name   string icon name
//   u32 unit count     u32 sort value     u32 unit cost
//   u32 first training cost   f32 second training cost
//   bool no equipment (owner kind 3, else 1)
//   12 f32 base stats (UnitStats::read)
//   u32 n, then n InventoryItem records: the unit's items, each placed by
//          its kind (weapon, armour, equipment or tome) and position
//   string extra text   u32 full count
#pragma once

#include "stormgild/gameserver/army/equippedUnit.h"

namespace Thaumarchs
{
class UnitType;
namespace GameServer
{
class LegacyDataLookupInterface;
class NetworkStream;
class PatriaUnit;
} // namespace GameServer
} // namespace Thaumarchs

namespace Thaumarchs::ArmyHq
{
class ArmyUnitInterface : public virtual UnitInterface
{
public:
   // The number of squads (train and disband results report it).
   virtual S32 getUnitCount() const = 0;
   virtual S32 getMaxUnitCount() const = 0;
   virtual S32 getUnitCountB() const = 0;
   virtual S32 getUnitCost() const = 0;
   virtual S32 getSortValue() const = 0;
   virtual void addUnit() = 0;
   virtual void removeUnit() = 0;
   // The two training costs of one squad: the army's train funds and train
   // supply are divided by them.
   virtual S32 getExtraValue() const = 0;
   virtual F32 getExtraFactor() const = 0;
   virtual void setUnitCount(S32 count) = 0;
   virtual bool getRecordFlag() const = 0;
   // Whether the player may select, train and deploy the type: an army
   // unit record says so with its record flag; a unit built from the
   // player's own template always may.
   virtual bool isEnabled() const = 0;
};

class ArmyUnit : public ArmyUnitInterface, public EquippedUnit
{
public:
   static constexpr S32 SlotCount = 8;
   static constexpr U32 MinRecordBytes = 88;

   ArmyUnit() : EquippedUnit(OwnerSquad) {}

   // Reads one army unit record; a record cut short throws
   // ProtocolException.
   static std::shared_ptr<ArmyUnit> read(GameServer::NetworkStream& stream,
                                         const GameServer::LegacyDataLookupInterface& lookup,
                                         S32 armyProficiency, F32 dissolveFactor);

   // Squad equipment the unit's type may use, whose requirement is met; a
   // unit that takes no equipment takes none.
   bool canEquip(const ItemPtr& item) const override;

   S32 getUnitCount() const override { return mUnitCount; }
   S32 getMaxUnitCount() const override { return mFullCount; }
   S32 getUnitCountB() const override { return mUnitCount; }
   S32 getUnitCost() const override { return mUnitCost; }
   S32 getSortValue() const override { return mSortValue; }
   void addUnit() override;
   void removeUnit() override;
   S32 getExtraValue() const override { return mExtraValue; }
   F32 getExtraFactor() const override { return mExtraFactor; }
   void setUnitCount(S32 count) override { mUnitCount = count; }
   bool getRecordFlag() const override { return mRecordFlag; }
   bool isEnabled() const override { return mRecordFlag; }

protected:
   F32 getStatsUnitCount() const override { return F32(mUnitCount); }
   // Whether the item is squad equipment this unit's type may use and its
   // requirement is met.
   bool fitsType(const ItemPtr& item) const;

   bool mRecordFlag = false;
   S32 mUnitCount = 0;
   S32 mFullCount = 0;
   S32 mUnitCost = 0;
   S32 mSortValue = 0;
   S32 mExtraValue = 0;
   F32 mExtraFactor = 0.0f;
};

class LegacyUnit : public ArmyUnit
{
public:
   using UnitTypes = std::map<S32, std::shared_ptr<UnitType>>;

   // The unit of a template and its unit type; empty without a template or
   // when the types lack its unit type (logged).
   static std::shared_ptr<LegacyUnit> build(const GameServer::LegacyDataLookupInterface& lookup,
                                            S32 armyProficiency, F32 dissolveFactor,
                                            const std::shared_ptr<GameServer::PatriaUnit>& unit,
                                            const UnitTypes& unitTypes);

   // As ArmyUnit, whatever the owner kind.
   bool canEquip(const ItemPtr& item) const override { return fitsType(item); }
   bool isEnabled() const override { return true; }
};
} // namespace Thaumarchs::ArmyHq
