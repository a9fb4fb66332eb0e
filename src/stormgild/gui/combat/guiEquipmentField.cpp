/*
 * Keeps equipment icons in a fixed table where even indexes are the top row and odd ones the
 * bottom row, so one routine serves both by starting at 0 or 1 and stepping by 2. The constructor
 * lays out the positions, addToRow places an icon or disposes of it, and clearSlots empties the
 * table. A slot is free exactly when its safe pointer is null.
 */
#include "stormgild/gui/combat/guiEquipmentField.h"

#include "core/stringTable.h"
#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiEquipmentField);

namespace
{
constexpr S32 kColumnStep = 30;
constexpr S32 kTopRowY = 20;
constexpr S32 kBottomRowY = 48;
} // namespace

GuiEquipmentField::GuiEquipmentField()
{
   resetSlots();
}

bool GuiEquipmentField::onAdd()
{
   SimObjectPtr<GuiEquipmentField> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* caption = new GuiMLTextCtrl;
   caption->setDataField(StringTable::insert("profile"), nullptr, "gui_profile_small_ml_text");
   caption->setPosition(Point2I(0, 0));
   caption->setExtent(mBounds.extent);
   GuiMLTextCtrl* added = adoptChild(this, caption);
   if (self)
      mCaption = added;
   return true;
}

void GuiEquipmentField::onRemove()
{
   deleteParts(mCaption);
   clearSlots();
   Parent::onRemove();
}

// --- the slots -----------------------------------------------------------------------------------

void GuiEquipmentField::resetSlots()
{
   for (U32 column = 0; column < SlotCount / 2; ++column)
   {
      // Column 3 fills slots 6 and 7 at x 90. With 25 pixel icons the steps leave 5 pixels between
      // columns and 3 between rows.
      mSlots[2 * column] = {Point2I(kColumnStep * S32(column), kTopRowY), nullptr};
      mSlots[2 * column + 1] = {Point2I(kColumnStep * S32(column), kBottomRowY), nullptr};
   }
}

// A control's onRemove script may delete a sibling slot's control: each slot
// is read from its safe pointer when its turn comes.
void GuiEquipmentField::clearSlots()
{
   // Deleting an icon nulls its safe pointer, which frees the slot; the position stays for the
   // next icon.
   for (EquipmentSlot& slot : mSlots)
      deleteIfSet(slot.control);
}

bool GuiEquipmentField::addToTopRow(GuiBitmapWithTooltip* control, const std::string& tooltip)
{
   return addToRow(0, control, tooltip);
}

bool GuiEquipmentField::addToBottomRow(GuiBitmapWithTooltip* control, const std::string& tooltip)
{
   return addToRow(1, control, tooltip);
}

bool GuiEquipmentField::addToRow(U32 firstSlot, GuiBitmapWithTooltip* control,
                                 const std::string& tooltip)
{
   if (!control)
      return false;
   for (U32 index = firstSlot; index < SlotCount; index += 2)
   {
      EquipmentSlot& slot = mSlots[index];
      if (slot.control)
         continue;
      control->setPosition(slot.position);
      SimObjectPtr<GuiEquipmentField> self = this;
      // An icon that is already registered skips this. When registration fails the icon is gone,
      // and as the slot has not been written yet it stays free.
      if (!control->isProperlyAdded() && !registerOrDelete(control))
         return false;
      // slot refers into this field, so it must not be touched once the field is deleted.
      if (!self)
      {
         control->deleteObject(); // its field went while it registered
         return false;
      }
      control->setTooltip(tooltip);
      slot.control = control;
      addObject(control);
      return true;
   }
   // A full row: the icon was handed over, so it goes here.
   if (control->isProperlyAdded())
      control->deleteObject();
   else
      delete control;
   return false;
}

U32 GuiEquipmentField::countFreeTopRowSlots() const
{
   return countFree(0);
}

U32 GuiEquipmentField::countFreeBottomRowSlots() const
{
   return countFree(1);
}

U32 GuiEquipmentField::countFree(U32 firstSlot) const
{
   U32 free = 0;
   // An icon deleted from elsewhere counts as free again, since its safe pointer has turned null.
   for (U32 index = firstSlot; index < SlotCount; index += 2)
      free += mSlots[index].control ? 0 : 1;
   return free;
}

void GuiEquipmentField::setCaption(const std::string& text)
{
   // Text set before onAdd has made the caption is dropped, not kept for later.
   if (mCaption)
      mCaption->setText(text.c_str(), U32(text.size()));
}
} // namespace Thaumarchs
