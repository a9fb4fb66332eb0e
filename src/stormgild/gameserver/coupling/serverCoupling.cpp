// The controller's core: the instance, connecting and closing, the reader's
// loop and routing, the main thread's poll with its dispatch table, and the
// plain send.
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "platform/platformTimer.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/army/armyHqMessage.h"
#include "stormgild/gameserver/army/armyHqResults.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/relayMessages.h"
#include "stormgild/gameserver/coupling/serverCouplingEvents.h"
#include "stormgild/gameserver/update/autoUpdate.h"
#include "stormgild/gameserver/wire/backgroundConnect.h"
#include "stormgild/gameserver/wire/bioSocket.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/secureWipe.h"

#include <cstdarg>

namespace Thaumarchs::GameServer
{
namespace
{
std::atomic<ServerCoupling*> gInstance{nullptr};
// Connection numbers are unique in the process, so that an event about a
// connection of an earlier controller never matches one of a later one.
std::atomic<U32> gLastConnection{0};
ServerCoupling::TickClock gTickClock = Platform::getTickCount;

// Hands an event to the main thread on the root group. The reader calls this
// holding no lock of its own, so it never waits for the main thread while the
// main thread waits for it.
void postToMainThread(SimEvent* event, U32 delay)
{
   Sim::postEventIn(Sim::getRootGroup(), event, delay);
}

const char* const kDisconnectedScript = "LoginGui::disconnected();";
} // namespace

U32 ServerCoupling::now()
{
   return gTickClock();
}

// --- the instance ------------------------------------------------------------------------

ServerCoupling* ServerCoupling::getInstance()
{
   if (!gInstance.load())
      gInstance = new ServerCoupling;
   return gInstance;
}

ServerCoupling* ServerCoupling::findInstance()
{
   return gInstance;
}

// The instance pointer is cleared first, so that nothing reaches a
// controller on its way out.
void ServerCoupling::destroyInstance()
{
   ServerCoupling* coupling = gInstance.exchange(nullptr);
   if (!coupling)
      return;
   if (coupling->mBusy > 0)
   {
      coupling->close();
      coupling->mDestroyPending = true;
      return;
   }
   delete coupling;
}

void ServerCoupling::wipeCredentialsForCrash() noexcept
{
   if (ServerCoupling* coupling = gInstance.load())
   {
      wipeString(coupling->mUserName);
      wipeString(coupling->mPassword);
   }
}

void ServerCoupling::setTickClock(TickClock clock)
{
   gTickClock = clock ? clock : Platform::getTickCount;
}

ServerCoupling::BusyScope::~BusyScope()
{
   if (--mCoupling->mBusy == 0 && mCoupling->mDestroyPending)
      delete mCoupling;
}

ServerCoupling::ServerCoupling()
   : Thread(nullptr, nullptr, false), mMutex(Mutex::create()),
     mArmyHq(std::make_shared<ArmyHq::ArmyHq>()),
     mArmyHqScreens(std::make_unique<ArmyHq::ArmyHqScreens>())
{
}

ServerCoupling::~ServerCoupling()
{
   close();
   mStopFlag = true;
   join();
   Mutex::destroy(mMutex);
   wipeString(mUserName);
   wipeString(mPassword);
}

void ServerCoupling::clearCredentials()
{
   wipeString(mUserName);
   wipeString(mPassword);
}

void ServerCoupling::setMatch(Match* match)
{
   Match* old = mMatch.getObject();
   mMatch = match;
   if (old && old != match)
      old->deleteObject();
}

size_t ServerCoupling::getQueuedMessageCount()
{
   MutexLocker lock(mMutex);
   return mMessageQueue.size();
}

// --- connecting and closing ----------------------------------------------------------

S32 ServerCoupling::loginTimeoutMs()
{
   S32 timeout = Con::getIntVariable("$Pref::MatchServer::LoginTimeout", LoginTimeoutMs);
   return timeout > 0 ? timeout : LoginTimeoutMs;
}

// The socket is made here (its TLS settings come from the main thread's
// settings); the look-up, connect and handshake run on the connect's own
// thread, and the poll picks the outcome up (advanceConnect).
bool ServerCoupling::connect(const std::string& host, U16 port, bool useTls, ConnectDone done)
{
   BusyScope busy(this);
   mLastError.clear();
   dropSocket();
   if (mState != Idle)
      close();
   try
   {
      std::shared_ptr<Socket> socket;
      if (useTls)
         socket = std::make_shared<BIOSSLSocket>(TlsSettings::fromSettings(host));
      else
         socket = std::make_shared<BIOSocket>();
      const S32 timeout = loginTimeoutMs();
      socket->setConnectTimeout(timeout);
      mPendingConnect = std::make_unique<BackgroundConnect>(std::move(socket), host, port);
      mConnectDone = std::move(done);
      mConnectQuiet = mQuiet;
      mConnectSuppressesLoginBox = mSuppressLoginBox;
      mState = Connecting;
      mLoginDeadline = now() + U32(timeout);
      mLoginDeadlineArmed = true;
      schedulePoll();
      return true;
   }
   catch (const std::exception& error)
   {
      mConnectDone = std::move(done);
      onConnectFailed(error.what());
   }
   catch (...)
   {
      mConnectDone = std::move(done);
      onConnectFailed("Unknown error");
   }
   return false;
}

void ServerCoupling::finishConnectNow()
{
   BusyScope busy(this);
   MutexLocker lock(mMutex);
   if (mState != Connecting || !mPendingConnect)
      return;
   mPendingConnect->waitUntilDone();
   advanceConnect();
}

// Nothing happens until the connect's thread is done, unless the login
// deadline runs out first; then the connection opens or the attempt fails.
// False: the poll ends here (the outcome has scheduled what follows).
bool ServerCoupling::advanceConnect()
{
   if (!mPendingConnect)
   {
      mState = Idle;
      return false;
   }
   if (!mPendingConnect->isDone())
   {
      if (loginDeadlinePassed())
         onConnectFailed("Server connection timeout");
      else
         schedulePoll();
      return false;
   }
   std::unique_ptr<BackgroundConnect> finished = std::move(mPendingConnect);
   if (std::shared_ptr<Socket> socket = finished->takeSocket())
      onConnectOpened(std::move(socket));
   else
      onConnectFailed(finished->getError());
   return false;
}

// Unless quiet, the title screen sends its login (which starts the poll
// chain) and the reader starts; the chain runs in any case while the login
// deadline is armed.
void ServerCoupling::onConnectOpened(std::shared_ptr<Socket> socket)
{
   openConnection(std::move(socket));
   ConnectDone done = std::move(mConnectDone);
   if (!mConnectQuiet)
   {
      MainMenuScreen* menu = mConnectSuppressesLoginBox ? nullptr : findMainMenu();
      if (menu)
         menu->sendLoginRequest();
      start();
   }
   if (mState != Idle && !mPendingPoll)
      schedulePoll();
   if (done)
      done(true);
}

void ServerCoupling::onConnectFailed(const std::string& reason)
{
   ConnectDone done = std::move(mConnectDone);
   Con::errorf("Connect error: %s", reason.c_str());
   close();
   mLastError = reason;
   if (done)
      done(false);
}

bool ServerCoupling::loginDeadlinePassed() const
{
   if (!mLoginDeadlineArmed || (mState != Connecting && mState != AwaitingLoginResponse))
      return false;
   return S32(now() - mLoginDeadline) >= 0;
}

// The server took the connection but not the login in time: the login ends
// as a failed one, on the title screen when it is up.
void ServerCoupling::onLoginTimeout()
{
   Con::errorf("Login failed: the game server did not answer within %d ms.", loginTimeoutMs());
   close();
   mLastError = "Server connection timeout";
   if (MainMenuScreen* menu = findMainMenu())
      menu->showMessageBox(LanguageParser::getInstance()->findPhrase("network_loginfailed"),
                           LanguageParser::getInstance()->findPhrase("network_logintimeout"));
   else
      Con::evaluate(kDisconnectedScript);
}

void ServerCoupling::schedulePoll()
{
   if (mPendingPoll)
      Sim::cancelEvent(mPendingPoll);
   mPendingPoll = Sim::postEventIn(
      Sim::getRootGroup(), new ServerCouplingEvent(ServerCouplingEvent::PollKind, 0), PollInterval);
}

void ServerCoupling::attachSocket(std::shared_ptr<Socket> socket)
{
   dropSocket();
   if (mState != Idle)
      close();
   openConnection(std::move(socket));
}

void ServerCoupling::openConnection(std::shared_ptr<Socket> socket)
{
   MutexLocker lock(mMutex);
   mSocket = std::move(socket);
   mConnection = ++gLastConnection;
   mState = AwaitingLoginResponse;
}

// A reader blocked in the middle of a frame wakes when the socket shuts down;
// the socket itself goes when the reader lets go of it.
void ServerCoupling::dropSocket()
{
   MutexLocker lock(mMutex);
   if (mSocket)
      mSocket->shutdown();
   mSocket.reset();
   mUnsent.clear();
   mConnection = ++gLastConnection;
}

void ServerCoupling::close()
{
   MutexLocker lock(mMutex);
   if (mPendingPoll)
      Sim::cancelEvent(mPendingPoll);
   mPendingPoll = 0;
   dropWorldMaps();
   mPendingConnect.reset();
   mConnectDone = nullptr;
   mLoginDeadlineArmed = false;
   dropSocket();
   setMatch(nullptr);
   mState = Idle;
   mRating = 0;
   mLobbyFlags = 0;
   mTutorialStep = 0;
   resetHolePunching();
   mQuiet = false;
   mTermsAccepted = false;
   mSuppressLoginBox = false;
   mLeaveQueueMode = false;
   mRequiredQuest = 0;
}

// --- the reader ------------------------------------------------------------------------

S32 ServerCoupling::run(void*)
{
   while (!mStopFlag)
   {
      U32 connection = 0;
      std::shared_ptr<Socket> socket = readerSocket(connection);
      if (!socket)
      {
         Platform::sleep(ReadWait);
         continue;
      }
      try
      {
         if (socket->isReadable(S32(ReadWait)))
            readFrom(*socket, connection);
      }
      catch (const std::exception& error)
      {
         onReadFailure(connection, error.what());
      }
   }
   return 0;
}

// A full queue holds the reader back until the main thread has taken some:
// the server waits, nothing piles up.
std::shared_ptr<Socket> ServerCoupling::readerSocket(U32& connection)
{
   MutexLocker lock(mMutex);
   if (!mSocket || mState == Idle || mConnection == mBrokenConnection ||
       mMessageQueue.size() >= MaxQueuedMessages)
      return nullptr;
   connection = mConnection;
   return mSocket;
}

void ServerCoupling::readIncoming()
{
   U32 connection = 0;
   if (std::shared_ptr<Socket> socket = readerSocket(connection))
      readFrom(*socket, connection);
}

void ServerCoupling::readFrom(Socket& socket, U32 connection)
{
   try
   {
      if (std::unique_ptr<NetworkMessage> message = NetworkMessage::receive(&socket))
         route(std::move(message), connection);
   }
   catch (const std::exception& error)
   {
      onReadFailure(connection, error.what());
   }
   catch (...)
   {
      onReadFailure(connection, "Unknown error");
   }
}

// The reader's own cases: a refused login, the server's logout and a version
// mismatch set the state to Idle at once and reach the scripts as events;
// everything else (results 7 to 11 of a refused login included) waits in the
// queue for the next poll.
void ServerCoupling::route(std::unique_ptr<NetworkMessage> message, U32 connection)
{
   SimEvent* notice = nullptr;
   {
      MutexLocker lock(mMutex);
      if (connection != mConnection)
         return;
      auto* response = dynamic_cast<LoginResponseMessage*>(message.get());
      MessageType type = MessageType(message->getType());
      if (response && response->result != 0)
      {
         mState = Idle;
         notice = makeLoginFailureNotice(*response);
      }
      else if (type == MessageType::Logout || type == MessageType::VersionMismatch)
      {
         mState = Idle;
         notice = new EvaluateEvent(type == MessageType::Logout ? kDisconnectedScript
                                                                : "LoginGui::versionMismatch();");
      }
      if (!notice)
         mMessageQueue.push_back({connection, std::move(message)});
   }
   if (notice)
      postToMainThread(notice, PollInterval);
}

void ServerCoupling::onReadFailure(U32 connection, const char* reason)
{
   {
      MutexLocker lock(mMutex);
      if (connection != mConnection || connection == mBrokenConnection)
         return;
      mBrokenConnection = connection;
      mState = Idle;
      mMessageQueue.clear();
   }
   Con::warnf("The connection to the game server was lost: %s", reason);
   postToMainThread(new ConnectionLostEvent(connection), PollInterval);
   postToMainThread(new DisconnectedFromGameServerEvent, DisconnectNoticeDelay);
}

void ServerCoupling::onConnectionLost(U32 connection)
{
   MutexLocker lock(mMutex);
   if (connection == mConnection)
      close();
}

// --- the main thread's poll ------------------------------------------------------------

void ServerCoupling::poll()
{
   BusyScope busy(this);
   MutexLocker lock(mMutex);
   try
   {
      pollLocked();
   }
   catch (const std::exception& error)
   {
      disconnectOnError(std::string("Communication error: ") + error.what());
   }
   catch (...)
   {
      disconnectOnError("Unknown communication error");
   }
}

// A direct call (the login starts the chain) replaces a pending poll, so that
// there is never more than one chain.
void ServerCoupling::pollLocked()
{
   if (mPendingPoll)
      Sim::cancelEvent(mPendingPoll);
   mPendingPoll = 0;
   if (mState == Connecting && !advanceConnect())
      return;
   sendKeepAliveIfDue();
   if (!mSocket)
   {
      Con::errorf("Connection error: No socket.");
      mState = Idle;
      return;
   }
   mUnsent.flush(*mSocket);
   if (loginDeadlinePassed())
   {
      onLoginTimeout();
      return;
   }
   dispatchQueue();
   checkHolePunchDeadline();
   if (mState != Idle)
      schedulePoll();
}

void ServerCoupling::disconnectOnError(const std::string& log)
{
   Con::errorf("%s", log.c_str());
   Con::evaluate(kDisconnectedScript);
   close();
}

// A message is taken off the queue before its handler runs: when a handler
// throws, the messages behind it stay queued. Messages of a connection that
// was closed since (a handler may close it) are dropped.
void ServerCoupling::dispatchQueue()
{
   while (!mMessageQueue.empty())
   {
      QueuedMessage queued = mMessageQueue.front();
      mMessageQueue.pop_front();
      if (queued.connection == mConnection)
         dispatch(*queued.message);
   }
}

void ServerCoupling::dispatch(NetworkMessage& message)
{
   switch (MessageType(message.getType()))
   {
   case MessageType::LoginResponse: handleLoginResponse(message); break;
   case MessageType::AccountRegistrationResponse:
      handleAccountRegistrationResponse(message);
      break;
   case MessageType::HolePunch: handleHolePunch(message); break;
   case MessageType::HolePunchInit: handleHolePunchInit(message); break;
   case MessageType::ConnectFailed: handleConnectFailed(message); break;
   case MessageType::ServerShutdown: handleServerShutdown(message); break;
   case MessageType::Proxy: handleProxy(message); break;
   case MessageType::Customize: handleCustomize(message); break;
   case MessageType::MatchInfo: handleMatchInfo(message); break;
   case MessageType::PvpMatchData: handleMatchData(message); break;
   case MessageType::SinglePlayerData: handleSinglePlayerData(message); break;
   case MessageType::SingleSignOn: openSingleSignOn(message); break;
   case MessageType::BattleMap: handleBattleMap(message); break;
   case MessageType::PatriaMap: handlePatriaMap(message); break;
   case MessageType::PatriaSpecialMission: handlePatriaSpecialMission(message); break;
   case MessageType::ArmyHq: handleArmyHq(message); break;
   case MessageType::SinglePlayerList: handleSinglePlayerList(message); break;
   case MessageType::PatriaData: handlePatriaData(message); break;
   case MessageType::PlayerInfo: handlePlayerInfo(message); break;
   case MessageType::MatchUpdate: handleMatchUpdate(message); break;
   case MessageType::MedalData: handleMedalData(message); break;
   case MessageType::UserMedal: handleUserMedal(message); break;
   case MessageType::RequestError: handleRequestError(message); break;
   case MessageType::MatchCancel: handleMatchCancel(message); break;
   case MessageType::MatchAccept: handleMatchAccept(message); break;
   default:
      Con::errorf("Communication error: Unknown message type %d", S32(message.getType()));
      mState = Idle;
      break;
   }
}

// Pings once KeepAliveInterval has passed since the last one, while logged
// in. A failed ping is a broken connection (the poll's failure handling).
void ServerCoupling::sendKeepAliveIfDue()
{
   if (!mSocket || mState == Idle || mState == AwaitingLoginResponse)
      return;
   U32 time = now();
   if (time - mLastPing < KeepAliveInterval)
      return;
   mLastPing = time;
   sendOrThrow(PingMessage());
}

// --- sending -------------------------------------------------------------------------

void ServerCoupling::sendOrThrow(const NetworkMessage& message)
{
   std::shared_ptr<Socket> socket = mSocket;
   if (!socket)
      throw SocketException("Trying to send message with NULL socket.");
   mUnsent.send(NetworkMessage::frameOf(message), *socket);
}

void ServerCoupling::sendMessage(const NetworkMessage& message)
{
   if (!mSocket)
      return;
   try
   {
      sendOrThrow(message);
   }
   catch (...)
   {
      Con::errorf("Failed to send net message");
   }
}

// --- handlers of this file --------------------------------------------------------------

void ServerCoupling::handleCustomize(NetworkMessage& message)
{
   auto* customize = dynamic_cast<CustomizeMessage*>(&message);
   if (customize)
      mCustomizeData = std::make_shared<UnitCustomizeData>(customize->customization);
}

// Each entry in order: the initialisation replaces the army data, results
// change its numbers, and the screens hear of each (armyHqResults.h).
void ServerCoupling::handleArmyHq(NetworkMessage& message)
{
   auto* army = dynamic_cast<ArmyHq::ArmyHqMessage*>(&message);
   if (army)
      ArmyHq::applyArmyHqMessage(*army, mArmyHq.get(), *mArmyHqScreens);
}

void ServerCoupling::setArmyHqScreens(std::unique_ptr<ArmyHq::ArmyHqScreens> screens)
{
   mArmyHqScreens = screens ? std::move(screens) : std::make_unique<ArmyHq::ArmyHqScreens>();
}
} // namespace Thaumarchs::GameServer
