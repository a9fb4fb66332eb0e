// GuiLoadingStartup: the screen shown while the client starts: black, the
// logo in the middle and below it the loading bar "StartupGuiLoadingProgress",
// which the start-up scripts fill and caption (setProgressValue, setText).
// Scripts create it by class name and delete it when they are done.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/guiLoadingBar.h"

namespace Thaumarchs
{
class GuiLoadingStartup : public GuiControl
{
public:
   typedef GuiControl Parent;
   // The bar's top edge lies this far below the screen's centre.
   static constexpr S32 BarBelowCentre = 200;

   DECLARE_CONOBJECT(GuiLoadingStartup);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   GuiLoadingBar* getProgressBar() const { return mProgressBar; }
   GuiBitmapCtrl* getLogo() const { return mLogo; }

private:
   // Where the logo's picture lies centred on the screen.
   Point2I centredLogo(GuiBitmapCtrl* logo) const;

   SimObjectPtr<GuiLoadingBar> mProgressBar;
   SimObjectPtr<GuiBitmapCtrl> mLogo;
};
} // namespace Thaumarchs
