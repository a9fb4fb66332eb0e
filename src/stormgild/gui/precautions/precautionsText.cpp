/*
 * Small helpers that look up and fill language phrases, and read, set and measure control texts,
 * treating a missing control as empty text or width 0.
 */
#include "stormgild/gui/precautions/precautionsText.h"

#include "gfx/font/gFont.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs::PrecautionsText
{
namespace
{
// Texts are measured over this many characters at most.
constexpr size_t kMeasuredChars = 64;
} // namespace

std::string phrase(const char* id)
{
   return LanguageParser::getInstance()->findPhrase(id);
}

std::string phraseWith(const char* id, std::initializer_list<std::string> arguments)
{
   LocalizedText text(LanguageParser::getInstance(), id);
   // Arguments are numbered by the order they are added, so the list's order must match the
   // phrase's placeholders.
   for (const std::string& argument : arguments)
      text.addArg(argument);
   return text.format();
}

void setMarkup(GuiMLTextCtrl* text, const std::string& markup)
{
   if (text)
      text->setText(markup.c_str(), U32(markup.size()));
}

std::string markupOf(GuiMLTextCtrl* text, size_t limit)
{
   const char* markup = text ? text->getText() : nullptr;
   std::string copy = markup ? markup : "";
   // The limit counts raw markup, tags included.
   if (copy.size() > limit)
      copy.resize(limit);
   return copy;
}

S32 widthIn(GuiControl* control, const std::string& text)
{
   GuiControlProfile* profile = control ? control->getControlProfile() : nullptr;
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   if (!font)
      return 0;
   // A text of 100 characters gives the width of its first 64, which bounds the cost for long
   // texts.
   return S32(font->getStrWidth(text.substr(0, kMeasuredChars).c_str()));
}
} // namespace Thaumarchs::PrecautionsText
