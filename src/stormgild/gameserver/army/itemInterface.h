// The army headquarters' items as every screen sees them: ItemInterface (one
// shown item: its texts, kind, wear, requirement and the stat changes it
// brings to the squad or hero wearing it) and ItemSlotInterface (one stack
// of identical items in a stockpile position or an equipment slot).
//
// Items are owned through shared pointers; a slot, a screen and a request in
// flight may all hold the same item. The item classes inherit ItemInterface
// virtually, so that an item reached through two interfaces (a market offer,
// a battle-loot item) is still one ItemInterface.
//
// Main thread only, once built (the builders run on the connection thread
// while a message is read).
#pragma once

#include "stormgild/gameserver/records/modifierStatsInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::ArmyHq
{
// What an item is, decided from its type's category when it is built.
enum ItemKind : S32
{
   KindNone = 0,
   KindWeapon = 1,
   KindArmor = 2,
   KindEquipment = 3,
   KindTome = 4,
   KindThaumarchGear = 5, // the hero's gear and tomes
   KindConsumable = 6,    // "Divine Intervention"
   KindPlaceholder = 7,   // stands in for an item type the data does not know
   KindQuestItem = 8,     // battle loot only
   KindSoulShard = 9,     // battle loot only
   KindThaumarchCharm = 10,
   KindUseless = 11,
   KindFormula = 12,
   KindIngredient = 13,
   KindResource = 14,
   KindManual = 15,
   KindCharm = 16,
   KindOtherLoot = 17, // battle loot of any other category
};

// Weapons, armour, equipment and tomes: what squads wear.
inline bool isSquadEquipment(S32 kind)
{
   return kind >= KindWeapon && kind <= KindTome;
}

class ItemInterface : public GameServer::ModifierStatsInterface
{
public:
   virtual S32 getTypeId() const = 0;
   // The owner's proficiency or level reaches the item's requirement.
   virtual bool meetsRequirement() const = 0;
   virtual const std::string& getName() const = 0;
   // The icon file's name; screens prefix "vexa/data/icons/items/".
   virtual const std::string& getIconName() const = 0;
   virtual S32 getKind() const = 0;
   // The hero's equipment slot a piece of gear is for (0: none).
   virtual S32 getThaumarchSlot() const = 0;
   // The whole tooltip in the styled text control's markup.
   virtual const std::string& getTooltipText() const = 0;
   virtual bool isUsableBy(S32 unitTypeId) const = 0;
   virtual const std::vector<std::string>& getEffectNames() const = 0;
   // The soul shards that dissolving the item yields.
   virtual S32 getDissolveValue() const = 0;
   virtual bool isTypeFlagClear() const = 0;
   virtual bool isTypeFlagClear2() const = 0;
   virtual S32 getDurability() const = 0;
   virtual S32 getMaxDurability() const = 0; // 0: the item has no durability
   virtual S32 getDuration() const = 0;
   virtual S32 getMaxDuration() const = 0; // 0: the item has no duration
   virtual bool isWornOut() const = 0;
   virtual void changeDurability(S32 delta) = 0;
   virtual void changeDuration(S32 delta) = 0;
   virtual F32 getCharmMultiplier() const = 0;
   virtual S32 getValue() const = 0;
   virtual const std::string& getTypeName() const = 0;
   virtual bool isSoulbound() const = 0;
   // A copy of the item, or empty for items that are never copied.
   virtual std::shared_ptr<ItemInterface> clone() const = 0;
   virtual void makeSoulbound() = 0;
   virtual F32 getTypeFactorA() const = 0;
   virtual F32 getTypeFactorB() const = 0;
};

using ItemPtr = std::shared_ptr<ItemInterface>;

class ItemSlotInterface
{
public:
   virtual ~ItemSlotInterface() = default;
   // Whether addItems would store them.
   virtual bool accepts(const ItemPtr& item, S32 count) const = 0;
   virtual void addItems(const ItemPtr& item, S32 count) = 0;
   // One item out of the stack, or empty.
   virtual ItemPtr takeItem() = 0;
   virtual ItemPtr getItem() const = 0;
   virtual S32 getCount() const = 0;
   virtual bool isEmpty() const = 0;
};

using ItemSlotPtr = std::shared_ptr<ItemSlotInterface>;
} // namespace Thaumarchs::ArmyHq
