// The coupling (stormgild/gameserver/coupling/): the connection controller
// and what only it uses: the login, relay and UDP messages, the user and
// system information, the connection test, the crash reporter, and the
// screen interfaces (frontEndScreens.h, lobbyScreens.h, matchScreens.h,
// worldMapScreens.h) through which it reaches screens without knowing them.
// A newcomer starts with this header; serverCouplingInternal.h is shared by
// the controller's own sources only.
//
// ServerCoupling: the one object through which the client talks to the game
// server. It owns the game-server socket, reads framed messages on a thread
// of its own and hands them to the main thread, where its poll dispatches
// them by type to the handlers. It also keeps the connection's state and the
// data other screens read: the stored credentials, the current match, the
// hero's customisation, the army headquarters and the two world maps.
//
// Threads. Everything but the reader runs on the main thread. The reader
// (run) only reads: it queues each message under mMutex, and turns the few
// that need no main-thread state (failed logins, the server's logout and
// version-mismatch notices) and a broken connection into events for the main
// thread. The main thread polls every PollInterval ms of simulation time
// while the state is not Idle; the handlers run under mMutex.
//
// Lifetimes. The socket is shared: the reader holds its own reference while
// it reads, so closing it on the main thread never frees it under the
// reader; close shuts the socket down (waking a reader blocked in a frame)
// and bumps the connection number, and the reader drops whatever it then
// reads from the old connection. Only the main thread closes the connection
// and deletes the match; a connection the reader finds broken is closed by
// an event it posts.
//
// Connection states (mState): Idle 0 -> connect -> Connecting 1 -> the
// connection is open -> AwaitingLoginResponse 2 -> accepted login on the main
// thread -> LoggedIn 3; a failed connect, a refused login (on the reader),
// the server's logout or version mismatch, an unknown message type, close,
// logout, the server's shutdown notice and the login deadline all lead back
// to 0.
//
// Connecting never holds up the main thread: the name look-up, the TCP
// connect and the TLS handshake run on a thread of their own
// (backgroundConnect.h) and the poll takes the outcome. The login has a
// deadline (LoginTimeoutMs from the connect, or the setting
// $Pref::MatchServer::LoginTimeout in milliseconds): a server that accepts and
// then never finishes the handshake or never answers the login is given up
// with a message, so the title screen's progress box never stays for good.
//
// The login flow is in serverCouplingLogin.cpp, the relay, hole punching and
// firewall check in serverCouplingRelay.cpp, the player data, medals and
// single-player lists in serverCouplingPlayer.cpp, the match updates and the
// match's own messages in serverCouplingMatchUpdate.cpp, the world maps in
// serverCouplingWorldMap.cpp, the events in serverCouplingEvents.h.
#pragma once

#include "console/simObjects/simObject.h"
#include "platform/platformThread.h"
#include "platform/types.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/wire/sendQueue.h"
#include "stormgild/gameserver/worldMap/battleMap.h"

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace Thaumarchs
{
class UnitCustomizeData;
namespace ArmyHq
{
class ArmyHq;
class ArmyHqScreens;
} // namespace ArmyHq
} // namespace Thaumarchs

class SimEvent;

namespace Thaumarchs::GameServer
{
class AccountRegistrationRequest;
class ActionPoint;
class BackgroundConnect;
class AutoUpdate;
class ChatLink;
class CreatePatriaRequest;
class CustomizeMessage;
class LoginMessage;
class LoginResponseMessage;
struct Medal;
class MatchDataMessage;
class NetworkMessage;
class PatriaMap;
class Socket;
struct SocketAddress;

class ServerCoupling : public Thread
{
public:
   enum State : S32
   {
      Idle = 0,
      Connecting = 1,
      AwaitingLoginResponse = 2,
      LoggedIn = 3,
   };
   // Milliseconds from a connect until the login's answer must have come.
   static constexpr S32 LoginTimeoutMs = 60000;
   // What the caller of connect learns, once, on the main thread: whether
   // the connection opened. Not called when a later connect or close ends
   // the attempt first.
   using ConnectDone = std::function<void(bool connected)>;
   // Milliseconds of simulation time between polls, and until the events
   // the reader posts run (the disconnection notice waits longer).
   static constexpr U32 PollInterval = 100;
   static constexpr U32 DisconnectNoticeDelay = 500;
   // System milliseconds between keep-alive pings once logged in.
   static constexpr U32 KeepAliveInterval = 300000;
   // The most medal definitions the controller keeps; later new ids are
   // dropped.
   static constexpr U32 MaxMedals = 1024;
   // The most received messages waiting for the main thread; while the
   // queue is full the reader reads nothing more.
   static constexpr size_t MaxQueuedMessages = 4096;
   // The most bytes of sent messages that may wait for the server to take
   // them (sendQueue.h); past them the connection ends.
   static constexpr size_t MaxUnsentBytes = 512 * 1024;
   static constexpr const char* UnsentOverflowText =
      "The game server does not take what is sent to it.";
   // The reader's longest wait for data before it looks at its state again.
   static constexpr U32 ReadWait = 100;

