// What the lobby's world-map panes, medal views and match start window share
// in handling texts: markup set on a text control, and file names from the
// server that become picture paths. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"

#include <string>

namespace Thaumarchs
{
// The text control's markup (nothing for a missing control).
inline void setPaneMarkup(GuiMLTextCtrl* text, const std::string& markup)
{
   if (text)
      text->setText(markup.c_str(), U32(markup.size()));
}

// A picture name the server sends is a plain file name inside the folder
// the pane puts it in: no separators, no drive, not "." or "..". Anything
// else would let the server pick a file elsewhere.
inline bool isPlainFileName(const std::string& name)
{
   return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." &&
          name != "..";
}
} // namespace Thaumarchs
