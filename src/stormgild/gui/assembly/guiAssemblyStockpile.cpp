/*
 * Lays out the items a squad can be given as clickable cells, sorted into four category containers
 * of which one at a time hangs in the scroll. On adding, the pane gathers the items, makes a cell
 * for those of a known type and category, then shows the armour; each step uses what the one
 * before left. The number in stock lives in the shared item record: a click lowers it, returnItem
 * raises it, and refreshCount then copies it into the cell. Cells look the equipment frame up by
 * name whenever they need it and do without it when there is none.
 */
#include "stormgild/gui/assembly/guiAssemblyStockpile.h"

#include "platform/platformString.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/assembly/guiAssemblyEquip.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(StockpileObject);
IMPLEMENT_CONOBJECT(GuiAssemblyStockpile);

using namespace AssemblyPanes;

namespace
{
// Must keep the order of the Category enum, since a name's index here is used as its category.
constexpr const char* kCategoryNames[GuiAssemblyStockpile::CategoryCount] = {"Armor", "Weapon",
                                                                           "Equipment", "Tome"};

// The category of a name, compared exactly; CategoryCount for none.
S32 categoryNamed(const std::string& name)
{
   // A name not found leaves std::find at the end, index 4, which is CategoryCount: "Tome" gives
   // 3, "tome" gives 4. Callers must test for that before indexing an array.
   const auto found = std::find(std::begin(kCategoryNames), std::end(kCategoryNames), name);
   return S32(found - std::begin(kCategoryNames));
}

GuiAssemblyEquipFrame* findEquipFrame()
{
   return GameServer::findScreen<GuiAssemblyEquipFrame>("GuiAssemblyEquipFrame");
}
} // namespace

// --- StockpileObject ----------------------------------------------------------------

bool StockpileObject::onAdd()
{
   // A weak pointer that turns null if this object is deleted while its child is being built;
   // members are touched afterwards only if it still holds.
   SimObjectPtr<StockpileObject> self = this;
   if (!Parent::onAdd())
      return false;
   mCount = 0;
   auto* count = new GuiMLTextCtrl;
   count->setPosition(Point2I(25, 5));
   count->setExtent(Point2I(25, 5));
   mCountText = buildScreenChild(this, count, nullptr);
   if (self)
      loadPicture(mEmptyOverlay, "vexa/client/gui/images/button_inactive");
   return true;
}

void StockpileObject::onRemove()
{
   deleteParts(mCountText);
   mEmptyOverlay = nullptr;
   Parent::onRemove();
}

void StockpileObject::onRender(Point2I offset, const RectI& updateRect)
{
   // The cell is drawn first so that the count text, a child, lies on top of it and of the grey
   // overlay.
   drawCell(offset, mCount < 1 ? mEmptyOverlay.get() : nullptr);
   drawChildren(offset, updateRect);
}

void StockpileObject::setItem(const ItemPtr& item)
{
   holdItem(item);
   refreshCount();
}

void StockpileObject::refreshCount()
{
   // Without an item the count is 0. The text is empty for 0 and 1; 2 gives "2".
   mCount = mItem ? mItem->quantity : 0;
   const std::string text = mCount < 2 ? std::string() : std::to_string(mCount);
   if (GuiMLTextCtrl* count = mCountText)
      count->setText(text.c_str(), U32(text.size()));
}

// The item leaves the stock only after the equipment frame has accepted it, so a refused click
// changes nothing. The local copy of the pointer keeps the item alive even if the call replaces
// the one this cell holds.
void StockpileObject::onClick()
{
   if (!mItem || mCount <= 0)
      return;
   GuiAssemblyEquipFrame* equip = findEquipFrame();
   SimObjectPtr<StockpileObject> self = this;
   const ItemPtr item = mItem;
   if (!equip || !equip->equip(item) || !self)
      return;
   --item->quantity;
   refreshCount();
}