   // --- the instance ----------------------------------------------------------------
   // The controller, made at the first call.
   static ServerCoupling* getInstance();
   // The controller if one exists; never makes one.
   static ServerCoupling* findInstance();
   // Deletes the controller: the connection closes and the reader ends. The
   // next getInstance makes a new one.
   static void destroyInstance();
   // Zeroes the stored user name and password in place. Allocates and locks
   // nothing, so the crash handler calls it before a report is written.
   static void wipeCredentialsForCrash() noexcept;
   // The clock of the keep-alive and the hole-punching deadline (the system
   // tick count; null restores it). Tests install their own.
   using TickClock = U32 (*)();
   static void setTickClock(TickClock clock);

   // --- the connection (main thread) ------------------------------------------
   // Starts opening the connection (TLS with useTls) and arms the login
   // deadline. Once it is open, unless quiet, the title screen sends its
   // login and the reader starts; then done (if any) hears true. A failure
   // is logged ("Connect error: %s"), keeps its reason in getLastError,
   // closes the controller and tells done false. The answer is false only
   // when the attempt failed at once (done has heard it already).
   bool connect(const std::string& host, U16 port, bool useTls, ConnectDone done = nullptr);
   // Waits for a connect under way and takes its outcome (probes that must
   // answer at once; tests). Nothing when none is under way.
   void finishConnectNow();
   // Takes a connection made elsewhere (a test peer) as connect would, but
   // neither tells the title screen nor starts the reader.
   void attachSocket(std::shared_ptr<Socket> socket);
   // Ends the connection: drops the pending poll, the socket and the match,
   // and clears the per-connection state. The credentials, the customisation
   // and the last error stay; messages still queued from this connection are
   // never handled.
   virtual void close();

   // --- the login (serverCouplingLogin.cpp) ---------------------------------------
   // Sends the login (or, in leave-queue mode, the leave-queue message) and
   // starts the poll chain. Empty credentials send the stored ones.
   virtual void login(const std::string& userName, const std::string& password, U16 port);
   // Tells the server and closes; the stored credentials are wiped.
   void logout();
   // The re-logins over a new TLS connection to the configured server; done
   // hears whether the connection opened (connect).
   bool connectForLeaveQueue(ConnectDone done = nullptr);
   bool connectWithCustomizeRequest(std::shared_ptr<CustomizeMessage> request,
                                    ConnectDone done = nullptr);
   bool connectWithCreatePatriaRequest(std::shared_ptr<CreatePatriaRequest> request,
                                       ConnectDone done = nullptr);
   // Connects afresh over TLS to the configured server without a login and
   // sends the registration once connected; done hears whether it went out
   // (a failure is logged).
   bool sendAccountRegistration(std::shared_ptr<const AccountRegistrationRequest> request,
                                ConnectDone done = nullptr);
   void acceptTermsOfUse() { mTermsAccepted = true; }
   // The game-server part of the connection test: a plain connection to
   // $Pref::MatchServer::IP on $Pref::Matchserver::Port, opened and closed
   // again without a login; whether it could be opened (waiting at most the
   // login deadline: the test must answer).
   bool testConnection();

