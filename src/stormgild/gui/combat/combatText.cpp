/*
 * Keeps a list of short texts at world positions and draws each one projected to the screen,
 * rising and fading as it ages. A render call draws the entries first and then lets advance age
 * them and drop the expired ones, so nothing ages while there is no device. The font, both
 * matrices and the viewport must be in place, or drawEntry skips the text while it still ages.
 */
#include "stormgild/gui/combat/combatText.h"

#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "platform/platformTimer.h"
#include "stormgild/gui/kit/kitDraw.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(CombatText);

void CombatTextEntry::update(F32 elapsedMs)
{
   age += elapsedMs;
   // Fades to half, not to nothing: a progress of 0 gives 255, 0.5 gives 191 and 1 gives 127. The
   // result replaces the alpha passed to addText.
   const F32 alpha = 255.0f - progress() * 255.0f * 0.5f;
   color.alpha = U8(std::clamp(S32(alpha), 0, 255));
   expired = age > lifetime;
}

void CombatText::loadFont()
{
   mFont = GFont::create("Arial", 12, "vexa/system/cache/fonts");
}

void CombatText::addText(const Point3F& position, const std::string& text, const ColorI& color,
                         F32 lifetimeMs)
{
   CombatTextEntry entry;
   entry.position = position;
   entry.text = text;
   entry.color = color;
   entry.lifetime = lifetimeMs;
   mEntries.push_back(std::move(entry));
}

void CombatText::render()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // Only the cull mode is put back to what it was; blending ends up off whatever it was before.
   const U32 cullMode = device->getRenderState(GFXRSCullMode);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   setAlphaBlend(true);
   for (const CombatTextEntry& entry : mEntries)
      drawEntry(entry);
   advance();
   device->setRenderState(GFXRSCullMode, cullMode);
   setAlphaBlend(false);
}

void CombatText::drawEntry(const CombatTextEntry& entry)
{
   GFont* font = mFont.getObject();
   if (!font || !mModelview || !mProjection || !mViewport)
      return;
   GFXDevice* device = GFXDevice::getActive();
   Point3F screen;
   device->project(screen, entry.position, *mModelview, *mProjection, *mViewport);
   const F32 y = screen.y - entry.progress() * RisePixels;
   // The digit '5' stands for the width of every character: "125" at 7 pixels a digit is shifted
   // left by 7 * 3 / 2 = 10.
   const S32 digitWidth = font->isValidChar('5') ? font->getCharInfo('5').xIncrement : 0;
   const S32 halfWidth = digitWidth * S32(entry.text.size()) / 2;
   device->mBitmapModulation = entry.color;
   device->drawTextUtf8(font, Point2I(S32(screen.x - F32(halfWidth)), S32(y)),
                        entry.text.c_str(), U32(entry.text.size()));
}

void CombatText::advance()
{
   const U32 now = Platform::getTickCount();
   // The first call counts as 0 ms, and the unsigned subtraction stays right when the tick counter
   // wraps.
   const U32 elapsed = mLastTick ? now - *mLastTick : 0;
   mLastTick = now;
   for (CombatTextEntry& entry : mEntries)
      entry.update(F32(elapsed));
   std::erase_if(mEntries, [](const CombatTextEntry& entry) { return entry.expired; });
}
} // namespace Thaumarchs
