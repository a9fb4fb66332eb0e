// GuiPMButton: the button under a user list of the online window that
// starts a private message to the list's selected user: the lobby's chat
// line ("GUI_L_ChatEntry") then begins with "/tell " + name + " ". Its
// tooltip names the selected user ("selected player" while there is none,
// or while the button is inactive); the user's name is shown as plain text,
// never as markup. Inactive after every wake: the online window activates
// it while someone other than the player is selected. A button made by a
// script has no list and acts as if nobody were selected.
//
// findUserList and findUnrankedAttackButton: the lobby's registered user
// lists ("GUI_L_OnlineList", "GUI_L_FriendsList", "GUI_L_IgnoreList") and
// unranked-attack button ("GUI_L_UnrankedAttackButton") by name; an object
// of that name of another class counts as absent.
#pragma once

#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/lobby/frame/lobbyPanes.h"

namespace Thaumarchs
{
class GuiPMButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;

   explicit GuiPMButton(GuiUserList* userList = nullptr);
   DECLARE_CONOBJECT(GuiPMButton);

   GuiUserList* getUserList() const { return mUserList; }

   bool onWake() override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onAction() override;

private:
   SimObjectPtr<GuiUserList> mUserList;
};

// Each stores what it found (or null) in its output and answers whether it
// found one.
bool findUserList(const char* name, GuiUserList*& list);
bool findUnrankedAttackButton(GuiRequestUnrankedButton*& button);
} // namespace Thaumarchs
