// GuiEquipmentField: the selected squad's equipment on the combat main
// panel: a caption line and eight 25 x 25 icon slots in two rows of four
// (top row: gear, weapons and armour; bottom row: the rest).
//
//   slot 2c (top)    at (30c, 20)     slot 2c + 1 (bottom) at (30c, 48)
//
// The field owns the icons placed in its slots. An icon offered to a full
// row is not placed and is deleted at once, so nothing is left unowned.
// Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

#include <string>

namespace Thaumarchs
{
struct EquipmentSlot
{
   Point2I position;
   SimObjectPtr<GuiBitmapWithTooltip> control; // null: free
};

class GuiEquipmentField : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr U32 SlotCount = 8;

   GuiEquipmentField();
   DECLARE_CONOBJECT(GuiEquipmentField);

   // Forgets the slots' icons (they stay children) and lays the slots out.
   void resetSlots();
   // Deletes every slot's icon and frees the slots.
   void clearSlots();
   // Takes ownership of the icon (registered or not): placed in the row's first free
   // slot, registered, given the tooltip and added; deleted when the row is
   // full. True when placed.
   bool addToTopRow(GuiBitmapWithTooltip* control, const std::string& tooltip);
   bool addToBottomRow(GuiBitmapWithTooltip* control, const std::string& tooltip);
   U32 countFreeTopRowSlots() const;
   U32 countFreeBottomRowSlots() const;
   void setCaption(const std::string& text);

   const EquipmentSlot& getSlot(U32 index) const { return mSlots[index]; }
   GuiMLTextCtrl* getCaption() const { return mCaption; }

   bool onAdd() override;
   void onRemove() override;

private:
   bool addToRow(U32 firstSlot, GuiBitmapWithTooltip* control, const std::string& tooltip);
   U32 countFree(U32 firstSlot) const;

   EquipmentSlot mSlots[SlotCount];
   SimObjectPtr<GuiMLTextCtrl> mCaption;
};
} // namespace Thaumarchs
