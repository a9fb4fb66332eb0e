// Consumables: the one-use items ("Divine Intervention") the hero carries
// into a battle. The hero panel of the combat display shows each on one of
// its ten consumable positions, runs its reuse time and lets the player use
// it or buy one more; the game server answers each use or purchase with a
// ConsumableUseResult (thaumarchPanel.h).
//
// A consumable is built from its item type and the ability the type names
// (for the reuse time and whom it affects); owning it is not an item's
// business, so every item operation about wear, value, requirement and
// copies answers "none" (dummyItem.h).
#pragma once

#include "stormgild/gameserver/army/dummyItem.h"
#include "stormgild/gameserver/army/legacyItemStats.h"

#include <set>

namespace Thaumarchs::GameServer
{
class LegacyDataLookupInterface;

class ConsumableInterface : public virtual ArmyHq::ItemInterface
{
public:
   // Neither is held at 0: a count may go below it.
   virtual void decrementCount() = 0;
   virtual void incrementCount() = 0;
   // The price of one more during a battle.
   virtual S32 getCost() const = 0;
   virtual S32 getCount() const = 0;
   // Milliseconds.
   virtual F32 getReuseTime() const = 0;
   // The hero panel's position 0 to 9 it shows on (several may share one).
   virtual S32 getPanelPosition() const = 0;
   virtual bool isHostile() const = 0;
   virtual bool isFriendly() const = 0;
};

class LegacyConsumable : public ConsumableInterface, public ArmyHq::InertItem
{
public:
   LegacyConsumable() : InertItem(ArmyHq::KindConsumable) {}

   // The consumable of an item type, or empty when the lookup does not know
   // the type. An ability the lookup does not know leaves the reuse time 0
   // and both flags clear.
   static std::shared_ptr<LegacyConsumable> build(S32 typeId, S32 count, S32 cost,
                                                  S32 panelPosition,
                                                  const LegacyDataLookupInterface& lookup);

#define THAUM_CONSUMABLE_GETTER(name)                                                              \
   F32 get##name(S32 mode) const override { return mStats->get##name(mode); }
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_CONSUMABLE_GETTER)
#undef THAUM_CONSUMABLE_GETTER

   void decrementCount() override;
   void incrementCount() override;
   S32 getCost() const override { return mCost; }
   S32 getCount() const override { return mCount; }
   F32 getReuseTime() const override { return mReuseTime; }
   S32 getPanelPosition() const override { return mPanelPosition; }
   bool isHostile() const override { return mHostile; }
   bool isFriendly() const override { return mFriendly; }

   // The name, the cost and the value, then the texts of the type's
   // modifiers (summed into the stats) and ability.
   void buildDescription(const LegacyDataLookupInterface& lookup);
   const std::string& getDescription() const { return mDescription; }
   const std::set<S32>& getUsableUnitTypes() const { return mUsableUnitTypes; }

private:
   S32 mCost = 0;
   S32 mCount = 0;
   F32 mReuseTime = 0.0f;
   S32 mPanelPosition = 0;
   bool mFriendly = false;
   bool mHostile = false;
   std::shared_ptr<ArmyHq::LegacyItemStats> mStats = std::make_shared<ArmyHq::LegacyItemStats>();
   std::set<S32> mUsableUnitTypes;
};
} // namespace Thaumarchs::GameServer