   // --- the update check (autoUpdate.h) -------------------------------------------------
   // Asks the update server for patches before a login, off the main thread.
   // True: the check runs; with patches the update screen then takes over
   // and the download starts, without any the client is dropped and
   // thenLogIn runs (on the main thread). False, with nothing run: an update
   // client was held already and is dropped (the caller goes on at once).
   bool checkForUpdates(std::function<void()> thenLogIn = nullptr);
   // The outcome of update's check (the update client's event calls it).
   void onUpdateCheckDone(AutoUpdate* update, S32 patches);

   // --- the main thread's side -------------------------------------------------------
   // Sends a keep-alive when due, dispatches every queued message in arrival
   // order, checks the hole-punching deadline and schedules the next poll.
   virtual void poll();
   // Sends a message on the connection (nothing without one); a failure is
   // logged and the connection stays open.
   void sendMessage(const NetworkMessage& message);
   // Sends a match message (serverCouplingMatchUpdate.cpp): nothing without a
   // connection; the action point the message reports on, if any, waits for
   // the server's verdict from now on. A failure is logged ("Failed to send
   // action point message: %s") and ends the connection.
   void sendActionPointMessage(ActionPoint* point, const NetworkMessage& message);
   // The precautions screen's choice (0 and 0: the player passes), sent
   // only while the match is in its precautions phase ("Could not request
   // precaution: No match or incorrect state." otherwise). A failure ends
   // the connection.
   void requestPrecaution(U32 precautionId, U32 targetId);
   // Asks the server to start the current match and closes the lobby
   // ("GUI_Destroy_Lobby();"); without a match only "No match!!" is logged.
   void sendStartMatch();

   // --- relay, hole punching, firewall check (serverCouplingRelay.cpp) ----------------
   bool requestHolePunching(U32 initCode);
   bool isHolePunchingPending() const;
   void resetHolePunching();
   void sendConnectFailed();
   bool sendFirewallCheck();
   bool sendFirewallCheckFeedback(U32 count);

   // --- the reader's side ----------------------------------------------------------------
   // Reads one frame from the current connection and routes it: queued for
   // the main thread, or handled at once as the reader's own cases. Read
   // failures end the connection. The reader calls it whenever data waits;
   // a test or fuzz target may call it directly after attachSocket.
   void readIncoming();

   // --- data other screens read -------------------------------------------------------
   S32 getState() const { return mState; }
   const std::string& getUserName() const { return mUserName; }
   const std::string& getPassword() const { return mPassword; }
   // Empties the stored credentials (the title screen does before a login).
   void clearCredentials();
   const std::string& getLastError() const { return mLastError; }
   S32 getRequiredQuest() const { return mRequiredQuest; }
   void setRequiredQuest(S32 quest) { mRequiredQuest = quest; }
   Match* getMatch() const { return mMatch.getObject(); }
   // Makes match (registered, or null) the current match; the previous one
   // is deleted.
   void setMatch(Match* match);
   std::shared_ptr<UnitCustomizeData> getCustomizeData() const { return mCustomizeData; }
   // The army headquarters data, made with the controller and kept for its
   // whole life; every army message updates it.
   std::shared_ptr<ArmyHq::ArmyHq> getArmyHq() const { return mArmyHq; }
   // The screens the army messages' results go to (none: a stand-in that
   // tells nobody).
   void setArmyHqScreens(std::unique_ptr<ArmyHq::ArmyHqScreens> screens);
   bool isConnected() const { return mSocket != nullptr; }
   // Messages waiting for the next poll.
   size_t getQueuedMessageCount();

   // --- the player's data (serverCouplingPlayer.cpp) ------------------------------------
   // The values of the last patria data; 0 after close.
   S32 getRating() const { return mRating; }
   void setRating(S32 rating) { mRating = rating; }
   S32 getBonusCount() const { return mBonusCount; }
   U32 getLobbyFlags() const { return mLobbyFlags; }
   // The tutorial the server asked for while no lobby was there to show it
   // (0: none); the lobby shows it when it wakes and sets it back to 0.
   S32 getTutorialStep() const { return mTutorialStep; }
   void setTutorialStep(S32 step) { mTutorialStep = step; }
   bool isQuestTabHidden() const { return mQuestTabHidden; }
   // The medal of an id from the medal data received so far, or empty.
   std::shared_ptr<Medal> getMedal(U32 id) const;
   // Every medal received so far, by id.
   const std::map<U32, std::shared_ptr<Medal>>& getMedals() const { return mMedals; }

