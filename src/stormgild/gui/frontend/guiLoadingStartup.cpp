#include "stormgild/gui/frontend/guiLoadingStartup.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/frontend/frontEndInternal.h"

namespace Thaumarchs
{
using namespace FrontEnd;

IMPLEMENT_CONOBJECT(GuiLoadingStartup);

namespace
{
constexpr const char* BarName = "StartupGuiLoadingProgress";
constexpr const char* BarBitmap = "vexa/client/gui/images/loadingbar";
constexpr const char* LogoBitmap = "vexa/client/gui/main_menu/title_screen/logo_alpha";
} // namespace

// The bar is registered under its name, so that the scripts find it;
// scripts run by either child may delete the screen.
bool GuiLoadingStartup::onAdd()
{
   SimObjectPtr<GuiLoadingStartup> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* bar = new GuiLoadingBar;
   bar->setStaticField("profile", "gui_profile_small_ml_text");
   bar->setBitmap(BarBitmap);
   bar->setPosition(Point2I(200, 200));
   bar->assignName(BarName);
   mProgressBar = adoptChild(this, bar);
   if (!self)
      return true;

   // The logo picture is centred on the screen and drawn 800 x 600 from
   // there: the picture itself is that size, the logo in its middle.
   auto* logo = new GuiBitmapCtrl;
   logo->setBitmap(LogoBitmap, false);
   mLogo = addChild(this, logo, nullptr, centredLogo(logo), Point2I(800, 600));
   return true;
}

Point2I GuiLoadingStartup::centredLogo(GuiBitmapCtrl* logo) const
{
   const Point2I picture = getBitmapExtent(logo->getTexture());
   return Point2I(getExtent().x / 2 - picture.x / 2, getExtent().y / 2 - picture.y / 2);
}

void GuiLoadingStartup::onRemove()
{
   deleteIfSet(mProgressBar);
   deleteIfSet(mLogo);
   Parent::onRemove();
}

void GuiLoadingStartup::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   const RectI area(offset, getExtent());
   const RectI& viewport = device->getViewport();
   if (area.pointInRect(viewport.point) &&
       area.pointInRect(viewport.point + viewport.extent - Point2I(1, 1)))
      device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 255), 1.0f, 0);
   else
      device->drawRectFill(offset, offset + getExtent() - Point2I(1, 1), ColorI(0, 0, 0, 255));
   if (GuiLoadingBar* bar = mProgressBar)
      bar->setPosition(
          Point2I(getExtent().x / 2 - bar->getExtent().x / 2, getExtent().y / 2 + BarBelowCentre));
   // Scripts make the screen before the canvas knows the window's size: the
   // logo follows the screen's size as the bar does.
   if (GuiBitmapCtrl* logo = mLogo)
      logo->setPosition(centredLogo(logo));
   drawChildren(offset, updateRect);
}
} // namespace Thaumarchs
