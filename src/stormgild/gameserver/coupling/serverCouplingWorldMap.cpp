// The controller's side of the two world maps: it holds them, hands their
// messages to them (types 27, 36 and 42), asks for them when the lobby opens
// and sends their requests, closing the connection when a send fails.
#include "console/console.h"
#include "console/consoleObject.h"
#include "stormgild/gameserver/worldMap/battleMapMessage.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"
#include "stormgild/gameserver/worldMap/patriaMapMessage.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"

#include <exception>
#include <string>

namespace Thaumarchs::GameServer
{
// --- handlers ----------------------------------------------------------------------------

void ServerCoupling::handleBattleMap(NetworkMessage& message)
{
   if (auto* battleMap = dynamic_cast<BattleMapMessage*>(&message))
      handleBattleMapMessage(*battleMap, mBattleMap);
}

void ServerCoupling::handlePatriaMap(NetworkMessage& message)
{
   if (auto* patriaMap = dynamic_cast<PatriaMapMessage*>(&message))
      handlePatriaMapMessage(*patriaMap, mPatriaMap);
}

void ServerCoupling::handlePatriaSpecialMission(NetworkMessage& message)
{
   if (auto* mission = dynamic_cast<PatriaSpecialMissionMessage*>(&message))
      mission->process();
}

void ServerCoupling::dropWorldMaps()
{
   if (BattleMap* map = mBattleMap)
      map->deleteObject();
   mBattleMap = nullptr;
   mPatriaMap.reset();
}

// --- requests ----------------------------------------------------------------------------

void ServerCoupling::requestBattleMap()
{
   if (BattleMap* map = mBattleMap)
      map->enterZone(nullptr);
   else if (mSocket)
      sendOrThrow(BattleMapMessage(BattleMapMessage::RequestMap));
}

void ServerCoupling::requestPatriaMap()
{
   if (!mPatriaMap && mSocket)
      sendOrThrow(PatriaMapMessage(PatriaMapMessage::RequestMap));
}

// The island control takes the held map again and, once the server has put
// the player in a zone, builds that zone's island. The screen is looked up
// again for the scene: taking the map may have run scripts that removed it.
void ServerCoupling::reloadPatriaMap()
{
   std::shared_ptr<PatriaMap> map = mPatriaMap;
   PveIslandMapScreen* island = map ? findPveIslandMap() : nullptr;
   if (!island)
      return;
   island->setPatriaMap(map);
   std::shared_ptr<PatriaMapZone> zone = map->getCurrentZone();
   if (zone && (island = findPveIslandMap()))
      island->loadScene(zone);
}

void ServerCoupling::sendBattleMapMessage(const NetworkMessage& message)
{
   sendOrDisconnect(message, "Failed to send battle map message");
}

void ServerCoupling::sendActionPointMessage(const NetworkMessage& message)
{
   sendOrDisconnect(message, "Failed to send action point message");
}

void ServerCoupling::sendOrDisconnect(const NetworkMessage& message, const char* failure)
{
   BusyScope busy(this);
   if (!mSocket)
      return;
   try
   {
      sendOrThrow(message);
   }
   catch (const std::exception& error)
   {
      const std::string text = error.what();
      disconnectOnError(std::string(failure) + (text.empty() ? "." : ": " + text));
   }
   catch (...)
   {
      disconnectOnError(std::string(failure) + ".");
   }
}

namespace
{
void scReloadPatriaMap(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->reloadPatriaMap();
}

ConsoleRegistration gReloadPatriaMap("ServerCoupling", "reloadPatriaMap", scReloadPatriaMap, "", 1,
                                     1);
} // namespace
} // namespace Thaumarchs::GameServer
