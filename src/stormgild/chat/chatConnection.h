// The chat client: the client's one connection to the chat server, beside the
// game-server connection. A newcomer starts here.
//
// ChatConnection (script class "ChatConnection") is a singleton SimObject. It
// opens a plain TCP connection (the chat server's protocol: no TLS), logs in
// by challenge and response with the game account's name and password, polls
// its socket from simulation events on the main thread and hands each message
// to its handler; it sends channel and private messages, commands,
// announcements, mute requests and the own status. It owns what the client
// knows of the chat world: the user directory (chatUserDirectory.h), the
// channel list (channelList.h), the friend and ignore sets and the chat tab
// texts (chatTabStore.h). Scripts drive it through its script methods and
// hear back through callbacks on the object; the screens are reached through
// chatScreens.h; the slash commands are parsed by commandParser.h; the wire
// format is messages/chatMessage.h.
//
// States: 0 not connected; 1 connecting: the name look-up and the connect
// run on a thread of their own (backgroundConnect.h), for at most the
// connect time-out, and the poll (every ConnectPollMs) takes the outcome; 2
// connected, not logged in (polled every 500 ms); 3 logged in, player
// available (200 ms); 4 logged in, player busy in a match or mission
// (1000 ms). connect goes 0 -> 1, checkConnected 1 -> 2, the login result
// 2 -> 3, the own status 3 <-> 4, and reset (log-out, refused login, any
// error) -> 0.
//
// The login hash: SHA-1 of the password's UTF-16 code units cut to bytes,
// and SHA-256 of the user name, the challenge and that hash as upper-case
// hexadecimal. It is the chat server's own unsalted scheme: it lives only in
// this class, is never logged and serves no other purpose; the hash and every
// copy of the password or the challenge text are zeroed once done with.
//
// A poll handles at most MaxMessagesPerPoll messages: the main loop never
// waits long on what the server sends, however fast it sends. Reading stops
// while whole frames wait, so the server meets the socket's back-pressure.
//
// Sending never waits for the server: frames queue (sendQueue.h) and go out
// as the socket takes them; a server that stops reading ends the connection
// ("onDisconnected") at the next poll once MaxUnsentBytes would wait.
//
// Main thread only. Any script callback may delete this object: after each
// one the connection checks that it still exists and stops when it does not.
#pragma once

#include "console/simObjects/simObject.h"
#include "stormgild/chat/chatInbox.h"
#include "stormgild/gameserver/wire/sendQueue.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class BackgroundConnect;
class Socket;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs::Chat
{
class Announcement;
class ChannelList;
class ChannelMessage;
class ChatMessage;
class ChatTabStore;
class ChatUserDirectory;
class CommandParser;
class LoginChallenge;
class PrivateMessage;
class StatusMessage;
class SystemMessage;
struct User;

class ChatConnection : public SimObject
{
public:
   typedef SimObject Parent;

   enum State : U32
   {
      NotConnected = 0,
      Connecting = 1,
      Connected = 2,
      Available = 3,
      Busy = 4,
   };
   // Poll intervals in simulation milliseconds.
   static constexpr U32 AvailablePollMs = 200;
   static constexpr U32 BusyPollMs = 1000;
   static constexpr U32 LoginPollMs = 500;
   static constexpr U32 ConnectPollMs = 50;
   // Most bytes one poll reads; a larger frame completes over several polls.
   static constexpr U32 PollReadBytes = 1u << 20;
   // Most messages one poll handles: each may show a whole chat tab again,
   // so a flood of small frames is taken a few at a time, and the next poll
   // follows after BacklogPollMs while frames wait.
   static constexpr U32 MaxMessagesPerPoll = 32;
   static constexpr U32 BacklogPollMs = 50;
   // How long connect waits for the server to answer, in milliseconds,
   // unless "$Pref::ChatServer::ConnectTimeout" names another positive time;
   // then it fails with "Server connection timeout".
   static constexpr S32 DefaultConnectTimeoutMs = 10000;
   // How long the rest of a started frame may keep the server silent.
   static constexpr U32 ReceiveTimeoutMs = 30000;
   // Longest mute sent, in milliseconds (about 24 days): positive whether
   // the server reads the duration as signed or unsigned.
   static constexpr U32 MaxMuteMs = 0x7FFFFFFF;
   // The most bytes of sent frames that may wait for the server to take
   // them: room for a few of the longest the client sends.
   static constexpr size_t MaxUnsentBytes = 256 * 1024;
   static constexpr const char* UnsentOverflowText =
      "The chat server does not take what is sent to it.";

