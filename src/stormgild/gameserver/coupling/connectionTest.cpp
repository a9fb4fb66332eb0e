/*
 * Checks the update server, chat service, game server and network port one after another, and
 * reports them in one text. Scripts reach it through testConnections, other code through
 * runConnectionTest. The run is not free of side effects: a port that opens in the last check is
 * left open. Quiet mode suppresses only the message box, not the checks.
 */
#include "stormgild/gameserver/coupling/connectionTest.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "platform/platformMessageBox.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/update/autoUpdate.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include <string>

namespace Thaumarchs
{
namespace
{
// The update server's own port ($Pref::UpdateServer::Port), the web's port
// 80 when none is set.
bool testUpdateServer()
{
   S32 port = Con::getIntVariable("$Pref::UpdateServer::Port", 0);
   return GameServer::AutoUpdate::testWebServer(Con::getVariable("$Pref::UpdateServer::IP"),
                                                port > 0 ? port : 80);
}

bool testChatServer()
{
   Chat::ChatConnection* chat = Chat::ChatConnection::getInstance();
   // Without a chat instance the test fails instead of dereferencing null.
   return chat && chat->testConnection();
}

bool testGameServer()
{
   return GameServer::ServerCoupling::getInstance()->testConnection();
}

// The first of ten ports from $Pref::Net::Port that opens stays open.
bool testNetworkPort()
{
   S32 base = Con::getIntVariable("$Pref::Net::Port", 0);
   // With a base of 5000 the ports 5000 to 5009 are tried; if 5000 fails and 5001 opens, the loop
   // ends there and the rest stay untouched.
   for (S32 i = 0; i < 10; ++i)
      if (Net::openPort(base + i))
         return true;
   return false;
}

void testConnections(SimObject*, S32, const char** argv)
{
   // Element 0 of argv is the function's name, so the quiet flag is element 1; a non-zero number
   // means quiet.
   runConnectionTest(strToInt(argv[1]) != 0);
}

ConsoleRegistration gTestConnections(nullptr, "testConnections", testConnections, "", 2, 2);
} // namespace

void runConnectionTest(bool quiet)
{
   auto result = [](bool ok) { return ok ? "OK" : "failed"; };
   std::string text;
   text += std::string("Auto Update connection test: ") + result(testUpdateServer());
   text += std::string("\nChat Service connection test: ") + result(testChatServer());
   text += std::string("\nGame Server connection test: ") + result(testGameServer());
   text += std::string("\nNetwork port initialization test: ") + result(testNetworkPort());
   if (!quiet)
      Platform::messageBoxOK("Connection test", text.c_str());
}
} // namespace Thaumarchs
