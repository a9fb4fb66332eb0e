// Items that only show themselves: InertItem answers every item operation
// that concerns owning an item (wear, value, requirement, soulbinding,
// copies) with "none", and keeps the names, texts and kind it shows.
// DummyItem is the placeholder for an item type the army data does not know:
// a stack of it still shows in its slot. Consumables (legacyConsumable.h)
// are inert items with stats.
#pragma once

#include "stormgild/gameserver/army/itemInterface.h"

namespace Thaumarchs::ArmyHq
{
class InertItem : public virtual ItemInterface
{
public:
   S32 getTypeId() const override { return mTypeId; }
   bool meetsRequirement() const override { return false; }
   const std::string& getName() const override { return mName; }
   const std::string& getIconName() const override { return mIconName; }
   S32 getKind() const override { return mKind; }
   S32 getThaumarchSlot() const override { return 0; }
   const std::string& getTooltipText() const override { return mDescription; }
   bool isUsableBy(S32) const override { return false; }
   const std::vector<std::string>& getEffectNames() const override { return mEffectNames; }
   S32 getDissolveValue() const override { return 0; }
   bool isTypeFlagClear() const override { return false; }
   bool isTypeFlagClear2() const override { return false; }
   S32 getDurability() const override { return 0; }
   S32 getMaxDurability() const override { return 0; }
   S32 getDuration() const override { return 0; }
   S32 getMaxDuration() const override { return 0; }
   bool isWornOut() const override { return false; }
   void changeDurability(S32) override {}
   void changeDuration(S32) override {}
   F32 getCharmMultiplier() const override { return 0.0f; }
   S32 getValue() const override { return 0; }
   const std::string& getTypeName() const override { return mTypeName; }
   bool isSoulbound() const override { return false; }
   ItemPtr clone() const override { return nullptr; }
   void makeSoulbound() override {}
   F32 getTypeFactorA() const override { return 0.0f; }
   F32 getTypeFactorB() const override { return 0.0f; }

protected:
   explicit InertItem(S32 kind) : mKind(kind) {}

   S32 mTypeId = 0;
   S32 mKind;
   std::string mName;
   std::string mIconName;
   std::string mDescription;
   std::string mTypeName;
   std::vector<std::string> mEffectNames;
};

class DummyItem : public InertItem
{
public:
   DummyItem() : InertItem(KindPlaceholder) {}

   // Changes nothing: an amount of 0 and a factor of 1, so that a
   // placeholder in an equipment slot leaves its wearer's stats as they are.
#define THAUM_DUMMY_ITEM_GETTER(name)                                                              \
   F32 get##name(S32 mode) const override { return mode == Factor ? 1.0f : 0.0f; }
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_DUMMY_ITEM_GETTER)
#undef THAUM_DUMMY_ITEM_GETTER
};
} // namespace Thaumarchs::ArmyHq
