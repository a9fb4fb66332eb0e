// GuiExBitmapButtonCtrl: the battle screens' bitmap button. It always draws
// its normal picture and, unless normal, the state's picture over it; the
// state pictures come only from the "bitmap_h", "bitmap_d", "bitmap_i" and
// "bitmap_p" files (no suffix rule, no fallbacks). With "pressable" (the
// default) every release toggles the latched state, wherever it happens.
// Two releases within 250 ms, as measured by the draws between them, are a
// double click (onDoubleClick). It carries a squad id and an ability id for
// the screens, an optional auto-cast marker child, and a delayed tooltip;
// its children always have its extent.
//
// GuiCDButton: a callback bitmap button with a cooldown. Each action starts
// a full cooldown that counts down on the 32 ms timer, reports each new
// whole second (rounded) to setSecondsLeft and ends in onCooldownFinished;
// meanwhile a translucent red sweep covers the part still to wait. It has a
// second tooltip that also shows while the button is inactive.
#pragma once

#include "gui/controls/guiBitmapButtonCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/buttons/kitButtonLook.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

namespace Thaumarchs
{
class GuiExBitmapButtonCtrl : public GuiBitmapButtonCtrl
{
public:
   typedef GuiBitmapButtonCtrl Parent;

   GuiExBitmapButtonCtrl();
   ~GuiExBitmapButtonCtrl() override;
   DECLARE_CONOBJECT(GuiExBitmapButtonCtrl);
   static void registerFields();

   virtual void onDoubleClick() {}
   virtual void setPressed(bool pressed) { mPressed = pressed; }
   virtual void setTooltip(const std::string& text) { mCarrier.set(text); }
   virtual void onTimerTick() { mCarrier.tick(); }
   void clearTooltip() { mCarrier.tooltip.reset(); }
   bool isPressed() const { return mPressed; }

   // The marker child shown while auto-cast is on (owned as a child).
   void setAutoCastIndicator(GuiControl* marker) { mAutoCastIndicator = marker; }
   void setAutoCastEnabled(bool enabled);

   void onRemove() override;
   void setExtent(const Point2I& extent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   // Only a loaded picture is drawn, with the children; nothing otherwise.
   void drawButtonImage(GFXTextureObject* texture, const Point2I& offset,
                        const RectI& updateRect) override;
   void setBitmap(const char* name) override;

   static constexpr S32 DoubleClickWindowMs = 250;

protected:
   // A release: the double click when the last one was recent, then the
   // window starts again. False when the double click deleted the button.
   bool noteRelease();

   StringTableEntry mHoverBitmapName = nullptr;
   StringTableEntry mDownBitmapName = nullptr;
   StringTableEntry mInactiveBitmapName = nullptr;
   StringTableEntry mPressedBitmapName = nullptr;
   GFXTexHandle mPressedTexture;
   bool mMouseDown = false;
   bool mPressed = false;
   bool mPressable = true;
   S32 mSquadId = 0;
   S32 mAbilityId = 0;
   SimObjectPtr<GuiControl> mAutoCastIndicator;
   S32 mDoubleClickWindow = DoubleClickWindowMs;
   S32 mSinceLastClick = 0;
   bool mRecentClick = false;
   U32 mLastTime = 0;
   TooltipCarrier mCarrier;
};

class GuiCDButton : public GuiCallbackBitmapButton
{
public:
   typedef GuiCallbackBitmapButton Parent;

   GuiCDButton() = default;
   ~GuiCDButton() override;

   virtual void renderCooldown(Point2I offset, const RectI& updateRect);
   virtual void onCooldownFinished() { mReady = true; }
   virtual void setSecondsLeft(S32 seconds) { mSecondsShown = seconds; }

   void setCooldownTime(F32 seconds) { mCooldownTime = seconds; }
   F32 getCooldownTime() const { return mCooldownTime; }
   // A negative time makes the button ready; any other starts counting from it.
   void setTimeLeft(F32 seconds);
   F32 getTimeLeft() const { return mTimeLeft; }
   // The whole seconds last reported to setSecondsLeft.
   S32 getSecondsLeft() const { return mSecondsShown; }
   bool isReady() const { return mReady; }
   void setCooldownTooltip(const std::string& text);
   ScheduledTooltip* getCooldownTooltip() const { return mCooldownTooltip.get(); }

   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onAction() override;
   void onTimerTick() override;

private:
   F32 mCooldownTime = 0.0f;
   F32 mTimeLeft = 0.0f;
   S32 mSecondsShown = 0;
   bool mReady = true;
   std::shared_ptr<ScheduledTooltip> mCooldownTooltip;
};
} // namespace Thaumarchs
