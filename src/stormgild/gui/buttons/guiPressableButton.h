// GuiPressableButton: the game's base button, a bitmap button with a fifth
// "pressed" (latched) picture, an optional toggle-on-click mode, per-state
// picture files that win over the suffix rule ("bitmap_h", "bitmap_d",
// "bitmap_i", "bitmap_p"), an overlay mode (the normal picture under the
// state's), the click sound, a delayed tooltip and a one-shot animation
// drawn over it. A right click acts exactly as a left click.
//
// Pictures (while awake): normal = the name, else name + "_n"; highlighted =
// "bitmap_h", else name + "_h", else normal; depressed = "bitmap_d", else
// "_d", else highlighted; inactive = "bitmap_i", else "_i", else normal;
// pressed = "bitmap_p", else "_p", else normal. The normal picture loads
// when the bitmap is set; the other four when the button first draws in a
// state other than normal (most buttons of a screen are drawn only normal).
//
// A pressable button latches when released over itself, before its action
// runs. The button's CallbackTimer ticks from construction to removal (the
// tooltip counts on it), also while it sleeps.
#pragma once

#include "gui/controls/guiBitmapButtonCtrl.h"
#include "stormgild/gui/kit/guiBitmapAnimationOnce.h"
#include "stormgild/gui/buttons/kitButtonLook.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class GuiPressableButton : public GuiBitmapButtonCtrl
{
public:
   typedef GuiBitmapButtonCtrl Parent;

   GuiPressableButton();
   ~GuiPressableButton() override;
   DECLARE_CONOBJECT(GuiPressableButton);
   static void registerFields();

   virtual void setPressed(bool pressed) { mPressed = pressed; }
   virtual void onTimerTick();
   bool isPressed() const { return mPressed; }
   bool isMouseDown() const { return mMouseDown; }

   void setTooltip(const std::string& text);
   void clearTooltip();
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   // Replaces the animation child by a GuiBitmapAnimationOnce of the
   // profile playing `loops` times (-1: until stopped).
   void startAnimationOnce(const char* profileName, S32 loops);
   void stopAnimation();
   GuiBitmapAnimationOnce* getAnimation() const { return mAnimation; }
   static void playClickSound() { playKitClickSound(); }

   // The state the button draws in now.
   KitDrawState getDrawState() const;
   GFXTextureObject* getDrawTexture(KitDrawState state) const;

   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onMouseEnterArea(const GuiEventInfo&) override {}
   void onMouseLeaveArea(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override { onMouseDown(event); }
   void onRightMouseUp(const GuiEventInfo& event) override { onMouseUp(event); }
   void setBitmap(const char* name) override;

protected:
   // Deletes a one-shot animation that has played its loops.
   void dropFinishedAnimation();
   // Loads the highlighted, depressed, inactive and pressed pictures if the
   // bitmap set since they were last looked up has not had them loaded yet.
   void loadStatePictures();

   bool mPressed = false;
   bool mMouseDown = false;
   bool mPressable = false;
   GFXTexHandle mPressedTexture;
   SimObjectPtr<GuiBitmapAnimationOnce> mAnimation;
   TooltipCarrier mCarrier;
   StringTableEntry mHoverBitmapName = nullptr;
   StringTableEntry mDownBitmapName = nullptr;
   StringTableEntry mInactiveBitmapName = nullptr;
   StringTableEntry mPressedBitmapName = nullptr;
   bool mOverlayed = false;
   bool mStatePicturesPending = false; // set by setBitmap, cleared by loadStatePictures
};

} // namespace Thaumarchs
