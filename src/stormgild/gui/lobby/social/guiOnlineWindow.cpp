/*
 * Builds the tabbed window of chat users and keeps its buttons in step with the list on show.
 * onAdd makes the three lists first, then the tabs, then the buttons, since the lists go into the
 * tabs and most buttons are handed the list they work on. Resizing sizes the lists before the
 * buttons, whose places derive from the lists' extents. Switching a tab reads the selected user of
 * the newly shown list and passes the name to updateButtons, which sets the state of the buttons
 * on all tabs at once.
 */
#include "stormgild/gui/lobby/social/guiOnlineWindow.h"

#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gui/lobby/social/guiFriendsList.h"
#include "stormgild/gui/lobby/social/guiPMButton.h"
#include "stormgild/gui/lobby/social/guiUserListButtons.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiOnlineWindow);

namespace
{
// These names are also the keys by which getShownList and placeButtons find a tab's list, so a tab
// must be added under the same name.
const char* const kOnlineTab = "online_onlines";
const char* const kFriendsTab = "online_friends";
const char* const kIgnoredTab = "online_ignored";
const char* const kImages = "vexa/client/gui/lobby/images/";
const Point2I kOnlineTabButton(32, 27);
const Point2I kButton(20, 20);
// The lists are this much smaller than the window.
const Point2I kListInset(16, 56);
const Point2I kListAt(9, 9);

std::string image(const char* name)
{
   return std::string(kImages) + name;
}
} // namespace

bool GuiOnlineWindow::onAdd()
{
   SimObjectPtr<GuiOnlineWindow> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // A window of 300 x 400 gets lists of 284 x 344; setExtent applies the same inset later.
   const Point2I listExtent = getExtent() - kListInset;
   // The lists are built without a parent here and join the window only through addControlToTab
   // below, once their tabs exist.
   auto makeList = [&](auto* list, const char* name) {
      list->setPosition(kListAt);
      list->setExtent(listExtent);
      return buildScreenChild(nullptr, list, name, {{"profile", "gui_profile_scroll"}});
   };
   mOnlineList = makeList(new GuiOnlineList, "GUI_L_OnlineList");
   if (self)
      mIgnoreList = makeList(new GuiIgnoreList, "GUI_L_IgnoreList");
   if (self)
      mFriendsList = makeList(new GuiFriendsList, "GUI_L_FriendsList");

   // Stops adding tabs as soon as a script has deleted the window.
   for (const auto& [tab, picture] : {std::pair{kOnlineTab, "tab_online"},
                                      std::pair{kFriendsTab, "tab_friends"},
                                      std::pair{kIgnoredTab, "tab_ignored"}})
      if (self)
         addTab(tab, image(picture).c_str(), kOnlineTabButton);
   if (!self)
      return true;
   setTabTooltip(kOnlineTab, twoPartTooltip("lobby_online_onlines_h", "lobby_online_onlines"));
   setTabTooltip(kIgnoredTab, twoPartTooltip("lobby_online_ignored_h", "lobby_online_ignored"));
   setTabTooltip(kFriendsTab, twoPartTooltip("lobby_online_friends_h", "lobby_online_friends"));
   selectTab(kOnlineTab);
   if (self)
      addControlToTab(kOnlineTab, mOnlineList);
   if (self)
      addControlToTab(kIgnoredTab, mIgnoreList);
   if (self)
      addControlToTab(kFriendsTab, mFriendsList);
   if (!self)
      return true;

   // One row for each button: the control, its screen name, its picture, the tab it stands on, and
   // its distance from the list's right edge as used by placeButtons.
   struct Made
   {
      GuiPressableButton* button;
      const char* name;
      const char* picture;
      const char* tab;
      S32 fromRight;
   };
   // The order matters: firstPlace runs parallel to this table, getButtons returns the buttons in
   // this order, and the two unranked buttons are fetched by their positions 7 and 8. A new row
   // belongs at the end, with an entry in firstPlace.
   const Made made[] = {
       {new GuiIgnoreButton(mOnlineList), "GUI_L_IgnoreButton", "onlinelist_ignore", kOnlineTab, 15},
       {new GuiUnignoreButton(mIgnoreList), "GUI_L_UnignoreButton", "onlinelist_unignore",
        kIgnoredTab, 173},
       {new GuiAddFriendButton(mOnlineList), "GUI_L_AddFriendButton", "onlinelist_addfriend",
        kOnlineTab, 149},
       {new GuiRemoveFriendButton(mFriendsList), "GUI_L_RemoveFriendButton",
        "onlinelist_removefriend", kFriendsTab, 39},
       {new GuiIgnoreFriendButton(mFriendsList), "GUI_L_IgnoreFriendButton", "onlinelist_ignore",
        kFriendsTab, 15},
       {new GuiPMButton(mOnlineList), "GUI_L_PMButton", "onlinelist_tell", kOnlineTab, 173},
       {new GuiPMButton(mFriendsList), "GUI_L_FriendsPMButton", "onlinelist_tell", kFriendsTab, 173},
       {new GuiUnrankedButton, "GUI_L_UnrankedButton", "onlinelist_unranked", kOnlineTab, 125},
       {new GuiUnrankedButton, "GUI_L_FriendUnrankedButton", "onlinelist_unranked", kFriendsTab,
        149},
   };
   // Where the buttons stand until the first resize: W and H are the
   // lists' width and height.
   const Point2I firstPlace[] = {{listExtent.x - 13, listExtent.y - 1},
                                 {listExtent.x - 13, listExtent.y - 1},
                                 {listExtent.x - 55, listExtent.y - 1},
                                 {listExtent.x - 13, listExtent.y - 1},
                                 {0, 0},
                                 {listExtent.x - 34, listExtent.y - 1},
                                 {listExtent.x - 34, listExtent.y - 1},
                                 {0, 0},
                                 {0, 0}};
   for (size_t i = 0; i < std::size(made); ++i)
   {
      GuiPressableButton* button = made[i].button;
      // All nine buttons were allocated with the table, before any was built. If the window goes
      // away midway, the remaining ones have no owner and are deleted here.
      if (!self)
      {
         delete button;
         continue;
      }
      button->setExtent(kButton);
      button->setPosition(firstPlace[i]);
      SimObjectPtr<GuiPressableButton> built = buildScreenChild<GuiPressableButton>(
          nullptr, button, made[i].name, {{"bitmap", image(made[i].picture).c_str()}});
      mButtons.push_back(ButtonSlot{built, made[i].tab, made[i].fromRight});
      if (built && self)
         addControlToTab(made[i].tab, built);
   }
   return true;
}

