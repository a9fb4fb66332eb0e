// GuiDetectProbability: the badge at the precautions screen's tab bar that
// shows the turn's chance of detection as a whole percentage ("35 %") over
// its picture. Empty until the first turn; without the picture only the
// text shows. Owned by the screen; main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"

namespace Thaumarchs
{
class GuiDetectProbability : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiDetectProbability);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setPercent(S32 percent);

   GuiMLTextCtrl* getText() const { return mText; }
   GFXTextureObject* getTexture() const { return mTexture; }

private:
   GFXTexHandle mTexture;
   SimObjectPtr<GuiMLTextCtrl> mText;
};
} // namespace Thaumarchs
