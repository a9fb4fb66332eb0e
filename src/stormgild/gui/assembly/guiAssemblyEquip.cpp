/*
 * Shows one squad's worn items in slots and writes changes back into that squad. Items come in
 * through showUnit, which fills the slots without committing, and go out through a slot's commit,
 * which finds the squad through its owner frame. When an item is equipped, the selected slot is
 * emptied and committed, then filled and committed again. The slots have to be cleared before
 * another squad is shown, because showUnit fills slots but does not empty them.
 */
#include "stormgild/gui/assembly/guiAssemblyEquip.h"

#include "platform/platformString.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/assembly/guiAssemblyStockpile.h"
#include "stormgild/gui/assembly/guiAssemblyUnitInfo.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAssemblyEquipItem);
IMPLEMENT_CONOBJECT(GuiAssemblyEquipFrame);

using namespace AssemblyPanes;

namespace
{
constexpr const char* kSlotHighlight = "vexa/client/gui/precautions/precaution_button_depressed";

// Indexed by slot number, so the order must follow the Slot enum: armour and weapon share the row
// at y 15, slots 2-4 the row at y 70, slots 5-7 the row at y 125. Each heading in kSlotLabels sits
// 15 above its row.
const Point2I kSlotPositions[GuiAssemblyEquipFrame::SlotCount] = {
   {0, 15}, {50, 15}, {0, 70}, {50, 70}, {100, 70}, {0, 125}, {50, 125}, {100, 125},
};

struct SlotLabel
{
   Point2I position;
   const char* phrase;
};
// onAdd indexes this table up to mLabels.size(), so it needs an entry for each element of that
// array.
const SlotLabel kSlotLabels[] = {
   {{0, 0}, "assembly_weapon_and_armor_text"},
   {{0, 55}, "assembly_equip_text"},
   {{0, 110}, "assembly_tome_text"},
};
} // namespace

// --- GuiAssemblyEquipItem -----------------------------------------------------------

bool GuiAssemblyEquipItem::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mHighlighted = false;
   loadPicture(mHighlight, kSlotHighlight);
   return true;
}

void GuiAssemblyEquipItem::onRemove()
{
   mHighlight = nullptr;
   Parent::onRemove();
}

void GuiAssemblyEquipItem::onRender(Point2I offset, const RectI&)
{
   drawCell(offset, mHighlighted ? mHighlight.get() : nullptr);
}

void GuiAssemblyEquipItem::tick()
{
   if (!isAwake() || !cursorInControl())
   {
      mTooltip.hide();
      return;
   }
   // A tooltip already up is just moved along with the cursor; its text is built once, when it is
   // first shown.
   if (mTooltip.get())
   {
      mTooltip.moveTo(tooltipPointAtCursor());
      return;
   }
   mTooltip.show(itemTooltipText(mItem.get()));
}

void GuiAssemblyEquipItem::setItem(const ItemPtr& item)
{
   // A null item leaves the slot as it was; emptying goes through clear.
   if (item)
      holdItem(item);
}

void GuiAssemblyEquipItem::clear()
{
   holdItem(nullptr);
}

void GuiAssemblyEquipItem::unequip()
{
   if (!mItem)
      return;
   // The item is handed over before clear, which drops the slot's reference to it. Without a
   // stockpile screen the slot is still emptied and committed.
   if (auto* stockpile = GameServer::findScreen<GuiAssemblyStockpile>("GuiAssemblyStockpile"))
      stockpile->returnItem(mItem);
   clear();
   commit();
   // The tooltip still describes the removed item. Once hidden, the next tick builds a new one
   // from the slot's present content if the cursor is still over it.
   mTooltip.hide();
}

