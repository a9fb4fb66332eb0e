/*
 * Runs the clicks and tooltips of the buttons beside the chat user lists and of the away toggle. A
 * list button takes the selected user from its list, sends a numbered chat command with his name
 * through sendChatCommand and, where ignoring is concerned, brings the ignore list, the chat's
 * ignored set and the inspection window into line. Screens and the chat connection are looked up
 * anew on each click and may be absent. Since such calls may delete the button, the handlers hold
 * a SimObjectPtr to themselves and test it before touching the button again.
 */
#include "stormgild/gui/lobby/social/guiUserListButtons.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/lobby/social/guiFriendsList.h"
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiUnrankedButton);
IMPLEMENT_CONOBJECT(GuiIgnoreButton);
IMPLEMENT_CONOBJECT(GuiUnignoreButton);
IMPLEMENT_CONOBJECT(GuiAFKButton);

namespace
{
// Written by setAway and by a click that gets through GuiAFKButton::onAction; a click that stops
// early there leaves it as it was.
bool gAway = false;

std::string ownChatName()
{
   // Without a connection the name is empty, so the own-name checks then match no named user;
   // sendChatCommand still refuses to send.
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   return connection ? connection->getPlayerName() : std::string();
}

GuiUserList* findList(const char* name)
{
   // Searches on each call, so a caller can ask again after a step that may have deleted the list.
   return GameServer::findScreen<GuiUserList>(name);
}
} // namespace

// --- GuiUnrankedButton ---------------------------------------------------------------------------

bool GuiUnrankedButton::onWake()
{
   // The onWake script may delete the button.
   SimObjectPtr<GuiUnrankedButton> self = this;
   if (!Parent::onWake())
      return false;
   if (self)
      setActive(false);
   // Still true when the script deleted the button, because the parent's wake itself succeeded.
   return true;
}

void GuiUnrankedButton::onMouseEnter(const GuiEventInfo& event)
{
   setTooltip(screenPhrase("playerinfo_unrankedtooltip"));
   Parent::onMouseEnter(event);
}

void GuiUnrankedButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiUnrankedButton> self = this;
   // The self pointer is taken before this request and tested after it, as the base class action
   // needs a living button.
   GameServer::ServerCoupling::getInstance()->requestMatchWithPlayer(mTargetName);
   if (self)
      Parent::onAction();
}

// --- the list buttons ----------------------------------------------------------------------------

bool GuiUserListButton::onWake()
{
   // The onWake script may delete the button.
   SimObjectPtr<GuiUserListButton> self = this;
   if (!Parent::onWake())
      return false;
   if (self)
      setActive(false);
   return true;
}

// The tooltip is written anew on every entry; only an active button lights
// up and shows it.
void GuiUserListButton::onMouseEnter(const GuiEventInfo& event)
{
   clearTooltip();
   std::shared_ptr<Chat::User> user = selectedUser();
   LocalizedText text(LanguageParser::getInstance(), tooltipKey());
   // A name may hold markup characters, so it is neutralised before it goes into the phrase. Both
   // conditions count: an active button whose list has lost its selection also falls back to
   // "selected player".
   text.addArg(mActive && user ? neutraliseMLText(user->name) : std::string("selected player"));
   setTooltip(text.format());
   Parent::onMouseEnter(event);
}

std::shared_ptr<Chat::User> GuiUserListButton::selectedUser() const
{
   // The pointer turns null when the list is deleted, and it is null for a button made without a
   // list.
   GuiUserList* list = mList;
   return list ? list->getSelectedUser() : nullptr;
}

bool GuiUserListButton::sendChatCommand(U16 code, const std::string& name)
{
   Chat::ChatConnection* chat = Chat::ChatConnection::findInstance();
   // True means only that the command was handed to the connection, not that the server accepted
   // it.
   if (name.empty() || !chat)
      return false;
   chat->sendUserCommand(code, name);
   return true;
}

void GuiUserListButton::ignoreUser(GuiUserList* ignoreList, const std::shared_ptr<Chat::User>& user)
{
   // Sending may delete the list. The && below sends first and tests this pointer afterwards, so
   // the order of its operands matters.
   SimObjectPtr<GuiUserList> list = ignoreList;
   if (sendChatCommand(Chat::IgnoreCommand, user->name) && list)
      list->addUser(user);
   // Fetched again instead of kept from before, because adding the row runs scripts.
   if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
      chat->addIgnoredUser(user->id);
   if (auto* window = GameServer::findScreen<GuiPatriaInfo>("GuiEventList"))
      window->showIgnoredState();
}

void GuiIgnoreButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiIgnoreButton> self = this;
   GuiIgnoreList* ignored = GameServer::findScreen<GuiIgnoreList>("GUI_L_IgnoreList");
   std::shared_ptr<Chat::User> user = selectedUser();
   // The containsUser test does more than avoid a second row: the command toggles, so sending it
   // for a user already ignored would end the ignoring.
   if (ignored && user && user->name != ownChatName() && !ignored->containsUser(user))
      ignoreUser(ignored, user);
   if (self)
      GuiButtonBaseCtrl::onAction();
}

void GuiIgnoreFriendButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiIgnoreFriendButton> self = this;
   std::shared_ptr<Chat::User> user = selectedUser();
   if (!user)
      return;
   // Sent before the ignore list is looked at, so a friend who is already ignored is still dropped
   // as a friend.
   sendChatCommand(Chat::RemoveFriendCommand, user->name);
   GuiIgnoreList* ignored = GameServer::findScreen<GuiIgnoreList>("GUI_L_IgnoreList");
   // Stops here for a user already ignored, since a second toggle would undo it.
   if (!ignored || ignored->containsUser(user))
      return;
   ignoreUser(ignored, user);
   if (self)
      GuiButtonBaseCtrl::onAction();
}

void GuiAddFriendButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiAddFriendButton> self = this;
   GuiFriendsList* friends = GameServer::findScreen<GuiFriendsList>("GUI_L_FriendsList");
   std::shared_ptr<Chat::User> user = selectedUser();
   // The friends list is only asked whether he is on it; no row is added here.
   if (!friends || !user || user->name == ownChatName() || friends->containsUser(user))
      return;
   sendChatCommand(Chat::AddFriendCommand, user->name);
   if (self)
      GuiButtonBaseCtrl::onAction();
}

void GuiUnignoreButton::onAction()
{
   if (!mActive || !findList("GUI_L_IgnoreList"))
      return;
   SimObjectPtr<GuiUnignoreButton> self = this;
   // The shared pointer keeps the user alive after his row is gone, so his id stays usable below.
   if (std::shared_ptr<Chat::User> user = selectedUser())
   {
      // The same toggle as for ignoring. The row and the ignored set change only if the command
      // went out.
      if (sendChatCommand(Chat::IgnoreCommand, user->name))
      {
         if (GuiUserList* ignored = findList("GUI_L_IgnoreList"))
            ignored->removeUser(user->id);
         // Looked up once more because deleting the row runs scripts, which may have deleted the
         // list.
         if (findList("GUI_L_IgnoreList"))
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
   // Only the command is sent; the friends list is not changed here.
   if (std::shared_ptr<Chat::User> user = selectedUser())
      sendChatCommand(Chat::RemoveFriendCommand, user->name);
   if (self)
      GuiButtonBaseCtrl::onAction();
}

// --- the away button -----------------------------------------------------------------------------

bool GuiAFKButton::isAway()
{
   return gAway;
}

void GuiAFKButton::setAway(bool away)
{
   // Changes the flag alone: no status is sent and no button is pressed or released.
   gAway = away;
}

void GuiAFKButton::onMouseEnter(const GuiEventInfo& event)
{
   clearTooltip();
   setTooltip(screenPhrase(mPressed ? "lobby_tooltip_afk_enabled" : "lobby_tooltip_afk_disabled"));
   Parent::onMouseEnter(event);
}

// The click has latched or released the button before its action runs.
void GuiAFKButton::onAction()
{
   SimObjectPtr<GuiAFKButton> self = this;
   Parent::onAction();
   Chat::ChatConnection* chat = Chat::ChatConnection::findInstance();
   // The self test must come first, as mActive is a member of a button that the parent's action
   // may have deleted.
   if (!self || !mActive || !chat || !chat->getUsers())
      return;
   std::shared_ptr<Chat::User> me = chat->getUsers()->findByName(chat->getPlayerName());
   if (!me)
      return;
   // The current status argument is passed back unchanged, so only the status code differs: 9 when
   // pressed, 1 when released.
   chat->setStatus(chat->getStatusArgument(), mPressed ? Chat::StatusAfk : Chat::StatusOnline);
   gAway = mPressed;
   // The player's own row can be in several lists, and a list that does not exist is skipped.
   for (const char* name : {"GUI_L_OnlineList", "GUI_L_IgnoreList", "GUI_L_FriendsList"})
      if (GuiUserList* list = findList(name))
         list->refreshUser(me->id);
}
} // namespace Thaumarchs
