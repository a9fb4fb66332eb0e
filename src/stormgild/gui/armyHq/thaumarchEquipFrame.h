// ThaumarchEquipFrame ("GUI_L_EquipThaumarch"): the hero equipment pane of
// the army headquarters, laid over the hero window's 3D preview
// ("CustomizeWindow"), which it aims at the hero's model and turns. It shows
// the hero's name, eighteen slots, the stat panel, the turn and reset
// buttons and two buttons that walk through the army list; it sends equip
// requests for stockpile items, applies the equip and unequip results and
// previews items the stockpile or the market points at (the target slot
// lights up, the stats show the change, the item's pieces appear on the
// model). With its own stage (the assembly) it makes its own hero model,
// sky and floor; otherwise it shows the home island's hero figure.
//
// Slots: 0 weapon, 1 off hand (never chosen), 2 helm, 3 shoulder, 4 armour,
// 5 bracers, 6 leggings, 7 hand, 8 boots, 9 neck, 10 and 11 rings, 12 to 17
// tomes. A ring goes to slot 11 while it is empty, else to 10; a tome to the
// first free tome slot the hero has, else to 12.
//
// Main thread only; scripts run by registrations and by the panes it calls
// may delete it: it holds itself by a safe pointer around them.
#pragma once

#include "platform/iTickable.h"
#include "stormgild/gameserver/army/legacyThaumarch.h"
#include "stormgild/gui/armyHq/guiEquipSlot.h"
#include "stormgild/gui/armyHq/guiEquipmentStats.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/heroScene.h"

#include <array>
#include <memory>

class TSStatic;

namespace Thaumarchs
{
class Unit;
class UnitStats;

namespace ArmyHq
{
// A turn button of the hero panes: held down it turns the model (mode 0
// right, 1 left, 2 reset) until released.
class EquipRotationButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(EquipRotationButton);

   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;

   S32 mRotation = 0;
};
} // namespace ArmyHq

// Walks the army list to the previous (left) or the next entry.
class BrowseButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(BrowseButton);

   void onAction() override;

   bool mLeft = false;
};

class ThaumarchEquipFrame : public GuiResizableBox, public virtual ITickable
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ThaumarchEquipFrame);

   static constexpr S32 SlotCount = 18;
   static constexpr S32 FirstTomeSlot = 12;
   static constexpr S32 MountSlotCount = 32;
   static constexpr F32 PreviewHeight = 8.28f;
   static constexpr F32 PreviewDistanceFactor = 1.5f;
   static constexpr F32 HalfTurn = 3.1415f;
   using enum HeroTurnMode;

   ThaumarchEquipFrame();
   ~ThaumarchEquipFrame() override;

   bool onAdd() override;
   void onRemove() override;

   void interpolate(F32) override {}
   void tick() override;
   void advanceFrame(F32 seconds) override;

   void setOwnStage(bool ownStage) { mOwnStage = ownStage; }
   bool hasOwnStage() const { return mOwnStage; }

   void setThaumarch(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero);
   const std::shared_ptr<ArmyHq::ThaumarchInterface>& getThaumarch() const { return mThaumarch; }
   // Sends an equip request for a stockpile item the hero can wear and does
   // not wear yet.
   void requestEquip(const ArmyHq::ItemPtr& item);
   void onEquipResult(S32 entryId, S32 returnedEntryId);
   void onUnequipResult(S32 itemId, S32 entryId);
   void previewItem(const ArmyHq::ItemPtr& item);
   void clearPreview();
   // Whether a slot holds an item of that id.
   bool isEquipped(S32 itemId) const;
   ArmyHq::ItemPtr getSelectedSlotItem() const;
   void clearSlotSelection();
   void previewItemImages(const ArmyHq::ItemPtr& item);

   // The slot an item goes to (-1: none); the preview maps every ring to 10.
   S32 slotIndexForItem(const ArmyHq::ItemPtr& item, bool forPreview = false) const;

   GuiEquipSlot* getSlot(S32 index) const
   {
      return index >= 0 && index < SlotCount ? mSlots[index].getObject() : nullptr;
   }
   GuiEquipmentStats* getStats() const { return mStats; }
   GuiMLTextCtrl* getNameText() const { return mName; }
   Unit* getModel() const;
   TSStatic* getStage() const;
   TSStatic* getSky() const;
   ArmyHq::EquipRotationButton* getTurnLeft() const { return mTurnLeft; }
   ArmyHq::EquipRotationButton* getTurnRight() const { return mTurnRight; }
   ArmyHq::EquipRotationButton* getReset() const { return mReset; }
   BrowseButton* getBrowseLeft() const { return mBrowseLeft; }
   BrowseButton* getBrowseRight() const { return mBrowseRight; }

   S32 mRotationMode = Idle;
   F32 mRotationAngle = 0.0f;

private:
   void buildSlots();
   void createModel();
   void deleteOwnModel();
   void showStats();
   void showStatComparison(const UnitStats& with);
   // Mounts the item's images found in the unit resources in that mount
   // slot of the model.
   void mountItemImages(const ArmyHq::ItemPtr& item, S32 mountSlot);
   void mountEquippedImages();
   void remountImages();
   void aimPreview();

   std::shared_ptr<ArmyHq::ThaumarchInterface> mThaumarch;
   SimObjectPtr<SimObject> mModel;
   bool mOwnStage = false;
   SimObjectPtr<GuiEquipmentStats> mStats;
   SimObjectPtr<SimObject> mSky;
   SimObjectPtr<SimObject> mStage;
   std::array<SimObjectPtr<GuiEquipSlot>, SlotCount> mSlots;
   SimObjectPtr<ArmyHq::EquipRotationButton> mTurnLeft;
   SimObjectPtr<ArmyHq::EquipRotationButton> mTurnRight;
   SimObjectPtr<ArmyHq::EquipRotationButton> mReset;
   SimObjectPtr<BrowseButton> mBrowseLeft;
   SimObjectPtr<BrowseButton> mBrowseRight;
   SimObjectPtr<GuiMLTextCtrl> mName;
};
} // namespace Thaumarchs
