// EquippedItem: one item type of the game (a weapon, an armour, a tome, a
// consumable, a charm ...) as the match data and the army headquarters data
// describe it. Items the player owns are instances of a type (InventoryItem)
// and are built from both (the army items, legacyItem.h). The description
// texts read its category name: modifiers of a "Weapon" or an "Armor" are
// titled in the equipment colour.
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes):
//   u32 item type id   string name   string icon name   u32 value
//   u32 category id    i32 n, then n u32 modifier ids (n <= 0: none)
//   u32 ability id     u32 level
//   i32 m, then m u32 unit type ids that may use it (m <= 0: none = any)
//   u32 subtype        u32 flags      u32 max durability   u32 max duration
//   f32 charm multiplier   f32 factor A   f32 factor B
// The category names are not in the record: the reader of the section that
// carries it sets them from the category records (ItemCategory) of the
// same section (applyKeyTexts).
//
// read touches nothing beyond the object, so the reader thread may call it
// on an unregistered item; the rest is main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class NetworkStream;
struct ItemCategory;

// Category records by id; the first record of an id is kept.
using ItemCategories = std::map<S32, std::shared_ptr<ItemCategory>>;
// Reads an i32 count (0 or less: none) and that many category records.
ItemCategories readItemCategories(NetworkStream& stream);

class EquippedItem : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(EquippedItem);

   // The bytes of the shortest record (empty texts and lists).
   static constexpr U32 MinRecordBytes = 60;

   enum Flags : U32
   {
      NotDissolvable = 0x20, // clears both type-flag tests of an item
      HasDuration = 0x2000,
      HasDurability = 0x4000,
   };

   // Reads one record; a record cut short throws ProtocolException.
   void read(NetworkStream& stream);
   // Takes the category names of the record whose id is the item's category
   // id; without one both stay as they are (empty after read).
   void applyKeyTexts(const ItemCategories& categories);
   // Whether units of a type may use the item: any may when it names none.
   bool isAllowedFor(S32 unitTypeId) const;

   U32 getItemId() const { return mItemId; }
   void setItemId(U32 itemId) { mItemId = itemId; }
   const std::string& getItemName() const { return mName; }
   const std::string& getIcon() const { return mIcon; }
   S32 getValue() const { return mValue; }
   S32 getCategoryId() const { return mCategoryId; }
   const std::vector<S32>& getModifierIds() const { return mModifierIds; }
   S32 getAbilityId() const { return mAbilityId; }
   S32 getLevel() const { return mLevel; }
   const std::set<S32>& getUsableUnitTypes() const { return mUsableUnitTypes; }
   S32 getSubtype() const { return mSubtype; }
   U32 getFlags() const { return mFlags; }
   bool hasFlag(U32 flag) const { return (mFlags & flag) != 0; }
   S32 getMaxDurability() const { return mMaxDurability; }
   S32 getMaxDuration() const { return mMaxDuration; }
   F32 getCharmMultiplier() const { return mCharmMultiplier; }
   F32 getFactorA() const { return mFactorA; }
   F32 getFactorB() const { return mFactorB; }

   const std::string& getCategoryName() const { return mCategoryName; }
   const std::string& getSubcategoryName() const { return mSubcategoryName; }
   void setCategory(const std::string& name, const std::string& subcategoryName)
   {
      mCategoryName = name;
      mSubcategoryName = subcategoryName;
   }
   // The name an item of this type shows for its kind: the subcategory name,
   // or the category name when the subcategory has none.
   const std::string& getTypeName() const
   {
      return mSubcategoryName.empty() ? mCategoryName : mSubcategoryName;
   }

private:
   U32 mItemId = 0;
   std::string mName;
   std::string mIcon;
   S32 mValue = 0;
   S32 mCategoryId = 0;
   std::vector<S32> mModifierIds;
   S32 mAbilityId = 0;
   S32 mLevel = 0;
   std::set<S32> mUsableUnitTypes;
   S32 mSubtype = 0;
   U32 mFlags = 0;
   S32 mMaxDurability = 0;
   S32 mMaxDuration = 0;
   F32 mCharmMultiplier = 0.0f;
   F32 mFactorA = 0.0f;
   F32 mFactorB = 0.0f;
   std::string mCategoryName;
   std::string mSubcategoryName;
};

// One item category: the names its id stands for.
//   u32 category id   string category name   string subcategory name
struct ItemCategory
{
   static constexpr U32 MinRecordBytes = 8;

   static std::shared_ptr<ItemCategory> read(NetworkStream& stream);

   S32 categoryId = 0;
   std::string name;
   std::string subcategoryName;
};
} // namespace Thaumarchs::GameServer