   // --- single-player requests (serverCouplingPlayer.cpp) ---------------------------------
   // Each failure is logged and ends only the request.
   void requestMission(U32 missionId, U32 kind);
   void requestSinglePlayerList();
   void requestSinglePlayerQuestList();

   // --- the world maps (serverCouplingWorldMap.cpp) ------------------------------------
   // The lobby opens its world tab: a held map shows its zone again, else the
   // map is asked for. A failed send reaches the caller.
   void requestBattleMap();
   // Asks for the single-player map unless one is held.
   void requestPatriaMap();
   // Gives the held single-player map to its island control again.
   void reloadPatriaMap();
   // Sends a world-map request (nothing without a connection). A failure is
   // logged "Failed to send battle map message: %s", tells the scripts
   // (LoginGui::disconnected) and closes the connection, which deletes the
   // battle map.
   void sendBattleMapMessage(const NetworkMessage& message);
   // The same for the in-match messages and the single-player map's
   // requests, logged "Failed to send action point message: %s".
   void sendActionPointMessage(const NetworkMessage& message);
   BattleMap* getBattleMap() const { return mBattleMap; }
   const std::shared_ptr<PatriaMap>& getPatriaMap() const { return mPatriaMap; }

   // --- match requests (serverCouplingMatchRequests.cpp) -------------------------------
   // Asks for a match against anybody; the scripts hear of it
   // (ServerCoupling::onMatchRequested). A failed send is logged.
   void requestMatch();
   // Asks for a match against the chat user of that name (logged in only;
   // nothing for an unknown user or one the chat shows as unavailable).
   void requestMatchWithPlayer(const std::string& playerName);
   // Each needs a current match ("No match!!" otherwise); a failed send is
   // logged and ends only the request.
   void sendMatchAccept();
   void requestMatchData();
   // Tells the server and, when that worked, ends and drops the current
   // match and tells the scripts (ServerCoupling::onMatchRequestCanceled).
   void cancelMatchRequest();
   // The chosen difficulty of the running mission; a failed send closes the
   // connection.
   void sendMissionDifficulty(U32 difficulty);
   // Asks for the information of the chat user of that name (logged in only).
   void requestPlayerInfo(const std::string& playerName);
   // The chat every controller finds users in and sets the player's status
   // through (null: the chat connection). The link must outlive its
   // installation.
   static void setChatLink(ChatLink* link);
   static ChatLink* getChatLink();

protected:
   ServerCoupling();
   ~ServerCoupling() override;

   S32 run(void* data) override;

   // --- handlers, on the main thread under mMutex ------------------------------------
   virtual void handleLoginResponse(NetworkMessage& message);
   void handleAccountRegistrationResponse(NetworkMessage& message);
   virtual void handleServerShutdown(NetworkMessage& message);
   virtual void handleConnectFailed(NetworkMessage& message);
   virtual void handleCustomize(NetworkMessage& message);
   virtual void handleArmyHq(NetworkMessage& message);
   virtual void handlePatriaData(NetworkMessage& message);
   virtual void handlePlayerInfo(NetworkMessage& message);
   virtual void handleSinglePlayerList(NetworkMessage& message);
   void handleMedalData(NetworkMessage& message);
   void handleUserMedal(NetworkMessage& message);
   // The match update goes to the current match (matchUpdateHandler.h).
   void handleMatchUpdate(NetworkMessage& message);
   // A match or mission was asked for: "ServerCoupling::onMatchRequested();".
   virtual void onMatchRequested();
   // The match information and the match data (serverCouplingMatch.cpp):
   // the announced match becomes the current match, which the data then
   // sets up.
   virtual void handleMatchInfo(NetworkMessage& message);
   virtual void handleMatchData(NetworkMessage& message);
   virtual void handleSinglePlayerData(NetworkMessage& message);
   void handleHolePunch(NetworkMessage& message);
   void handleHolePunchInit(NetworkMessage& message);
   void handleProxy(NetworkMessage& message);
   void handleBattleMap(NetworkMessage& message);
   void handlePatriaMap(NetworkMessage& message);
   void handlePatriaSpecialMission(NetworkMessage& message);
   virtual void handleRequestError(NetworkMessage& message);
   virtual void handleMatchCancel(NetworkMessage& message);
   virtual void handleMatchAccept(NetworkMessage& message);

