/*
 * Counts elapsed time in fixed ticks and paints what is left of a total that other code extends.
 * tick() advances the clock and works out the fraction and the text, while onRender() just paints
 * the last results. After setInfinite() the clock stands still, the disc stays full and the
 * control can no longer expire.
 */
#include "stormgild/gui/combatres/guiCombatResTimer.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/combat/cooldownSweep.h"
#include "stormgild/gui/combatres/combatResSupport.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCombatResTimer);

namespace
{
const ColorI kDiscColour(143, 56, 56, 255);
} // namespace

bool GuiCombatResTimer::onAdd()
{
   SimObjectPtr<GuiCombatResTimer> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* text = new GuiDropshadowText;
   text->setStaticField("textprofile", "gui_profile_very_large_ml_text");
   text->setStaticField("shadowprofile", "gui_profile_very_large_ml_text_shadow");
   mText =
       adoptChildAt(this, text, "gui_profile_very_large_ml_text", Point2I(7, 19), Point2I(60, 60));
   if (!self)
      return true;
   mFrameTexture.setFromFile("vexa/client/gui/precautions/timer_frame", &GFXDefaultGUIProfile);
   setTicking(true);
   return true;
}

void GuiCombatResTimer::onRemove()
{
   deleteParts(mText);
   mFrameTexture = nullptr;
   Parent::onRemove();
}

void GuiCombatResTimer::setInfinite(const std::string& text)
{
   // Sets only the state; the text itself changes at the next tick.
   mInfinite = true;
   mInfinityText = text;
}

bool GuiCombatResTimer::isExpired() const
{
   return !mInfinite && S64(mTotal) - S64(mElapsed) <= 0;
}

void GuiCombatResTimer::tick()
{
   if (mInfinite)
   {
      if (GuiDropshadowText* text = mText)
         text->setText("<just:center>" + mInfinityText);
      return;
   }
   mElapsed += S32(TickMs);
   // Widened so that the subtraction cannot overflow. With a total of 10001 and 3200 elapsed, 6801
   // is left: the text is "6" and the fraction about 0.68. Division truncates toward zero, so -500
   // still shows "0".
   const S64 left = S64(mTotal) - S64(mElapsed);
   mFraction = mTotal != 0 ? 1.0f - F32(mElapsed) / F32(mTotal) : 0.0f;
   if (GuiDropshadowText* text = mText)
      text->setText("<just:center>" + std::to_string(left / 1000));
}

void GuiCombatResTimer::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   drawRoundCooldownSweep(kDiscColour, RectI(offset + Point2I(7, 7), Point2I(60, 60)),
                          mInfinite ? 1.0f : mFraction);
   drawChildren(offset, updateRect);
   // Drawing the children may leave another clip rectangle set, so it is put back before the frame
   // picture.
   device->setClipRect(updateRect);
   if (mFrameTexture)
      device->drawBitmapInRect(mFrameTexture, updateRect, GFXDevice::FlipX);
}
} // namespace Thaumarchs