void GuiAssemblyEquipItem::commit()
{
   GuiAssemblyEquipFrame* owner = mOwner;
   const SquadPtr squad = owner ? owner->getSquad() : nullptr;
   if (!squad)
      return;
   // Armour and weapon are ruled out first, so the third test catches slots 2-4. The squad counts
   // equipment and tomes from 0: slot 3 becomes equipment 1, slot 6 becomes tome 1. A null mItem
   // is passed on as well, which is how unequip reaches the squad.
   if (mSlot == GuiAssemblyEquipFrame::WeaponSlot)
      squad->setWeapon(mItem);
   else if (mSlot == GuiAssemblyEquipFrame::ArmorSlot)
      squad->setArmor(mItem);
   else if (mSlot < GuiAssemblyEquipFrame::FirstTomeSlot)
      squad->setEquipment(U32(mSlot - GuiAssemblyEquipFrame::FirstEquipmentSlot), mItem);
   else
      squad->setTome(U32(mSlot - GuiAssemblyEquipFrame::FirstTomeSlot), mItem);
   if (auto* info = GameServer::findScreen<GuiAssemblyUnitInfo>("GuiAssemblyInformation"))
      info->setSquad(squad);
}

ConsoleMethod(GuiAssemblyEquipItem, unequip, void, 2, 2, "(): takes the slot's item off")
{
   object->unequip();
}

ConsoleMethod(GuiAssemblyEquipItem, commit, void, 2, 2, "(): writes the slot into the squad")
{
   object->commit();
}

ConsoleMethod(GuiAssemblyEquipItem, clear, void, 2, 2, "(): empties the slot")
{
   object->clear();
}

// --- GuiAssemblyEquipFrame ----------------------------------------------------------

const char* GuiAssemblyEquipFrame::categoryOf(S32 slot)
{
   if (slot == ArmorSlot)
      return "Armor";
   if (slot == WeaponSlot)
      return "Weapon";
   return slot < FirstTomeSlot ? "Equipment" : "Tome";
}

bool GuiAssemblyEquipFrame::onAdd()
{
   // Becomes null if the frame is deleted while its children are being added; the loops below test
   // it before building the next child.
   SimObjectPtr<GuiAssemblyEquipFrame> self = this;
   // Named before the base links the namespaces, which follow the name.
   assignName("GuiAssemblyEquipFrame");
   if (!Parent::onAdd())
      return false;
   for (S32 index = 0; index < SlotCount && self; ++index)
   {
      auto* slot = new GuiAssemblyEquipItem;
      slot->setPosition(kSlotPositions[index]);
      slot->setExtent(Point2I(40, 40));
      // Owner and number are set before the slot is registered as a child, since commit depends on
      // both.
      slot->mOwner = this;
      slot->mSlot = index;
      mSlots[index] = buildScreenChild(this, slot, nullptr);
   }
   if (!self)
      return true;
   // The armour slot starts out selected by highlight alone; the stockpile is not asked for a
   // category until selectSlot runs.
   mSelected = ArmorSlot;
   if (GuiAssemblyEquipItem* first = mSlots[ArmorSlot])
      first->setHighlighted(true);
   for (size_t index = 0; index < mLabels.size() && self; ++index)
   {
      auto* label = new GuiMLTextCtrl;
      label->setPosition(kSlotLabels[index].position);
      label->setExtent(Point2I(150, 15));
      mLabels[index] = buildScreenChild(this, label, nullptr);
      const std::string text = screenPhrase(kSlotLabels[index].phrase);
      if (GuiMLTextCtrl* built = mLabels[index])
         built->setText(text.c_str(), U32(text.size()));
   }
   return true;
}

void GuiAssemblyEquipFrame::onRemove()
{
   for (auto& slot : mSlots)
      deleteParts(slot);
   for (auto& label : mLabels)
      deleteParts(label);
   mSquad = nullptr;
   Parent::onRemove();
}

GuiAssemblyEquipItem* GuiAssemblyEquipFrame::getSlot(S32 slot) const
{
   return slot >= 0 && slot < SlotCount ? mSlots[slot].getObject() : nullptr;
}

void GuiAssemblyEquipFrame::clearSlots()
{
   for (auto& slot : mSlots)
      if (GuiAssemblyEquipItem* item = slot)
         item->clear();
}

