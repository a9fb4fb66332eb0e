/*
 * Turns clicks on the online window's buttons into a match request to the server or a command line
 * for the chat. The match button uses the name stored in it; the other two read their list's
 * selection at the moment of the click. An inactive button ignores the click, and the base class's
 * action runs last, if the control still exists by then.
 */
#include "stormgild/gui/lobby/guiUserListButtons.h"

#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/lobby/guiPatriaInfo.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiUnrankedButton);
IMPLEMENT_CONOBJECT(GuiUnignoreButton);

// --- GuiUnrankedButton ---------------------------------------------------------------------------

bool GuiUnrankedButton::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(false);
   return true;
}

void GuiUnrankedButton::onMouseEnter(const GuiEventInfo& event)
{
   // Set on every entry and before the parent's handler, so the parent works with the current
   // phrase.
   setTooltip(screenPhrase("playerinfo_unrankedtooltip"));
   Parent::onMouseEnter(event);
}

void GuiUnrankedButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiUnrankedButton> self = this;
   GameServer::ServerCoupling::getInstance()->requestMatchWithPlayer(mTargetName);
   if (self)
      Parent::onAction();
}

// --- the list buttons ----------------------------------------------------------------------------

bool GuiUserListButton::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(false);
   return true;
}

void GuiUserListButton::onMouseEnter(const GuiEventInfo& event)
{
   GuiUserList* list = mList;
   std::shared_ptr<Chat::User> user = list ? list->getSelectedUser() : nullptr;
   LocalizedText text(LanguageParser::getInstance(), tooltipKey());
   // The name needs both an active button and a selection; either one missing gives the general
   // wording.
   text.addArg(mActive && user ? user->name : std::string("selected player"));
   setTooltip(text.format());
   Parent::onMouseEnter(event);
}

bool GuiUserListButton::sendChatCommand(const std::string& command, const std::string& name)
{
   // For "/ignore" and "Anna" the parser gets "/ignore Anna". The result tells whether the parser
   // took the line, not whether it was sent: without a chat connection it is still true.
   Chat::CommandParser* parser = Chat::CommandParser::getInstance();
   if (!parser || !parser->parseString(command + " " + name))
      return false;
   if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
      chat->sendCommand(*parser);
   return true;
}

void GuiUnignoreButton::onAction()
{
   if (!mActive || !Chat::findIgnoreList())
      return;
   SimObjectPtr<GuiUnignoreButton> self = this;
   GuiUserList* list = mList;
   if (std::shared_ptr<Chat::User> user = list ? list->getSelectedUser() : nullptr)
   {
      if (sendChatCommand("/ignore", user->name))
      {
         // The ignore list is looked up again, here and once more below, because the command or
         // the removal may have led to its deletion since the check at the top.
         if (Chat::IgnoreUserList* ignored = Chat::findIgnoreList())
            ignored->removeUser(user->id);
         if (Chat::findIgnoreList())
            if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
               chat->removeIgnoredUser(user->id);
      }
      if (auto* window = GameServer::findScreen<GuiPatriaInfo>("GuiEventList"))
         window->showNotIgnoredState();
   }
   if (self)
      GuiButtonBaseCtrl::onAction();
}

void GuiRemoveFriendButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiRemoveFriendButton> self = this;
   GuiUserList* list = mList;
   // The shared pointer keeps the user and his name valid during the command, even if his row goes
   // meanwhile.
   if (std::shared_ptr<Chat::User> user = list ? list->getSelectedUser() : nullptr)
      sendChatCommand("/removefriend", user->name);
   if (self)
      GuiButtonBaseCtrl::onAction();
}
} // namespace Thaumarchs