// The tooltip lives while the cursor is over the object and inside the
// scroll that shows it, so an object scrolled out of view shows none.
void StockpileObject::tick()
{
   if (!isAwake() || !isVisible())
      return;
   // The parent is the category container and its parent the scroll. A container that is not being
   // shown has no parent, so the scroll is null here and the tooltip goes away.
   GuiControl* container = getParent();
   GuiControl* scroll = container ? container->getParent() : nullptr;
   if (!cursorInControl() || !scroll || !scroll->cursorInControl())
   {
      hideTooltip();
      return;
   }
   // The tooltip is already up, so it just follows the cursor. A negative coordinate becomes 40:
   // (-12, 90) is moved to (40, 90).
   if (mTooltip.get())
   {
      Point2I point = tooltipPointAtCursor();
      point.x = point.x < 0 ? 40 : point.x;
      point.y = point.y < 0 ? 40 : point.y;
      mTooltip.moveTo(point);
      return;
   }
   // Reached when no tooltip is up yet, so the preview starts once per hover and not on every
   // tick. If the tooltip can't be shown, no preview starts and the next tick tries again.
   SimObjectPtr<StockpileObject> self = this;
   if (!mTooltip.show(itemTooltipText(mItem.get())) || !self)
      return;
   if (GuiAssemblyEquipFrame* equip = findEquipFrame(); equip && mItem)
      equip->previewItem(mItem);
}

void StockpileObject::hideTooltip()
{
   // tick calls this again and again while the cursor is elsewhere. Leaving early without a
   // tooltip means endPreview runs once for a hover and does not end a preview that another cell
   // has begun.
   if (!mTooltip.get())
      return;
   mTooltip.hide();
   if (GuiAssemblyEquipFrame* equip = findEquipFrame())
      equip->endPreview();
}

ConsoleMethod(StockpileObject, onClick, void, 2, 2, "(): puts the item into the selected slot")
{
   object->onClick();
}

// --- GuiAssemblyStockpile -----------------------------------------------------------

bool GuiAssemblyStockpile::onAdd()
{
   SimObjectPtr<GuiAssemblyStockpile> self = this;
   // Named before the base links the namespaces, which follow the name.
   assignName("GuiAssemblyStockpile");
   if (!Parent::onAdd())
      return false;
   auto* scroll = new GuiScrollCtrl;
   scroll->setPosition(Point2I(0, 0));
   scroll->setExtent(Point2I(450, 56));
   mScroll = buildScreenChild(
       this, scroll, nullptr,
       {{"profile", "gui_profile_scroll_horiz"}, {"hScrollBar", "alwaysOn"}, {"vScrollBar", "alwaysOff"}});
   // The containers are built without a parent, because showCategory later puts just the chosen
   // one into the scroll.
   for (auto& container : mContainers)
      if (self)
      {
         auto* row = new GuiControl;
         row->setPosition(Point2I(0, 0));
         container = buildScreenChild(nullptr, row, nullptr);
      }
   if (!self)
      return true;
   collectItems();
   buildObjects();
   if (self)
      showCategory("Armor");
   return true;
}

void GuiAssemblyStockpile::onRemove()
{
   // These are weak pointers; the cells themselves are children of the containers and are deleted
   // with them below.
   mShown = nullptr;
   for (auto& objects : mObjects)
      objects.clear();
   // The containers not in the scroll belong to no parent: delete them all.
   for (auto& container : mContainers)
      deleteParts(container);
   deleteParts(mScroll);
   mItems.clear();
   Parent::onRemove();
}

void GuiAssemblyStockpile::collectItems()
{
   GameServer::Match* match = currentMatch();
   if (!match)
      return;
   // Without a match the list stays empty, and without a unit pool it holds the inventory alone.
   mItems = match->getInventoryItems();
   UnitPool* pool = match->getLocalUnitPool();
   if (!pool)
      return;
   // A copy is sorted, so the pool keeps its own order. The order of the squads decides the order
   // in which missing items are appended.
   std::vector<SquadPtr> squads = pool->mAssemblyUnits;
   std::stable_sort(squads.begin(), squads.end(), [](const SquadPtr& a, const SquadPtr& b)
                    { return a && b && a->getUnitId() < b->getUnitId(); });
   for (const SquadPtr& squad : squads)
      for (const auto& entry : squad ? squad->getItems() : GameServer::PatriaUnit::ItemMap())
      {
         const ItemPtr& worn = entry.second;
         const bool known = std::any_of(mItems.begin(), mItems.end(), [&worn](const ItemPtr& item)
                                        { return item && item->typeId == worn->typeId; });
         if (known || !worn)
            continue;
         // The entry is a copy, so setting its quantity to 0 leaves the squad's own item as it
         // was. It joins the list being searched, so two squads wearing the same missing type 7
         // give one entry, not two.
         auto absent = std::make_shared<GameServer::InventoryItem>(*worn);
         absent->quantity = 0;
         mItems.push_back(absent);
      }
}