   ChatConnection();
   ~ChatConnection() override;
   DECLARE_CONOBJECT(ChatConnection);

   // The singleton, created and registered on first use; null when the
   // registration fails. findInstance never creates it.
   static ChatConnection* getInstance();
   static ChatConnection* findInstance();
   // Zeroes the stored password hash (it logs in as well as the password
   // would): the crash handler calls it, so it allocates nothing.
   static void wipeCredentialsForCrash() noexcept;

   // --- the connection ---------------------------------------------------------
   // Starts opening the connection; the polls complete it (logging in with
   // the game login's credentials while the title screen is up), or raise
   // "onConnectFailed" with the reason. False when already connected or
   // connecting. A probe waits for the connection and answers whether it
   // opened (nothing more happens).
   bool connect(const std::string& host, U16 port);
   // Takes the connect's outcome once it is there (a later poll otherwise).
   void checkConnected();
   // Keeps the account name and the password's hash for the chat login.
   void storeCredentials(const std::string& userName, const std::string& password);
   bool hasStoredCredentials() const { return !mUserName.empty() && !mPasswordHash.empty(); }
   // Starts the login exchange; stored credentials take precedence. While
   // connecting, the login waits for the connection.
   void login(const std::string& userName, const std::string& password);
   void answerChallenge(const LoginChallenge& challenge);
   // Reads and handles what the server sent, then schedules the next poll.
   void poll();
   void logout();
   // Drops the connection and the login state (the friend list, channel
   // list, tab texts, credentials and own status stay).
   void reset();
   // With probe only set, connect neither completes nor polls and logout
   // sends nothing: a reachability check.
   void setProbeOnly(bool probeOnly) { mProbeOnly = probeOnly; }
   // The chat part of the connection test: connects to $Pref::ChatServer::IP
   // on $Pref::ChatServer::Port as a probe and logs out again; whether the
   // connection could be opened.
   bool testConnection();

   // --- sending ----------------------------------------------------------------
   void setStatus(U32 argument, U16 status);
   void sendMessage(S32 channelId, const std::string& text);
   void sendPrivateMessage(const PrivateMessage& message);
   void sendCommand(CommandParser& parser);
   // Sends the command (IgnoreCommand, AddFriendCommand, RemoveFriendCommand)
   // about one user, the name carried as it is: a name never becomes part of
   // a command line, whatever it holds. An empty name sends nothing.
   void sendUserCommand(U16 code, const std::string& userName);
   void sendAnnouncement(const std::string& text);
   void mute(S32 minutes, const std::shared_ptr<User>& user);
   void unmute(const std::shared_ptr<User>& user);
   void joinGeneralChannel(S32 zone);
   // Calls "onChannelName" (id, name) for every channel in id order; false
   // when a callback deleted this object.
   bool initChannelNames();

   // --- what it knows ----------------------------------------------------------
   U32 getState() const { return mState; }
   // Connected to the server, logged in or not (states 2 to 4).
   bool hasSession() const { return mState >= Connected && mState <= Busy; }
   const std::string& getPlayerName() const { return mPlayerName; }
   const std::string& getLastTell() const { return mLastTell; }
   // Null until the first full user list and after a reset.
   ChatUserDirectory* getUsers() const { return mUsers.get(); }
   ChannelList& getChannels() const { return *mChannels; }
   // Null until connected and after a log-out.
   ChatTabStore* getChatTabs() const { return mChatTabs.get(); }
   const std::set<U32>& getFriends() const { return mFriends; }
   const std::set<U32>& getIgnored() const { return mIgnored; }
   bool isFriend(U32 userId) const { return mFriends.count(userId) != 0; }
   bool isIgnored(U32 userId) const { return mIgnored.count(userId) != 0; }
   // The lobby's ignore buttons keep the set in step with the "/ignore"
   // commands they send, until the server's next ignore list replaces it.
   void addIgnoredUser(U32 userId) { mIgnored.insert(userId); }
   void removeIgnoredUser(U32 userId) { mIgnored.erase(userId); }
   U16 getStatus() const { return mStatus; }
   U32 getStatusArgument() const { return mStatusArgument; }
   bool mayAnnounce() const { return mMayAnnounce; }
   bool mayMute() const { return mMayMute; }
   bool seesMutes() const { return mSeesMutes; }

