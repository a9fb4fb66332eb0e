// The lobby's social controls (stormgild/gui/lobby/social/): the lobby chat
// (guiLobbyChat.h), this online window with its user lists, rows and buttons,
// and a player's profile and inspection pages (guiUserInformation.h,
// guiInspectThaumarch.h). Users, friends and ignore lists belong to the chat
// client (stormgild/chat/): these controls show them and send its commands.
// The lobby frame owns them through its control tree. Main thread only. A
// newcomer starts here.
//
// GuiOnlineWindow ("GUI_L_OnlineWindow"): the lobby's tab book of chat users.
// Three tabs, each a user list with a row of 20 x 20 buttons along its
// bottom edge:
//   "online_onlines"  everybody online ("GUI_L_OnlineList"): ignore, unranked
//                     match, add friend, private message
//   "online_friends"  the friends online ("GUI_L_FriendsList"): ignore the
//                     friend, remove friend, unranked match, private message
//   "online_ignored"  the ignored users online ("GUI_L_IgnoreList"): stop
//                     ignoring
// The buttons are active only while a user other than the player is selected
// in the list on the shown tab (updateButtons, which a clicked row, a
// switched tab and the removal of the selected row call).
//
// Main thread only. Building runs the parts' scripts, which may delete the
// window: every step checks that it still exists.
#pragma once

#include "stormgild/gui/kit/guiBitmapTabbook.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiOnlineList;
class GuiIgnoreList;
class GuiFriendsList;
class GuiUserList;
class GuiPressableButton;
class GuiUnrankedButton;

class GuiOnlineWindow : public GuiBitmapTabbook
{
public:
   typedef GuiBitmapTabbook Parent;
   DECLARE_CONOBJECT(GuiOnlineWindow);

   bool onAdd() override;
   void onRemove() override;
   void setExtent(const Point2I& extent) override;
   void selectTabByButton(GuiCallbackBitmapButton* button) override;

   // Activates the nine buttons when name is another user's (and aims the
   // unranked buttons at him); deactivates them for the player or no one.
   void updateButtons(const std::string& name);

   GuiOnlineList* getOnlineList() const { return mOnlineList; }
   GuiIgnoreList* getIgnoreList() const { return mIgnoreList; }
   GuiFriendsList* getFriendsList() const { return mFriendsList; }
   // The buttons in the order ignore, stop ignoring, add friend, remove
   // friend, ignore a friend, private message, friends' private message,
   // unranked, friends' unranked; null for one that is gone.
   std::vector<GuiPressableButton*> getButtons() const;
   GuiUnrankedButton* getUnrankedButton() const;
   GuiUnrankedButton* getFriendUnrankedButton() const;
   // The list on the shown tab, or null.
   GuiUserList* getShownList() const;

private:
   struct ButtonSlot
   {
      SimObjectPtr<GuiPressableButton> button;
      const char* tab;
      S32 fromRight; // its left edge lies this far left of the list's right edge
   };
   void placeButtons();

   SimObjectPtr<GuiOnlineList> mOnlineList;
   SimObjectPtr<GuiIgnoreList> mIgnoreList;
   SimObjectPtr<GuiFriendsList> mFriendsList;
   std::vector<ButtonSlot> mButtons;
};
} // namespace Thaumarchs
