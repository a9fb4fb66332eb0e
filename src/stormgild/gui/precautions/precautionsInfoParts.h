// Two small controls the precaution and target information panes are built
// from. GuiPrecautionsTextImage: a 40 x 40 icon with an optional shade and
// the precaution button's frame drawn over it (both loaded once, at add,
// and gone after a sleep). GuiPrecautionsResultObject: one effect row, a
// value text, a label and a 22 x 22 effect icon whose tooltip says what the
// effect does. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

#include <string>

namespace Thaumarchs
{
// The width of the first chars characters of the text control's markup in
// its profile's font (0 without a font or text).
S32 measuredTextWidth(GuiMLTextCtrl* text, size_t chars);

// The new control, placed and sized.
template <class T> T* placedControl(T* control, const Point2I& position, const Point2I& extent)
{
   control->setPosition(position);
   control->setExtent(extent);
   return control;
}

class GuiPrecautionsTextImage : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(GuiPrecautionsTextImage);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onSleep() override;

   // Drops the shade: the image is drawn without it from now on.
   void clearShade() { mShadeTexture = nullptr; }
   void setShowFrame(bool show) { mShowFrame = show; }
   bool hasShade() const { return bool(mShadeTexture); }
   bool hasFrame() const { return bool(mFrameTexture); }

   static constexpr const char* ShadePicture = "vexa/client/gui/combat/images/squad_portrait_shade";
   static constexpr const char* FramePicture =
       "vexa/client/gui/precautions/precaution_button_frame_default";

private:
   GFXTexHandle mShadeTexture;
   GFXTexHandle mFrameTexture;
   SimObjectPtr<GuiDropshadowText> mText;
   SimObjectPtr<GuiControl> mOverlay;
   bool mShowFrame = true;
};

// The effects a result row stands for; each gives its icon a tooltip.
enum PrecautionEffectKind : S32
{
   EffectKill = 1,
   EffectDisableUnits = 2,
   EffectDisableAbilities = 3,
   EffectDisableEquipment = 4,
   EffectDebuff = 5,
};

class GuiPrecautionsResultObject : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiPrecautionsResultObject);

   bool onAdd() override;
   void onRemove() override;

   void setValueText(const std::string& text);
   // The label, the icon (not resized) and, by the kind, the icon's tooltip
   // (kept for a kind outside 1 to 5).
   void setResult(const std::string& label, const char* iconPath, S32 kind);

   GuiMLTextCtrl* getValueText() const { return mValueText; }
   GuiMLTextCtrl* getLabelText() const { return mLabelText; }
   GuiBitmapWithTooltip* getIcon() const { return mIcon; }
   // The icon's tooltip text as last set.
   const std::string& getTooltipText() const { return mTooltipText; }

private:
   SimObjectPtr<GuiMLTextCtrl> mValueText;
   SimObjectPtr<GuiMLTextCtrl> mLabelText;
   SimObjectPtr<GuiBitmapWithTooltip> mIcon;
   std::string mTooltipText;
};
} // namespace Thaumarchs
