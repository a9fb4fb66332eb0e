// GuiRepair, "GUI_L_Repair": the screen-covering repair dialog of the
// stockpile's repair button. Two sliders choose how far the selected item's
// durability and duration are to be restored (never below what it has);
// the dialog shows the new levels and the tribute cost, red when the
// market's tribute does not cover it, and sends the chosen repair as up to
// two requests in one message. It stays open: results refresh it. An item
// without a maximum (0) shows a full, inactive slider.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/army/itemInterface.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/kit/guiSlider.h"

namespace Thaumarchs
{
class GuiRepair : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr S32 FrameWidth = 320;
   static constexpr S32 FrameHeight = 238;

   bool onAdd() override;
   void onRemove() override;

   void setItem(S32 entryId, const ArmyHq::ItemPtr& item);
   void refresh() { setItem(mEntryId, mItem); }
   void onDurabilitySlider(F32 value);
   void onDurationSlider(F32 value);
   void updateCost();
   void sendRepairRequest();
   void close();

   S32 getCost() const { return mCost; }
   S32 getDurabilityPoints() const { return mDurabilityPoints; }
   S32 getDurationPoints() const { return mDurationPoints; }
   GuiResizableBox* getFrame() const { return mFrame; }
   GuiCallbackButton* getRepairButton() const { return mRepairButton; }
   GuiCallbackButton* getCloseButton() const { return mCloseButton; }
   GuiSlider* getDurabilitySlider() const { return mDurabilitySlider; }
   GuiSlider* getDurationSlider() const { return mDurationSlider; }
   GuiMLTextCtrl* getDurabilityText() const { return mDurabilityText; }
   GuiMLTextCtrl* getDurationText() const { return mDurationText; }
   GuiMLTextCtrl* getCostText() const { return mCostText; }
   const ArmyHq::ItemPtr& getItem() const { return mItem; }

private:
   struct Wear
   {
      S32 remaining;
      S32 maximum;
   };
   // One of the two sliders: its level, points and line.
   void onSlider(F32 value, const Wear& wear, GuiSlider* slider, GuiMLTextCtrl* line,
                 const char* phrase, S32& points);
   void showLevel(GuiSlider* slider, const Wear& wear);
   Wear durability() const;
   Wear duration() const;

   SimObjectPtr<GuiResizableBox> mFrame;
   SimObjectPtr<GuiCallbackButton> mRepairButton;
   SimObjectPtr<GuiCallbackButton> mCloseButton;
   SimObjectPtr<GuiSlider> mDurabilitySlider;
   SimObjectPtr<GuiSlider> mDurationSlider;
   SimObjectPtr<GuiMLTextCtrl> mDurabilityText;
   SimObjectPtr<GuiMLTextCtrl> mDurationText;
   SimObjectPtr<GuiMLTextCtrl> mCostText;
   SimObjectPtr<GuiMLTextCtrl> mHeaderText;
   SimObjectPtr<GuiMLTextCtrl> mDescriptionText;
   S32 mDurabilityPoints = 0;
   S32 mDurationPoints = 0;
   S32 mCost = 0;
   ArmyHq::ItemPtr mItem;
   S32 mEntryId = 0;
};
} // namespace Thaumarchs
