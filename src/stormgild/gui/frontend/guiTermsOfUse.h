// GuiTermsOfUse: the terms of use of the current language (English when that
// file is missing) in a scroll box over the credits picture. Refuses to be
// added when neither file can be read.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"

#include <string>

namespace Thaumarchs
{
// The terms file's text, each line followed by a line feed: the current
// language's "vexa/client/ui/mainMenu/TermsOfUse_<code>.txt", else the
// English one. False when neither opens.
bool readTermsOfUse(std::string& text);

// Draws the whole picture into the control's height, keeping its aspect
// ratio, centred horizontally (the sides may lie outside). The picture's
// size is its bitmap's, or the texture's for one stored as DDS.
void drawFullHeightPicture(GFXTexHandle& picture, const Point2I& offset, const Point2I& extent);

class GuiTermsOfUse : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiTermsOfUse);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   GuiMLTextCtrl* getText() const { return mText; }

private:
   SimObjectPtr<GuiMLTextCtrl> mText;
   SimObjectPtr<GuiExScrollCtrl> mScroll;
   GFXTexHandle mBackground;
};
} // namespace Thaumarchs
