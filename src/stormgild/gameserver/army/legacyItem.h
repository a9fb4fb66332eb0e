// LegacyItem: an item the player owns, shown in the army headquarters: an
// item instance record (inventoryItem.h) joined with its item type from the
// lookup of the army data. The type gives the names, the kind, the
// requirement and the stats (summed from the type's modifiers); the record
// gives the stack size, the wear, an applied charm and the soulbinding. The
// tooltip texts are built in legacyItemTooltip.cpp.
//
// Kind of an item (ItemKind), from its type's category name (exact, case
// matters): "Weapon" 1, "Armor" 2, "Equipment" 3, "Tome" 4, "Thaumarch Gear"
// 5 (its hero slot from the subtype), "Thaumarch Tome" 5 (slot 10),
// "Divine Intervention" 6, "Useless Item" 11, "Formula" and "Orb Formula"
// 12, "Ingredient" 13, "Resource" 14, "Manual" 15, "Charm" 16; any other
// category with subtype 36 is a charm for the hero's gear (10), else 0.
//
// Requirement: a consumable's level against the player's consumable level,
// hero gear's level against the hero's level, any other item's value
// against the army's proficiency; an applied charm makes it the hero's level
// against the item's level.
#pragma once

#include "stormgild/gameserver/army/itemInterface.h"
#include "stormgild/gameserver/army/legacyItemStats.h"

#include <set>

namespace Thaumarchs::GameServer
{
class EquippedItem;
class LegacyDataLookupInterface;
struct InventoryItem;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs::ArmyHq
{
// The army data an item is built and described with.
struct ItemBuildContext
{
   const GameServer::LegacyDataLookupInterface& lookup;
   S32 armyProficiency = 0;
   F32 dissolveFactor = 0.0f;
   S32 maxConsumableLevel = 0;
   S32 thaumarchLevel = 0;
};

struct KindAndSlot
{
   S32 kind = KindNone;
   S32 thaumarchSlot = 0;
};
// The kind rules: an owned item's (above), a market offer's (which does not
// know "Orb Formula") and a battle-loot item's.
KindAndSlot itemKindOf(const GameServer::EquippedItem& type);
KindAndSlot offerKindOf(const GameServer::EquippedItem& type);
KindAndSlot lootKindOf(const GameServer::EquippedItem& type);

// (multiplier - 1) x 100 rounded half away from zero: 1.25 gives 25.
S32 charmPercent(F32 multiplier);

class LegacyItem : public virtual ItemInterface
{
public:
   using KindRule = KindAndSlot (*)(const GameServer::EquippedItem& type);

   // The item of the record, or empty when the lookup does not know its type.
   static std::shared_ptr<LegacyItem> build(const GameServer::InventoryItem& record,
                                            const ItemBuildContext& context);

   // --- ItemInterface -----------------------------------------------------
   // The first eleven stats (ranged damage to morale regeneration) give their
   // factor times the charm multiplier when both are above 1.
#define THAUM_LEGACY_ITEM_GETTER(name) F32 get##name(S32 mode) const override;
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_LEGACY_ITEM_GETTER)
#undef THAUM_LEGACY_ITEM_GETTER
   S32 getTypeId() const override { return mTypeId; }
   bool meetsRequirement() const override { return mMeetsRequirement; }
   const std::string& getName() const override { return mName; }
   const std::string& getIconName() const override { return mIconName; }
   S32 getKind() const override { return mKind; }
   S32 getThaumarchSlot() const override { return mThaumarchSlot; }
   const std::string& getTooltipText() const override { return mTooltip; }
   // True when the type names no unit types, or names this one.
   bool isUsableBy(S32 unitTypeId) const override;
   const std::vector<std::string>& getEffectNames() const override { return mEffectNames; }
   S32 getDissolveValue() const override { return mDissolveValue; }
   bool isTypeFlagClear() const override { return mTypeFlagClear; }
   bool isTypeFlagClear2() const override { return mTypeFlagClear2; }
   S32 getDurability() const override { return mDurability; }
   S32 getMaxDurability() const override { return mMaxDurability; }
   S32 getDuration() const override { return mDuration; }
   S32 getMaxDuration() const override { return mMaxDuration; }
   // A durability or duration the item has is used up (0 or below).
   bool isWornOut() const override;
   // Add delta (held at the ends of the S32 range) and rebuild the tooltip.
   void changeDurability(S32 delta) override;
   void changeDuration(S32 delta) override;
   F32 getCharmMultiplier() const override { return mCharmMultiplier; }
   S32 getValue() const override { return mValue; }
   const std::string& getTypeName() const override { return mTypeName; }
   bool isSoulbound() const override { return mSoulbound; }
   // A copy of every field; the copy shares this item's stats block.
   ItemPtr clone() const override;
   void makeSoulbound() override;
   F32 getTypeFactorA() const override { return mFactorA; }
   F32 getTypeFactorB() const override { return mFactorB; }

