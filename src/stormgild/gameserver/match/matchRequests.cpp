// The match's requests to the game server: each is one client part sent as a
// match-state message through the connection controller.
#include "stormgild/gameserver/match/match.h"

#include "console/console.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/squadIdentity.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/wave.h"

#include <exception>

namespace Thaumarchs::GameServer
{
namespace
{
// Every request below leaves through here, wrapped in a MatchStateMessage.
template <class Part> void send(const Part& part)
{
   ServerCoupling::getInstance()->sendActionPointMessage(nullptr, MatchStateMessage(part));
}
} // namespace

// Sends the local player's whole line-up as one part. An empty wave slot is skipped but the later
// ones keep their index, and the part goes out even when no wave was found.
void Match::sendWaves()
{
   MatchPlayer* local = getPlayer(0);
   if (!local)
   {
      Con::errorf("No player.");
      return;
   }
   MatchAssemblySetup setup;
   for (U32 index = 0; index < local->mWaves.size(); ++index)
   {
      Con::errorf("Wave %u", index);
      Wave* wave = local->mWaves[index];
      if (!wave)
         continue;
      Con::errorf("Wave %u found", index);
      // Unit ids become counts per type: ids 5, 5, 9 give {5: 2, 9: 1}.
      std::map<U32, U32> counts;
      for (S32 unitTypeId : wave->getUnitIds())
         ++counts[U32(unitTypeId)];
      setup.addWave(index, counts);
   }
   send(setup);
}

void Match::surrender()
{
   Con::errorf("Sending PveSurrenderMessage message to server");
   send(PveSurrenderMessage());
}

// Shares mRequestCooldown with requestLeader, so either request blocks both until the count is
// back at 0. A blocked request is dropped, not queued.
void Match::requestWave(U32 waveIndex)
{
   if (mRequestCooldown > 0)
      return;
   // Set before sending, so a send that throws still starts the cooldown.
   mRequestCooldown = RequestCooldownTicks;
   send(WaveSpawnRequestMessage(waveIndex));
}

void Match::requestLeader(U32 leaderId)
{
   if (mRequestCooldown > 0)
      return;
   mRequestCooldown = RequestCooldownTicks;
   // The location is read from the script variable at the moment of sending, so scripts must set
   // it before they call.
   send(LeaderSpawnRequestMessage(leaderId, U32(Con::getIntVariable("SelectedTacticalLocation"))));
}

// The script method calls this without a guard, so failures of the request are caught and logged
// here.
void Match::requestRevive()
{
   UnitPool* pool = getPlayer(0) ? getPlayer(0)->getUnitPool() : nullptr;
   if (!pool)
      return;
   try
   {
      UnitReviveRequest::Choices revived;
      for (const auto& [unitTypeId, count] : pool->getRevivedCounts())
         revived[U32(unitTypeId)] = U32(count);
      send(UnitReviveRequest(std::move(revived), {}, {}));
   }
   catch (const std::exception& error)
   {
      Con::errorf("Unit revive request failed: %s", error.what());
   }
   catch (...)
   {
      Con::errorf("Unit revive request failed.");
   }
}

void Match::sendPeerTimeout()
{
   send(PeerTimeout());
}
// Target and source must cast to a squad and an ability, or nothing is sent; a null pointer fails
// the cast too. If both are wrong, the log names only the target.
void Match::requestResurrect(SimObject* caster, SimObject* target, SimObject* source)
{
   auto* targetSquad = dynamic_cast<SquadIdentity*>(target);
   auto* ability = dynamic_cast<Ability*>(source);
   if (!targetSquad || !ability)
   {
      Con::errorf("Resurrect request not sent: %s", !targetSquad ? "the target is no squad."
                                                                 : "the source is no ability.");
      return;
   }
   auto* casterSquad = dynamic_cast<SquadIdentity*>(caster);
   // The caster is optional: one that is no squad goes out as id -1.
   send(RequestResurrectMessage(casterSquad ? casterSquad->getSquadId() : -1,
                                U32(targetSquad->getSquadId()), ability->getAbilityId()));
}
} // namespace Thaumarchs::GameServer