   // Keeps the controller alive while it calls out to scripts and screens:
   // destroyInstance during that time only marks it, and the outermost scope
   // deletes it on the way out. Declared first in a function, so that it
   // ends last.
   class BusyScope
   {
   public:
      explicit BusyScope(ServerCoupling* coupling) : mCoupling(coupling) { ++mCoupling->mBusy; }
      ~BusyScope();
      BusyScope(const BusyScope&) = delete;
      BusyScope& operator=(const BusyScope&) = delete;

   private:
      ServerCoupling* mCoupling;
   };

private:
   friend class ConnectionLostEvent;
   friend class ServerCouplingEvent;
   friend class ProxyPacketEvent;
   friend class HolePunchingPacketEvent;

   // The tick clock's time.
   static U32 now();
   // The login deadline's length in milliseconds (the setting, else
   // LoginTimeoutMs).
   static S32 loginTimeoutMs();

   // --- the main thread (serverCoupling.cpp) ------------------------------------------
   // Takes the outcome of a connect under way, if there is one yet; false
   // when the poll should stop here.
   bool advanceConnect();
   void onConnectOpened(std::shared_ptr<Socket> socket);
   void onConnectFailed(const std::string& reason);
   // The login deadline has passed: the login ends with its message.
   bool loginDeadlinePassed() const;
   void onLoginTimeout();
   void schedulePoll();
   void openConnection(std::shared_ptr<Socket> socket);
   void dropSocket();
   void pollLocked();
   void dispatchQueue();
   void dispatch(NetworkMessage& message);
   void sendKeepAliveIfDue();
   // Queues the message on the connection and sends what the socket takes
   // now, never waiting for the server; socket, frame and overflow errors
   // pass through.
   void sendOrThrow(const NetworkMessage& message);
   // Sends on the connection; a failure is logged with failure, tells the
   // scripts and closes the connection.
   void sendOrDisconnect(const NetworkMessage& message, const char* failure);
   void dropWorldMaps();
   void disconnectOnError(const std::string& log);
   // The reader found this connection broken.
   void onConnectionLost(U32 connection);

   // --- the reader (serverCoupling.cpp) ---------------------------------------------------
   // The connection to read now and its number, or null.
   std::shared_ptr<Socket> readerSocket(U32& connection);
   void readFrom(Socket& socket, U32 connection);
   void route(std::unique_ptr<NetworkMessage> message, U32 connection);
   void onReadFailure(U32 connection, const char* reason);

   // --- the login (serverCouplingLogin.cpp) ------------------------------------------------
   // The event that tells the scripts of a login refused on the reader; null
   // for the results the main thread handles.
   static SimEvent* makeLoginFailureNotice(const LoginResponseMessage& response);
   std::unique_ptr<LoginMessage> makeLoginMessage(const std::string& userName,
                                                  const std::string& password, U16 port);
   void onLoginSendFailed(const std::string& log, const std::string& error);
   void acceptLogin(const LoginResponseMessage& response);
   bool reconnectForLogin(ConnectDone done);
   bool reloginWithRequest(ConnectDone done);
   // Sends the registration on the open connection and starts the poll
   // chain; a failure is logged and closes the connection.
   bool sendRegistration(const AccountRegistrationRequest& request);

   // --- the match data (serverCouplingMatch.cpp) ---------------------------------------------
   // True when the current match took the data; failures are reported to
   // the scripts.
   bool setupMatch(MatchDataMessage* data);
   void startMatch(Match& match, const MatchDataMessage& data, bool singlePlayerData);
   // Every human player's waves (one each with singleWave); false when a
   // player is missing or a wave cannot be made.
   bool createWaves(Match& match, bool singleWave);
   void startBattleScripts(Match& match, const MatchDataMessage& data, bool singlePlayerData);

