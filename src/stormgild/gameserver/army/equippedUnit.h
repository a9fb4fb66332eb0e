// UnitInterface: what the army screens ask of anything that wears items in
// the army headquarters, a squad type of the army (armyUnit.h) or the hero
// (legacyThaumarch.h): its names, its equipment slots by key, equipping and
// taking items, and its current stats, which follow from its base stats and
// the items it wears. EquippedUnit implements it for both.
//
// Equipping: equipItem(key, item) takes one item out of the slot, puts the
// new one in and returns the one taken. A slot holding a stack of several
// items of another type could not take the new item, so such an equip is
// refused and changes nothing (the caller still holds the item): ask
// canEquipAt first. Every change of equipment recomputes the current stats.
//
// Main thread only.
#pragma once

#include "stormgild/gameserver/army/itemInterface.h"
#include "stormgild/unit/unitStats.h"

#include <map>
#include <optional>

namespace Thaumarchs::ArmyHq
{
// The current-stat getters: type, name, the UnitStats getter it reads. The
// S32 ones are truncated toward zero.
#define THAUM_UNIT_CURRENT_STATS(X)                                                                \
   X(S32, Defense, Defence)                                                                        \
   X(S32, HitPoints, HitPoints)                                                                    \
   X(S32, MeleeDamage, MeleeDamage)                                                                \
   X(S32, MeleeSpeed, MeleeSpeed)                                                                  \
   X(F32, MeleeDistance, MeleeDistance)                                                            \
   X(S32, Morale, MaxMorale)                                                                       \
   X(F32, MoraleRegen, MoraleRegen)                                                                \
   X(S32, RangedDamage, RangedDamage)                                                              \
   X(S32, RangedSpeed, RangedSpeed)                                                                \
   X(F32, RangedDistance, RangedDistance)                                                          \
   X(F32, Speed, Speed)                                                                            \
   X(F32, ExtraStat, ExtraValue)                                                                   \
   X(S32, Threat, Threat)                                                                          \
   X(F32, LifeSteal, LifeSteal)                                                                    \
   X(F32, Critical, Critical)                                                                      \
   X(F32, Dodge, Dodge)

// Owner kinds: what equip and unequip requests say they are for.
enum OwnerKind : S32
{
   OwnerSquad = 1,
   OwnerThaumarch = 2,
   OwnerSquadWithoutEquipment = 3,
};

class UnitInterface
{
public:
   virtual ~UnitInterface() = default;

   virtual const std::string& getName() const = 0;
   virtual const std::string& getIconName() const = 0;
   // The item in a slot; empty when the key is absent or the slot empty.
   virtual ItemPtr getItemAt(S32 key) const = 0;
   // The first key, in key order, whose item has the type; -1 when none.
   virtual S32 findSlotKey(S32 itemTypeId) const = 0;
   virtual ItemPtr equipItem(S32 key, const ItemPtr& item) = 0;
   virtual ItemPtr takeItemAt(S32 key) = 0;
   virtual ItemPtr takeItemOfType(S32 itemTypeId) = 0;
   // Whether this unit may wear the item at all.
   virtual bool canEquip(const ItemPtr& item) const = 0;
   // Whether the slot exists and would take the item after giving up one of
   // its own.
   virtual bool canEquipAt(S32 key, const ItemPtr& item) const = 0;
   // New stats computed as if the item were in the slot; nothing changes.
   virtual std::shared_ptr<UnitStats> previewStats(S32 key, const ItemPtr& item) const = 0;
   // The owner kind (OwnerKind).
   virtual S32 getStatus() const = 0;
#define THAUM_UNIT_STAT_DECLARE(type, name, stat) virtual type get##name() const = 0;
   THAUM_UNIT_CURRENT_STATS(THAUM_UNIT_STAT_DECLARE)
#undef THAUM_UNIT_STAT_DECLARE
   virtual S32 getTypeId() const = 0;
   virtual const std::string& getExtraText() const = 0;
};

class EquippedUnit : public virtual UnitInterface
{
public:
   const std::string& getName() const override { return mName; }
   const std::string& getIconName() const override { return mIconName; }
   ItemPtr getItemAt(S32 key) const override;
   S32 findSlotKey(S32 itemTypeId) const override;
   // Refused (nothing changes, empty answer) when canEquipAt refuses with a
   // slot there. An absent key stores nothing and answers empty.
   ItemPtr equipItem(S32 key, const ItemPtr& item) override;
   ItemPtr takeItemAt(S32 key) override;
   ItemPtr takeItemOfType(S32 itemTypeId) override;
   bool canEquipAt(S32 key, const ItemPtr& item) const override;
   std::shared_ptr<UnitStats> previewStats(S32 key, const ItemPtr& item) const override;
   S32 getStatus() const override { return mStatus; }
#define THAUM_UNIT_STAT_GETTER(type, name, stat) type get##name() const override;
   THAUM_UNIT_CURRENT_STATS(THAUM_UNIT_STAT_GETTER)
#undef THAUM_UNIT_STAT_GETTER
   S32 getTypeId() const override { return mTypeId; }
   const std::string& getExtraText() const override { return mExtraText; }

   // The current stats from the base stats and every worn item that is not
   // worn out, in key order.
   void recalculateStats();
   const std::shared_ptr<UnitStats>& getBaseStats() const { return mBaseStats; }
   const std::shared_ptr<UnitStats>& getCurrentStats() const { return mCurrentStats; }
   const std::map<S32, ItemSlotPtr>& getEquipment() const { return mEquipment; }

protected:
   explicit EquippedUnit(S32 status) : mStatus(status) {}

   // Base stats copied from stats; the current stats are the same record
   // until the next recalculation.
   void setBaseStats(const UnitStats& stats);
   // A slot under a free key among 0 .. keyCount - 1; a taken key keeps its
   // slot, and a key outside the range (-1: the item has no place here) is
   // refused with a log line.
   void placeSlot(S64 key, const ItemSlotPtr& slot, S32 keyCount);
   // An empty slot for every key 0 .. keyCount - 1 still free.
   void addEmptySlots(S32 keyCount);
   // The unit count the stats are computed for.
   virtual F32 getStatsUnitCount() const { return 1.0f; }

   S32 mTypeId = 0;
   std::string mName;
   std::string mIconName;
   std::string mExtraText;
   std::shared_ptr<UnitStats> mBaseStats = std::make_shared<UnitStats>();
   std::shared_ptr<UnitStats> mCurrentStats = mBaseStats;
   std::map<S32, ItemSlotPtr> mEquipment;
   S32 mStatus;

private:
   const ItemSlotPtr* findSlot(S32 key) const;
   std::shared_ptr<UnitStats> computeStats(std::optional<S32> key, const ItemPtr& item) const;
};
} // namespace Thaumarchs::ArmyHq
