/*
 * Reads the selected user from the linked list afresh on each hover and click, so the button keeps
 * no user of its own that could go stale. The list is held by a guarded pointer: a deleted list
 * reads as null and counts as no selection. The two finders at the top give other code typed
 * access to registered lobby controls.
 */
#include "stormgild/gui/lobby/social/guiPMButton.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPMButton);

namespace
{
template <class T> bool findNamed(const char* name, T*& found)
{
   found = GameServer::findScreen<T>(name);
   return found != nullptr;
}
} // namespace

bool findUserList(const char* name, GuiUserList*& list)
{
   return findNamed(name, list);
}

bool findUnrankedAttackButton(GuiRequestUnrankedButton*& button)
{
   return findNamed("GUI_L_UnrankedAttackButton", button);
}

GuiPMButton::GuiPMButton(GuiUserList* userList) : mUserList(userList) {}

bool GuiPMButton::onWake()
{
   // The onWake script may delete the button.
   SimObjectPtr<GuiPMButton> self = this;
   if (!Parent::onWake())
      return false;
   // The switch-off comes after the parent's wake, so a script run there cannot leave the button
   // active.
   if (self)
      setActive(false);
   return true;
}

// The tooltip is written anew on every entry; only an active button
// lights up and shows it.
void GuiPMButton::onMouseEnter(const GuiEventInfo& event)
{
   clearTooltip();
   std::string name = "selected player";
   std::shared_ptr<Chat::User> user = mUserList ? mUserList->getSelectedUser() : nullptr;
   if (user && mActive)
      name = neutraliseMLText(user->name);
   LocalizedText text(LanguageParser::getInstance(), "lobby_tooltip_pmbutton");
   text.addArg(name);
   setTooltip(text.format());
   Parent::onMouseEnter(event);
}

void GuiPMButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiPMButton> self = this;
   std::shared_ptr<Chat::User> user = mUserList ? mUserList->getSelectedUser() : nullptr;
   if (auto* entry = GameServer::findScreen<GuiLobbyChatEntry>("GUI_L_ChatEntry"); entry && user)
      entry->startTell(user->name);
   // Runs the basic button action directly, past the parent class, and only if the button outlived
   // the start of the tell.
   if (self)
      GuiButtonBaseCtrl::onAction();
}
} // namespace Thaumarchs
