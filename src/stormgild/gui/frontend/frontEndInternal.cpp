#include "stormgild/gui/frontend/frontEndInternal.h"

#include "gfx/gFont.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gui/fadeManager.h"

namespace Thaumarchs::FrontEnd
{
void fitCheckBoxToCaption(GuiCheckBoxCtrl* box, S32 pad)
{
   GuiControlProfile* profile = box->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   const char* caption = box->getText();
   if (!font || !caption)
      return;
   box->setWidth(S32(font->getStrWidth(caption)) + pad + box->getExtent().y);
}

void startScreenFade()
{
   std::shared_ptr<FadeManager> fade = FadeManager::getInstance();
   if (!fade)
      return;
   fade->captureScreen();
   fade->startFade();
}
} // namespace Thaumarchs::FrontEnd
