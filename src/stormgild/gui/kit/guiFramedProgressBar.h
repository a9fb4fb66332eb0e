// GuiFramedProgressBar: an amount against a maximum inside a three-piece
// frame, with a second, previewed amount after it (the cost of the item
// under the cursor, say) in the hover colour; both turn to the error colour
// when they do not fit (reversed: when nothing is left). A markup caption
// lies over it. The screens write the four amounts directly. With a
// maximum of 0 every amount counts as the whole bar.
//
// The pieces are loaded when the bar is added and kept until it is removed.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"

#include <string>

namespace Thaumarchs
{
class GuiFramedProgressBar : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiFramedProgressBar();
   ~GuiFramedProgressBar() override;
   DECLARE_CONOBJECT(GuiFramedProgressBar);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void setExtent(const Point2I& extent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setText(const std::string& text);
   GuiMLTextCtrl* getCaption() const { return mTextCtrl; }

   ColorI mColor{255, 255, 255, 255};
   ColorI mHoverColor{178, 178, 0, 255};
   ColorI mErrorColor{255, 0, 0, 255};
   S32 mMaxValue = 0;
   S32 mValue = 0;
   S32 mPreviewValue = 0;
   S32 mPendingValue = 0;
   bool mReversed = false;

private:
   Point2I captionExtent() const;
   void drawFill(const Point2I& offset);

   GFXTexHandle mLeftTexture, mMiddleTexture, mRightTexture;
   StringTableEntry mLeftBitmapName;
   StringTableEntry mMiddleBitmapName;
   StringTableEntry mRightBitmapName;
   SimObjectPtr<GuiMLTextCtrl> mTextCtrl;
};
} // namespace Thaumarchs
