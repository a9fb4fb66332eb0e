// The chat connection against a server end the test plays over loopback TCP:
// the challenge login (digests computed independently with Python's hashlib),
// failures and their callbacks, the own status and its poll intervals, frames
// that arrive in pieces or never complete, protocol errors, log-out and a
// script that deletes the connection from a callback.
#include "chatTestSupport.h"

#include "../../core/consoleCapture.h"

#include "stormgild/gameserver/coupling/accountRegistration.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/chat/messages/statusMessage.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

using namespace Thaumarchs::Chat;

namespace
{
Bytes fromHex(const std::string& hex)
{
   Bytes bytes;
   for (size_t at = 0; at + 1 < hex.size(); at += 2)
      bytes.push_back(U8(std::stoi(hex.substr(at, 2), nullptr, 16)));
   return bytes;
}

using ChatConnectionTest = ChatSuite;

// Alice's answer to the challenge 01 AB, digest computed with Python's hashlib.
std::string aliceResponse()
{
   return frameHex(LoginChallengeResponse(
       "Alice", fromHex("56EDB29F311A860E7A71FC83A0ADC3C38A135688CC38BEB7016CC5A9C9DCBD7B")));
}

// The title screen, as far as the chat looks for it.
class TitleScreen : public SimObject, public Thaumarchs::GameServer::MainMenuScreen
{
public:
   void sendLoginRequest() override {}
   void onLoginOk(S32) override {}
   void showMessageBox(const std::string&, const std::string&) override {}
   void openCreatePatria(const std::string&, const std::string&, const std::string&) override {}
   void showCreatePatriaFailure(S32) override {}
   void showQueuePosition(S32, S32) override {}
   void showAccountResult(const Thaumarchs::GameServer::AccountRegistrationResponse&) override {}
};
} // namespace

TEST_F(ChatConnectionTest, PasswordHashIsTheSha1OfTheCodeUnitsCutToBytes)
{
   EXPECT_EQ("E5E9FA1BA31ECD1AE84F75CAAA474F3A663F05F4", ChatConnection::hashPassword("secret"));
   // U+00E4 gives the byte E4, U+0100 only its low byte 00.
   EXPECT_EQ("13F0E523F857367FF68DA244D9DF9149674A1433",
             ChatConnection::hashPassword("p\xC3\xA4ss\xC4\x80"));
   EXPECT_EQ("", ChatConnection::hashPassword(""));
}

TEST_F(ChatConnectionTest, ChallengeLoginReachesTheLoggedInState)
{
   ChatPeer peer;
   connectTo(peer);
   EXPECT_EQ(ChatConnection::Connected, chat().getState());
   chat().login("Alice", "secret");
   chat().login("Mallory", "other"); // the stored credentials win
   const std::string twoLogins = frameHex(LoginMessage()) + " " + frameHex(LoginMessage());
   EXPECT_EQ(twoLogins, peer.receivedHex(twoLogins));

   peer.send(serverFrame(9, Wire().u32(2).u8(0x01).u8(0xAB)));
   advance(500);
   EXPECT_EQ(aliceResponse(), peer.receivedHex(aliceResponse()));

   peer.send(statusFrame(1, Wire().str("Ally").u8(1).u8(0).u8(1).u8(0).u8(1)));
   advance(500);
   EXPECT_EQ(ChatConnection::Available, chat().getState());
   EXPECT_EQ("Ally", chat().getPlayerName());
   EXPECT_TRUE(chat().mayMute());
   EXPECT_FALSE(chat().mayAnnounce());
   EXPECT_TRUE(chat().seesMutes());
   EXPECT_EQ("onLogin(,);", calls());

   EXPECT_FALSE(chat().connect("127.0.0.1", peer.port())) << "already logged in";
   EXPECT_EQ(ChatConnection::Available, chat().getState());
}

