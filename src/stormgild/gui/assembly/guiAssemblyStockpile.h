// The assembly screen's stockpile row ("GuiAssemblyStockpile"), under the
// equipment slots: the items of the army's inventory for the match
// (Match::getInventoryItems), plus an empty entry for every item type a
// squad wears that the inventory lacks, so that taking one off has a place
// to go. One category at a time ("Armor", "Weapon", "Equipment", "Tome")
// lies in a horizontal scroll, only the items the shown unit type may use
// visible, packed from the left; hidden ones keep their place and the row
// its width.
//
// StockpileObject: one item of the row with its count (no text below 2,
// greyed below 1). A click puts it into the selected equipment slot; while
// the cursor is over it, inside the scroll, it shows the item's tooltip and
// the unit information previews it (checked every 32-ms tick). Main thread
// only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/assembly/assemblyPanes.h"

#include <array>
#include <string>
#include <vector>

namespace Thaumarchs
{
class StockpileObject : public AssemblyItemCell
{
public:
   typedef AssemblyItemCell Parent;
   DECLARE_CONOBJECT(StockpileObject);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void tick() override;

   void setItem(const AssemblyPanes::ItemPtr& item);
   // The count and its text from the item.
   void refreshCount();
   // Puts the item into the selected equipment slot when there is one left
   // and the slot takes it; the count falls by one.
   void onClick();

   S32 getCount() const { return mCount; }
   GuiMLTextCtrl* getCountText() const { return mCountText; }

private:
   void hideTooltip();

   GFXTexHandle mEmptyOverlay;
   S32 mCount = 0;
   SimObjectPtr<GuiMLTextCtrl> mCountText;
};

class GuiAssemblyStockpile : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiAssemblyStockpile);

   // The categories in the order returned items are searched.
   enum Category : S32
   {
      Armor,
      Weapon,
      Equipment,
      Tome,
      CategoryCount,
   };
   static constexpr S32 ObjectSpacing = 44;

   bool onAdd() override;
   void onRemove() override;

   // The container of the category named goes into the scroll; any other
   // name keeps the shown one.
   void showCategory(const std::string& name);
   // Shows only the shown category's items the unit type may use.
   void filterForUnitType(S32 unitTypeId);
   // One item of the item's type comes back; nothing when the row has none.
   void returnItem(const AssemblyPanes::ItemPtr& item);

   const std::vector<AssemblyPanes::ItemPtr>& getItems() const { return mItems; }
   const std::vector<SimObjectPtr<StockpileObject>>& getObjects(Category category) const
   {
      return mObjects[category];
   }
   GuiControl* getContainer(Category category) const { return mContainers[category]; }
   GuiControl* getShownContainer() const { return mShown; }
   GuiScrollCtrl* getScroll() const { return mScroll; }

private:
   void collectItems();
   void buildObjects();

   std::array<std::vector<SimObjectPtr<StockpileObject>>, CategoryCount> mObjects;
   SimObjectPtr<GuiScrollCtrl> mScroll;
   SimObjectPtr<GuiControl> mShown;
   std::array<SimObjectPtr<GuiControl>, CategoryCount> mContainers;
   std::vector<AssemblyPanes::ItemPtr> mItems;
};
} // namespace Thaumarchs
