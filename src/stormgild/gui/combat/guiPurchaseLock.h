// GuiPurchaseLock: the padlock of the hero panel. While locked, ctrl-clicks
// on consumables buy nothing and the lock flashes instead. A click opens a
// message box whose first button unlocks and second locks; the box holds
// the lock by a safe pointer, so a lock deleted while the box is open is
// left alone. The state is the preference "player::tributepurchaselock",
// read when the lock is added ("", "false" and "0" are open, any other text
// locked) and written back as 1 or 0 when it is removed.
// Pictures: "vexa/client/gui/combat/images/thpanel/purchaselock_locked",
// "..._unlocked", "..._hilight"; the flash profile
// "gui_profile_locked_animation". Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "stormgild/gui/kit/guiBitmapAnimationOnce.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class GuiPurchaseLock : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr const char* SettingName = "player::tributepurchaselock";

   GuiPurchaseLock() = default;
   DECLARE_CONOBJECT(GuiPurchaseLock);

   // Plays the locked animation once (a playing one starts again).
   void flash();
   void setTooltip(const std::string& text);
   bool isLocked() const { return mLocked; }
   void unlockCallback() { mLocked = false; }
   void lockCallback() { mLocked = true; }
   // The hero panel's 32 ms step.
   virtual void tickTooltip();

   GuiBitmapAnimationOnce* getAnimation() const { return mAnimation; }
   ScheduledTooltip* getTooltip() const { return mTooltip.get(); }

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseEnterArea(const GuiEventInfo& event) override;
   void onMouseLeaveArea(const GuiEventInfo& event) override;

private:
   GFXTexHandle mLockedImage;
   GFXTexHandle mUnlockedImage;
   GFXTexHandle mHighlightImage;
   bool mLocked = true;
   bool mHovered = false;
   std::shared_ptr<ScheduledTooltip> mTooltip;
   SimObjectPtr<GuiBitmapAnimationOnce> mAnimation;
};
} // namespace Thaumarchs
