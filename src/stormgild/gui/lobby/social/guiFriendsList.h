// GuiFriendsList ("GUI_L_FriendsList"): the player's friends who are online.
// Added, it lists the online list's users that are in the chat's friend set,
// in the online list's order; the chat adds a friend's row when the server
// confirms a new friend (addFriendById) and removes it when he is dropped or
// leaves. A friend who is not online gets no row. Main thread only.
#pragma once

#include "stormgild/gui/lobby/social/guiUserList.h"

namespace Thaumarchs
{
class GuiFriendsList : public GuiUserList
{
public:
   typedef GuiUserList Parent;
   GuiFriendsList();

   bool onAdd() override;
   void populate() override;
   // The online list's user of that id, when there is one, gets a row.
   void addFriendById(U32 userId);
};
} // namespace Thaumarchs
