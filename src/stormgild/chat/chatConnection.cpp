/*
 * Runs the chat session from one simulation event that poll() posts again each time. A poll
 * finishes the connect or flushes the outbox, takes whole frames from the inbox and dispatches
 * them, with mState choosing the branch and the next delay. Logging in takes two steps: login()
 * announces it and answerChallenge() proves the password by a hash. Failures call reset() before
 * the script callback, so that the script meets a closed session. A callback may delete the
 * connection, hence the SimObjectPtr guards around such calls.
 */
#include "stormgild/chat/chatConnection.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/unicode.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatInternal.h"
#include "stormgild/chat/chatLines.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/chat/messages/statusMessage.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/wire/backgroundConnect.h"
#include "stormgild/gameserver/wire/bioSocket.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/digest.h"
#include "stormgild/utility/secureWipe.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace Thaumarchs::Chat
{
IMPLEMENT_CONOBJECT(ChatConnection);

namespace
{
// Clears itself when the object is deleted, so findInstance() answers null then instead of a
// dangling pointer.
SimObjectPtr<ChatConnection> gInstance;

// Runs the next poll of the connection that posted it, if it still exists.
class ChatConnectionEvent : public SimEvent
{
public:
   // The event is posted to the root group, not to the connection, so it can outlive it and must
   // hold it weakly.
   explicit ChatConnectionEvent(ChatConnection* connection) : mConnection(connection) {}
   void run(SimObject*) override
   {
      if (!mConnection.isNull())
         mConnection->poll();
   }

private:
   SimObjectPtr<ChatConnection> mConnection;
};

struct StatusName
{
   const char* name;
   U16 code;
};
const StatusName kStatusNames[] = {
    {"ONLINE", StatusOnline},     {"OFFLINE", StatusOffline},
    {"PLAYING", StatusPlaying},   {"REQUESTING", StatusRequesting},
    {"RMISSION", StatusRMission}, {"MISSION", StatusMission},
    {"AFK", StatusAfk},
};
} // namespace

ChatConnection::ChatConnection() : mChannels(std::make_shared<ChannelList>()) {}

ChatConnection::~ChatConnection()
{
   // Overwrites the hash before the string gives its memory back.
   wipeString(mPasswordHash);
}

ChatConnection* ChatConnection::getInstance()
{
   return registeredSingleton(gInstance);
}

ChatConnection* ChatConnection::findInstance()
{
   return gInstance;
}

// Looks only at the existing instance and never creates one.
void ChatConnection::wipeCredentialsForCrash() noexcept
{
   if (ChatConnection* connection = gInstance)
      wipeString(connection->mPasswordHash);
}

bool ChatConnection::onAdd()
{
   return Parent::onAdd();
}

void ChatConnection::onRemove()
{
   // Comes before the parent's removal, so the pending poll, the connect and the socket are gone
   // before the object leaves the simulation.
   reset();
   Parent::onRemove();
}

bool ChatConnection::raise(const char* callback, const std::vector<std::string>& arguments)
{
   // False means the callback deleted this connection; the caller must then return without
   // touching a member.
   SimObjectPtr<ChatConnection> self(this);
   // The empty second entry is the slot Con::execute() fills with the object's id. The other
   // pointers refer into arguments, which outlives the call.
   std::vector<const char*> argv = {callback, ""};
   for (const std::string& argument : arguments)
      argv.push_back(argument.c_str());
   Con::execute(this, S32(argv.size()), argv.data());
   return !self.isNull();
}

std::string ChatConnection::hashPassword(const std::string& password)
{
   // An empty hash means that no password is stored, which login() and answerChallenge() test for.
   if (password.empty())
      return "";
   // UTF-8 text never needs more UTF-16 units than it has bytes; the extra one holds the
   // terminator.
   std::vector<UTF16> units(password.size() + 1);
   U32 count = convertUTF8toUTF16(reinterpret_cast<const UTF8*>(password.c_str()), units.data(),
                                  U32(units.size()));
   std::vector<U8> bytes(count);
   // Only the low byte of each unit is hashed: U+00E9 gives E9 and U+20AC gives AC. Any change
   // here changes the hash of the same password.
   for (U32 i = 0; i < count; ++i)
      bytes[i] = U8(units[i] & 0xFF);
   std::string hash = GameServer::toHexUpper(GameServer::sha1OfBuffer(bytes.data(), bytes.size()));
   // The password's copies go before their memory is let go.
   explicit_bzero(units.data(), units.size() * sizeof(UTF16));
   // Unlike a plain memset before a release, explicit_bzero is not removed by the optimiser.
   explicit_bzero(bytes.data(), bytes.size());
   return hash;
}

// The comparison is exact, with case. An unknown name gives StatusInvalid, which setStatus()
// refuses to send.
U16 ChatConnection::statusCodeOf(const char* name)
{
   for (const StatusName& entry : kStatusNames)
      if (std::strcmp(entry.name, name) == 0)
         return entry.code;
   return StatusInvalid;
}

// --- connecting and logging in --------------------------------------------------------

// The socket is made here; the look-up and the connect run on the connect's
// own thread, within the connect time-out ("Server connection timeout"
// once it is over). A probe waits for them: it must answer.
bool ChatConnection::connect(const std::string& host, U16 port)
{
   // A running connect or an open session is left as it is, and no callback is raised.
   if (mState != NotConnected || mConnecting)
      return false;
   try
   {
      mSocket.reset();
      mUsers.reset();
      mInbox.clear();
      mOutbox.clear();
      auto socket = std::make_shared<GameServer::BIOSocket>();
      S32 timeout = Con::getIntVariable("$Pref::ChatServer::ConnectTimeout", DefaultConnectTimeoutMs);
      // Zero or a negative preference falls back to the default time-out.
      socket->setConnectTimeout(timeout > 0 ? timeout : S32(DefaultConnectTimeoutMs));
      mConnecting = std::make_unique<GameServer::BackgroundConnect>(socket, host, port);
      mChatTabs = std::make_unique<ChatTabStore>();
      // A probe blocks the caller until the attempt is over. mState stays NotConnected for it and
      // no poll is posted.
      if (mProbeOnly)
      {
         mConnecting->waitUntilDone();
         mSocket = takeConnectedSocket();
         return mSocket != nullptr;
      }
      // Set before the poll is posted, because poll() goes to checkConnected() only in this state.
      mState = Connecting;
      schedulePoll(ConnectPollMs);
      return true;
   }
   catch (const std::exception& error)
   {
      // The session is cleared first, so a script that connects again from the callback is not
      // refused or wiped afterwards.
      reset();
      raise("onConnectFailed", {error.what()});
   }
   catch (...)
   {
      reset();
      raise("onConnectFailed");
   }
   return false;
}

std::shared_ptr<GameServer::Socket> ChatConnection::takeConnectedSocket()
{
   // Moving the attempt out leaves mConnecting empty before any callback runs, and keeps the
   // attempt alive while its socket or error is read.
   std::unique_ptr<GameServer::BackgroundConnect> finished = std::move(mConnecting);
   if (std::shared_ptr<GameServer::Socket> socket = finished->takeSocket())
      return socket;
   const std::string reason = finished->getError();
   reset();
   raise("onConnectFailed", {reason});
   return nullptr;
}

void ChatConnection::checkConnected()
{
   try
   {
      if (mConnecting)
      {
         // Only looks and comes back later; the time-out is the background connect's own, so no
         // time is counted here.
         if (!mConnecting->isDone())
         {
            schedulePoll(ConnectPollMs);
            return;
         }
         SimObjectPtr<ChatConnection> self(this);
         mSocket = takeConnectedSocket();
         if (self.isNull() || !mSocket)
            return;
      }
      if (!mSocket || !mSocket->isConnectComplete())
      {
         mSocket.reset();
         mState = NotConnected;
         raise("onConnectFailed", {"Server connection timeout"});
         return;
      }
      // Neither reads nor writes ever wait: the inbox takes what has come,
      // the outbox keeps what the server has not taken yet.
      mSocket->setBlocking(false);
      // Must precede login(), which in the Connecting state would only note the request again.
      mState = Connected;
      // The wait for the rest of a frame is measured from this time, so it must not start from an
      // earlier session's value.
      mLastReceiveTime = Sim::getCurrentTime();
      // After the game login the chat logs in with the same credentials; a
      // login asked for while connecting goes out now.
      GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
      const bool afterGameLogin = GameServer::findMainMenu() && coupling;
      if (afterGameLogin || std::exchange(mLoginWhenConnected, false))
      {
         SimObjectPtr<ChatConnection> self(this);
         // Empty strings make login() use the credentials it stored while the connect was under
         // way.
         login(afterGameLogin ? coupling->getUserName() : std::string(),
               afterGameLogin ? coupling->getPassword() : std::string());
         // A failed login has already reset the session, and polling on would find no socket.
         if (self.isNull() || mState == NotConnected)
            return;
      }
      schedulePoll(AvailablePollMs);
   }
   catch (const std::exception& error)
   {
      Con::errorf("Communication error: %s", error.what());
      reset();
      raise("onConnectFailed", {error.what()});
   }
   catch (...)
   {
      Con::errorf("Unknown communication error");
      reset();
      raise("onConnectFailed", {"Unknown communication error"});
   }
}

void ChatConnection::storeCredentials(const std::string& userName, const std::string& password)
{
   mUserName = userName;
   // Wiped before the assignment, which might otherwise release the old buffer with the hash still
   // in it.
   wipeString(mPasswordHash);
   mPasswordHash = hashPassword(password);
}

void ChatConnection::login(const std::string& userName, const std::string& password)
{
   if (mState == Connecting)
   {
      // The connect is under way: the login follows once it is open.
      if (!hasStoredCredentials() && !userName.empty() && !password.empty())
         storeCredentials(userName, password);
      mLoginWhenConnected = true;
      return;
   }
   if (!mSocket || mState != Connected)
   {
      Con::errorf("Can not login: Not connected");
      return;
   }
   // Stored credentials win over the arguments. They survive reset(), so a later login can go
   // without them, until logout() clears them.
   bool stored = !mUserName.empty() && !mPasswordHash.empty();
   if (!stored && (userName.empty() || password.empty()))
   {
      showChatMessageBox("Login failed", "You need to enter both username and password");
      reset();
      return;
   }
   if (!stored)
      storeCredentials(userName, password);
   // This first message carries neither name nor hash; both come into play when the server's
   // challenge arrives.
   sendForLogin(LoginMessage());
}

void ChatConnection::sendForLogin(const ChatMessage& message)
{
   // A login that can't be sent ends the session. The reason goes to the console only, with no
   // script callback.
   if (!sendReporting(message, "Chat server login failed"))
      reset();
}

void ChatConnection::answerChallenge(const LoginChallenge& challenge)
{
   // Points to string literals, so the text is still valid after reset().
   const char* refusal = nullptr;
   if (mUserName.empty() || mPasswordHash.empty())
      refusal = "You need to enter both username and password";
   else if (challenge.mChallenge.empty())
      refusal = "Incorrect login challenge. This is most likely a bug.";
   if (refusal)
   {
      reset();
      raise("loginFailed", {refusal});
      return;
   }
   // The order and the upper-case hex are part of the answer: name Ann and challenge bytes 0A FF
   // hash "Ann0AFF" followed by the password hash. The hash itself is not sent.
   std::string text = mUserName + GameServer::toHexUpper(challenge.mChallenge) + mPasswordHash;
   std::vector<U8> response = GameServer::sha256OfString(text.c_str());
   // The joined text contains the password hash, so it is wiped as soon as the response is made.
   wipeString(text);
   sendForLogin(LoginChallengeResponse(mUserName, std::move(response)));
}

bool ChatConnection::testConnection()
{
   SimObjectPtr<ChatConnection> self(this);
   // Makes connect() wait for its result, and keeps logout() from sending a frame or clearing the
   // chat windows. While a session is open connect() refuses, and the answer is false.
   setProbeOnly(true);
   bool reached = connect(Con::getVariable("$Pref::ChatServer::IP"),
                          U16(Con::getIntVariable("$Pref::ChatServer::Port", 0)));
   // Closes the probe's socket; this also clears the stored credentials and raises "onLogout".
   if (reached && !self.isNull())
      logout();
   if (!self.isNull())
      setProbeOnly(false);
   return reached;
}

// --- polling ------------------------------------------------------------------------------

void ChatConnection::schedulePoll(U32 delayMs)
{
   // At most one poll is pending; a second request keeps the earlier one and its time.
   if (mPollEvent != 0)
      return;
   mPollEvent = Sim::postEvent(Sim::getRootGroup(), new ChatConnectionEvent(this),
                               Sim::getCurrentTime() + delayMs);
}

void ChatConnection::cancelPoll()
{
   if (mPollEvent != 0)
      Sim::cancelEvent(mPollEvent);
   mPollEvent = 0;
}

void ChatConnection::poll()
{
   // The event that is running is used up. With its id left in place schedulePoll() would do
   // nothing and polling would stop.
   mPollEvent = 0;
   if (mState == Connecting)
   {
      checkConnected();
      return;
   }
   if (!mSocket)
   {
      Con::errorf("Connection error: No socket.");
      mState = NotConnected;
      return;
   }
   SimObjectPtr<ChatConnection> self(this);
   bool backlog = false;
   try
   {
      // Frames the server did not take earlier go out before anything new is read.
      mOutbox.flush(*mSocket);
      // One byte budget for the whole poll, passed by reference so that each pollOnce() takes its
      // share. Together with the message limit it bounds the time spent in one frame of the game.
      U32 budget = PollReadBytes;
      U32 taken = 0;
      while (taken < MaxMessagesPerPoll && pollOnce(budget))
         ++taken;
      // A handler may have deleted the connection, so this comes before any member is read again.
      if (self.isNull())
         return;
      // Frames left for the next poll wait on the client, not on the
      // server: the wait for a frame's rest starts once they are taken.
      backlog = taken == MaxMessagesPerPoll;
      if (backlog)
         mLastReceiveTime = Sim::getCurrentTime();
      else if (mState != NotConnected && mInbox.holdsPartialFrame() &&
               Sim::getCurrentTime() - mLastReceiveTime >= ReceiveTimeoutMs)
         throw GameServer::ProtocolException("The chat server stopped in the middle of a message.");
   }
   catch (const VersionMismatchException& error)
   {
      Con::errorf("Communication error: %s", error.what());
      // Each of these handlers closes the session before telling the script, which is then free to
      // connect again.
      reset();
      raise("onVersionMismatch", {error.what()});
      return;
   }
   catch (const std::exception& error)
   {
      Con::errorf("Communication error: %s", error.what());
      reset();
      raise("onDisconnected", {error.what()});
      return;
   }
   catch (...)
   {
      Con::errorf("Unknown communication error");
      reset();
      raise("onDisconnected");
      return;
   }
   if (self.isNull())
      return;
   // A handled message may have ended the session without releasing everything; reset() can be
   // repeated without harm and no new poll is posted. Otherwise a backlog sets the delay first,
   // then the state, and a connection still logging in gets LoginPollMs.
   if (mState == NotConnected)
      reset();
   else
      schedulePoll(backlog                ? BacklogPollMs
                   : mState == Available ? AvailablePollMs
                   : mState == Busy      ? BusyPollMs
                                         : LoginPollMs);
}

bool ChatConnection::pollOnce(U32& budget)
{
   // A handler may have closed the session between two messages of the same poll, so this is
   // tested for each one.
   if (mState == NotConnected || !mSocket)
      return false;
   // Frames already whole go first; the socket is read when none is left.
   std::unique_ptr<ChatMessage> message = mInbox.next();
   if (!message)
   {
      U32 got = mInbox.fill(*mSocket, budget);
      // Relies on fill() taking no more than the budget it was given; the unsigned count would
      // wrap otherwise.
      budget -= got;
      if (got > 0)
         mLastReceiveTime = Sim::getCurrentTime();
      message = mInbox.next();
   }
   // False ends the loop in poll(): either no whole frame is there or the handler deleted the
   // connection.
   return message && dispatch(*message);
}

bool ChatConnection::dispatch(ChatMessage& message)
{
   SimObjectPtr<ChatConnection> self(this);
   switch (message.getType())
   {
   // Each cast relies on the type code matching the message's class, so a new code needs its own
   // case and class together.
   case StatusMessageType:
      handleStatusMessage(static_cast<StatusMessage&>(message));
      break;
   case ChannelMessageType:
      handleChannelMessage(static_cast<ChannelMessage&>(message));
      break;
   case PrivateMessageType:
      handlePrivateMessage(static_cast<PrivateMessage&>(message));
      break;
   case AnnouncementType:
      handleAnnouncement(static_cast<Announcement&>(message));
      break;
   case SystemMessageType:
      handleSystemMessage(static_cast<SystemMessage&>(message));
      break;
   case LoginChallengeType:
      answerChallenge(static_cast<LoginChallenge&>(message));
      break;
   default:
      // Caught in poll(), which closes the session and reports a disconnect.
      throw UnknownMessageException();
   }
   return !self.isNull();
}

// --- logging out ---------------------------------------------------------------------------

void ChatConnection::logout()
{
   cancelPoll();
   if (mSocket && hasSession() && !mProbeOnly)
   {
      try
      {
         Con::printf("Logging out.");
         // Sent directly, as errors are caught here and must not stop the log-out. Bytes the
         // socket does not take at once are dropped by the reset() below.
         sendFrame(CommandMessage());
         mChatTabs.reset();
         if (ChatWindow* lobbyChat = findLobbyChat())
            lobbyChat->clearChannelTabs();
      }
      catch (const std::exception& error)
      {
         Con::printf("Logout error: %s", error.what());
      }
      catch (...)
      {
         Con::printf("Logout error");
      }
   }
   reset();
   // A log-off ends the account's session: the hash that logs in as well as
   // the password would does not outlive it.
   mUserName.clear();
   wipeString(mPasswordHash);
   // Raised last, also when no session was open, because the callback may delete the connection.
   raise("onLogout");
}

// Brings the connection back to NotConnected without raising a callback, and may be called
// repeatedly. The channel list, the chat tabs and the stored credentials are left alone.
void ChatConnection::reset()
{
   mPlayerName.clear();
   // A poll left pending would run without a socket and report an error.
   cancelPoll();
   mConnecting.reset();
   mLoginWhenConnected = false;
   mUsers.reset();
   mSocket.reset();
   mInbox.clear();
   mOutbox.clear();
   mState = NotConnected;
   mMayAnnounce = mMayMute = mSeesMutes = mProbeOnly = false;
   // The next session's first join builds the chat windows' channel tabs
   // again (a lobby built for a second login has none of its own).
   mJoinedOnce = false;
   mIgnored.clear();
}

// --- sending ------------------------------------------------------------------------------

void ChatConnection::sendFrame(const ChatMessage& message)
{
   // Needs a socket, which the callers check, and lets exceptions through. The outbox holds
   // whatever the server can't take yet.
   BufferStream frame;
   ChatMessage::buildFrame(message, frame);
   mOutbox.send(frame.bytes(), *mSocket);
}

// True means the frame was handed to the outbox, not that it arrived. A failure is only logged,
// and the session stays open unless the caller ends it.
bool ChatConnection::sendReporting(const ChatMessage& message, const char* what)
{
   try
   {
      sendFrame(message);
      return true;
   }
   catch (const std::exception& error)
   {
      Con::errorf("%s: %s", what, error.what());
   }
   catch (...)
   {
      Con::errorf("%s.", what);
   }
   return false;
}

void ChatConnection::setStatus(U32 argument, U16 status)
{
   if (!mSocket || mState == NotConnected || mState == Connecting || status == StatusInvalid)
      return;
   // The state changes here without waiting for the server, and with it the poll delay. Other
   // codes, AFK for one, leave it as it was.
   if (status == StatusOnline)
      mState = Available;
   else if (status == StatusPlaying || status == StatusMission)
      mState = Busy;
   mStatusArgument = argument;
   mStatus = status;
   sendReporting(StatusMessage(std::make_unique<UserStatusData>(status, argument)),
                 "Error when sending status message");
}

void ChatConnection::sendMessage(S32 channelId, const std::string& text)
{
   // Text for a channel the player is not in is dropped silently.
   if (mSocket && mChannels->has(channelId))
      sendReporting(ChannelMessage(channelId, text), "Error when sending chat message");
}

void ChatConnection::sendPrivateMessage(const PrivateMessage& message)
{
   if (!mSocket)
      return;
   // May be null when the name is not in the directory; the message is sent all the same.
   std::shared_ptr<User> recipient = mUsers ? mUsers->findByName(message.mName) : nullptr;
   sendReporting(message, "Error when sending private message");
   // The player's own line is added here whether or not the send succeeded.
   formatPrivateLine(mChatTabs.get(), message, false, recipient);
   showChatTab(*this, PrivateTab);
}

void ChatConnection::sendCommand(CommandParser& parser)
{
   if (!mSocket)
      return;
   // Takes the message out of the parser, so calling this again does not send it twice; null means
   // there is nothing to send.
   std::unique_ptr<ChatMessage> pending = parser.takePending();
   if (pending)
      sendReporting(*pending, "Error when sending chat command");
}

void ChatConnection::sendUserCommand(U16 code, const std::string& userName)
{
   if (mSocket && !userName.empty())
      sendReporting(CommandMessage(code, std::vector<std::string>{userName}),
                    "Error when sending chat command");
}

void ChatConnection::sendAnnouncement(const std::string& text)
{
   if (mSocket && mMayAnnounce)
      sendReporting(Announcement(text), "Error when sending announcement");
}

void ChatConnection::mute(S32 minutes, const std::shared_ptr<User>& user)
{
   if (!mSocket || !mMayMute || !user || user->isMuted())
      return;
   // minutes x 60,000 overflows from about 35,800 minutes: clamp instead.
   U32 duration = minutes <= 0                       ? 0
                  : U64(minutes) * 60000 > MaxMuteMs ? MaxMuteMs
                                                     : U32(minutes) * 60000;
   // The user's id goes first, then the milliseconds: ten minutes are 600000, and zero or negative
   // minutes are 0.
   sendReporting(AdminCommand(MuteCommand, {user->id, duration}),
                 "Error when sending mute message");
}

void ChatConnection::unmute(const std::shared_ptr<User>& user)
{
   // The mirror of mute(): sent only for a user who is muted now, so repeated clicks send nothing
   // once the mute is known to be gone.
   if (mSocket && mMayMute && user && user->isMuted())
      sendReporting(AdminCommand(UnmuteCommand, {user->id}), "Error when sending mute message");
}

void ChatConnection::joinGeneralChannel(S32 zone)
{
   if (!mSocket)
      return;
   char name[30];
   std::snprintf(name, sizeof(name), "Zone %d", zone);
   // An id of -1 is the record for no such channel, so zone 3 asks for "Zone 3" only while the
   // player is not in it. The list itself is not changed here.
   if (mChannels->findByName(name).id == -1)
      sendReporting(CommandMessage(JoinChannelCommand, {name}), "Error when sending chat command");
}

bool ChatConnection::initChannelNames()
{
   // A callback may change the list: walk a copy.
   std::vector<std::pair<S32, std::string>> channels;
   for (const auto& [id, channel] : mChannels->getChannels())
      channels.emplace_back(id, channel.name);
   // Stops once a callback has deleted the connection; the copied names are local and stay valid
   // until then.
   for (const auto& [id, name] : channels)
      if (!raise("onChannelName", {std::to_string(id), name}))
         return false;
   return true;
}
} // namespace Thaumarchs::Chat
