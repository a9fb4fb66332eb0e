// Thaumarchs::MobSquadOrder: one order of a mob squad's queue, as the game
// server gives it (a mob order record). The squad carries out one order at
// a time: start when it becomes current, update every tick while it is,
// lostThreat when the squad, home again after a fight, resumes it.
//
// Codes and kinds (the kind names the order for scripts):
//    0 Idle 0, 1 Patrol 1, 2 Aggressive 2 (attack-move to an action point),
//    3 Move 3, 4 SwapTeam 4, 5 Intro 0, 6 WaypointPatrol 6, 7
//    TurnInvulnerable 4, 8 TurnVulnerable 4, 9 Die 9, 10 Vanish 9, 11
//    TurnInactive 4, 12 TurnActive 4.
// Only Move and Aggressive advance the queue (on arrival within 5 units);
// after any other order the queue waits for the next order list. Patrol,
// Aggressive, Move and WaypointPatrol wait while a unit of the squad is
// busy (not Idle).
//
// An order holds its squad by a safe pointer: a script it runs may delete
// the squad, and the squad holds each order shared while its step runs.
// Host only, main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"
#include "math/mRandom.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
struct MobOrderRecord;
}
class MobSquad;

class MobSquadOrder
{
public:
   enum Kind : S32
   {
      IdleKind = 0,
      PatrolKind = 1,
      AggressiveKind = 2,
      MoveKind = 3,
      TeamKind = 4,
      WaypointKind = 6,
      DeathKind = 9,
   };
   // The passive time an order without one keeps.
   static constexpr F32 DefaultPassiveTime = 1000.0f;

   MobSquadOrder(MobSquad& squad, S32 actionPointId, S32 kind);
   virtual ~MobSquadOrder() = default;

   virtual void update() {}
   virtual void start() {}
   virtual void lostThreat() {}

   S32 getKind() const { return mKind; }
   S32 getActionPointId() const { return mActionPointId; }
   bool isPassive() const { return mPassive; }
   F32 getPassiveTime() const { return mPassiveTime; }
   bool resetsThreat() const { return mResetThreat; }

   // The order of a record (codes 0 to 12), null for any other code.
   static std::shared_ptr<MobSquadOrder> create(MobSquad& squad, const GameServer::MobOrderRecord& record,
                                                S32 actionPointId);
   // The Idle order an empty queue leaves: not passive, no threat reset.
   static std::shared_ptr<MobSquadOrder> makeIdle(MobSquad& squad, S32 actionPointId);

protected:
   // Whether any unit of the squad is in a state other than Idle.
   bool isBusy() const;
   // The passive and threat-reset values of the record.
   void takeFlags(const GameServer::MobOrderRecord& record);
   // Every unit to state with its targets cleared.
   void setUnitStates(S32 state);
   // The threat reset (when asked for), then the squad's passive state.
   void applyPassive();

   SimObjectPtr<MobSquad> mSquad;
   S32 mActionPointId = 0;
   S32 mKind = IdleKind;
   bool mPassive = false;
   F32 mPassiveTime = DefaultPassiveTime;
   bool mResetThreat = false;
};

class MobSquadOrderIdle : public MobSquadOrder
{
public:
   using MobSquadOrder::MobSquadOrder;
   void start() override;
   void lostThreat() override;
   friend class MobSquadOrder;
};

class MobSquadOrderPatrol : public MobSquadOrder
{
public:
   MobSquadOrderPatrol(MobSquad& squad, S32 actionPointId, F32 radius);
   void update() override;
   void start() override;
   void lostThreat() override;
   F32 getRadius() const { return mRadius; }

private:
   F32 mRadius = 0.0f;
   MRandomLCG mRandom;
   F32 mClock = 0.0f;
   friend class MobSquadOrder;
};

// Move (kind 3) and Aggressive (kind 2, running) to an action point.
class MobSquadOrderMove : public MobSquadOrder
{
public:
   MobSquadOrderMove(MobSquad& squad, S32 actionPointId, S32 kind, U32 targetPoint);
   void update() override;
   void start() override;
   void lostThreat() override;

protected:
   // The target action point's position; false when there is none.
   bool findTarget(Point3F& at) const;
   void moveToTarget(bool run);
   U32 mTargetPoint = 0;
   friend class MobSquadOrder;
};

class MobSquadOrderAggressive : public MobSquadOrderMove
{
public:
   MobSquadOrderAggressive(MobSquad& squad, S32 actionPointId, U32 targetPoint)
      : MobSquadOrderMove(squad, actionPointId, AggressiveKind, targetPoint)
   {
   }
};

class MobSquadOrderSwapTeam : public MobSquadOrder
{
public:
   MobSquadOrderSwapTeam(MobSquad& squad, S32 actionPointId, S32 team, bool controllable);
   void start() override;

private:
   S32 mTeam = -1;
   bool mControllable = false;
};

class MobSquadOrderIntro : public MobSquadOrder
{
public:
   using MobSquadOrder::MobSquadOrder;
   void start() override;
   void lostThreat() override;
};

class MobSquadOrderWaypointPatrol : public MobSquadOrder
{
public:
   MobSquadOrderWaypointPatrol(MobSquad& squad, S32 actionPointId, std::vector<Point3F> waypoints);
   void update() override;
   void start() override;

private:
   std::vector<Point3F> mWaypoints;
   bool mBackward = false;
};

// The turn orders: the squad's counted switches.
class MobSquadOrderTurnInvulnerable : public MobSquadOrder
{
public:
   using MobSquadOrder::MobSquadOrder;
   void start() override;
};

class MobSquadOrderTurnVulnerable : public MobSquadOrder
{
public:
   using MobSquadOrder::MobSquadOrder;
   void start() override;
};

class MobSquadOrderTurnInactive : public MobSquadOrder
{
public:
   using MobSquadOrder::MobSquadOrder;
   void start() override;
};

class MobSquadOrderTurnActive : public MobSquadOrder
{
public:
   using MobSquadOrder::MobSquadOrder;
   void start() override;
};

// Die (every living unit dies as if killed) and Vanish (silently).
class MobSquadOrderDie : public MobSquadOrder
{
public:
   MobSquadOrderDie(MobSquad& squad, S32 actionPointId, bool silently)
      : MobSquadOrder(squad, actionPointId, DeathKind), mSilently(silently)
   {
   }
   void start() override;

private:
   bool mSilently = false;
};

class MobSquadOrderVanish : public MobSquadOrderDie
{
public:
   MobSquadOrderVanish(MobSquad& squad, S32 actionPointId) : MobSquadOrderDie(squad, actionPointId, true) {}
};
} // namespace Thaumarchs
