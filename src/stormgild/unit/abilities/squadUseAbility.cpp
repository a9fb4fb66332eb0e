// SquadUseAbilityEvent and SquadCastAbility: a use of a squad's ability on
// its way from a client (or the mob AI) to the host's resolution.
#include "stormgild/unit/abilities/squadUseAbility.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"

#include <cstdio>
#include <cstdlib>

namespace Thaumarchs
{
using GameServer::Ability;

// Takes an ability use from a client's script to the host and decides there whether it is cast
// now, stored as a pending cast or dropped. useAbility queues a SquadUseAbilityEvent to the
// server, pack and unpack carry it across, and onReceived checks ownership before calling resolve.
// SquadCastAbility is the delayed local route: its run builds the same event on the spot and calls
// resolve directly, so both routes share the same rules.
IMPLEMENT_CO_CLIENTEVENT_V1(SquadUseAbilityEvent);

namespace
{
// The host's object of a ghost index from the event; -1 is none, any other
// index outside the ghost table is a packet error.
NetObject* readGhost(NetConnection* connection, BitStream* stream)
{
   S32 index = -1;
   stream->read(&index);
   if (index == -1)
      return nullptr;
   // An index below -1 or at MaxGhostCount and above would fall outside the ghost table, so it is
   // reported as a packet error instead of being looked up.
   if (index < 0 || U32(index) >= NetConnection::MaxGhostCount)
   {
      NetConnection::setPacketError("Invalid packet.");
      return nullptr;
   }
   return connection->resolveObjectFromGhostIndex(index);
}
} // namespace

SquadUseAbilityEvent::SquadUseAbilityEvent(Ability* ability, Squad* squad, SceneObject* target, const Point3F& point)
   : mAbility(ability), mSquad(squad), mTarget(target), mPoint(point)
{
}

void SquadUseAbilityEvent::pack(NetConnection* connection, BitStream* stream)
{
   // The ability travels as its match id, with 0 for none, and the objects as ghost indices.
   // unpack must read the fields in this same order and with the same PointScale.
   Ability* ability = mAbility;
   stream->write(ability ? S32(ability->getAbilityId()) : 0);
   stream->write(connection->getGhostIndex(mSquad));
   stream->write(connection->getGhostIndex(mTarget));
   stream->writePackedPoint(mPoint, PointScale);
}

void SquadUseAbilityEvent::unpack(NetConnection* connection, BitStream* stream)
{
   S32 abilityId = 0;
   stream->read(&abilityId);
   mSquad = dynamic_cast<Squad*>(readGhost(connection, stream));
   mTarget = dynamic_cast<SceneObject*>(readGhost(connection, stream));
   stream->readPackedPoint(&mPoint, PointScale);
   GameServer::Match* match = Squad::currentMatch();
   // The id is looked up in the receiver's own match, so an unknown id or a missing match leaves
   // no ability and resolve drops the use.
   mAbility = abilityId && match ? match->findAbility(abilityId) : nullptr;
}

void SquadUseAbilityEvent::onReceived(NetConnection* connection)
{
   auto* battle = dynamic_cast<ThaumarchsConnection*>(connection);
   Squad* squad = mSquad;
   // Only the host's end of a connection acts on the event; the end that leads to the server
   // ignores it.
   if (!battle || battle->isConnectionToServer() || !squad)
      return;
   // Only the player who owns the squad uses its abilities.
   if (squad->getOwningConnection() != battle)
      return;
   resolve(battle);
}

// Does not check who owns the squad; onReceived does that for uses from the network.
void SquadUseAbilityEvent::resolve(SimObject* connection)
{
   Squad* squad = mSquad;
   SceneObject* target = mTarget;
   Ability* ability = mAbility;
   if (!squad || !target || !ability)
      return;
   Squad* targetSquad = nullptr;
   Unit* unit = nullptr;
   Point3F point = mPoint;
   if (target->getType() & Unit::UnitObjectType)
   {
      unit = dynamic_cast<Unit*>(target);
      targetSquad = unit ? unit->getSquad() : nullptr;
      // A unit's present position replaces the point sent with the event, since the unit may have
      // moved on the way.
      point = target->getPosition();
   }
   else if (target->getType() & GroundRayMask)
      targetSquad = squad;
   // A charge is handled by the charging squad itself, whatever was aimed at.
   if (ability->hasFlag(Ability::SquadCharging))
      targetSquad = squad;
   if (!targetSquad || !squad->isAbilitiesEnabled())
      return;
   if (ability->hasFlag(Ability::Resurrect) && S32(targetSquad->getUnitCount()) >= targetSquad->getInitialUnitCount())
      return;
   // Out of range or in mid-charge, the use becomes a pending cast. Readiness is not tested on
   // this path; tickPendingCast tests it.
   if (!squad->abilityInRange(*ability, point) || squad->isCharging())
   {
      squad->setPendingCast(ability, target, point, connection);
      return;
   }

   const S32 abilityId = S32(ability->getAbilityId());
   const S32 index = squad->getAbilityIndex(abilityId);
   if (index < 0 || index >= AbilityList::ReadySlots || !squad->getAbilityList().isReady(index))
      return;
   // Recording and showing the use run scripts that may delete any of these, so they are held and
   // checked between the steps.
   SimObjectPtr<Squad> user(squad);
   SimObjectPtr<Squad> aimed(targetSquad);
   SimObjectPtr<Unit> aimedUnit(unit);
   // The target squad hears of it (the caster's "abilityUsed" and the
   // pending cast tell the caster itself).
   if (!squad->recordAbilityUse(*ability, targetSquad) || !user || !mAbility)
      return;
   user->onAbilityActivated(ability, aimedUnit);
   if (!user || !aimed || !mAbility)
      return;
   // handleAbility clears this flag again as its first step.
   aimed->setTargetedByAbility(true);
   aimed->handleAbility(ability, mTarget, point, user);
}

// --- the script entry point ---------------------------------------------------------------------------

namespace
{
void useAbility(SimObject*, S32 argc, const char** argv)
{
   GameServer::Match* match = Squad::currentMatch();
   Ability* ability = match ? match->findAbility(std::atoi(argv[1])) : nullptr;
   auto* squad = dynamic_cast<Squad*>(Sim::findObject(argv[2]));
   auto* target = dynamic_cast<SceneObject*>(Sim::findObject(argv[3]));
   if (!ability || !squad || !target)
      return;
   Point3F point = target->getPosition();
   // The point is optional and starts as the target's position. Numbers that cannot be read keep
   // that value: "5 6" replaces x and y and leaves z.
   if (argc > 4)
      std::sscanf(argv[4], "%f %f %f", &point.x, &point.y, &point.z);
   ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer();
   if (server && squad->isControllable())
      server->queueEvent(new SquadUseAbilityEvent(ability, squad, target, point));
}
ConsoleRegistration gUseAbility("SquadUseAbilityEvent", "useAbility", useAbility, "", 4, 5);
} // namespace

// --- the mob AI's delayed cast ---------------------------------------------------------------------------

SquadCastAbility::SquadCastAbility(SimObject* connection, Ability* ability, Squad* caster, SceneObject* target,
                                   const Point3F& point)
   : mConnection(connection), mHasConnection(connection != nullptr), mAbility(ability), mCaster(caster),
     mTarget(target), mPoint(point)
{
   // The target's squad is marked when the cast is created, not when it runs, so the mark stands
   // during the delay.
   if (target && (target->getType() & Unit::UnitObjectType))
      if (auto* unit = dynamic_cast<Unit*>(target); unit && unit->getSquad())
         unit->getSquad()->setTargetedByAbility(true);
}

void SquadCastAbility::run(SimObject*)
{
   // mHasConnection tells a cast that never had a connection, which may proceed, from one whose
   // connection has gone since, which is dropped.
   if ((mHasConnection && !mConnection) || !mAbility || !mCaster || !mTarget)
      return;
   SquadUseAbilityEvent use(mAbility, mCaster, mTarget, mPoint);
   use.resolve(mConnection);
}
} // namespace Thaumarchs
