// The online window's buttons that act on the user selected in their list,
// and the lobby's away button.
//
// GuiUnrankedButton challenges its target player (set by the online window
// when a user is selected) to an unranked match. The list buttons act on the
// selected user of their list:
//   GuiIgnoreButton        ignores him ("/ignore"), lists him as ignored
//   GuiIgnoreFriendButton  drops him as a friend ("/removefriend"), then
//                          ignores him as above
//   GuiAddFriendButton     asks for him as a friend ("/addfriend"); his row
//                          comes when the chat server confirms
//   GuiUnignoreButton      stops ignoring him ("/ignore" toggles it in the
//                          chat), takes his row off the ignore list
//   GuiRemoveFriendButton  drops him as a friend
// None acts on the player himself or repeats what is done already (an
// ignored user is not ignored again, a friend not added again). The commands
// go to the chat as command messages that carry the name as it is, never as
// a typed command line: a name cannot turn into another command. All start
// inactive when they wake; the online window activates them while another
// user is selected. The tooltips name the selected user (as plain text), or
// "selected player" while inactive, when they show nothing.
//
// GuiAFKButton: the lobby's away toggle. Pressed, it sets the player's chat
// status to away (9), released to online (1), and records the choice in
// isAway(), which outlives the lobby.
//
// Main thread only.
#pragma once

#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/lobby/social/guiUserList.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class GuiUnrankedButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiUnrankedButton);

   bool onWake() override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onAction() override;

   std::string mTargetName;
};

// What the list buttons share: the owning list and the tooltip naming
// its selected user.
class GuiUserListButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;

   explicit GuiUserListButton(GuiUserList* list = nullptr) : mList(list) {}

   bool onWake() override;
   void onMouseEnter(const GuiEventInfo& event) override;

   GuiUserList* getList() const { return mList; }

protected:
   // The tooltip phrase; its argument 0 is the selected user's name.
   virtual const char* tooltipKey() const = 0;
   // The list's selected user, or null.
   std::shared_ptr<Chat::User> selectedUser() const;
   // Sends the chat command about the user name; false when nothing was
   // sent (no name, no chat connection).
   static bool sendChatCommand(U16 code, const std::string& name);
   // Sends "/ignore" for the user, lists him on the ignore list and in the
   // chat's ignored set and shows the player inspection's titles as ignored.
   static void ignoreUser(GuiUserList* ignoreList, const std::shared_ptr<Chat::User>& user);

   SimObjectPtr<GuiUserList> mList;
};

class GuiIgnoreButton : public GuiUserListButton
{
public:
   typedef GuiUserListButton Parent;
   using GuiUserListButton::GuiUserListButton;
   DECLARE_CONOBJECT(GuiIgnoreButton);

   void onAction() override;

protected:
   const char* tooltipKey() const override { return "lobby_tooltip_ignorebutton"; }
};

class GuiIgnoreFriendButton : public GuiUserListButton
{
public:
   typedef GuiUserListButton Parent;
   using GuiUserListButton::GuiUserListButton;

   void onAction() override;

protected:
   const char* tooltipKey() const override { return "lobby_tooltip_ignorebutton"; }
};

class GuiAddFriendButton : public GuiUserListButton
{
public:
   typedef GuiUserListButton Parent;
   using GuiUserListButton::GuiUserListButton;

   void onAction() override;

protected:
   const char* tooltipKey() const override { return "lobby_tooltip_addfriendbutton"; }
};

class GuiUnignoreButton : public GuiUserListButton
{
public:
   typedef GuiUserListButton Parent;
   using GuiUserListButton::GuiUserListButton;
   DECLARE_CONOBJECT(GuiUnignoreButton);

   void onAction() override;

protected:
   const char* tooltipKey() const override { return "lobby_tooltip_unignorebutton"; }
};

class GuiRemoveFriendButton : public GuiUserListButton
{
public:
   typedef GuiUserListButton Parent;
   using GuiUserListButton::GuiUserListButton;

   void onAction() override;

protected:
   const char* tooltipKey() const override { return "lobby_tooltip_removefriendbutton"; }
};

class GuiAFKButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiAFKButton);

   void onMouseEnter(const GuiEventInfo& event) override;
   void onAction() override;

   // Whether the player set himself away with the button (for the whole run).
   static bool isAway();
   static void setAway(bool away);
};
} // namespace Thaumarchs
