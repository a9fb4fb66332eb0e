// The chat connection's handling of status messages: the login result, and
// how the user directory, the friend and ignore sets, the channel list, the
// lobby's user lists and the chat notices follow the server's reports.
#include "stormgild/chat/chatConnection.h"

#include "console/console.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatLines.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/chat/messages/statusMessage.h"
#include "stormgild/chat/userRowList.h"

namespace Thaumarchs::Chat
{
namespace
{
// The channels whose joins and leaves are announced.
constexpr S32 FriendsChannel = 1;
constexpr S32 ConvergenceChannel = 3;

// The three lobby lists a user's row may be in, each when it exists.
std::vector<UserRowList*> lobbyUserLists()
{
   // The pointers are looked up afresh on each call and missing lists are left out, so callers can
   // loop over the result without null tests.
   std::vector<UserRowList*> lists;
   if (UserRowList* online = findOnlineList())
      lists.push_back(online);
   if (UserRowList* ignored = findIgnoreList())
      lists.push_back(ignored);
   if (UserRowList* friends = findFriendsList())
      lists.push_back(friends);
   return lists;
}
} // namespace

void ChatConnection::handleStatusMessage(StatusMessage& message)
{
   // The login result, channel list and join handlers return false when a script callback deleted
   // this object. That result can be dropped here because each of these cases goes straight to the
   // end of the function without touching a member; code added after the switch would have to test
   // it.
   switch (message.mKind)
   {
   case LoginOkKind:
      handleLoginResult(message);
      break;
   case LoginRefusedKind:
      // The reset comes before the callback, so the script finds the connection in state 0.
      // Nothing may follow the callback, which may delete this object.
      reset();
      raise("onChatLoginFailed", {"Incorrect user name or password."});
      break;
   case UserListKind:
      handleUserList(message);
      break;
   case UserStatusKind:
      handleUserStatus(message);
      break;
   case IgnoreListKind:
   case FriendListKind:
      handleIdList(message);
      break;
   case FriendListUpdateKind:
      handleFriendListUpdate(message);
      break;
   case ChannelListKind:
      handleChannelList(message);
      break;
   case JoinKind:
      handleJoin(message);
      break;
   case LeaveKind:
      if (LeaveData* leave = message.payloadAs<LeaveData>())
         mChannels->leave(leave->mChannelId);
      break;
   case ChannelUserListKind:
      handleChannelMembers(message);
      break;
   case ChannelUserStatusKind:
      handleChannelMemberStatus(message);
      break;
   default:
      Con::errorf("Unknown status %d", S32(message.mKind));
      break;
   }
}

bool ChatConnection::handleLoginResult(StatusMessage& message)
{
   // A login result that arrives in state 0 or 1 is ignored, so it cannot lift a dropped
   // connection to logged in. The true only says that this object still exists.
   if (!hasSession())
      return true;
   if (LoginOkData* ok = message.payloadAs<LoginOkData>())
   {
      // The first flag grants both rights. With only mFlagB set the player may mute but not
      // announce; with only mFlagC it is the other way round.
      mMayMute = ok->mFlagA || ok->mFlagB;
      mMayAnnounce = ok->mFlagA || ok->mFlagC;
      mSeesMutes = ok->mFlagD;
      mPlayerName = ok->mAvatarName;
      Con::errorf("Login ok, avatar name is %s", mPlayerName.c_str());
   }
   // State and own status are set before "onLogin" is raised, so that the script already sees a
   // logged-in, available player.
   mState = Available;
   mStatus = StatusOnline;
   mStatusArgument = 1;
   return raise("onLogin");
}

// --- users -----------------------------------------------------------------------------

void ChatConnection::handleUserList(StatusMessage& message)
{
   UserListData* list = message.payloadAs<UserListData>();
   if (!list)
      return;
   // A full list replaces the directory instead of merging into it, and does so even when no
   // online list exists to show it.
   mUsers = std::make_unique<ChatUserDirectory>();
   mUsers->loadUserList(list->mUsers);
   OnlineUserList* online = findOnlineList();
   if (!online)
      return;
   online->clear();
   // The users that hold a name key, in id order.
   std::vector<std::shared_ptr<User>> named;
   // When two users share a name, findByName gives at most one of them, so the pointer comparison
   // keeps the other out of the rows.
   for (const std::shared_ptr<User>& user : mUsers->getAllUsers())
      if (mUsers->findByName(user->name) == user)
         named.push_back(user);
   online->addUsers(named);
}

void ChatConnection::handleUserStatus(StatusMessage& message)
{
   UserStatusData* status = message.payloadAs<UserStatusData>();
   // Until the first full user list there is no directory to apply a change to, so earlier changes
   // are dropped.
   if (!mUsers || !status || !status->mUser)
      return;
   // Filled in by applyUserStatus and used without a null test in the first three cases. Holding a
   // shared pointer keeps a removed user alive until its rows are gone.
   std::shared_ptr<User> user;
   switch (mUsers->applyUserStatus(status->mUser, user))
   {
   case ChatUserDirectory::Change::Updated:
      for (UserRowList* list : lobbyUserLists())
         list->updateUser(user->id);
      // The button knows its target by name, not by id. Any status other than StatusOnline makes
      // the target unavailable.
      if (UserTargetControl* button = findUnrankedAttackButton())
         if (button->getTargetUserName() == user->name)
            button->setTargetAvailable(user->status == StatusOnline);
      break;
   case ChatUserDirectory::Change::Added:
      if (OnlineUserList* online = findOnlineList())
         online->addUser(user);
      break;
   case ChatUserDirectory::Change::Removed:
      // Only the rows go: the id stays in mFriends or mIgnored, so a user who comes back is still
      // a friend or still ignored.
      for (UserRowList* list : lobbyUserLists())
         list->removeUser(user->id);
      break;
   case ChatUserDirectory::Change::None:
      break;
   }
}

void ChatConnection::handleIdList(StatusMessage& message)
{
   bool ignoreList = message.mKind == IgnoreListKind;
   // The received set replaces the old one whole, and before the rebuild below, so that rows built
   // from it show the new ids.
   if (UserIdList* ids = message.payloadAs<UserIdList>())
      (ignoreList ? mIgnored : mFriends) = ids->mIds;
   // The cast gives both branches of the conditional a common pointer type.
   UserRowList* rows = ignoreList ? static_cast<UserRowList*>(findIgnoreList()) : findFriendsList();
   if (rows)
      rows->rebuild();
}

void ChatConnection::handleFriendListUpdate(StatusMessage& message)
{
   UserIdListUpdate* update = message.payloadAs<UserIdListUpdate>();
   if (!update)
      return;
   FriendUserList* friends = findFriendsList();
   if (update->mOperation == UserIdListUpdate::AddOperation)
   {
      // The limit stops only new ids: with MaxUsers friends stored, an unknown id is dropped,
      // while a known one passes and leaves the set unchanged.
      if (!mFriends.count(update->mUserId) && mFriends.size() >= ChatUserDirectory::MaxUsers)
         return;
      mFriends.insert(update->mUserId);
      if (friends)
         friends->addFriend(update->mUserId);
   }
   else if (update->mOperation == UserIdListUpdate::RemoveOperation)
   {
      mFriends.erase(update->mUserId);
      if (friends)
         friends->removeUser(update->mUserId);
   }
}

// --- channels ---------------------------------------------------------------------------

bool ChatConnection::handleChannelList(StatusMessage& message)
{
   if (ChannelListData* list = message.payloadAs<ChannelListData>())
   {
      mChannels->replace(list->mChannels);
      // False means that an "onChannelName" callback deleted this object, so mChatTabs below must
      // not be read any more.
      if (!initChannelNames())
         return false;
   }
   if (mChatTabs)
      mChatTabs->setupTabs(mChannels->getListText());
   return true;
}

bool ChatConnection::handleJoin(StatusMessage& message)
{
   JoinData* join = message.payloadAs<JoinData>();
   if (!join)
      return true;
   // A refused join raises no "onJoin" and leaves mJoinedOnce as it was, so the next accepted join
   // can still count as the first.
   if (!mChannels->join(join->mChannelId, join->mName))
   {
      Con::warnf("The chat server joined the client to more than %u channels: channel %d is left out",
                 U32(ChannelList::MaxChannels), join->mChannelId);
      return true;
   }
   if (!raise("onJoin", {std::to_string(join->mChannelId), join->mName}))
      return false;
   if (mJoinedOnce)
      return true;
   // Later joins have returned above, so the tabs are set up and the notices posted here once per
   // object.
   mJoinedOnce = true;
   std::string listText = mChannels->getListText();
   if (mChatTabs)
      mChatTabs->setupTabs(listText);
   if (ChatWindow* lobbyChat = findLobbyChat())
      lobbyChat->createChannelTabs(listText);
   postFirstJoinNotices();
   return true;
}

void ChatConnection::postFirstJoinNotices()
{
   if (FriendUserList* friends = findFriendsList())
   {
      U32 online = friends->getRowCount();
      postChatNotice(*this, online < 1
                                ? chatPhrase("chat_nofriendsonline")
                                : chatPhrase("chat_friendsonline", {std::to_string(online)}));
   }
   // The player is a member too: counting starts below zero.
   S32 members = -1;
   const ChatChannel& convergence = mChannels->findById(ConvergenceChannel);
   if (mUsers)
      for (const std::shared_ptr<User>& user : mUsers->getAllUsers())
         members += convergence.isMember(user->id) ? 1 : 0;
   if (members > 0)
      postChatNotice(*this, chatPhrase("chat_cvmembersonline", {std::to_string(members)}));
}

void ChatConnection::handleChannelMembers(StatusMessage& message)
{
   ChannelUserListData* members = message.payloadAs<ChannelUserListData>();
   // A missing payload and an unknown channel both end as a null channel, so one test covers them.
   ChatChannel* channel = members ? mChannels->find(members->mChannelId) : nullptr;
   if (!channel)
      return;
   channel->members = members->mMembers;
   if (OnlineUserList* online = findOnlineList())
      online->filterByChannel(members->mChannelId);
}

void ChatConnection::handleChannelMemberStatus(StatusMessage& message)
{
   ChannelUserStatusData* change = message.payloadAs<ChannelUserStatusData>();
   ChatChannel* channel = change ? mChannels->find(change->mChannelId) : nullptr;
   if (!channel)
      return;
   if (mUsers)
   {
      // A channel has no more members than the directory has users.
      if (!change->mJoined)
         channel->members.erase(change->mUserId);
      else if (channel->members.size() < ChatUserDirectory::MaxUsers)
         channel->members.insert(change->mUserId);
   }
   // With four or more channels the notices follow channel 3, with three or fewer channel 4.
   S32 convergenceChannel = mChannels->size() > 3 ? ConvergenceChannel : 4;
   // The two conditions exclude each other through isFriend: a friend who enters both channels is
   // announced for channel 1 alone, anyone else only for the other channel.
   bool friendsChannel = change->mChannelId == FriendsChannel && isFriend(change->mUserId);
   bool othersChannel = change->mChannelId == convergenceChannel && !isFriend(change->mUserId);
   std::shared_ptr<User> user = mUsers ? mUsers->findById(change->mUserId) : nullptr;
   // The change carries only an id, so a user missing from the directory gets no notice. The name
   // is neutralised because markup in it would otherwise take effect in the chat text.
   if ((friendsChannel || othersChannel) && user)
      postChatNotice(*this, chatPhrase(change->mJoined ? "chat_loggedin" : "chat_loggedout",
                                       {neutraliseMLText(user->name)}));
   if (OnlineUserList* online = findOnlineList())
      online->filterByChannel(change->mChannelId);
}
} // namespace Thaumarchs::Chat
