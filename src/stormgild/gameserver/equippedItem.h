// EquippedItem: one item type of the game (a weapon, an armour, a tome ...)
// as the match data and the army headquarters data describe it: its name,
// icon and value, the modifiers and ability it carries, the unit types that
// may use it, and the two key texts of its category. The description texts
// read the category name: modifiers of a "Weapon" or an "Armor" are titled
// in the equipment colour.
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes):
//    1  u32 item id           2  string name        3  string icon
//    4  u32 value (signed)    5  u32 text key: the category's id in the
//                                 data's key text table
//    6  i32 n, n x u32 modifier ids (n <= 0: none)
//    7  u32 ability id        8  u32 level
//    9  i32 m, m x u32 unit type ids allowed to use it (m <= 0: none)
//   10  u32 subtype          11  u32 flags (HasDuration, HasDurability)
//   12  u32 max durability   13  u32 max duration
//   14  f32 charm multiplier 15  f32 factor A      16  f32 factor B
//
// Key text record (the table the key texts come from, read by the message
// that carries the items): u32 key, string first text, string second text.
//
// read touches nothing beyond the object, so the reader thread may call it
// on an unregistered item; everything else is main thread only.
#pragma once

#include "console/simObject.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class NetworkStream;

// The two texts of one key text record.
struct KeyText
{
   std::string first;
   std::string second;
};
// Key texts by key; the first record of a key is kept.
using KeyTextTable = std::map<U32, KeyText>;
// Reads an i32 count (0 or less: none) and that many key text records.
KeyTextTable readKeyTextTable(NetworkStream& stream);

class EquippedItem : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(EquippedItem);

   enum Flags : U32
   {
      HasDuration = 0x2000,
      HasDurability = 0x4000,
   };

   // Reads one record; a record cut short throws ProtocolException.
   void read(NetworkStream& stream);
   // Takes the category's two texts from the table entry of the text key;
   // without one both stay empty.
   void applyKeyTexts(const KeyTextTable& table);
   // An item with no allowed unit types may be used by any.
   bool isAllowedFor(U32 unitTypeId) const;

   U32 getItemId() const { return mItemId; }
   void setItemId(U32 itemId) { mItemId = itemId; }
   const std::string& getName() const { return mName; }
   const std::string& getIcon() const { return mIcon; }
   S32 getValue() const { return mValue; }
   U32 getTextKey() const { return mTextKey; }
   const std::vector<U32>& getModifierIds() const { return mModifierIds; }
   U32 getAbilityId() const { return mAbilityId; }
   U32 getLevel() const { return mLevel; }
   const std::set<U32>& getAllowedIds() const { return mAllowedIds; }
   U32 getSubtype() const { return mSubtype; }
   U32 getFlags() const { return mFlags; }
   U32 getMaxDurability() const { return mMaxDurability; }
   U32 getMaxDuration() const { return mMaxDuration; }
   F32 getCharmMultiplier() const { return mCharmMultiplier; }
   F32 getFactorA() const { return mFactorA; }
   F32 getFactorB() const { return mFactorB; }

   // The key texts: the category's name ("Weapon", "Armor", ...) and its
   // subcategory's.
   const std::string& getCategoryName() const { return mCategoryName; }
   const std::string& getSubcategoryName() const { return mSubcategoryName; }
   void setCategory(const std::string& name, const std::string& subcategoryName)
   {
      mCategoryName = name;
      mSubcategoryName = subcategoryName;
   }

private:
   U32 mItemId = 0;
   std::string mName;
   std::string mIcon;
   S32 mValue = 0;
   U32 mTextKey = 0;
   std::vector<U32> mModifierIds;
   U32 mAbilityId = 0;
   U32 mLevel = 0;
   std::set<U32> mAllowedIds;
   U32 mSubtype = 0;
   U32 mFlags = 0;
   U32 mMaxDurability = 0;
   U32 mMaxDuration = 0;
   F32 mCharmMultiplier = 0.0f;
   F32 mFactorA = 0.0f;
   F32 mFactorB = 0.0f;
   std::string mCategoryName;
   std::string mSubcategoryName;
};
} // namespace Thaumarchs::GameServer
