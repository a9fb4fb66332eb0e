// Two kit buttons straight over GuiControl, with their own small state
// machines, layered pictures and the delayed tooltip; no click sound, no
// mouse lock, no keys.
//
// GuiLightweightButton: a picture, one state overlay (inactive, pressed,
// depressed or highlight: the first that applies and is loaded) and a frame
// on top. A click toggles the latched state when "pressable" is set and
// runs no command; the highlight stays off after a click until the cursor
// enters again. `mEnabled` (setEnabled) decides whether it reacts. Without
// a mouse lock, a release over it acts even when the press began elsewhere.
//
// GuiGeneralButton: up to seven layers set by subclasses (background,
// picture, inactive overlay, frame, hover frame, pressed frame, selected
// frame). Every release flips the selected state; a release after a press
// on it runs the action (command or script onAction).
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

#include <string>

namespace Thaumarchs
{
class GuiLightweightButton : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiLightweightButton();
   ~GuiLightweightButton() override;
   DECLARE_CONOBJECT(GuiLightweightButton);
   static void registerFields();

   virtual void onTimerTick() { mCarrier.tick(); }

   // Each non-empty file replaces its picture.
   void setImages(const std::string& picture, const std::string& hilight,
                  const std::string& depressed, const std::string& pressed,
                  const std::string& inactive, const std::string& frame);
   void setEnabled(bool enabled);
   bool isEnabled() const { return mEnabled; }
   void setTooltip(const std::string& text) { mCarrier.set(text); }
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   bool isPressed() const { return mPressed; }
   // Latches or releases the button from code (a window it opens closed).
   void setPressed(bool pressed) { mPressed = pressed; }
   bool isMouseDown() const { return mMouseDown; }

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onAction() override;

protected:
   // The overlay drawn over the picture now, or null.
   GFXTextureObject* overlay() const;

   bool mEnabled = true;
   GFXTexHandle mImageTexture;
   GFXTexHandle mHilightTexture;
   GFXTexHandle mDepressedTexture;
   GFXTexHandle mPressedTexture;
   GFXTexHandle mInactiveTexture;
   GFXTexHandle mFrameTexture;
   bool mPressed = false;
   bool mMouseDown = false;
   bool mPressable = false;
   TooltipCarrier mCarrier;
};

class GuiGeneralButton : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiGeneralButton();
   ~GuiGeneralButton() override;
   DECLARE_CONOBJECT(GuiGeneralButton);

   virtual void onTimerTick() { mCarrier.tick(); }
   void setTooltip(const std::string& text) { mCarrier.set(text); }
   void clearTooltip() { mCarrier.tooltip.reset(); }
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   bool isSelected() const { return mSelected; }

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;

   // Filled by subclasses.
   GFXTexHandle mBackgroundTexture;
   GFXTexHandle mImageTexture;
   GFXTexHandle mFrameTexture;
   GFXTexHandle mSelectedFrameTexture;
   GFXTexHandle mHoverFrameTexture;
   GFXTexHandle mPressedFrameTexture;
   GFXTexHandle mInactiveTexture;

protected:
   bool mHover = false;
   bool mMouseDown = false;
   bool mSelected = false;
   bool mTooltipWhenInactive = false;
   TooltipCarrier mCarrier;
};
} // namespace Thaumarchs
