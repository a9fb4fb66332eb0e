// The script functions of the game-server connection: the namespace
// "ServerCoupling" (connecting, logging in and out, the current match), the
// namespace "GameServerUDP" (the firewall check) and the global functions
// "leaveQueue", "onLoginFailed" and "LoginOnWeb". A namespace call passes no
// object: argv[0] is the function name, the script arguments follow, and the
// registered counts include the name. Usage texts are empty.
#include "console/consoleObject.h"
#include "console/sim.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/gameServerUDP.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptResult.h"

#include <string>
#include <vector>

namespace
{
using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

// Returns an owned string rather than the parser's pointer type, so callers can build the text
// lists for tellLoginGui() straight from the results.
std::string phrase(const char* id)
{
   return LanguageParser::getInstance()->findPhrase(id);
}

// "LoginGui".loginFailed(texts...) when the login screen's object exists.
void tellLoginGui(const std::vector<std::string>& texts)
{
   // The object is looked up on every call and no pointer is kept, so the message is simply
   // dropped while the login screen does not exist.
   SimObject* gui = Sim::findObject("LoginGui");
   if (!gui)
      return;
   // Slot 0 is the method name and slot 1 is kept free for the object, so the texts start at slot
   // 2. Three texts give a count of 5.
   std::vector<const char*> argv = {"loginFailed", ""};
   // Iterating by reference matters: argv stores pointers into the strings of texts, and a
   // per-iteration copy would leave them dangling before the call.
   for (const std::string& text : texts)
      argv.push_back(text.c_str());
   Con::execute(gui, S32(argv.size()), argv.data());
}

// The port given to login(). An unset script variable gives 0, and the cast keeps the low 16 bits,
// so 65536 would also become 0.
U16 clientPort()
{
   return U16(Con::getIntVariable("$ServerCoupling::Port", 0));
}

// --- the connection ------------------------------------------------------------------------

// The connect's failure reaches "LoginGui" once it is known (the connect
// runs off the main thread).
void scConnect(SimObject*, S32, const char**)
{
   // These handlers cover what connect() throws while it is being called. A connection that fails
   // later is reported through the callback instead.
   try
   {
      ServerCoupling* coupling = ServerCoupling::getInstance();
      std::string host = Con::getVariable("$Pref::MatchServer::IP");
      // Captures nothing and looks the instance up again when the result arrives, because the
      // script may have called close() in between; a captured pointer could then be stale. Success
      // is not reported to the login screen here.
      auto reportFailure = [](bool connected) {
         if (ServerCoupling* held = ServerCoupling::findInstance(); held && !connected)
            tellLoginGui({phrase("network_loginfailed"), phrase("network_couldnotconnect"),
                          held->getLastError()});
      };
      coupling->connect(host, U16(Con::getIntVariable("$Pref::Matchserver::SSLPort", 0)), true,
                        reportFailure);
   }
   catch (const std::exception& error)
   {
      Con::printf("Login error: %s", error.what());
   }
   catch (...)
   {
      Con::printf("Unknown login error");
   }
}

void scLogin(SimObject*, S32, const char** argv)
{
   std::string userName = argv[1];
   std::string password = argv[2];
   // Checked before the coupling is looked up, so an empty name or password is reported even when
   // there is no connection.
   if (userName.empty() || password.empty())
   {
      tellLoginGui({phrase("network_loginfailed"), "Please enter username and password."});
      return;
   }
   try
   {
      // Uses findInstance(), which may return null, so a login without an existing coupling ends
      // in the "could not connect" message. Scripts therefore call connect first.
      if (ServerCoupling* coupling = ServerCoupling::findInstance())
         coupling->login(userName, password, clientPort());
      else
         tellLoginGui({phrase("network_loginfailed"), phrase("network_couldnotconnect")});
   }
   catch (const std::exception& error)
   {
      // An exception ends here and goes to the console log alone; "LoginGui" is not told about it.
      Con::printf("Login error: %s", error.what());
   }
   catch (...)
   {
      Con::printf("Unknown login error");
   }
}

void scLogout(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->logout();
}

void scAcceptTermsOfUse(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->acceptTermsOfUse();
}

void scClose(SimObject*, S32, const char**)
{
   // Code that can run after this, such as the callback in scConnect(), has to use findInstance()
   // and accept null.
   ServerCoupling::destroyInstance();
}

void leaveQueue(SimObject*, S32 argc, const char**)
{
   // The count includes the function name, so more than 1 means the script still passes arguments.
   // They are reported and ignored, and the call goes on.
   if (argc > 1)
      Con::errorf("DEPRECATED, REMOVED username and password args");
   ServerCoupling::getInstance()->connectForLeaveQueue();
}

void onLoginFailed(SimObject*, S32, const char** argv)
{
   // Without a main menu the message is dropped. The registered count of 3 guarantees that both
   // texts are present.
   if (MainMenuScreen* menu = findMainMenu())
      menu->showMessageBox(argv[1], argv[2]);
}

void loginOnWeb(SimObject*, S32, const char**)
{
   SingleSignOnMessage(true, "").send();
}

// --- the controller's data -----------------------------------------------------------------

S32 scGetRequiredQuest(SimObject*, S32, const char**)
{
   return ServerCoupling::getInstance()->getRequiredQuest();
}

void scSetRequiredQuest(SimObject*, S32, const char** argv)
{
   ServerCoupling::getInstance()->setRequiredQuest(strToInt(argv[1]));
}

S32 scGetMatch(SimObject*, S32, const char**)
{
   Match* match = ServerCoupling::getInstance()->getMatch();
   // 0 tells the script that there is no current match; the other numeric getters for the match
   // follow the same rule.
   return match ? S32(match->getId()) : 0;
}

S32 scGetPlayerId(SimObject*, S32, const char**)
{
   Match* match = ServerCoupling::getInstance()->getMatch();
   return match ? S32(match->mLocalPlayerId) : 0;
}

S32 scGetNumPlayers(SimObject*, S32, const char**)
{
   Match* match = ServerCoupling::getInstance()->getMatch();
   // The size is cut to 16 bits before it is widened, so the result lies between 0 and 65535. A 0
   // can mean an empty match as well as none.
   return match ? S32(U16(match->mPlayers.size())) : 0;
}

const char* scGetPlayerName(SimObject*, S32, const char** argv)
{
   Match* match = ServerCoupling::getInstance()->getMatch();
   if (!match)
   {
      Con::errorf("Could not get player name: no match found.");
      return "";
   }
   S32 id = strToInt(argv[1]);
   // The range is checked before narrowing to U16. Otherwise 65537 would turn into 1 and -1 into
   // 65535, and the lookup could return the wrong player.
   MatchPlayer* player = id >= 0 && id <= 0xFFFF ? match->getPlayer(U16(id)) : nullptr;
   if (!player)
   {
      Con::errorf("Could not get player name: player not found in match.");
      return "";
   }
   // A player without info yields an empty name and no error line. The conditional creates a
   // temporary string, so its own c_str() must not be returned: it would dangle once the function
   // ends.
   return returnText(player->mInfo ? player->mInfo->name : std::string());
}

void scEndMatch(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->resetHolePunching();
}

void scRemoveMatch(SimObject*, S32, const char**)
{
   // Null stands for "no match", the case in which the getters above answer 0 or an empty name.
   ServerCoupling::getInstance()->setMatch(nullptr);
}

// --- the firewall check -------------------------------------------------------------------

void udpStartFirewallCheck(SimObject*, S32, const char**)
{
   Con::errorf("GameServerUDP::startFirewallCheck() is called.");
   GameServerUDP::getInstance().start();
}

void udpSendFirewallCheckFeedback(SimObject*, S32, const char**)
{
   Con::errorf("GameServerUDP::sendFirewallCheckFeedback() is called.");
   GameServerUDP::getInstance().sendFeedback();
}

// namespace, function, callback, usage, minimum and maximum count
ConsoleRegistration gConnect("ServerCoupling", "connect", scConnect, "", 1, 1);
// The count of 3 is the name plus two arguments, which lets scLogin() read argv[1] and argv[2]
// without checking argc.
ConsoleRegistration gLogin("ServerCoupling", "login", scLogin, "", 3, 3);
ConsoleRegistration gLogout("ServerCoupling", "logout", scLogout, "", 1, 1);
ConsoleRegistration gAcceptTerms("ServerCoupling", "acceptTermsOfUse", scAcceptTermsOfUse, "", 1,
                                 1);
ConsoleRegistration gClose("ServerCoupling", "close", scClose, "", 1, 1);
// A null namespace makes this a global function. The maximum of 3 still admits old calls that pass
// a user name and password.
ConsoleRegistration gLeaveQueue(nullptr, "leaveQueue", leaveQueue, "", 1, 3);
ConsoleRegistration gOnLoginFailed(nullptr, "onLoginFailed", onLoginFailed, "", 3, 3);
ConsoleRegistration gLoginOnWeb(nullptr, "LoginOnWeb", loginOnWeb, "", 1, 1);
ConsoleRegistration gGetRequiredQuest("ServerCoupling", "getRequiredQuest", scGetRequiredQuest, "",
                                      1, 1);
ConsoleRegistration gSetRequiredQuest("ServerCoupling", "setRequiredQuest", scSetRequiredQuest, "",
                                      2, 2);
ConsoleRegistration gGetMatch("ServerCoupling", "getMatch", scGetMatch, "", 1, 1);
ConsoleRegistration gGetPlayerId("ServerCoupling", "getPlayerId", scGetPlayerId, "", 1, 1);
ConsoleRegistration gGetNumPlayers("ServerCoupling", "getNumPlayers", scGetNumPlayers, "", 1, 1);
// The count of 2 covers the name and the player id that scGetPlayerName() reads from argv[1].
ConsoleRegistration gGetPlayerName("ServerCoupling", "getPlayerName", scGetPlayerName, "", 2, 2);
ConsoleRegistration gEndMatch("ServerCoupling", "endMatch", scEndMatch, "", 3, 3);
ConsoleRegistration gRemoveMatch("ServerCoupling", "removeMatch", scRemoveMatch, "", 1, 1);
ConsoleRegistration gStartFirewallCheck("GameServerUDP", "startFirewallCheck",
                                        udpStartFirewallCheck, "", 1, 1);
ConsoleRegistration gSendFirewallCheckFeedback("GameServerUDP", "sendFirewallCheckFeedback",
                                               udpSendFirewallCheckFeedback, "", 1, 1);
} // namespace
