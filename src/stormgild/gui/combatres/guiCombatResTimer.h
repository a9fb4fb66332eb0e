// GuiCombatResTimer: the combat result screen's count-down: a red disc that
// shrinks with the part of the time left, the whole seconds left over it and
// a frame picture drawn over both; or a full disc with the infinity sign
// when there is no time limit. Every 32 ms tick adds 32 ms to mElapsed; the
// screen adds each frame's time to mTotal (which starts at 1 ms) and treats
// the count-down as run out once mTotal - mElapsed is 0 or less. It keeps
// counting after that (the text goes to 0 and below). Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiTickCtrl.h"
#include "stormgild/gui/kit/guiDropshadowText.h"

#include <string>

namespace Thaumarchs
{
class GuiCombatResTimer : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;
   DECLARE_CONOBJECT(GuiCombatResTimer);

   static constexpr S32 Width = 142;
   static constexpr S32 Height = 74;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void tick() override;

   void addTotal(S32 milliseconds) { mTotal += milliseconds; }
   // No time limit from now on; text: what the count-down shows instead.
   void setInfinite(const std::string& text);
   bool isInfinite() const { return mInfinite; }
   // mTotal - mElapsed is 0 or less (never for an infinite one).
   bool isExpired() const;
   S32 getTotal() const { return mTotal; }
   S32 getElapsed() const { return mElapsed; }
   F32 getFraction() const { return mFraction; }
   GuiDropshadowText* getText() const { return mText; }

private:
   SimObjectPtr<GuiDropshadowText> mText;
   GFXTexHandle mFrameTexture;
   S32 mTotal = 1;   // milliseconds
   S32 mElapsed = 0; // milliseconds
   F32 mFraction = 0.0f;
   bool mInfinite = false;
   std::string mInfinityText;
};
} // namespace Thaumarchs
