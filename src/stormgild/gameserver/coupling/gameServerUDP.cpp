/*
 * Runs the firewall check as a chain of callbacks. start resolves the server's address, hooks the
 * net interface and sends the request; the hook passes datagram sources to countPacket, and a
 * timed event carrying the check's number leads to the report. The count, the address and the
 * check number are the state these steps share.
 */
#include "stormgild/gameserver/coupling/gameServerUDP.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "sim/net/netInterface.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/serverCouplingEvents.h"
#include "stormgild/gameserver/wire/socket.h"

#include <cstring>

namespace Thaumarchs::GameServer
{
namespace
{
void onGameServerPacket(const NetAddress& source)
{
   GameServerUDP::getInstance().countPacket(source);
}
} // namespace

GameServerUDP& GameServerUDP::getInstance()
{
   static GameServerUDP* instance = new GameServerUDP;
   return *instance;
}

void GameServerUDP::start()
{
   mCount = 0;
   mServerKnown = false;
   try
   {
      // Port 0 will do, since only the four address octets are kept and countPacket compares no
      // port.
      SocketAddress server = resolveAddress(Con::getVariable("$Pref::MatchServer::IP"), 0);
      std::memcpy(mServer.netNum, server.octets.data(), 4);
      mServerKnown = true;
   }
   catch (const std::exception& error)
   {
      Con::errorf("Firewall check: the game server's address is unknown (%s); no datagram "
                  "will count.",
                  error.what());
   }
   if (GNet)
      GNet->setGameServerHook(onGameServerPacket);
   // If check 1 is still pending when a second start makes this 2, finishCheck(1) does nothing and
   // finishCheck(2) reports.
   ++mCheck;
   if (ServerCoupling::getInstance()->sendFirewallCheck())
      Sim::postEventIn(Sim::getRootGroup(), new FirewallCheckFinishedEvent(mCheck),
                       CheckDuration);
}

void GameServerUDP::finishCheck(U32 check)
{
   if (check == mCheck)
      sendFeedback();
}

void GameServerUDP::countPacket(const NetAddress& source)
{
   // The flag is tested first because mServer keeps an earlier check's address after a failed
   // lookup.
   if (mServerKnown && source.type == NetAddress::IPAddress &&
       std::memcmp(source.netNum, mServer.netNum, sizeof(mServer.netNum)) == 0)
      ++mCount;
}

void GameServerUDP::sendFeedback()
{
   Con::printf("We should send %d to the game server now", S32(mCount));
   if (ServerCoupling* coupling = ServerCoupling::findInstance())
      coupling->sendFirewallCheckFeedback(mCount);
}
} // namespace Thaumarchs::GameServer