void GuiOnlineWindow::onRemove()
{
   // The buttons go before the lists, because most of them were constructed with a pointer to one.
   for (ButtonSlot& slot : mButtons)
      deleteIfSet(slot.button);
   mButtons.clear();
   deleteParts(mOnlineList, mIgnoreList, mFriendsList);
   Parent::onRemove();
}

void GuiOnlineWindow::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   layoutTabs();
   SimObjectPtr<GuiOnlineWindow> self = this;
   // Sized from getExtent rather than from the argument, so the lists follow whatever extent the
   // parent settled on. Lists that don't exist yet, as before onAdd, are skipped.
   for (GuiUserList* list : {static_cast<GuiUserList*>(mOnlineList),
                             static_cast<GuiUserList*>(mIgnoreList),
                             static_cast<GuiUserList*>(mFriendsList)})
      if (list && self)
         list->setExtent(getExtent() - kListInset);
   // Must follow the loop above: the button positions are computed from the lists' new extents.
   if (self)
      placeButtons();
}

GuiUserList* GuiOnlineWindow::getShownList() const
{
   const S32 index = getSelectedIndex();
   // A negative index means that no tab is selected.
   if (index < 0)
      return nullptr;
   // The cast only gives this const method access to getTabs; the tab's name is read and nothing
   // is changed.
   const std::string& name = const_cast<GuiOnlineWindow*>(this)->getTabs()[size_t(index)].name;
   if (name == kOnlineTab)
      return mOnlineList;
   if (name == kIgnoredTab)
      return mIgnoreList;
   if (name == kFriendsTab)
      return mFriendsList;
   return nullptr;
}

// Places each button relative to its own tab's list. With a list of 284 x 344, a distance of 15
// gives (269, 342) and 39 gives (245, 342): steps of 24 leave a gap of 4 between buttons 20 wide.
// A tab name that is neither the online nor the friends tab falls to the ignored list.
void GuiOnlineWindow::placeButtons()
{
   for (ButtonSlot& slot : mButtons)
   {
      GuiPressableButton* button = slot.button;
      GuiUserList* list = std::string(slot.tab) == kOnlineTab    ? static_cast<GuiUserList*>(mOnlineList)
                          : std::string(slot.tab) == kFriendsTab ? static_cast<GuiUserList*>(mFriendsList)
                                                                 : static_cast<GuiUserList*>(mIgnoreList);
      if (button && list)
         button->setPosition(Point2I(list->getExtent().x - slot.fromRight, list->getExtent().y - 2));
   }
}

void GuiOnlineWindow::selectTabByButton(GuiCallbackBitmapButton* button)
{
   SimObjectPtr<GuiOnlineWindow> self = this;
   Parent::selectTabByButton(button);
   if (!self)
      return;
   // Each list keeps its own selection, so the buttons must be set anew for the list now on show.
   // With no list or no selected user the empty name deactivates them.
   GuiUserList* list = getShownList();
   std::shared_ptr<Chat::User> user = list ? list->getSelectedUser() : nullptr;
   updateButtons(user ? user->name : std::string());
}

void GuiOnlineWindow::updateButtons(const std::string& name)
{
   Chat::ChatConnection* chat = Chat::ChatConnection::findInstance();
   // Without a chat connection the player's own name counts as empty, so any non-empty name
   // activates the buttons.
   const bool enabled = !name.empty() && name != (chat ? chat->getPlayerName() : std::string());
   for (GuiPressableButton* button : getButtons())
      if (button)
         button->setActive(enabled);
   // The unranked buttons keep their previous target here; they are inactive until a later call
   // with another user's name sets a new one.
   if (!enabled)
      return;
   for (GuiUnrankedButton* unranked : {getUnrankedButton(), getFriendUnrankedButton()})
      if (unranked)
         unranked->mTargetName = name;
}

std::vector<GuiPressableButton*> GuiOnlineWindow::getButtons() const
{
   std::vector<GuiPressableButton*> buttons;
   // A button that is gone still takes its place as null, which keeps the positions fixed; callers
   // must test each entry.
   for (const ButtonSlot& slot : mButtons)
      buttons.push_back(slot.button);
   return buttons;
}

GuiUnrankedButton* GuiOnlineWindow::getUnrankedButton() const
{
   // The size test covers the time before the buttons are built and after onRemove has cleared
   // them. For a button deleted on its own, the cast of a null pointer gives null.
   return mButtons.size() > 7 ? dynamic_cast<GuiUnrankedButton*>(mButtons[7].button.getObject())
                              : nullptr;
}

GuiUnrankedButton* GuiOnlineWindow::getFriendUnrankedButton() const
{
   return mButtons.size() > 8 ? dynamic_cast<GuiUnrankedButton*>(mButtons[8].button.getObject())
                              : nullptr;
}
} // namespace Thaumarchs