TEST_F(ChatConnectionTest, AfterACrashWipeTheChallengeCannotBeAnswered)
{
   ChatPeer peer;
   connectTo(peer);
   chat().login("Alice", "secret");
   ChatConnection::wipeCredentialsForCrash();
   peer.send(serverFrame(9, Wire().u32(2).u8(0x01).u8(0xAB)));
   advance(500);
   // The client closes the connection after its login request.
   EXPECT_EQ(frameHex(LoginMessage()), hexOf(peer.receivedUntilClosed())) << "no response follows";
   EXPECT_EQ("loginFailed(You need to enter both username and password,);", calls());
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());
}

TEST_F(ChatConnectionTest, WithTheTitleScreenUpTheChatLogsInAsTheGameDid)
{
   using Thaumarchs::GameServer::ServerCoupling;
   ServerCoupling::getInstance()->login("Alice", "secret", 0); // no game server: kept, not sent
   // Another object of that name is no title screen: the chat waits.
   {
      Named<SimObject> notTheTitleScreen("GUI_Mainmenu");
      ChatPeer peer;
      connectTo(peer);
      // The log-out is the first the client sends: no login went before.
      chat().logout();
      EXPECT_EQ(frameHex(CommandMessage()), peer.receivedHex(frameHex(CommandMessage())));
   }
   Named<TitleScreen> titleScreen("GUI_Mainmenu");
   ChatPeer peer;
   connectTo(peer);
   EXPECT_EQ(frameHex(LoginMessage()), peer.receivedHex(frameHex(LoginMessage())));
   peer.send(serverFrame(9, Wire().u32(2).u8(0x01).u8(0xAB)));
   advance(200);
   EXPECT_EQ(aliceResponse(), peer.receivedHex(aliceResponse()));
   ServerCoupling::destroyInstance();
}

TEST_F(ChatConnectionTest, FailuresDropTheConnectionAndTellTheScripts)
{
   U16 closedPort;
   {
      ChatPeer gone;
      closedPort = gone.port();
   }
   for (const std::pair<std::string, U16>& server :
        {std::pair<std::string, U16>{"", 1}, {"127.0.0.1", closedPort}})
   {
      EXPECT_TRUE(chat().connect(server.first, server.second));
      EXPECT_FALSE(chat().connect(server.first, server.second)) << "connecting already";
      waitWhileConnecting();
   }
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());
   EXPECT_EQ("onConnectFailed(Invalid address.,);onConnectFailed(Connection Failed,);", calls());

   // A login without any credentials shows a box and drops the connection.
   Named<SimObject> notARootFrame("GUI_Lobby");
   Named<TestRootFrame> combat("GUI_Combat");
   ChatPeer peer;
   connectTo(peer);
   chat().login("Alice", "");
   EXPECT_EQ(std::vector<std::string>{"Login failed: You need to enter both username and password"},
             combat->messageBoxes);
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());

   // The server refuses the login.
   Con::setVariable("$chatCalls", "");
   connectTo(peer);
   peer.send(statusFrame(2));
   advance(500);
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());
   EXPECT_EQ("onChatLoginFailed(Incorrect user name or password.,);", calls());
}

TEST_F(ChatConnectionTest, AServerThatNeverAnswersTheConnectTimesOut)
{
   using Clock = std::chrono::steady_clock;
   SilentListener listener;
   if (!listener.silent())
      GTEST_SKIP() << "this system answered every connection request";

   // connect returns at once and the connect goes on meanwhile. A connect
   // that waited for the server would return only at the end of the
   // minute's time-out: the bound is far above the few milliseconds that
   // starting a connect takes on a loaded machine and far below that.
   Con::setIntVariable("$Pref::ChatServer::ConnectTimeout", 60000);
   Clock::time_point start = Clock::now();
   EXPECT_TRUE(chat().connect("127.0.0.1", listener.port()));
   EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "the connect waited for the server";
   advance(ChatConnection::ConnectPollMs);
   EXPECT_EQ(ChatConnection::Connecting, chat().getState());
   chat().logout(); // gives the connect up
   EXPECT_EQ("onLogout(,);", calls());
   Con::setVariable("$chatCalls", "");

   // The time-out set ends the connect, and not before it is over (the
   // socket counts whole milliseconds).
   Con::setIntVariable("$Pref::ChatServer::ConnectTimeout", 1000);
   start = Clock::now();
   EXPECT_TRUE(chat().connect("127.0.0.1", listener.port()));
   waitWhileConnecting();
   EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(990));
   Con::setVariable("$Pref::ChatServer::ConnectTimeout", "");
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());
   EXPECT_EQ("onConnectFailed(Server connection timeout,);", calls());
}

