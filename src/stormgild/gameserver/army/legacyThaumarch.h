// The Thaumarch, the player's hero, in the army headquarters: its name and
// icon from its unit type, its customisation, its base stats and seventeen
// equipment slots, and the current stats they give (equippedUnit.h).
//
// Slot keys: 0 weapon, 1 (never filled by the server), 2 head, 3 shoulder,
// 4 chest, 5 forearm, 6 legs, 7 hand, 8 feet, 9 necklace, 10 and 11 the
// rings, 12 to 16 the abilities. An equipment record's location tag (exact,
// case matters) decides its key: "ThaumarchWeapon" 0, "ThaumarchHead" 2,
// "ThaumarchShoulder" 3, "ThaumarchChest" 4, "ThaumarchForeArm" 5,
// "ThaumarchLegs" 6, "ThaumarchHand" 7, "ThaumarchFeet" 8,
// "ThaumarchNecklace" 9, "ThaumarchRing" 10 + position, "ThaumarchAbility"
// 12 + position. Records with any other tag, or whose key falls outside the
// seventeen, are dropped; the first record of a key stays.
#pragma once

#include "stormgild/gameserver/army/equippedUnit.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <vector>

namespace Thaumarchs
{
class UnitType;
namespace GameServer
{
struct InventoryItem;
}
} // namespace Thaumarchs

namespace Thaumarchs::ArmyHq
{
struct ItemBuildContext;

class ThaumarchInterface : public virtual UnitInterface
{
};

class LegacyThaumarch : public ThaumarchInterface,
                        public EquippedUnit,
                        public GameServer::ThaumarchCustomizationInterface
{
public:
   static constexpr S32 SlotCount = 17;

   LegacyThaumarch() : EquippedUnit(OwnerThaumarch) {}

   // The hero of its unit type, wearing the equipment records; the context's
   // consumable level is not used.
   static std::shared_ptr<LegacyThaumarch>
   build(const ItemBuildContext& context, const UnitType& type,
         const std::vector<std::shared_ptr<GameServer::InventoryItem>>& equipment,
         const std::shared_ptr<UnitCustomizeData>& customization);

   // Hero gear whose level the hero has reached.
   bool canEquip(const ItemPtr& item) const override;

   // The customisation's values; 0 without one.
   U32 getBaseValue() const override;
   U32 getPatternIndex() const override;
   U32 getHeadIndex() const override;
   U32 getVariationIndex() const override;
   const std::shared_ptr<UnitCustomizeData>& getCustomization() const { return mCustomization; }

private:
   std::shared_ptr<UnitCustomizeData> mCustomization;
};
} // namespace Thaumarchs::ArmyHq
