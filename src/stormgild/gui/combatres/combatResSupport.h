// What the combat result screen's controls share when they build their
// children in code: markup texts given their profile and rectangle,
// registered and added through the kit's adoptChildAt (null when that
// failed or scripts deleted them or the parent), and the frames' text
// buttons. Texts come from screenPhrase (screenBuilding.h) and are set with
// setPaneMarkup (paneText.h). Nothing outside this folder includes it.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

#include <string>

namespace Thaumarchs::CombatRes
{
// A new markup text in the profile with its text, added to the parent.
inline GuiMLTextCtrl* addMarkup(GuiControl* parent, const char* profile, const Point2I& position,
                                const Point2I& extent, const std::string& markup)
{
   auto* text = new GuiMLTextCtrl;
   setPaneMarkup(text, markup);
   return adoptChildAt(parent, text, profile, position, extent);
}

// A text button in the kit's button pictures with the caption phrase and
// the tooltip phrase (none for null), calling the owner back, added to the
// owner at its own size (its width follows the caption).
template <class Owner>
GuiCallbackButton* addTextButton(Owner* owner, void (Owner::*action)(), const char* caption,
                                 const char* tooltip)
{
   auto* button = new GuiCallbackButton(owner, action);
   button->setStaticField("bitmap", "vexa/client/gui/images/button");
   button->setText(screenPhrase(caption).c_str());
   if (tooltip)
      button->setTooltip(screenPhrase(tooltip));
   return adoptChild(owner, button);
}
} // namespace Thaumarchs::CombatRes
