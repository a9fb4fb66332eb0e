// The online window's buttons that act on the user selected in their list.
//
// GuiUnrankedButton challenges its target player (set by the online window
// when a user is selected) to an unranked match. GuiUnignoreButton stops
// ignoring the selected user ("/ignore <name>" toggles it in the chat),
// takes his row off the ignore list and gives both profile pages the
// "ignore" caption again. GuiRemoveFriendButton sends "/removefriend
// <name>". All three start inactive when they wake; the online window
// activates them when another user is selected. The tooltips name the
// selected user, or "selected player" while inactive. Main thread only.
#pragma once

#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/lobby/lobbyPanes.h"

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

// What the two list buttons share: the owning list and the tooltip naming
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
   // Sends "command name" to the chat when the parser takes it.
   static bool sendChatCommand(const std::string& command, const std::string& name);

   SimObjectPtr<GuiUserList> mList;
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
} // namespace Thaumarchs
