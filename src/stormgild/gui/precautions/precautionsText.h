// What the precautions screen's own controls share in handling texts: the
// phrases of the loaded language, filled with their arguments, markup set
// on a text control, and the width of a text as a control's font draws it.
// Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"

#include <initializer_list>
#include <string>

namespace Thaumarchs::PrecautionsText
{
// The phrase of an id ("!" + id when the language lacks it).
std::string phrase(const char* id);
// The phrase with "${0}", "${1}", ... replaced by the arguments in order.
std::string phraseWith(const char* id, std::initializer_list<std::string> arguments);
// The control's markup (nothing for a missing control).
void setMarkup(GuiMLTextCtrl* text, const std::string& markup);
// The control's markup, at most its first `limit` characters; "" without one.
std::string markupOf(GuiMLTextCtrl* text, size_t limit);
// The width of the first 64 characters of the text in the font of the
// profile of the control; 0 without a font.
S32 widthIn(GuiControl* control, const std::string& text);
} // namespace Thaumarchs::PrecautionsText