TEST_F(ChatConnectionTest, ReceivedErrorsEndTheConnection)
{
   struct
   {
      const char* name;
      Bytes frame;
      bool closeAfter;
      const char* expected;
      const char* lastTell = "";
   } cases[] = {
       {"version", Wire().u16(0).u16(6).u8(2).bytes, false,
        "onVersionMismatch(Incorrect protocol version.,);"},
       {"type", serverFrame(5), false, "onDisconnected(Unknown message type received.,);"},
       {"challenge", serverFrame(9, Wire().u32(5000)), false,
        "onDisconnected(Chat block of 5000 bytes exceeds the limit of 1024,);"},
       {"closed after a last message", serverFrame(4, Wire().str("Bob").str("bye")), true,
        "onDisconnected(Connection Closed,);", "Bob"},
   };
   for (const auto& c : cases)
   {
      ChatPeer peer;
      logIn(peer);
      Con::setVariable("$chatCalls", "");
      peer.send(c.frame);
      if (c.closeAfter)
         peer.closeClient();
      advance(200);
      EXPECT_EQ(c.expected, calls()) << c.name;
      EXPECT_EQ(ChatConnection::NotConnected, chat().getState()) << c.name;
      EXPECT_EQ(c.lastTell, chat().getLastTell()) << c.name;
   }
}

TEST_F(ChatConnectionTest, AFrameInPiecesIsReadOnTheNextPollAndAStalledOneTimesOut)
{
   ChatPeer peer;
   logIn(peer);
   Bytes tell = serverFrame(4, Wire().str("Bob").str("psst"));
   peer.send(Bytes(tell.begin(), tell.begin() + 7));
   advance(200);
   EXPECT_EQ("", chat().getLastTell());
   peer.send(Bytes(tell.begin() + 7, tell.end()));
   advance(200);
   EXPECT_EQ("Bob", chat().getLastTell());

   peer.send(Bytes(tell.begin(), tell.begin() + 9));
   // The time-out counts from the poll that read the last bytes.
   advance(ChatConnection::ReceiveTimeoutMs - 400);
   EXPECT_EQ(ChatConnection::Available, chat().getState());
   advance(800);
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());
   EXPECT_EQ("onLogin(,);onDisconnected(The chat server stopped in the middle of a message.,);",
             calls());
}

TEST_F(ChatConnectionTest, OwnStatusSendsItsCodeAndSetsThePollInterval)
{
   ChatPeer peer;
   logIn(peer);
   struct
   {
      const char* name;
      std::string sent;
      U32 state;
      U32 interval;
   } cases[] = {
       {"AFK", frameHex(StatusMessage(std::make_unique<UserStatusData>(9, 1))),
        ChatConnection::Available, ChatConnection::AvailablePollMs},
       {"PLAYING", frameHex(StatusMessage(std::make_unique<UserStatusData>(3, 1))),
        ChatConnection::Busy, ChatConnection::BusyPollMs},
       {"BOGUS", "", ChatConnection::Busy, ChatConnection::BusyPollMs},
       {"ONLINE", frameHex(StatusMessage(std::make_unique<UserStatusData>(1, 1))),
        ChatConnection::Available, ChatConnection::AvailablePollMs},
   };
   for (const auto& c : cases)
   {
      Con::evaluate(
          (std::string("ChatConnection::getInstance().setStatus(\"") + c.name + "\");").c_str());
      EXPECT_EQ(c.sent, peer.receivedHex(c.sent)) << c.name;
      EXPECT_EQ(c.state, chat().getState()) << c.name;
      // Find a poll, then a message sent just after it waits one interval.
      peer.send(serverFrame(4, Wire().str("first").str("")));
      for (U32 ms = 0; ms <= ChatConnection::BusyPollMs && chat().getLastTell() != "first"; ++ms)
         advance(1);
      peer.send(serverFrame(4, Wire().str(c.name).str("")));
      advance(c.interval - 1);
      EXPECT_EQ("first", chat().getLastTell()) << c.name;
      advance(1);
      EXPECT_EQ(c.name, chat().getLastTell()) << c.name;
   }
}

