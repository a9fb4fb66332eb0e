/*
 * Loads a text file chosen by language and shows it as markup in a scroll view over a full-height
 * picture. onAdd reads the file before it builds the view, so a failed read refuses the window
 * with no view made. onRender draws the picture first and the children after it, so the text lies
 * on top.
 */
#include "stormgild/gui/frontend/guiTermsOfUse.h"

#include "core/fileObject.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gui/frontend/frontEndInternal.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
using namespace FrontEnd;

IMPLEMENT_CONOBJECT(GuiTermsOfUse);

namespace
{
constexpr const char* TermsPrefix = "vexa/client/ui/mainMenu/TermsOfUse_";
} // namespace

bool readTermsOfUse(std::string& text)
{
   FileObject file;
   const std::string language = LanguageParser::getInstance()->getLanguage();
   // English is tried only after the language's own file fails to open. The string is cleared
   // later still, so a failure leaves the caller's text as it was.
   if (!file.openForRead((TermsPrefix + language + ".txt").c_str()) &&
       !file.openForRead((std::string(TermsPrefix) + "en.txt").c_str()))
      return false;
   text.clear();
   while (!file.isEOF())
   {
      text += reinterpret_cast<const char*>(file.readLine());
      text += '\n';
   }
   return true;
}

void drawFullHeightPicture(GFXTexHandle& picture, const Point2I& offset, const Point2I& extent)
{
   const Point2I size = picture ? picture->getPictureSize() : Point2I(0, 0);
   // An empty handle counts as size 0 and draws nothing; the test also keeps a zero height out of
   // the division below.
   if (size.x <= 0 || size.y <= 0)
      return;
   // A 1024 x 768 picture in a control 600 high becomes 800 wide; if that control is 640 wide, the
   // picture starts 80 left of it.
   const S32 width = S32(F32(size.x) / F32(size.y) * F32(extent.y));
   GFXDevice* device = GFXDevice::getActive();
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawBitmapSubRect(
       picture, RectI(offset.x + extent.x / 2 - width / 2, offset.y, width, extent.y),
       RectI(Point2I(0, 0), size));
}

bool GuiTermsOfUse::onAdd()
{
   SimObjectPtr<GuiTermsOfUse> alive = this; // its scripts may delete it
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   std::string terms;
   if (!readTermsOfUse(terms))
      return false;
   const Point2I screen = currentScreenSize();
   // On a 1024 x 768 screen the box lies at (308, 146) and measures 409 x 460.
   ScrolledText view =
       addScrolledText(this, new GuiExScrollCtrl, "gui_profile_scroll_horiz",
                       RectI(screen.x / 2 - 409 / 2, 146, 409, S32(F32(screen.y) * 0.6f)),
                       newMarkup("gui_profile_small_ml_text", terms), RectI(0, 0, 380, 51));
   mScroll = view.pane;
   mText = view.text;
   if (!alive)
      return true;
   mBackground.setFromFile("vexa/client/gui/main_menu/title_screen/credits_background",
                           &GFXDefaultGUIProfile);
   return true;
}

void GuiTermsOfUse::onRemove()
{
   mBackground = nullptr;
   Parent::onRemove();
}

void GuiTermsOfUse::onRender(Point2I offset, const RectI& updateRect)
{
   drawFullHeightPicture(mBackground, offset, getExtent());
   drawChildren(offset, updateRect);
}
} // namespace Thaumarchs
