// GuiLoadingBar: the loading screen's bar. A three-piece frame (the bitmap
// name + "_l", "_m", "_r") stretched to totalWidth, over a coloured fill
// inset into it, and one line of text, centred or at textOffset. Scripts
// drive it: setProgressValue, setText, setColor, setFillOffset.
//
// The pieces are loaded at wake and released at sleep; a missing piece
// counts 0 wide (and the bar 0 high without its left piece).
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

#include <string>

namespace Thaumarchs
{
class GuiLoadingBar : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiLoadingBar();
   ~GuiLoadingBar() override;
   DECLARE_CONOBJECT(GuiLoadingBar);
   static void registerFields();

   bool onWake() override;
   void onSleep() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Takes the base name of the pieces and, while awake, loads them (only
   // those still missing) and sizes the bar; an empty name releases them.
   void setBitmap(const char* name);

   GFXTexHandle mLeftTexture;
   GFXTexHandle mMiddleTexture;
   GFXTexHandle mRightTexture;
   StringTableEntry mBitmapName = nullptr;
   ColorI mFillColor{255, 255, 255, 255};
   F32 mProgress = 0.0f;
   F32 mTotalWidth = 670.0f;
   S32 mFillInsetX = 17;
   S32 mFillInsetY = 9;
   F32 mFillHeight = 14.0f;
   bool mCenterText = true;
   F32 mTextOffset = 0.0f;
   std::string mText;

private:
   void releasePieces();
   void drawPieces(const Point2I& offset, S32 middleStretch);
   void drawLabel(const Point2I& offset);
};
} // namespace Thaumarchs
