// What the front-end screens share when they build their controls in code:
// each child gets its profile and rectangle, is registered and added through
// the kit's adoptChild (which checks that scripts left it and its parent
// alive), markup texts are set from std::string, and phrases come from the
// current language. Nothing outside this folder includes it.
#pragma once

#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/utility/languageParser.h"

#include <string>

namespace Thaumarchs::FrontEnd
{
inline std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

// Gives the child its profile (none for a null name) and rectangle, then
// registers it and adds it to the parent; null when that failed or scripts
// deleted it.
template <class T>
T* addChild(GuiControl* parent, T* child, const char* profile, const Point2I& position,
            const Point2I& extent)
{
   return adoptChildAt(parent, child, profile, position, extent);
}

// Adds a text button at the position with the extent its caption gave it.
inline GuiCallbackButton* addButton(GuiControl* parent, GuiCallbackButton* button,
                                    const Point2I& position)
{
   const Point2I extent = button->getExtent();
   return addChild(parent, button, nullptr, position, extent);
}

// A scroll pane added to a parent and the markup text added into it; either
// is null when it could not be added or scripts deleted it.
struct ScrolledText
{
   SimObjectPtr<GuiExScrollCtrl> pane;
   SimObjectPtr<GuiMLTextCtrl> text;
};
ScrolledText addScrolledText(GuiControl* parent, GuiExScrollCtrl* pane, const char* paneProfile,
                             const RectI& paneRect, GuiMLTextCtrl* text, const RectI& textRect);

inline void setMarkup(GuiMLTextCtrl* text, const std::string& markup)
{
   text->setText(markup.c_str(), U32(markup.size()));
}

// A new markup text with its profile and text, not yet registered.
inline GuiMLTextCtrl* newMarkup(const char* profile, const std::string& markup)
{
   auto* text = new GuiMLTextCtrl;
   text->setStaticField("profile", profile);
   setMarkup(text, markup);
   return text;
}

// A text button in the kit's button pictures that calls the owner back; its
// width follows the caption once its pictures are loaded.
template <class Owner>
GuiCallbackButton* newTextButton(Owner* owner, const std::string& caption,
                                 void (Owner::*operation)())
{
   auto* button = new GuiCallbackButton(owner, operation);
   button->setStaticField("Bitmap", "vexa/client/gui/images/button");
   button->setText(caption.c_str());
   return button;
}

// Sizes a check box to its caption: the caption's pixel width in the
// profile's font plus `pad`, plus the room the box keeps for its check
// picture (its height), so that the whole caption shows. Nothing changes
// before the profile's font is loaded (the box asleep).
void fitCheckBoxToCaption(GuiCheckBoxCtrl* box, S32 pad);

// The screen-change fade: the picture on screen now stays over the canvas
// for 32 ticks, then fades out by tick 48.
void startScreenFade();
} // namespace Thaumarchs::FrontEnd
