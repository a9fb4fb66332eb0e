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
   return "<spush><color:9ed5ff>" + screenPhrase(headingKey) + "<spop>\n" + screenPhrase(textKey);
}

void setScreenField(SimObject* object, const char* field, const std::string& value)
{
   object->setStaticField(field, value.c_str());
}
} // namespace Thaumarchs