void GuiAssemblyEquipFrame::showUnit(const SquadPtr& squad)
{
   // A null squad is stored too: commit then does nothing, and the slots keep what they show.
   mSquad = squad;
   if (!squad)
      return;
   const auto show = [this](S32 slot, const ItemPtr& item)
   {
      if (GuiAssemblyEquipItem* target = getSlot(slot))
         target->setItem(item);
   };
   show(WeaponSlot, squad->getWeapon());
   show(ArmorSlot, squad->getArmor());
   // Loops over a copy of the map, so a change to the squad's own map cannot upset the iteration.
   // The bound is 5 - 2 = 3: equipment index 2 lands on slot 4, while index 3 would spill into the
   // first tome slot.
   for (const auto& [index, item] : GameServer::PatriaUnit::ItemMap(squad->getEquipment()))
      if (index < U32(FirstTomeSlot - FirstEquipmentSlot))
         show(FirstEquipmentSlot + S32(index), item);
   for (const auto& [index, item] : GameServer::PatriaUnit::ItemMap(squad->getTomes()))
      if (index < U32(SlotCount - FirstTomeSlot))
         show(FirstTomeSlot + S32(index), item);
}

// Exactly the matching slot ends up highlighted. A number outside 0-7 clears the highlights but
// leaves mSelected, and so the target of equip, unchanged.
void GuiAssemblyEquipFrame::selectSlot(S32 slot)
{
   for (S32 index = 0; index < SlotCount; ++index)
   {
      GuiAssemblyEquipItem* item = mSlots[index];
      if (!item)
         continue;
      item->setHighlighted(index == slot);
      if (index != slot)
         continue;
      mSelected = index;
      if (GuiAssemblyStockpile* stockpile = mStockpile)
         stockpile->showCategory(categoryOf(index));
   }
   if (GuiAssemblyStockpile* stockpile = mStockpile; stockpile && mSquad)
      stockpile->filterForUnitType(S32(mSquad->getUnitId()));
}

bool GuiAssemblyEquipFrame::equip(const ItemPtr& item)
{
   if (!item)
      return false;
   // The selected slot is compared as well, so an item of the type it already holds is refused and
   // nothing is taken off.
   for (const auto& slot : mSlots)
      if (GuiAssemblyEquipItem* held = slot; held && held->getItem() &&
                                             held->getItem()->typeId == item->typeId)
         return false;
   // Held by a safe pointer because unequip calls into the stockpile and the unit information; the
   // slot is tested again before it is filled.
   SimObjectPtr<GuiAssemblyEquipItem> selected = getSlot(mSelected);
   if (!selected)
      return false;
   selected->unequip();
   if (!selected)
      return false;
   selected->setItem(item);
   selected->commit();
   return true;
}

void GuiAssemblyEquipFrame::previewItem(const ItemPtr& item)
{
   previewWith(item, true);
}

void GuiAssemblyEquipFrame::endPreview()
{
   previewWith(nullptr, false);
}

// Gathers the items the squad would wear and has the unit information compute stats from them;
// neither slots nor squad change. With slot 1 selected, the previewed item stands in for the
// weapon and the other seven slots contribute their own. When previewing is false, the selected
// slot counts with its own item too.
void GuiAssemblyEquipFrame::previewWith(const ItemPtr& previewed, bool previewing)
{
   auto* info = GameServer::findScreen<GuiAssemblyUnitInfo>("GuiAssemblyInformation");
   if (!info)
      return;
   std::vector<ItemPtr> items;
   for (S32 index = 0; index < SlotCount; ++index)
   {
      GuiAssemblyEquipItem* slot = mSlots[index];
      const ItemPtr item = previewing && index == mSelected ? previewed
                           : slot                            ? slot->getItem()
                                                             : nullptr;
      if (item)
         items.push_back(item);
   }
   info->computePreviewStats(items);
   info->refreshText();
}

ConsoleMethod(GuiAssemblyEquipFrame, showUnit, void, 3, 3, "(unit id): shows that squad's items")
{
   // Clearing first keeps the previous squad's items from staying in slots this squad has nothing
   // for.
   object->clearSlots();
   object->showUnit(findAssemblySquad(strToInt(argv[2])));
}

ConsoleMethod(GuiAssemblyEquipFrame, setUnit, void, 3, 3, "(unit id): as showUnit")
{
   object->clearSlots();
   object->showUnit(findAssemblySquad(strToInt(argv[2])));
}

ConsoleMethod(GuiAssemblyEquipFrame, selectSlot, void, 3, 3, "(slot 0-7): selects that slot")
{
   object->selectSlot(strToInt(argv[2]));
}

ConsoleMethod(GuiAssemblyEquipFrame, endPreview, void, 2, 2, "(): shows the slots' own items")
{
   object->endPreview();
}
} // namespace Thaumarchs
