/*
 * Turns an inventory record and its item type into an item with kind, hero slot, wear, requirement
 * and charm. The kind comes from a category table, read under slightly different rules for owned
 * items, market offers and battle loot. Building runs in a fixed order in fill, since later steps
 * read or override what earlier ones set. Afterwards the stat getters apply the charm on the fly,
 * and changes to wear or binding rebuild the tooltip.
 */
#include "stormgild/gameserver/army/legacyItem.h"

#include "console/console.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/utility/numberConversion.h"

#include <algorithm>
#include <span>

namespace Thaumarchs::ArmyHq
{
using GameServer::EquippedItem;
using GameServer::InventoryItem;

namespace
{
struct CategoryKind
{
   const char* category;
   S32 kind;
   bool offered = true; // the market's rule knows it too
};

// Row order matters: loot uses the leading rows by count, so a row inserted above "Useless Item"
// would shift which categories loot recognises.
constexpr CategoryKind kItemKinds[] = {
   {"Armor", KindArmor},
   {"Weapon", KindWeapon},
   {"Equipment", KindEquipment},
   {"Tome", KindTome},
   {"Divine Intervention", KindConsumable},
   {"Thaumarch Gear", KindThaumarchGear},
   {"Thaumarch Tome", KindThaumarchGear},
   {"Useless Item", KindUseless},
   {"Formula", KindFormula},
   {"Orb Formula", KindFormula, false},
   {"Ingredient", KindIngredient},
   {"Resource", KindResource},
   {"Charm", KindCharm},
   {"Manual", KindManual},
};

// Battle loot keeps the kinds of the first seven rules and adds quest items;
// anything else is other loot.
constexpr size_t LootRules = 7;

// Consulted when no category row matches.
constexpr S32 CharmSubtype = 36;
// Fills the gap between 9 and 11 in the gear table below; tomes are told by category, not by
// subtype.
constexpr S32 HeroTomeSlot = 10;

// The hero's slot of a piece of "Thaumarch Gear", by subtype.
struct SubtypeSlot
{
   S32 subtype;
   S32 slot;
};
constexpr SubtypeSlot kGearSlots[] = {
   {20, 1}, // head
   {27, 2}, // shoulders
   {30, 3}, // chest
   {22, 4}, // wrists
   {31, 5}, // legs
   {32, 6}, // feet
   {23, 7}, // hands
   {33, 8}, // necklace
   {34, 9}, // ring
   {24, 11}, // weapon
};

// Subtype 33 gives slot 8; a subtype missing from the table gives 0.
S32 heroSlotOf(const EquippedItem& type)
{
   if (type.getCategoryName() == "Thaumarch Tome")
      return HeroTomeSlot;
   for (const SubtypeSlot& gear : kGearSlots)
      if (gear.subtype == type.getSubtype())
         return gear.slot;
   return 0;
}

// Leaves the result untouched when no row matches, so the caller's default survives. "Orb Formula"
// gives KindFormula for an owned item, but its row is skipped for an offer.
bool kindByCategory(const EquippedItem& type, std::span<const CategoryKind> table, bool offer,
                    KindAndSlot& result)
{
   for (const CategoryKind& entry : table)
      if ((entry.offered || !offer) && type.getCategoryName() == entry.category)
      {
         result.kind = entry.kind;
         if (entry.kind == KindThaumarchGear)
            result.thaumarchSlot = heroSlotOf(type);
         return true;
      }
   return false;
}

KindAndSlot ownedOrOfferKind(const EquippedItem& type, bool offer)
{
   KindAndSlot result;
   // The category wins over the subtype: an item in category "Charm" with subtype 36 becomes
   // KindCharm, not KindThaumarchCharm.
   if (!kindByCategory(type, kItemKinds, offer, result) && type.getSubtype() == CharmSubtype)
      result.kind = KindThaumarchCharm;
   return result;
}
} // namespace

KindAndSlot itemKindOf(const EquippedItem& type)
{
   return ownedOrOfferKind(type, false);
}

KindAndSlot offerKindOf(const EquippedItem& type)
{
   return ownedOrOfferKind(type, true);
}

// "Formula" lies beyond the seven loot rows and so becomes KindOtherLoot. The charm subtype is not
// looked at here.
KindAndSlot lootKindOf(const EquippedItem& type)
{
   KindAndSlot result;
   if (type.getCategoryName() == "Quest Item")
      result.kind = KindQuestItem;
   else if (!kindByCategory(type, std::span(kItemKinds).first(LootRules), false, result))
      result.kind = KindOtherLoot;
   return result;
}

S32 charmPercent(F32 multiplier)
{
   // Adds half a point away from zero before truncating. 1.15 comes out just under 15 in float and
   // would be cut to 14; with the half it gives 15. Likewise 0.9 gives -10.
   F32 percent = (multiplier - 1.0f) * 100.0f;
   return truncateToS32(percent > 0.0f ? percent + 0.5f : percent - 0.5f);
}

// --- building ----------------------------------------------------------------------------

std::shared_ptr<LegacyItem> LegacyItem::build(const InventoryItem& record,
                                              const ItemBuildContext& context)
{
   const EquippedItem* type = context.lookup.findItem(record.typeId);
   if (!type)
      return nullptr;
   auto item = std::make_shared<LegacyItem>();
   item->fill(*type, record, context, itemKindOf);
   return item;
}

void LegacyItem::takeTypeFields(const EquippedItem& type, F32 dissolveFactor)
{
   mTypeId = S32(type.getItemId());
   mValue = type.getValue();
   mName = type.getItemName();
   mIconName = type.getIcon();
   // The fraction is dropped: value 15 at factor 0.5 dissolves into 7.
   mDissolveValue = truncateToS32(F32(mValue) * dissolveFactor);
   mTypeFlagClear = mTypeFlagClear2 = !type.hasFlag(EquippedItem::NotDissolvable);
   mFactorA = type.getFactorA();
   mFactorB = type.getFactorB();
   mTypeName = type.getTypeName();
   mLevel = type.getLevel();
   // A maximum of 0 marks a type without this kind of wear, and isWornOut relies on that.
   mMaxDurability = type.hasFlag(EquippedItem::HasDurability) ? type.getMaxDurability() : 0;
   mMaxDuration = type.hasFlag(EquippedItem::HasDuration) ? type.getMaxDuration() : 0;
}

// A charm for the hero's gear takes its type's multiplier.
void LegacyItem::takeKind(const EquippedItem& type, KindRule kindRule)
{
   // Must run before decideRequirement and applyCharm, which both branch on the kind.
   KindAndSlot kind = kindRule(type);
   mKind = kind.kind;
   mThaumarchSlot = kind.thaumarchSlot;
   if (mKind == KindThaumarchCharm)
      mCharmMultiplier = type.getCharmMultiplier();
}

void LegacyItem::fill(const EquippedItem& type, const InventoryItem& record,
                      const ItemBuildContext& context, KindRule kindRule)
{
   takeTypeFields(type, context.dissolveFactor);
   // A record without its own durability starts at the type's maximum. The duration below is also
   // capped: 150 recorded against a maximum of 100 becomes 100.
   mDurability =
      record.hasFlag(InventoryItem::HasDurability) ? record.durability : mMaxDurability;
   mDuration = std::min(mMaxDuration,
                        record.hasFlag(InventoryItem::HasDuration) ? record.duration : mMaxDuration);
   mSoulbound = record.hasFlag(InventoryItem::Soulbound);
   takeKind(type, kindRule);
   // Comes before applyCharm, because a fitted charm replaces the requirement decided here.
   decideRequirement(type, context, false);
   applyCharm(record.charmTypeId, context);
   buildDescription(context);
}

void LegacyItem::decideRequirement(const EquippedItem& type, const ItemBuildContext& context,
                                   bool heroLevelForCharms)
{
   // Needs kind, level and value to be set already. Consumables and hero gear compare levels, and
   // the remaining kinds compare army proficiency with the item's value.
   if (mKind == KindConsumable)
      mMeetsRequirement = context.maxConsumableLevel >= mLevel;
   else if (mKind == KindThaumarchGear || (heroLevelForCharms && mKind == KindThaumarchCharm))
      mMeetsRequirement = context.thaumarchLevel >= mLevel;
   else
   {
      // Just this branch takes the unit types; for the others the set stays empty, which
      // isUsableBy reads as no restriction.
      mMeetsRequirement = context.armyProficiency >= mValue;
      mUsableUnitTypes = type.getUsableUnitTypes();
   }
}

// Charm ids 0 and 1 stand for no charm.
void LegacyItem::applyCharm(U32 charmTypeId, const ItemBuildContext& context)
{
   if (charmTypeId <= 1)
   {
      // A hero charm keeps the multiplier takeKind gave it; resetting it here would wipe out its
      // own strength.
      if (mKind != KindThaumarchCharm)
         mCharmMultiplier = 1.0f;
      return;
   }
   const EquippedItem* charm = context.lookup.findItem(S32(charmTypeId));
   if (!charm)
   {
      Con::warnf("Item %d: unknown charm type %u ignored.", mTypeId, charmTypeId);
      return;
   }
   // Written as a negated comparison so that NaN is turned away along with zero and negative
   // multipliers.
   if (!(charm->getCharmMultiplier() > 0.0f))
      return;
   mCharmName = charm->getItemName();
   // A charm never weakens an item: 0.8 is raised to 1.0, which the getters treat as no bonus.
   mCharmMultiplier = std::max(1.0f, charm->getCharmMultiplier());
   // The level compared is the item's own, not the charm's.
   mMeetsRequirement = context.thaumarchLevel >= mLevel;
}

// --- item operations -----------------------------------------------------------------------

namespace
{
// The stats a charm strengthens: ranged damage to morale regeneration.
bool isCharmed(GameServer::ModifierStatsInterface::Operation operation)
{
   // Depends on the order of the enum: an operation declared ahead of ThreatOperation counts as
   // charmed.
   return operation < GameServer::ModifierStatsInterface::ThreatOperation;
}
} // namespace

// Defines one getter per stat operation. In Factor mode a value of 1.2 with a charm of 1.1 gives
// 1.32, while 0.9 is returned as it is, so a charm does not touch a penalty.
#define THAUM_LEGACY_ITEM_GETTER(name)                                                             \
   F32 LegacyItem::get##name(S32 mode) const                                                       \
   {                                                                                               \
      F32 value = mStats->get##name(mode);                                                         \
      if (isCharmed(name##Operation) && mode == Factor && mCharmMultiplier > 1.0f && value > 1.0f) \
         return value * mCharmMultiplier;                                                          \
      return value;                                                                                \
   }
THAUM_MODIFIER_STAT_OPERATIONS(THAUM_LEGACY_ITEM_GETTER)
#undef THAUM_LEGACY_ITEM_GETTER

bool LegacyItem::isUsableBy(S32 unitTypeId) const
{
   return mUsableUnitTypes.empty() || mUsableUnitTypes.count(unitTypeId) != 0;
}

bool LegacyItem::isWornOut() const
{
   // With a maximum of 50, durability 0 or below means worn out; with a maximum of 0 that test is
   // skipped.
   return (mMaxDurability > 0 && mDurability <= 0) || (mMaxDuration > 0 && mDuration <= 0);
}

void LegacyItem::changeDurability(S32 delta)
{
   // Not held between 0 and the maximum, so it may turn negative, which still counts as worn out.
   mDurability = addSaturated(mDurability, delta);
   buildTooltip();
}

void LegacyItem::changeDuration(S32 delta)
{
   mDuration = addSaturated(mDuration, delta);
   buildTooltip();
}

ItemPtr LegacyItem::clone() const
{
   // Uses the copy constructor, so a derived class has to override this or its clone would be a
   // plain LegacyItem.
   return std::make_shared<LegacyItem>(*this);
}

void LegacyItem::makeSoulbound()
{
   // A repeated call returns early and saves rebuilding an unchanged tooltip.
   if (mSoulbound)
      return;
   mSoulbound = true;
   buildTooltip();
}
} // namespace Thaumarchs::ArmyHq
