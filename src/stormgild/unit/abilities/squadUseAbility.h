// SquadUseAbilityEvent: a client's use of one of its squads' abilities,
// sent to the battle's host, which resolves it at once when the squad is in
// range and the ability ready, or records a pending cast that the squad
// walks into range to complete. Scripts send it with
// SquadUseAbilityEvent::useAbility(ability id, squad id, target id
// [, "x y z"]).
//
// Form (client to host): 32 ability id, 32 squad ghost index, 32 target
// ghost index (-1: none), packed point at 0.01. A ghost index outside the
// ghost table is a packet error.
//
// The host takes a use only from the connection that owns the squad (the
// connection of its units); SquadCastAbility, the mob AI's delayed cast,
// names its own connection and is taken as if it came from there.
//
// Main thread only.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "math/mPoint.h"
#include "sim/net/netEvent.h"
#include "stormgild/gameserver/records/ability.h"

class SceneObject;

namespace Thaumarchs
{
class Squad;

class SquadUseAbilityEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(SquadUseAbilityEvent);
   static constexpr F32 PointScale = 0.01f;

   SquadUseAbilityEvent() = default;
   SquadUseAbilityEvent(GameServer::Ability* ability, Squad* squad, SceneObject* target, const Point3F& point);

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   // Host: the use, when connection owns the squad.
   void onReceived(NetConnection* connection) override;

   // The host's resolution of a use ordered over connection (no ownership
   // test: the caller made it).
   void resolve(SimObject* connection);

   SimObjectPtr<GameServer::Ability> mAbility;
   SimObjectPtr<Squad> mSquad;
   SimObjectPtr<SceneObject> mTarget;
   Point3F mPoint{0.0f, 0.0f, 0.0f};
};

// The delayed cast of an automatic use: when it runs and connection,
// ability, caster and target still live, the use is resolved as if
// connection had sent it. A squad no connection controls (a mob squad on
// the host) posts it without one; only a connection that was given must
// still be there.
class SquadCastAbility : public SimEvent
{
public:
   SquadCastAbility(SimObject* connection, GameServer::Ability* ability, Squad* caster, SceneObject* target,
                    const Point3F& point);
   void run(SimObject* object) override;

private:
   SimObjectPtr<SimObject> mConnection;
   bool mHasConnection;
   SimObjectPtr<GameServer::Ability> mAbility;
   SimObjectPtr<Squad> mCaster;
   SimObjectPtr<SceneObject> mTarget;
   Point3F mPoint;
};
} // namespace Thaumarchs