void GuiAssemblyStockpile::buildObjects()
{
   SimObjectPtr<GuiAssemblyStockpile> self = this;
   // Loops over a copy because onRemove clears mItems, which would break the loop if building a
   // cell led to the pane's removal.
   for (const ItemPtr& item : std::vector<ItemPtr>(mItems))
   {
      const GameServer::EquippedItem* type = itemTypeOf(item.get());
      if (!type || !self)
         continue;
      const S32 category = categoryNamed(type->getCategoryName());
      // An unknown category gives CategoryCount, which must not index the array; such an item gets
      // no cell.
      GuiControl* container = category < CategoryCount ? mContainers[category].getObject() : nullptr;
      if (!container)
         continue;
      auto* object = new StockpileObject;
      // The place follows from the cells already built: the third of a category lies at x = 88. A
      // cell that fails to build is not counted and leaves no gap.
      object->setPosition(Point2I(ObjectSpacing * S32(mObjects[category].size()), 0));
      object->setExtent(Point2I(40, 40));
      SimObjectPtr<StockpileObject> built = buildScreenChild(container, object, nullptr);
      if (!built)
         continue;
      // Must follow the building of the cell: its onAdd sets the count to 0 and makes the text
      // that setItem fills.
      built->setItem(item);
      mObjects[category].push_back(built);
   }
   // Makes the container as wide as its cells, which gives the scroll its range: five cells need
   // 220 pixels.
   for (S32 category = 0; category < CategoryCount; ++category)
      if (GuiControl* container = mContainers[category])
         container->setExtent(Point2I(ObjectSpacing * S32(mObjects[category].size()), 40));
}

// The container taken out of the scroll is not deleted and keeps its cells as they are. No
// filtering happens here, so filterForUnitType has to be called after a change of category.
void GuiAssemblyStockpile::showCategory(const std::string& name)
{
   const S32 category = categoryNamed(name);
   GuiControl* scroll = mScroll;
   if (GuiControl* shown = mShown; shown && scroll && category < CategoryCount)
      scroll->removeObject(shown);
   if (category < CategoryCount)
      mShown = mContainers[category];
   if (GuiControl* shown = mShown; shown && scroll)
      scroll->addObject(shown);
}

void GuiAssemblyStockpile::filterForUnitType(S32 unitTypeId)
{
   GuiControl* shown = mShown;
   if (!currentMatch() || !shown || shown->size() == 0)
      return;
   // x advances only past usable cells. With A, B and C in a row and B not allowed, A goes to 0
   // and C to 44, while B stays at 44 but hidden. Calling it again for another unit type packs the
   // row afresh.
   S32 x = 0;
   for (U32 index = 0; index < shown->size(); ++index)
   {
      auto* object = dynamic_cast<StockpileObject*>(shown->getChild(index));
      if (!object || !object->getItem())
         continue;
      const GameServer::EquippedItem* type = itemTypeOf(object->getItem().get());
      const bool usable = type && type->isAllowedFor(unitTypeId);
      object->setVisible(usable);
      if (!usable)
         continue;
      object->setPosition(Point2I(x, 0));
      x += ObjectSpacing;
   }
}

// Items are matched by type, not by pointer, so the item given may be a different record from the
// one in the row. The first cell of that type gets the unit back; an entry at 0 rises to 1 and
// loses its grey overlay.
void GuiAssemblyStockpile::returnItem(const ItemPtr& item)
{
   if (!item)
      return;
   for (const auto& objects : mObjects)
      for (const auto& held : objects)
         if (StockpileObject* object = held; object && object->getItem() &&
                                             object->getItem()->typeId == item->typeId)
         {
            ++object->getItem()->quantity;
            object->refreshCount();
            return;
         }
}

ConsoleMethod(GuiAssemblyStockpile, showCategory, void, 3, 3, "(category name)")
{
   // argv[0] and argv[1] are the method name and the object, so the script's first argument is
   // argv[2].
   object->showCategory(argv[2]);
}

ConsoleMethod(GuiAssemblyStockpile, filterForUnitType, void, 3, 3, "(unit type id)")
{
   object->filterForUnitType(strToInt(argv[2]));
}
} // namespace Thaumarchs