   // --- texts (legacyItemTooltip.cpp) ----------------------------------------
   // Builds the description from the item's type in the lookup, summing the
   // type's modifiers into the stats block and collecting their effect names,
   // then the tooltip. Nothing changes when the lookup lacks the type.
   void buildDescription(const ItemBuildContext& context);
   const std::string& getDescription() const { return mDescription; }
   virtual std::string buildDurabilityText() const;
   virtual std::string buildDurationText() const;
   virtual std::string buildExtraText() const;
   // The description followed by the item's state: wear, soulbinding and an
   // unmet requirement.
   virtual void buildTooltip();

   const std::set<S32>& getUsableUnitTypes() const { return mUsableUnitTypes; }
   S32 getLevel() const { return mLevel; }
   const std::string& getCharmName() const { return mCharmName; }
   const std::shared_ptr<LegacyItemStats>& getStats() const { return mStats; }

protected:
   // Fills the item from its type and an instance record and describes it.
   void fill(const GameServer::EquippedItem& type, const GameServer::InventoryItem& record,
             const ItemBuildContext& context, KindRule kindRule);
   // The fields every item takes from its type alone.
   void takeTypeFields(const GameServer::EquippedItem& type, F32 dissolveFactor);
   void takeKind(const GameServer::EquippedItem& type, KindRule kindRule);
   // Whether the requirement is met; items checked against the army's
   // proficiency also take the type's unit types. heroLevelForCharms: a
   // charm for the hero's gear (kind 10) is checked against the hero's level.
   void decideRequirement(const GameServer::EquippedItem& type, const ItemBuildContext& context,
                          bool heroLevelForCharms);
   void applyCharm(U32 charmTypeId, const ItemBuildContext& context);

   S32 mTypeId = 0;
   S32 mDissolveValue = 0;
   std::string mName;
   std::string mIconName;
   std::string mTooltip;
   std::string mDescription;
   std::vector<std::string> mEffectNames;
   S32 mKind = KindNone;
   S32 mThaumarchSlot = 0;
   std::shared_ptr<LegacyItemStats> mStats = std::make_shared<LegacyItemStats>();
   std::string mTypeName;
   S32 mDurability = 0;
   S32 mMaxDurability = 0;
   S32 mShownThaumarchLevel = 0; // the hero's level the description showed
   S32 mDuration = 0;
   S32 mMaxDuration = 0;
   bool mTypeFlagClear = false;
   bool mTypeFlagClear2 = false;
   std::set<S32> mUsableUnitTypes; // empty: any unit type
   std::string mCharmName;
   F32 mCharmMultiplier = 0.0f;
   S32 mValue = 0;
   bool mSoulbound = false;
   bool mMeetsRequirement = false;
   S32 mLevel = 0;
   F32 mFactorA = 0.0f;
   F32 mFactorB = 0.0f;
};
} // namespace Thaumarchs::ArmyHq
