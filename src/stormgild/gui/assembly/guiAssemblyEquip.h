// The assembly screen's equipment slots of the shown squad, inside the unit
// information: GuiAssemblyEquipFrame ("GuiAssemblyEquipFrame") holds eight
// GuiAssemblyEquipItem slots: 0 armour, 1 weapon, 2-4 equipment, 5-7 tomes.
// A selected slot takes the stockpile item the player clicks; the item it
// held goes back to the stockpile first. An item type is worn at most once
// per squad. Every change is written into the squad (PatriaUnit) at once
// (commit) and the unit information shows the new stats; nothing is sent
// to the game server here.
//
// Each slot shows a tooltip (its item's modifier and ability texts, or
// "Empty slot") on the screen "GUI_Assembly" while the cursor is over it,
// checked every 32-ms tick. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/assembly/guiAssemblyStockpile.h"

#include <array>
#include <vector>

namespace Thaumarchs
{
class GuiAssemblyEquipFrame;
class GuiAssemblyStockpile;

class GuiAssemblyEquipItem : public AssemblyItemCell
{
public:
   typedef AssemblyItemCell Parent;
   DECLARE_CONOBJECT(GuiAssemblyEquipItem);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void tick() override;

   // Shows an item (nothing for none).
   void setItem(const AssemblyPanes::ItemPtr& item);
   void clear();
   // Takes the item off: back to the stockpile, the slot empty, the squad
   // told; nothing for an empty slot.
   void unequip();
   // Writes the slot's item (or none) into the owner's squad and refreshes
   // the unit information.
   void commit();

   bool isHighlighted() const { return mHighlighted; }
   void setHighlighted(bool highlighted) { mHighlighted = highlighted; }

   SimObjectPtr<GuiAssemblyEquipFrame> mOwner;
   S32 mSlot = 0;

private:
   GFXTexHandle mHighlight;
   bool mHighlighted = false;
};

class GuiAssemblyEquipFrame : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiAssemblyEquipFrame);

   static constexpr S32 SlotCount = 8;
   enum Slot : S32
   {
      ArmorSlot = 0,
      WeaponSlot = 1,
      FirstEquipmentSlot = 2,
      FirstTomeSlot = 5,
   };
   // The stockpile category a slot takes.
   static const char* categoryOf(S32 slot);

   bool onAdd() override;
   void onRemove() override;

   // Fills the slots from the squad's weapon, armour, equipment and tomes.
   void showUnit(const AssemblyPanes::SquadPtr& squad);
   // Empties every slot (without telling the squad).
   void clearSlots();
   // The slot becomes the selected one; the stockpile shows its category
   // for the squad's unit type.
   void selectSlot(S32 slot);
   // Puts the item into the selected slot; false when a slot already holds
   // an item of its type.
   bool equip(const AssemblyPanes::ItemPtr& item);
   // The unit information previews the item in the selected slot, or
   // returns to the slots' own items.
   void previewItem(const AssemblyPanes::ItemPtr& item);
   void endPreview();

   GuiAssemblyEquipItem* getSlot(S32 slot) const;
   S32 getSelectedSlot() const { return mSelected; }
   const AssemblyPanes::SquadPtr& getSquad() const { return mSquad; }

   SimObjectPtr<GuiAssemblyStockpile> mStockpile;

private:
   void previewWith(const AssemblyPanes::ItemPtr& previewed, bool previewing);

   std::array<SimObjectPtr<GuiAssemblyEquipItem>, SlotCount> mSlots;
   std::array<SimObjectPtr<GuiMLTextCtrl>, 3> mLabels;
   S32 mSelected = ArmorSlot;
   AssemblyPanes::SquadPtr mSquad;
};
} // namespace Thaumarchs
