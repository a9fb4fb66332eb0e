/*
 * Small helpers for building front-end screens: a text inside a scroll pane, a check box sized to
 * its caption, and the start of the cross-fade.
 */
#include "stormgild/gui/frontend/frontEndInternal.h"

#include "gfx/font/gFont.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gui/fadeManager.h"

namespace Thaumarchs::FrontEnd
{
ScrolledText addScrolledText(GuiControl* parent, GuiExScrollCtrl* pane, const char* paneProfile,
                             const RectI& paneRect, GuiMLTextCtrl* text, const RectI& textRect)
{
   ScrolledText added;
   added.pane = addChild(parent, pane, paneProfile, paneRect.point, paneRect.extent);
   if (!added.pane)
   {
      delete text; // never registered
      return added;
   }
   // textRect is relative to the pane, not to parent.
   added.text = addChild(added.pane.getObject(), text, nullptr, textRect.point, textRect.extent);
   return added;
}

void fitCheckBoxToCaption(GuiCheckBoxCtrl* box, S32 pad)
{
   GuiControlProfile* profile = box->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   const char* caption = box->getText();
   if (!font || !caption)
      return;
   // The box's height is added as room for its square: a caption 80 wide, pad 6 and height 20 give
   // 106.
   box->setWidth(S32(font->getStrWidth(caption)) + pad + box->getExtent().y);
}

void startScreenFade()
{
   std::shared_ptr<FadeManager> fade = FadeManager::getInstance();
   if (!fade)
      return;
   // Call this while the old screen is still showing, since the capture takes what is on the back
   // buffer now.
   fade->captureScreen();
   fade->startFade();
}
} // namespace Thaumarchs::FrontEnd