   // Upper-case hexadecimal SHA-1 of the password's UTF-16 units cut to bytes.
   static std::string hashPassword(const std::string& password);
   // Own status code of a script name ("ONLINE", "AFK", ...); 0 for others.
   static U16 statusCodeOf(const char* name);

   // --- handlers of received messages -------------------------------------------
   void handleStatusMessage(StatusMessage& message);
   void handleChannelMessage(const ChannelMessage& message);
   void handlePrivateMessage(const PrivateMessage& message);
   void handleAnnouncement(const Announcement& message);
   void handleSystemMessage(const SystemMessage& message);

   // Calls the script method callback on this object with the arguments;
   // false when the call deleted this object (nothing may touch it then).
   bool raise(const char* callback, const std::vector<std::string>& arguments = {});

   bool onAdd() override;
   void onRemove() override;

private:
   void schedulePoll(U32 delayMs);
   void cancelPoll();
   // The connect's socket once it is connected, or null; a failed connect
   // has been reset and told ("onConnectFailed").
   std::shared_ptr<GameServer::Socket> takeConnectedSocket();
   // One step of a poll: reads, then handles the next whole frame; false
   // when there is none or the connection is gone.
   bool pollOnce(U32& budget);
   // True when this object survived the handler.
   bool dispatch(ChatMessage& message);
   // Queues message's frame and sends what the socket takes now.
   void sendFrame(const ChatMessage& message);
   // Sends a message of the login exchange; a failure drops the connection.
   void sendForLogin(const ChatMessage& message);
   // Sends message; a failure is written as "<what>: <reason>" or "<what>."
   // at error level, leaves the connection as it is and gives false.
   bool sendReporting(const ChatMessage& message, const char* what);

   // The status kinds of the login result and of the lists.
   bool handleLoginResult(StatusMessage& message);
   void handleUserList(StatusMessage& message);
   void handleUserStatus(StatusMessage& message);
   void handleIdList(StatusMessage& message);
   void handleFriendListUpdate(StatusMessage& message);
   bool handleChannelList(StatusMessage& message);
   bool handleJoin(StatusMessage& message);
   void handleChannelMembers(StatusMessage& message);
   void handleChannelMemberStatus(StatusMessage& message);
   void postFirstJoinNotices();

   std::shared_ptr<GameServer::Socket> mSocket;
   // The connect under way, while connecting, and whether a login waits for
   // it.
   std::unique_ptr<GameServer::BackgroundConnect> mConnecting;
   bool mLoginWhenConnected = false;
   U32 mState = NotConnected;
   U32 mPollEvent = 0;
   std::unique_ptr<ChatUserDirectory> mUsers;
   std::unique_ptr<ChatTabStore> mChatTabs;
   std::string mPlayerName;
   std::string mLastTell;
   std::shared_ptr<ChannelList> mChannels;
   bool mMayAnnounce = false;
   bool mMayMute = false;
   bool mSeesMutes = false;
   bool mProbeOnly = false;
   bool mJoinedOnce = false;
   std::string mUserName;
   std::string mPasswordHash;
   U32 mStatusArgument = 0;
   U16 mStatus = 2;
   std::set<U32> mIgnored;
   std::set<U32> mFriends;
   ChatInbox mInbox;
   GameServer::SendQueue mOutbox{MaxUnsentBytes, UnsentOverflowText};
   U32 mLastReceiveTime = 0; // simulation time of the last bytes received
};
} // namespace Thaumarchs::Chat
