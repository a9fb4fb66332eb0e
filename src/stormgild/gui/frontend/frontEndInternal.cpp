#include "stormgild/gui/frontend/frontEndInternal.h"

#include "gfx/gFont.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gui/fadeManager.h"

namespace Thaumarchs::FrontEnd
{
S32 captionWidth(GuiButtonBaseCtrl* button)
{
   GuiControlProfile* profile = button->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   const char* caption = button->getText();
   return font && caption ? S32(font->getStrWidth(caption)) : 0;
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
