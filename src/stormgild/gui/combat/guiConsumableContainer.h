// The hero panel's consumable rows. A GuiConsumableContainer holds the
// consumables of one category: collapsed it shows its main button (the
// consumable used last, or the first added); when the pointer rests on it
// for 300 ms it slides open to the right (31 n + 49 pixels for n
// consumables) and shows one GuiConsumableButton per consumable; it closes
// 300 ms after the pointer leaves, or by itself after 10 s.
//
// A GuiConsumableButton shows the item icon, the stock count ("T" when none
// is left: it can be bought with tribute), a selection frame and the reuse
// time's sweep. A click selects the consumable for targeting, shift-click
// uses it on the selected squad, ctrl-click buys one (also while cooling
// down, when nothing else is taken).
//
// Pictures, under "vexa/client/gui/combat/images/": "thpanel/
// thpanel_divider", "thpanel/thpanel_background", "thpanel/
// thpanel_font_shade", "thpanel/thpanel_hilight", "thpanel/
// thpanel_depressed", "small_frame_default", "small_frame_gold",
// "dialog_event" (the notices' icon); the icons "vexa/data/icons/items/"
// + the item's icon name ("vexa/client/gui/port" before one is set).
// Rows and buttons are the panel's children; main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include <memory>
#include <vector>

namespace Thaumarchs::GameServer
{
class ConsumableInterface;
}

namespace Thaumarchs
{
class GuiConsumableContainer;
using SharedConsumable = std::shared_ptr<GameServer::ConsumableInterface>;

class GuiConsumableButton : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr F32 TickMs = 32.0f;

   explicit GuiConsumableButton(GuiConsumableContainer* container = nullptr);
   DECLARE_CONOBJECT(GuiConsumableButton);

   void setConsumable(const SharedConsumable& consumable);
   const SharedConsumable& getConsumable() const { return mConsumable; }
   void updateCountText();
   void startCooldown();
   void setSelected(bool selected);
   bool isSelected() const { return mSelected; }
   F32 getCooldownRemaining() const { return mCooldownRemaining; }
   F32 getCooldownTotal() const { return mCooldownTotal; }
   bool isPressed() const { return mPressed; }
   bool isHighlighted() const { return mHighlighted; }
   GuiDropshadowText* getCountText() const { return mCountText; }
   ScheduledTooltip* getTooltip() const { return mTooltip.get(); }

   // The 32 ms step: the tooltip, then the cooldown.
   virtual void onTimerTick();
   // Routes a click by its modifier keys (see above).
   static void onClick(GuiConsumableContainer* container, GuiConsumableButton* button,
                       bool shift, bool ctrl);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onMouseEnterArea(const GuiEventInfo& event) override;
   void onMouseLeaveArea(const GuiEventInfo& event) override;

private:
   void setCount(S32 count, bool zeroOnly);
   void hideTooltip();

   SimObjectPtr<GuiDropshadowText> mCountText;
   GFXTexHandle mBackground;
   GFXTexHandle mIcon;
   GFXTexHandle mFontShade;
   GFXTexHandle mHighlight;
   GFXTexHandle mPressedImage;
   GFXTexHandle mFrame;
   std::shared_ptr<CallbackTimer> mTimer;
   SimObjectPtr<GuiConsumableContainer> mContainer;
   SharedConsumable mConsumable;
   F32 mCooldownRemaining = 0.0f;
   F32 mCooldownTotal = 0.0f;
   bool mHighlighted = false;
   bool mPressed = false;
   bool mSelected = false;
   std::shared_ptr<ScheduledTooltip> mTooltip;
};

class GuiConsumableContainer : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr S32 ButtonSize = 31;
   static constexpr S32 OpenDelayMs = 300;
   static constexpr S32 HoverLimitMs = 10000;

   GuiConsumableContainer() = default;
   DECLARE_CONOBJECT(GuiConsumableContainer);

   void addConsumable(const SharedConsumable& consumable);
   // Empty when no button holds the id.
   SharedConsumable findConsumable(S32 id) const;
   bool hasConsumable(S32 id);
   bool startCooldown(S32 id);
   void selectConsumable(S32 id);
   void selectButtonConsumable(GuiConsumableButton* button);
   void clearSelection();
   // One 32 ms step of the opening and closing.
   void animate();
   void layoutButtons();
   void setHovered(bool hovered);

   GuiConsumableButton* getMainButton() const { return mMainButton; }
   U32 getButtonCount() const { return U32(mButtons.size()); }
   GuiConsumableButton* getButton(U32 index) const;
   F32 getOpenWidth() const { return mWidth; }
   bool isHovered() const { return mHovered; }

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseEnterArea(const GuiEventInfo& event) override;
   void onMouseLeaveArea(const GuiEventInfo& event) override;

private:
   GuiConsumableButton* makeButton(const SharedConsumable& consumable);
   GuiConsumableButton* findButton(S32 id) const;

   std::vector<SimObjectPtr<GuiConsumableButton>> mButtons;
   SimObjectPtr<GuiConsumableButton> mMainButton;
   GFXTexHandle mDivider;
   F32 mWidth = 0.0f;
   bool mHovered = false;
   S32 mOpenDelay = OpenDelayMs;
   S32 mHoverTime = 0;
   S32 mHoveredDuration = 0;
};
} // namespace Thaumarchs
