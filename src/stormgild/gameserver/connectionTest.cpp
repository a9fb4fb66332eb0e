#include "stormgild/gameserver/connectionTest.h"

#include "platform/platformMessageBox.h"
#include "stormgild/gameserver/serverCoupling.h"

#include <string>

namespace Thaumarchs
{
namespace
{
// The clients of the update and chat servers and the datagram port are not
// built yet, so none of them can report a working connection.
bool testUpdateServer() { return false; }
bool testChatServer() { return false; }
bool testNetworkPort() { return false; }

bool testGameServer()
{
   return GameServer::ServerCoupling::getInstance()->testConnection();
}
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
