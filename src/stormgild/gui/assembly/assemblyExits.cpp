/*
 * Carries out the log-off, the retreat and the start from the assembly through the server
 * coupling. startFromAssembly falls back to the retreat when there is no match, and the retreat
 * becomes a full log-off when a quest is required. With a match, the start writes the item log
 * first and then sends the waves.
 */
#include "stormgild/gui/assembly/assemblyExits.h"

#include "console/console.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/patriaUnit.h"
#include "stormgild/unit/unitType.h"

#include <algorithm>

namespace Thaumarchs
{
void leaveGameServer()
{
   Con::evaluatef(" GUI_Destroy_Lobby(); ");
   Con::executef(1, "endGameDisconnect2");
   if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
      chat->logout();
   GameServer::ServerCoupling::getInstance()->logout();
   Con::executef(1, "loadLoginGui");
}

void retreatFromAssembly()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   if (coupling->getRequiredQuest() != 0)
      return leaveGameServer();
   if (GameServer::ChatLink* chat = GameServer::ServerCoupling::getChatLink())
      chat->setStatus(1);
   GameServer::ServerCoupling::getInstance()->cancelMatchRequest();
}

void logItemChanges(GameServer::Match* match)
{
   UnitPool* pool = match ? match->getLocalUnitPool() : nullptr;
   if (!pool)
      return;
   // Shared copies of the non-null squads are sorted, so the pool keeps its own order; the stable
   // sort leaves squads with equal ids in pool order. Ids 7, 3, 7 are logged as 3, 7, 7.
   std::vector<std::shared_ptr<GameServer::PatriaUnit>> squads;
   for (const auto& squad : pool->mAssemblyUnits)
      if (squad)
         squads.push_back(squad);
   std::stable_sort(squads.begin(), squads.end(), [](const auto& a, const auto& b)
                    { return a->getUnitId() < b->getUnitId(); });
   for (const auto& squad : squads)
   {
      UnitType* type = UnitType::findById(S32(squad->getUnitId()));
      Con::errorf("Checking item changes for unit %s", type ? type->getUnitName().c_str() : "");
      for (const auto& [received, now] : squad->getChanges().mItems)
         Con::errorf("Item changed for unit %u: %u -> %u", squad->getUnitId(), received, now);
   }
}

bool startFromAssembly()
{
   SimObjectPtr<GameServer::Match> match = GameServer::ServerCoupling::getInstance()->getMatch();
   if (!match)
   {
      retreatFromAssembly();
      return false;
   }
   logItemChanges(match);
   // The safe pointer is tested again, because the match may have gone away during the logging.
   if (!match)
      return false;
   match->sendWaves();
   return true;
}
} // namespace Thaumarchs
