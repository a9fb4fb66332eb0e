// GuiEquipSquad, "GUI_L_EquipSquad": one squad type of the army: its
// picture and name, the squads owned and how many more can be hired, its
// eight equipment slots (weapon, armour, three equipment, three tomes) and
// its stat rows. The player trains, disbands and browses through the army
// list here; the stockpile asks it to equip an item and to preview an
// item's effect on the stats. The game server's equip and unequip results
// for squads arrive at onEquipResult and onUnequipResult.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/army/armyUnit.h"
#include "stormgild/gui/armyHq/guiEquipSlot.h"
#include "stormgild/gui/armyHq/guiEquipmentStats.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <vector>

namespace Thaumarchs
{
class UnitStats;

class GuiEquipSquad : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiEquipSquad);
   static constexpr S32 SlotCount = 8;

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   void setUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   void refreshCounts();
   void updateButtons();
   void showStats();
   void showStatComparison(const UnitStats& withItem);
   void requestEquip(const ArmyHq::ItemPtr& item);
   void previewItem(const ArmyHq::ItemPtr& item);
   void clearPreview();
   bool isEquipped(S32 itemId) const;
   S32 findSlotForItem(const ArmyHq::ItemPtr& item) const;
   void clearSlotSelection();
   ArmyHq::ItemPtr getSelectedSlotItem() const;
   void onEquipResult(S32 entryId, S32 returnedEntryId);
   void onUnequipResult(S32 itemId, S32 entryId);
   void train();
   void disband();
   void browseLeft();
   void browseRight();

   const std::shared_ptr<ArmyHq::ArmyUnitInterface>& getUnit() const { return mUnit; }
   GuiEquipSlot* getSlot(S32 index) const
   {
      return index >= 0 && index < S32(mSlots.size()) ? mSlots[index].getObject() : nullptr;
   }
   GuiEquipmentStats* getStats() const { return mStats; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiMLTextCtrl* getSquadsText() const { return mSquadsText; }
   GuiMLTextCtrl* getEmployableText() const { return mEmployableText; }
   GuiCallbackBitmapButton* getTrainButton() const { return mTrainButton; }
   GuiCallbackBitmapButton* getDisbandButton() const { return mDisbandButton; }
   GuiCallbackBitmapButton* getBrowseLeftButton() const { return mBrowseLeftButton; }
   GuiCallbackBitmapButton* getBrowseRightButton() const { return mBrowseRightButton; }

private:
   void writeEmployable();
   void writeSquadsLine();
   void writeTrainTooltips();
   bool isHeroUnit() const;

   SimObjectPtr<GuiCallbackBitmapButton> mTrainButton;
   SimObjectPtr<GuiCallbackBitmapButton> mDisbandButton;
   SimObjectPtr<GuiCallbackBitmapButton> mBrowseLeftButton;
   SimObjectPtr<GuiCallbackBitmapButton> mBrowseRightButton;
   std::vector<SimObjectPtr<GuiEquipSlot>> mSlots;
   SimObjectPtr<GuiBitmapCtrl> mUnitPicture;
   SimObjectPtr<GuiEquipmentStats> mStats;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiMLTextCtrl> mEquipmentLabel;
   SimObjectPtr<GuiMLTextCtrl> mArmorLabel;
   SimObjectPtr<GuiMLTextCtrl> mTomesLabel;
   SimObjectPtr<GuiMLTextCtrl> mWeaponLabel;
   SimObjectPtr<GuiMLTextCtrl> mSquadsText;
   SimObjectPtr<GuiMLTextCtrl> mEmployableText;
   std::shared_ptr<ArmyHq::ArmyUnitInterface> mUnit;
};
} // namespace Thaumarchs