TEST_F(ChatConnectionTest, SendingNeedsItsChannelAndLogOutKeepsTheFriendsAndChannels)
{
   ChatPeer peer;
   logIn(peer);
   Named<TestChatWindow> lobbyChat("GUI_L_LobbyChat");
   lobbyChat->channelListText = "remembered";
   peer.send(concat({statusFrame(6, Wire().u32(1).u32(2).str("Main")),
                     statusFrame(5, Wire().u32(1).u32(7)), statusFrame(11, Wire().u32(1).u32(8))}));
   advance(200);
   chat().sendMessage(3, "nobody hears");
   chat().sendMessage(2, "hello");
   EXPECT_EQ(frameHex(ChannelMessage(2, "hello")),
             peer.receivedHex(frameHex(ChannelMessage(2, "hello"))))
      << "the message to channel 3 went nowhere";
   EXPECT_TRUE(chat().isIgnored(7));

   Con::setVariable("$chatCalls", "");
   EXPECT_TRUE(chat().hasStoredCredentials());
   Con::evaluate("ChatConnection::getInstance().logout();");
   EXPECT_FALSE(chat().hasStoredCredentials()) << "the password hash outlived the log-off";
   EXPECT_EQ(frameHex(CommandMessage()), peer.receivedHex(frameHex(CommandMessage())));
   EXPECT_EQ("onLogout(,);", calls());
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());
   EXPECT_EQ(nullptr, chat().getChatTabs());
   EXPECT_EQ("", lobbyChat->channelListText);
   EXPECT_TRUE(chat().isFriend(8));
   EXPECT_FALSE(chat().isIgnored(7));
   EXPECT_EQ("Channel list\n2. Main\n", chat().getChannels().getListText());
}

TEST_F(ChatConnectionTest, TheConnectionTestProbesWithoutLoggingIn)
{
   ChatPeer peer;
   Con::setVariable("$Pref::ChatServer::IP", "127.0.0.1");
   Con::setIntVariable("$Pref::ChatServer::Port", peer.port());
   EXPECT_TRUE(chat().testConnection());
   peer.accept();
   EXPECT_EQ(ChatConnection::NotConnected, chat().getState());
   EXPECT_EQ("", hexOf(peer.receivedUntilClosed())) << "neither a login nor a log-out";
   EXPECT_EQ("onLogout(,);", calls());

   // Afterwards the connection logs in as usual; a server that is not there fails the test.
   connectTo(peer);
   chat().login("Alice", "secret");
   EXPECT_EQ(frameHex(LoginMessage()), peer.receivedHex(frameHex(LoginMessage())));
   chat().logout();
   Con::setIntVariable("$Pref::ChatServer::Port", 1);
   EXPECT_FALSE(chat().testConnection());
   Con::setVariable("$Pref::ChatServer::IP", "");
   Con::setVariable("$Pref::ChatServer::Port", "");
}

TEST_F(ChatConnectionTest, ACallbackMayDeleteTheConnection)
{
   ChatPeer peer;
   connectTo(peer);
   Con::evaluate("function ChatConnection::onJoin(%this, %id, %name) { %this.delete(); }");
   peer.send(concat(
       {statusFrame(7, Wire().u32(2).str("Main")), statusFrame(7, Wire().u32(3).str("CV"))}));
   advance(500);
   EXPECT_EQ(nullptr, ChatConnection::findInstance());
   Con::evaluate("function ChatConnection::onJoin(%this, %a, %b) {"
                 " $chatCalls = $chatCalls @ \"onJoin(\" @ %a @ \",\" @ %b @ \");\"; }");
}
