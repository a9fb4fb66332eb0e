// GuiStockpileContainerObject: one 185 x 42 row of the stockpile: the
// stored item's icon, frame, name, body slot and stack count, its tooltip,
// hover and selection highlights and a not-usable overlay. A left click
// moves the one item selection of the stockpile and the equipment panes to
// it (or clears it), hovering previews the item on the equipment panes, a
// right click equips it (after a warning when that binds it to the soul).
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/army/armyUnit.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

namespace Thaumarchs
{
class GuiStockpileContainerObject : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr S32 Width = 185;
   static constexpr S32 Height = 42;

   GuiStockpileContainerObject();
   ~GuiStockpileContainerObject() override;
   DECLARE_CONOBJECT(GuiStockpileContainerObject);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   virtual void onTimerTick() { mCarrier.tick(); }

   void setItem(S32 entryId, S32 count, const ArmyHq::ItemPtr& item);
   void increaseCount();
   void decreaseCount();
   void setTooltipText(const std::string& text) { mCarrier.set(text); }
   void refreshTooltip();
   void setUsable(const ArmyHq::ArmyUnitInterface& unit);
   void setUsable(bool usable) { mUsable = usable; }
   void setBackground(const std::string& picture);
   void equipItem();

   const ArmyHq::ItemPtr& getItem() const { return mItem; }
   S32 getEntryId() const { return mEntryId; }
   S32 getCount() const { return mCount; }
   bool isUsable() const { return mUsable; }
   bool isSelected() const { return mSelected; }
   void setSelected(bool selected) { mSelected = selected; }
   bool isHovered() const { return mHovered; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiMLTextCtrl* getSlotText() const { return mSlotText; }
   GuiDropshadowText* getCountText() const { return mCountText; }
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   const std::string& getBackgroundName() const { return mBackgroundName; }

private:
   void writeCount();

   GFXTexHandle mIconTexture;
   GFXTexHandle mFrameTexture;
   GFXTexHandle mHoverTexture;
   GFXTexHandle mSelectionTexture;
   GFXTexHandle mPressedTexture;
   GFXTexHandle mBackgroundTexture;
   GFXTexHandle mNotUsableTexture;
   std::string mBackgroundName;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiMLTextCtrl> mSlotText;
   SimObjectPtr<GuiDropshadowText> mCountText;
   ArmyHq::ItemPtr mItem;
   S32 mEntryId = 0;
   S32 mCount = 0;
   bool mHovered = false;
   bool mUsable = true;
   bool mSelected = false;
   TooltipCarrier mCarrier;
};
} // namespace Thaumarchs
