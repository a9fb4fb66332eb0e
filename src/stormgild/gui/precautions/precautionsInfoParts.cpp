/*
 * Both controls here build their children in onAdd through buildScreenChild, keep them in safe
 * pointers and delete them in onRemove before the parent class cleans up. Adding a child may run
 * scripts that delete the control itself, so each onAdd holds a safe pointer to itself and tests
 * it before touching a member again. After that the row is filled through setValueText and
 * setResult, while the image draws its two extra textures over whatever its base class has drawn.
 */
#include "stormgild/gui/precautions/precautionsInfoParts.h"

#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/buttons/kitButtonLook.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsTextImage);
IMPLEMENT_CONOBJECT(GuiPrecautionsResultObject);

namespace
{
// The tooltip phrase of each effect kind, 1 to 5.
constexpr const char* kEffectTooltips[] = {
    "precautions_tooltip_killsunits",
    "precautions_tooltip_disablesunits",
    "precautions_tooltip_disablesabilities",
    "precautions_tooltip_disablesequipment",
    "precautions_tooltip_harmsunits",
};
} // namespace

// The markup is measured exactly as getText returns it, so tags take up part of chars and add to
// the width. A chars beyond the end of the text measures the whole of it.
S32 measuredTextWidth(GuiMLTextCtrl* text, size_t chars)
{
   GuiControlProfile* profile = text ? text->getControlProfile() : nullptr;
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   const char* markup = text ? text->getText() : nullptr;
   if (!font || !markup)
      return 0;
   return S32(font->getStrWidth(std::string(markup).substr(0, chars).c_str()));
}

// --- the text image ------------------------------------------------------------------------------

bool GuiPrecautionsTextImage::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!mShadeTexture)
      loadKitTexture(mShadeTexture, ShadePicture);
   if (!mFrameTexture)
      loadKitTexture(mFrameTexture, FramePicture);
   // Assigning mText or mOverlay writes into this object, so self has to be tested after the first
   // child is added and before the second is started.
   SimObjectPtr<GuiPrecautionsTextImage> self = this;
   mText = buildScreenChild(this, placedControl(new GuiDropshadowText, Point2I(10, 10), Point2I(30, 30)),
                            nullptr,
                            {{"profile", "gui_profile_default"},
                             {"textprofile", "gui_profile_small_ml_text"},
                             {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   if (!self)
      return false;
   // The overlay copies the extent the control has at this moment; nothing here resizes it later.
   mOverlay = buildScreenChild(this, placedControl(new GuiControl, Point2I(0, 0), getExtent()), nullptr);
   return bool(self);
}

void GuiPrecautionsTextImage::onRemove()
{
   deleteParts(mText, mOverlay);
   mShadeTexture = nullptr;
   mFrameTexture = nullptr;
   Parent::onRemove();
}

void GuiPrecautionsTextImage::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // The modulation is state of the device and keeps what the last drawing left there. Full white
   // draws the shade and frame in their own colours.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   if (mShadeTexture)
      device->drawBitmapAt(mShadeTexture, offset);
   if (mShowFrame && mFrameTexture)
      device->drawBitmapAt(mFrameTexture, offset);
}

void GuiPrecautionsTextImage::onSleep()
{
   mShadeTexture = nullptr;
   mFrameTexture = nullptr;
   Parent::onSleep();
}

// --- the effect row ------------------------------------------------------------------------------

bool GuiPrecautionsResultObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiPrecautionsResultObject> self = this;
   // As built, the icon ends at x 22, the value starts at 26 and the label at 38, which leaves the
   // value 12 pixels before it runs into the label.
   mValueText = buildScreenChild(this, placedControl(new GuiMLTextCtrl, Point2I(26, 5), Point2I(200, 20)),
                                 nullptr, {{"profile", "gui_profile_small_modal_ml_text"}});
   if (self)
      mLabelText =
          buildScreenChild(this, placedControl(new GuiMLTextCtrl, Point2I(38, 5), Point2I(200, 20)),
                           nullptr, {{"profile", "gui_profile_small_modal_ml_text"}});
   if (self)
      mIcon = buildScreenChild(this, placedControl(new GuiBitmapWithTooltip, Point2I(0, 0), Point2I(22, 22)),
                               nullptr);
   return bool(self);
}

void GuiPrecautionsResultObject::onRemove()
{
   deleteParts(mValueText, mLabelText);
   deleteParts(mIcon);
   Parent::onRemove();
}

// Unlike the label in setResult, this text is not neutralised: tags in it take effect, so a caller
// must neutralise a foreign name first.
void GuiPrecautionsResultObject::setValueText(const std::string& text)
{
   setPaneMarkup(mValueText, text);
}

// A label is a name the server sent or one of our phrases: either is shown
// as plain text.
void GuiPrecautionsResultObject::setResult(const std::string& label, const char* iconPath, S32 kind)
{
   setPaneMarkup(mLabelText, neutraliseMLText(label));
   if (mIcon)
      mIcon->setBitmap(iconPath ? iconPath : "");
   // The check keeps the table index in range: EffectKill (1) reads entry 0 and EffectDebuff (5)
   // entry 4. For another kind the label and icon have already changed, but the old tooltip stays.
   if (kind < EffectKill || kind > EffectDebuff)
      return;
   LocalizedText text(LanguageParser::getInstance(), kEffectTooltips[kind - 1]);
   // Only the debuff phrase is given an argument. The label is neutralised again because the
   // tooltip is markup too.
   if (kind == EffectDebuff)
      text.addArg(neutraliseMLText(label));
   mTooltipText = text.format();
   if (mIcon)
      mIcon->setTooltip(mTooltipText);
}
} // namespace Thaumarchs
