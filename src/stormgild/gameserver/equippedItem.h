// EquippedItem: one item type of the game (a weapon, an armour, a tome ...)
// as the match data and the army headquarters data describe it. The
// description texts read its category name: modifiers of a "Weapon" or an
// "Armor" are titled in the equipment colour.
//
// This holds what the description texts need; the match data fills it.
#pragma once

#include "console/simObject.h"

#include <string>

namespace Thaumarchs::GameServer
{
class EquippedItem : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(EquippedItem);

   U32 getItemId() const { return mItemId; }
   void setItemId(U32 itemId) { mItemId = itemId; }
   const std::string& getCategoryName() const { return mCategoryName; }
   const std::string& getSubcategoryName() const { return mSubcategoryName; }
   void setCategory(const std::string& name, const std::string& subcategoryName)
   {
      mCategoryName = name;
      mSubcategoryName = subcategoryName;
   }

private:
   U32 mItemId = 0;
   std::string mCategoryName;
   std::string mSubcategoryName;
};
} // namespace Thaumarchs::GameServer