   // --- relay and hole punching (serverCouplingRelay.cpp) -----------------------------------
   void onProxyInit(U32 initCode, U16 relayPort);
   void onProxyConnect(U16 relayPort);
   // The retry the event of kind 1 runs.
   void retryHolePunching(U32 initCode);
   void checkHolePunchDeadline();
   bool canRequestHolePunching() const;
   bool giveUpHolePunching();

   // --- members, in the order the system describes them -------------------------------
   std::shared_ptr<Socket> mSocket;
   U32 mPendingPoll = 0;
   std::atomic<S32> mState{Idle};
   // Cleared by the simulation when a script deletes the match.
   SimObjectPtr<Match> mMatch;
   std::string mUserName;
   std::string mPassword;
   std::shared_ptr<CreatePatriaRequest> mCreatePatriaRequest;
   std::shared_ptr<CustomizeMessage> mCustomizeRequest;
   bool mLeaveQueueMode = false;
   S32 mRequiredQuest = 0;
   std::string mLastError;
   U32 mHolePunchAttempts = 0;
   U32 mHolePunchDeadline = 0;
   bool mHolePunchConcluded = false;
   // The pending retry event of the hole punching (0: none).
   U32 mHolePunchRetry = 0;
   bool mHolePunchTimedOut = false;
   bool mProxyConnected = false;
   void* mMutex = nullptr;
   // Received messages waiting for the main thread, oldest first, each with
   // the number of the connection it came on: one from a connection closed
   // since is dropped, never handled in a later session.
   struct QueuedMessage
   {
      U32 connection;
      std::shared_ptr<NetworkMessage> message;
   };
   std::list<QueuedMessage> mMessageQueue;
   std::atomic<bool> mStopFlag{false};
   bool mTermsAccepted = false;
   bool mQuiet = false;
   bool mSuppressLoginBox = false;
   U32 mLastPing = 0;
   std::shared_ptr<UnitCustomizeData> mCustomizeData;
   std::shared_ptr<ArmyHq::ArmyHq> mArmyHq;
   std::unique_ptr<ArmyHq::ArmyHqScreens> mArmyHqScreens;
   // The last patria data; close clears the rating, the flags and the step.
   S32 mRating = 0;
   S32 mBonusCount = 0;
   U32 mLobbyFlags = 0;
   S32 mTutorialStep = 0;
   bool mQuestTabHidden = false;
   // Messages sent on the current connection that the server has not taken
   // yet; the main thread sends and flushes them.
   SendQueue mUnsent{MaxUnsentBytes, UnsentOverflowText};
   // The medals there are, by id; only grows while the controller lives, up
   // to MaxMedals (a medal's texts come in one frame, so the table stays
   // within MaxMedals frames' worth).
   std::map<U32, std::shared_ptr<Medal>> mMedals;
   // Replaced by their init messages, released by close; a script may
   // delete the battle map.
   SimObjectPtr<BattleMap> mBattleMap;
   std::shared_ptr<PatriaMap> mPatriaMap;
   SimObjectPtr<AutoUpdate> mAutoUpdate;
   // What runs once the update check found nothing.
   std::function<void()> mAfterUpdateCheck;

   // The connect under way (null when none) and what its caller waits for;
   // the quiet and login-box flags as they were when it began.
   std::unique_ptr<BackgroundConnect> mPendingConnect;
   ConnectDone mConnectDone;
   bool mConnectQuiet = false;
   bool mConnectSuppressesLoginBox = false;
   // Tick time by which the login must have been answered, while armed.
   U32 mLoginDeadline = 0;
   bool mLoginDeadlineArmed = false;

   // The number of the current connection (each connect and close makes a
   // new one); what the reader read from an older one is dropped.
   U32 mConnection = 0;
   // The connection the reader found broken (its close is on the way).
   U32 mBrokenConnection = 0;
   U32 mBusy = 0;
   bool mDestroyPending = false;
};
} // namespace Thaumarchs::GameServer
