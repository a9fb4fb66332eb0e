/*
 * Looks up phrases and sets fields by name for screens that are built in code.
 */
#include "stormgild/gui/screenBuilding.h"

#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
std::string screenPhrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

std::string twoPartTooltip(const char* headingKey, const char* textKey)
{
   // The push and pop of the style confine the colour to the heading; the text on the next line
   // keeps the control's own style.
   return "<spush><color:9ed5ff>" + screenPhrase(headingKey) + "<spop>\n" + screenPhrase(textKey);
}

void setScreenField(SimObject* object, const char* field, const std::string& value)
{
   object->setStaticField(field, value.c_str());
}

void setKitTabBookFields(SimObject* book)
{
   // The first entry spells out std::pair so that the type of the list can be deduced; the bare
   // braces after it convert to that type. The fields are set in the order listed.
   for (const auto& [field, value] : {
            std::pair{"profile", "gui_profile_default"},
            {"ScrollTabLeftBitmap", "vexa/client/gui/images/tab_scroll_left"},
            {"ScrollTabRightBitmap", "vexa/client/gui/images/tab_scroll_right"},
            {"ScrollTabProfile", "xGuiSolidProfile"},
            {"CloseButtonProfile", "xGuiSolidProfile"},
            {"CloseButtonBitmap", "vexa/client/ui/playGui/logbutton"},
            {"TabProfile", "GuiDefaultProfile"},
            {"TabTextProfile", "gui_profile_small_ml_text"},
            {"TabBoxProfile", "GuiStartupProgressProfile"},
            {"TabLeftBitmap", "vexa/client/gui/images/tab_left"},
            {"TabMiddleBitmap", "vexa/client/gui/images/tab_middle"},
            {"TabRightBitmap", "vexa/client/gui/images/tab_right"},
            {"TabBoxHorizDivider", "vexa/client/gui/images/thin_border_horiz_t"},
        })
      setScreenField(book, field, value);
}
} // namespace Thaumarchs
