// The setting of the connection controller's tests: the console and the
// simulation, the stand-in game server over TLS with the suite's test CA,
// the preferences that point the client at it, a fixed machine description,
// and stand-ins for the screens and scripts the controller talks to:
//
// - "GUI_Mainmenu" (FakeMainMenu) and "ManagementFrame" (FakeManagement)
//   write each call they get into calls(), as "name(arg|arg)"; the title
//   screen logs in with the typed "ada" / "s3cret!" when the controller asks
//   it to, and after a queue result connects again when its wait is over, as
//   the title screen does.
// - The scripts' callbacks ("LoginGui::disconnected", ...) and the browser
//   append "name(args) " to the script variable $log.
//
// The main thread's side runs only while a test pumps: pump() advances the
// simulation by 10 ms (running the controller's poll and events) and
// processes the UDP port.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "sim/net/netInterface.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/accountRegistration.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/systemInfo.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include "../../consoleTestSupport.h"
#include "standInServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace couplingTest
{
using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

inline std::vector<std::string>& calls()
{
   static std::vector<std::string> log;
   return log;
}

inline void note(const std::string& call)
{
   calls().push_back(call);
}

inline bool hasCall(const std::string& call)
{
   return std::find(calls().begin(), calls().end(), call) != calls().end();
}

// The title screen, as far as the controller sees it.
class FakeMainMenu : public SimObject, public MainMenuScreen
{
public:
   void sendLoginRequest() override
   {
      note("sendLoginRequest()");
      ServerCoupling::getInstance()->login(
         "ada", "s3cret!", U16(Con::getIntVariable("$ServerCoupling::Port", 0)));
   }
   void onLoginOk(S32 quest) override { note("onLoginOk(" + std::to_string(quest) + ")"); }
   void showMessageBox(const std::string& caption, const std::string& text) override
   {
      note("showMessageBox(" + caption + "|" + text + ")");
   }
   void openCreatePatria(const std::string& text, const std::string& user,
                         const std::string& password) override
   {
      note("openCreatePatria(" + text + "|" + user + "|" + password + ")");
   }
   void showCreatePatriaFailure(S32 code) override
   {
      note("showCreatePatriaFailure(" + std::to_string(code) + ")");
   }
   // The wait is over: the title screen connects again (its login follows).
   void showQueuePosition(S32 position, S32 wait) override
   {
      note("showQueuePosition(" + std::to_string(position) + "|" + std::to_string(wait) + ")");
      Sim::postEventIn(this, new RetryEvent, U32(wait) * 1000);
   }
   void showAccountResult(const AccountRegistrationResponse& response) override
   {
      note("showAccountResult(" + std::to_string(response.errorsA) + "|" +
           std::to_string(response.errorsB) + "|" + std::to_string(response.errorsC) + ")");
   }

private:
   class RetryEvent : public SimEvent
   {
   public:
      void run(SimObject*) override
      {
         ServerCoupling::getInstance()->connect(
            Con::getVariable("$Pref::MatchServer::IP"),
            U16(Con::getIntVariable("$Pref::Matchserver::SSLPort", 0)), true);
      }
   };
};

class FakeManagement : public SimObject, public ManagementScreen
{
public:
   void openCustomization(bool flag) override
   {
      note("openCustomization(" + std::to_string(flag) + ")");
   }
   void showCustomizeResult(S32 code) override
   {
      note("showCustomizeResult(" + std::to_string(code) + ")");
   }
};

// Datagrams of the UDP port go to the process's net interface.
// The chat as a test sets it up: its users and the name of its own user;
// each status the controller sets is written down as "chatStatus(n)".
class FakeChat : public ChatLink
{
public:
   void addUser(U32 id, const std::string& name, U16 status = 1)
   {
      auto user = std::make_shared<Chat::User>();
      user->id = id;
      user->name = name;
      user->status = status;
      mUsers.push_back(user);
   }
   bool findUser(const std::string& name, U32& id, U16& status) override
   {
      for (const std::shared_ptr<Chat::User>& user : mUsers)
         if (user->name == name)
         {
            id = user->id;
            status = user->status;
            return true;
         }
      return false;
   }
   std::shared_ptr<Chat::User> findUserById(U32 id) override
   {
      for (const std::shared_ptr<Chat::User>& user : mUsers)
         if (user->id == id)
            return user;
      return nullptr;
   }
   std::string getPlayerName() override { return ownName; }
   void setStatus(U16 status) override { note("chatStatus(" + std::to_string(status) + ")"); }

   std::string ownName;

private:
   std::vector<std::shared_ptr<Chat::User>> mUsers;
};

class PacketForwarder : public GameInterface
{
public:
   void handlePacketReceiveEvent(const PacketReceiveEvent& event) override
   {
      if (GNet)
         GNet->handlePacket(event);
   }
};

inline void fixedMachine(SystemInfo& info)
{
   info.osName = "Debian GNU/Linux 12 (bookworm)";
   info.osMajor = 6;
   info.osMinor = 1;
   info.osBuild = 0;
   info.physicalMemoryMB = 15872.5f;
   info.displayMemoryMB = 512;
   info.displayName = "llvmpipe (LLVM 15.0.6, 256 bits)";
   info.displayDriverVersion = "4.5 (Compatibility Profile) Mesa 22.3.6";
   info.displayDriverDate = "unknown";
   info.processorMhz = 2400;
   info.processorType = 0;
   info.processorFlags = 0x3F;
}

inline U32& testTicks()
{
   static U32 ticks = 1000;
   return ticks;
}

// The stand-in's command that sends a frame of a type around body.
inline std::string frameCommand(U32 type, const std::vector<U8>& body)
{
   static const char digits[] = "0123456789abcdef";
   std::string hex;
   for (U8 byte : body)
      hex += {digits[byte >> 4], digits[byte & 15]};
   return "frame " + std::to_string(type) + " " + hex;
}

inline void recordUrl(const std::string& url)
{
   Con::setVariable("$log", (std::string(Con::getVariable("$log")) + "url(" + url + ") ").c_str());
}

// Every callback the controller calls by name appends to $log.
constexpr const char* kScripts = R"(
function LoginGui::disconnected() { $log = $log @ "disconnected() "; }
function LoginGui::versionMismatch() { $log = $log @ "versionMismatch() "; }
function LoginGui::checkTermsOfUse(%this) { $log = $log @ "checkTermsOfUse() "; }
function LoginGui::loginFailed(%this, %a, %b, %c) { $log = $log @ "loginFailed(" @ %a @ "|" @ %b @ "|" @ %c @ ") "; }
function ServerCoupling::serverShutdown() { $log = $log @ "serverShutdown() "; }
function ServerCoupling::onConnectFailed() { $log = $log @ "onConnectFailed() "; }
function ServerCoupling::onProxyInit() { $log = $log @ "onProxyInit() "; }
function ServerCoupling::onHolePunchingRequest() { $log = $log @ "onHolePunchingRequest() "; }
function ServerCoupling::onHolePunchingFailed() { $log = $log @ "onHolePunchingFailed() "; }
function connectToMatch(%address, %relay) { $log = $log @ "connectToMatch(" @ %address @ "|" @ %relay @ ") "; }
new ScriptObject(LoginGui);
)";

class CouplingTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      Net::init();
      sCertificates = new Certificates;
      sPhrases = new TempDir;
      writeFileText(*sPhrases / "phrases.xml",
                    "<phrases lang=\"en\"><phrase id=\"network_loginfailed\" text=\"Login "
                    "failed\"/><phrase id=\"network_couldnotconnect\" text=\"No "
                    "connection\"/><phrase id=\"network_logintimeout\" text=\"No answer in "
                    "time\"/></phrases>");
      LanguageParser::getInstance()->loadFile(*sPhrases / "phrases.xml");
   }
   static void TearDownTestSuite()
   {
      ServerCoupling::destroyInstance();
      delete sCertificates;
      delete sPhrases;
      Net::shutdown();
      stopConsoleAndSimulation();
   }

   void SetUp() override
   {
      ASSERT_TRUE(sCertificates->ready()) << "openssl could not make certificates";
      server = std::make_unique<StandInServer>(sCertificates, standInOptions());
      ASSERT_TRUE(server->ready()) << "the stand-in game server did not start";
      preferences(server->tcpPort(), server->udpPort());
      Con::setIntVariable("$ServerCoupling::Port", 28123);
      Con::setVariable("$Game::argv0", THAUM_FIXTURES "/gameserver/program.bin");
      Con::setVariable("$log", "");
      Con::evaluate(kScripts);
      calls().clear();
      testTicks() = 1000;
      SystemInfo::setSource(fixedMachine);
      setUrlOpener(recordUrl);
      ServerCoupling::setTickClock([] { return testTicks(); });
      registerScreens();
   }
   void TearDown() override
   {
      ServerCoupling::destroyInstance();
      for (SimObject* object : {Sim::findObject("GUI_Mainmenu"),
                                Sim::findObject("ManagementFrame"), Sim::findObject("LoginGui")})
         if (object)
            object->deleteObject();
      SystemInfo::setSource(nullptr);
      setUrlOpener(nullptr);
      ServerCoupling::setTickClock(nullptr);
      Con::setVariable("$Pref::MatchServer::LoginTimeout", "");
      server.reset();
   }

   // The settings a player's preference file would hold for this server.
   void preferences(U16 sslPort, U16 udpPort)
   {
      std::string path = mPreferences / "preferences.xml";
      writeFileText(path, "<settings><matchserver><ip>127.0.0.1</ip><port>1</port><sslport>" +
                             std::to_string(sslPort) + "</sslport><hpport>" +
                             std::to_string(udpPort) + "</hpport><cafile>" +
                             (*sCertificates) / "ca.pem" +
                             "</cafile></matchserver></settings>");
      ASSERT_TRUE(SettingsManager::getInstance()->loadSettings(path));
   }

   void registerScreens()
   {
      auto* menu = new FakeMainMenu;
      ASSERT_TRUE(menu->registerObject("GUI_Mainmenu"));
      auto* management = new FakeManagement;
      ASSERT_TRUE(management->registerObject("ManagementFrame"));
   }

   // Further command-line options of the stand-in game server.
   virtual std::vector<std::string> standInOptions() const { return {}; }

   static ServerCoupling* coupling() { return ServerCoupling::getInstance(); }

   // One step of the main thread: 10 ms of simulation time in at least 1 ms
   // of real time, so that the reader keeps up as it does in the game.
   static void pump()
   {
      Net::process();
      Sim::advanceTime(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   }
   // Runs the main thread for ms of simulation time.
   static void pumpFor(U32 ms)
   {
      for (U32 done = 0; done < ms; done += 10)
         pump();
   }
   // How long a wait for the server, the reader or the connect's thread
   // lasts at most: a loaded machine may need seconds for what takes
   // milliseconds on an idle one. A wait ends as soon as its condition holds.
   static constexpr std::chrono::seconds kPatience{30};

   // Waits for condition on real time only (the main thread stands still),
   // at most kPatience.
   static bool settle(const std::function<bool()>& condition)
   {
      const auto end = std::chrono::steady_clock::now() + kPatience;
      while (!condition() && std::chrono::steady_clock::now() < end)
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return condition();
   }
   // Pumps until condition holds, at most kPatience.
   static bool pumpUntil(const std::function<bool()>& condition)
   {
      const auto end = std::chrono::steady_clock::now() + kPatience;
      while (!condition() && std::chrono::steady_clock::now() < end)
         pump();
      return condition();
   }
   // Whether the server has read a frame starting with prefix from the
   // client (the frame is taken). A marker sent behind whatever the client
   // has sent so far is waited for first: the connection keeps the order, so
   // every earlier frame has been read by then, however slowly. Needs an
   // open connection; the marker is a player-information request.
   bool serverGot(const std::string& prefix)
   {
      static U32 marker = 0x7e570000;
      ++marker;
      coupling()->sendMessage(PlayerInfoRequestMessage(marker));
      char hex[9];
      std::snprintf(hex, sizeof(hex), "%08x", marker);
      EXPECT_NE("", server->waitFor(std::string("FRAME 21 ") + hex))
         << "the marker did not reach the server";
      return server->waitFor(prefix, nullptr, 0) != "";
   }

   // Connects as the title screen's login button does: the login goes out.
   std::string connectAndLogin()
   {
      if (!coupling()->connect("127.0.0.1", server->tcpPort(), true))
         return "";
      return server->waitFor("FRAME 1 ", pump);
   }
   // A login the server accepts; the state is logged in afterwards.
   void logIn()
   {
      server->command("on 1 send login_response result=0");
      ASSERT_NE("", connectAndLogin());
      ASSERT_TRUE(pumpUntil([] { return coupling()->getState() == ServerCoupling::LoggedIn; }));
   }
   // A registered match whose host is the player hostId; the local player
   // is 1, player 2 listens on 127.0.0.1:hostPort.
   Match* makeMatch(U16 hostId, U16 hostPort = 30000)
   {
      auto* match = new Match;
      match->registerObject();
      match->mLocalPlayerId = 1;
      match->addPlayer(1);
      match->addPlayer(2).mAddress = SocketAddress{{127, 0, 0, 1}, hostPort};
      match->setHostPlayer(hostId);
      coupling()->setMatch(match);
      return match;
   }

   static std::string log() { return Con::getVariable("$log"); }

   std::unique_ptr<StandInServer> server;
   TempDir mPreferences;
   static inline Certificates* sCertificates = nullptr;
   static inline TempDir* sPhrases = nullptr;
};
} // namespace couplingTest
