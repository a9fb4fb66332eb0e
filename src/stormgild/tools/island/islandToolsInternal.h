// Shared by the island control panel's sources only: the one look of its
// labelled fields and text buttons.
#pragma once

#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/screenBuilding.h"

#include <string>

namespace Thaumarchs
{
namespace IslandPanes
{
inline constexpr const char* ButtonBitmap = "vexa/client/gui/images/button";
inline constexpr S32 FieldX = -120;
inline constexpr S32 FieldWidth = 400;
inline constexpr S32 FieldHeight = 19;

// A labelled field (GuiEditTextWithText or GuiDropdownWithText) of the
// panes' look at (-120, y), 400 x 19, named (none for null), its label the
// phrase. Null when it could not be made or scripts deleted it.
template <class Field>
Field* addLabelledField(GuiControl* pane, Field* field, const char* name, S32 y, const char* labelKey)
{
   field->setPosition(Point2I(FieldX, y));
   field->setExtent(Point2I(FieldWidth, FieldHeight));
   Field* built = buildScreenChild<Field>(pane, field, name, {{"profile", "gui_profile_default"}});
   if (built)
      built->setLabel(screenPhrase(labelKey));
   return built;
}

// A text button calling owner's action, with its caption and tooltip
// (none for null) phrases.
template <class Owner>
GuiCallbackButton* addTextButton(GuiControl* pane, Owner* owner, void (Owner::*action)(), const char* name,
                                 const Point2I& at, const char* captionKey, const char* tooltipKey,
                                 bool pressable = false)
{
   auto* button = new GuiCallbackButton(owner, action);
   button->setPosition(at);
   if (tooltipKey)
      button->setTooltip(screenPhrase(tooltipKey));
   const std::string caption = screenPhrase(captionKey);
   return buildScreenChild<GuiCallbackButton>(
       pane, button, name,
       {{"Bitmap", ButtonBitmap}, {"text", caption.c_str()}, {"pressable", pressable ? "true" : "false"}});
}
} // namespace IslandPanes
} // namespace Thaumarchs
