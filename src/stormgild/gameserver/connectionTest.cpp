/*
 * Runs four connection checks in turn and gathers one "OK" or "failed" line for each into a single
 * text. The update and port checks return a fixed false, so their lines read "failed" whatever the
 * network does; chat and game server are asked through their shared instances. In quiet mode the
 * checks still run, but no box appears.
 */
#include "stormgild/gameserver/connectionTest.h"

#include "platform/platformMessageBox.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/serverCoupling.h"

#include <string>

namespace Thaumarchs
{
namespace
{
// The update client and the datagram port are not built yet, so neither can
// report a working connection.
bool testUpdateServer() { return false; }
bool testNetworkPort() { return false; }

bool testChatServer()
{
   Chat::ChatConnection* chat = Chat::ChatConnection::getInstance();
   // No chat instance counts as a failed test.
   return chat && chat->testConnection();
}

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
