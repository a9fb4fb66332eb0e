// GuiEquipSlot: one 40 x 40 equipment slot of the squad and hero equipment
// panes: the empty-slot picture or the worn item's icon and frame, a
// highlight while the pointer is over a worn item or the stockpile
// previews an item for it, the item's delayed tooltip, a short assign
// animation after an item was put on, and on a right click the request to
// take the item off (the owning pane empties the slot when the answer
// comes). The slot never changes the army data itself.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "stormgild/gameserver/army/equippedUnit.h"
#include "stormgild/gui/kit/guiBitmapAnimationOnce.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

namespace Thaumarchs
{
class GuiEquipSlot : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr S32 Size = 40;

   GuiEquipSlot();
   ~GuiEquipSlot() override;
   DECLARE_CONOBJECT(GuiEquipSlot);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo&) override {}
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   virtual void onTimerTick() { mCarrier.tick(); }

   void setEmptyPicture(const std::string& path);
   void setEmpty();
   void setItem(S32 slotIndex, const ArmyHq::ItemPtr& item,
                const std::shared_ptr<ArmyHq::UnitInterface>& unit);
   void setTooltipText(const std::string& text) { mCarrier.set(text); }
   void playAssignAnimation();

   bool isEmpty() const { return mEmpty; }
   const ArmyHq::ItemPtr& getItem() const { return mItem; }
   S32 getSlotIndex() const { return mSlotIndex; }
   bool mHighlighted = false;
   bool mSelected = false;
   GuiBitmapAnimationOnce* getAssignAnimation() const { return mAssignAnimation; }
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   const std::string& getFrameName() const { return mFrameName; }

private:
   void setFrame(const char* path);

   GFXTexHandle mEmptyTexture;
   GFXTexHandle mFrameTexture;
   GFXTexHandle mIconTexture;
   GFXTexHandle mHighlightTexture;
   GFXTexHandle mPressedTexture;
   std::string mFrameName;
   ArmyHq::ItemPtr mItem;
   std::shared_ptr<ArmyHq::UnitInterface> mUnit;
   bool mEmpty = true;
   S32 mSlotIndex = -1;
   TooltipCarrier mCarrier;
   SimObjectPtr<GuiBitmapAnimationOnce> mAssignAnimation;
};
} // namespace Thaumarchs
