// The mob squads' orders and the squad's order queue.
#include "stormgild/unit/squad/mobSquadOrder.h"

#include "console/console.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/mobSquad.h"

#include <bit>

namespace Thaumarchs
{
using GameServer::MobOrderRecord;

namespace
{
// Move and Aggressive arrive within this squared distance.
constexpr F32 ArrivedSquared = 25.0f;
// A patrol steps every this many seconds.
constexpr F32 PatrolStepSeconds = 2.0f;
// A patrol step ends this far nearer the world's origin than its point.
constexpr F32 PatrolInward = 4.0f;
// The radius of the patrol an empty order list gives.
constexpr F32 DefaultPatrolRadius = 5.0f;
// The squad may stray this far beyond the patrol radius before it is called back.
constexpr F32 PatrolLeash = 5.0f;
} // namespace

// --- the base ----------------------------------------------------------------------------------------------

MobSquadOrder::MobSquadOrder(MobSquad& squad, S32 actionPointId, S32 kind)
   : mSquad(&squad), mActionPointId(actionPointId), mKind(kind)
{
}

bool MobSquadOrder::isBusy() const
{
   // A vanished squad counts as busy. The update methods rely on this: once isBusy returns false
   // they use mSquad without testing it again. A single unit that is not idle makes the whole
   // squad busy.
   if (!mSquad)
      return true;
   for (Unit* unit : mSquad->getUnits())
      if (unit->getState() != UnitStateIdle)
         return true;
   return false;
}

void MobSquadOrder::takeFlags(const MobOrderRecord& record)
{
   mPassive = record.mFirstFlag;
   // A duration of exactly 0 in the record means the default time, not no time. Orders that need a
   // real 0 set it themselves, as makeIdle does.
   mPassiveTime = record.mDuration == 0.0f ? DefaultPassiveTime : record.mDuration;
   mResetThreat = record.mSecondFlag;
}

void MobSquadOrder::setUnitStates(S32 state)
{
   if (!mSquad)
      return;
   for (Unit* unit : mSquad->getUnits())
   {
      unit->setState(state);
      unit->clearTargets();
   }
}

void MobSquadOrder::applyPassive()
{
   // Resetting the threats may delete the squad, so the pointer is tested again before the passive
   // state is set. That state comes last, so it applies to a squad whose threats are already
   // cleared.
   if (mSquad && mResetThreat)
      mSquad->resetThreats();
   if (mSquad)
      mSquad->setPassive(mPassive, mPassiveTime);
}

std::shared_ptr<MobSquadOrder> MobSquadOrder::makeIdle(MobSquad& squad, S32 actionPointId)
{
   auto idle = std::make_shared<MobSquadOrderIdle>(squad, actionPointId, IdleKind);
   // This idle order does not go through takeFlags, so its passive time stays 0 and is not
   // replaced by the default.
   idle->mPassiveTime = 0.0f;
   return idle;
}

std::shared_ptr<MobSquadOrder> MobSquadOrder::create(MobSquad& squad, const MobOrderRecord& record,
                                                     S32 actionPointId)
{
   std::shared_ptr<MobSquadOrder> order;
   // Only the kinds that set this take the passive and threat flags from the record. The others
   // keep the values their class starts with, apart from Intro, which takes just the threat flag.
   // An unknown kind returns null, and callers must be ready for that.
   bool flags = false;
   switch (record.mKind)
   {
   case MobOrderRecord::Idle:
      order = std::make_shared<MobSquadOrderIdle>(squad, actionPointId, IdleKind);
      flags = true;
      break;
   case MobOrderRecord::Patrol:
      order = std::make_shared<MobSquadOrderPatrol>(squad, actionPointId, record.mRadius);
      flags = true;
      break;
   case MobOrderRecord::Aggressive:
      order = std::make_shared<MobSquadOrderAggressive>(squad, actionPointId, record.mTargetId);
      flags = true;
      break;
   case MobOrderRecord::Move:
      order = std::make_shared<MobSquadOrderMove>(squad, actionPointId, MoveKind, record.mTargetId);
      flags = true;
      break;
   case MobOrderRecord::SwapTeam:
      // The record carries the new team plus one; 0 changes no team.
      order = std::make_shared<MobSquadOrderSwapTeam>(squad, actionPointId, record.mNewTeam - 1, record.mTeamFlag);
      break;
   case MobOrderRecord::Intro:
      order = std::make_shared<MobSquadOrderIntro>(squad, actionPointId, IdleKind);
      order->mResetThreat = record.mSecondFlag;
      break;
   case MobOrderRecord::WaypointPatrol:
   {
      // The waypoints travel as the bits of their coordinates.
      std::vector<Point3F> points;
      // The integers are reinterpreted, not converted: the bits 0x41200000 become 10.0, where a
      // plain cast would give a huge number. The height is not sent and is set to 0.
      for (const auto& [x, y] : record.mPoints)
         points.emplace_back(std::bit_cast<F32>(x), std::bit_cast<F32>(y), 0.0f);
      order = std::make_shared<MobSquadOrderWaypointPatrol>(squad, actionPointId, std::move(points));
      flags = true;
      break;
   }
   case MobOrderRecord::TurnInvulnerable:
      order = std::make_shared<MobSquadOrderTurnInvulnerable>(squad, actionPointId, TeamKind);
      break;
   case MobOrderRecord::TurnVulnerable:
      order = std::make_shared<MobSquadOrderTurnVulnerable>(squad, actionPointId, TeamKind);
      break;
   case MobOrderRecord::Die: order = std::make_shared<MobSquadOrderDie>(squad, actionPointId, false); break;
   case MobOrderRecord::Vanish: order = std::make_shared<MobSquadOrderVanish>(squad, actionPointId); break;
   case MobOrderRecord::TurnInactive:
      order = std::make_shared<MobSquadOrderTurnInactive>(squad, actionPointId, TeamKind);
      break;
   case MobOrderRecord::TurnActive:
      order = std::make_shared<MobSquadOrderTurnActive>(squad, actionPointId, TeamKind);
      break;
   default: return nullptr;
   }
   if (flags)
      order->takeFlags(record);
   return order;
}

// --- Idle and Intro ----------------------------------------------------------------------------------------

void MobSquadOrderIdle::start()
{
   setUnitStates(UnitStateIdle);
   applyPassive();
}

void MobSquadOrderIdle::lostThreat()
{
   // The units are made idle and lose their targets first, and only then is the squad sent back.
   // In the other order, the idle state would overwrite the one the move sets.
   setUnitStates(UnitStateIdle);
   if (mSquad)
      mSquad->returnToOrderStart();
}

void MobSquadOrderIntro::start()
{
   if (!mSquad)
      return;
   // The script call below may delete units or the squad itself, so the loop works on guarded
   // copies and mSquad is tested again afterwards.
   std::vector<SimObjectPtr<Unit>> units;
   for (Unit* unit : mSquad->getUnits())
      units.emplace_back(unit);
   for (SimObjectPtr<Unit>& unit : units)
   {
      if (!unit)
         continue;
      // State and targets are set before the script runs, so pickIntroAnimation already finds the
      // unit waiting for its intro.
      unit->setState(UnitStateIntroPending);
      unit->clearTargets();
      Con::executefObject(unit, 2, "pickIntroAnimation", "1");
   }
   if (mSquad && mResetThreat)
      mSquad->resetThreats();
   if (mSquad)
      mSquad->setPassive(false, 0.0f);
}

void MobSquadOrderIntro::lostThreat()
{
   setUnitStates(UnitStateIdle);
   if (mSquad)
      mSquad->returnToOrderStart();
}

// --- Patrol ------------------------------------------------------------------------------------------------

MobSquadOrderPatrol::MobSquadOrderPatrol(MobSquad& squad, S32 actionPointId, F32 radius)
   : MobSquadOrder(squad, actionPointId, PatrolKind), mRadius(radius), mRandom(S32(squad.getId()))
{
}

void MobSquadOrderPatrol::start()
{
   applyPassive();
}

void MobSquadOrderPatrol::lostThreat()
{
   if (mSquad)
      mSquad->returnToOrderStart();
   Con::errorf("MobSquadOrderPatrol::lostThreat");
}

void MobSquadOrderPatrol::update()
{
   // The clock stands still while a unit is busy or the squad has a target, so the pause between
   // steps counts idle time only.
   if (isBusy() || mSquad->getTargetSquad())
      return;
   if ((mClock += MobSquad::TickSeconds) > PatrolStepSeconds)
   {
      mClock = 0.0f;
      // The offset is drawn from a square around the post, not a circle, so a corner lies further
      // out than mRadius. The generator is seeded with the squad's id, so the same id gives the
      // same series of offsets.
      const F32 dx = mRandom.randF(-mRadius, mRadius);
      const F32 dy = mRandom.randF(-mRadius, mRadius);
      const Point3F point = mSquad->getPost() + Point3F(dx, dy, 0.0f);
      // For a post at (100, 0) and an offset of (3, 0) the point is (103, 0), the inward direction
      // is (-1, 0), and the step ends at (99, 0). A point exactly on the origin has no direction
      // to normalize, so straight up is used instead.
      Point3F inward(-point.x, -point.y, 0.0f);
      if (point.x == 0.0f && point.y == 0.0f)
         inward.set(0.0f, 0.0f, 1.0f);
      else
         inward.normalize();
      mSquad->moveTo(point + inward * PatrolInward, false, true);
      // The move may delete the squad, and the checks below would then use a null pointer.
      if (!mSquad)
         return;
   }
   if (mSquad->getThreatTarget())
      return;
   // With a radius of 5 the leash is 10, so the squad is sent back once its squared distance from
   // the post exceeds 100. A squad with a threat target has already returned above and may go
   // further.
   const F32 leash = mRadius + PatrolLeash;
   if ((mSquad->getCenter() - mSquad->getPost()).lenSquared() > leash * leash)
      mSquad->returnToOrderStart();
}

// --- Move and Aggressive -----------------------------------------------------------------------------------

MobSquadOrderMove::MobSquadOrderMove(MobSquad& squad, S32 actionPointId, S32 kind, U32 targetPoint)
   : MobSquadOrder(squad, actionPointId, kind), mTargetPoint(targetPoint)
{
}

bool MobSquadOrderMove::findTarget(Point3F& at) const
{
   // The location is looked up on each call and never kept, so the order holds no pointer that
   // could outlast the match. On failure the output point is left untouched.
   GameServer::Match* match = Squad::currentMatch();
   ActionPointLocation* location = match ? match->findActionPointLocation(mTargetPoint) : nullptr;
   if (!location)
      return false;
   at = location->getPosition();
   return true;
}

void MobSquadOrderMove::moveToTarget(bool run)
{
   Point3F at;
   if (mSquad && findTarget(at))
      mSquad->moveTo(at, run, true);
}

void MobSquadOrderMove::start()
{
   // An aggressive squad runs to its target unless the order is passive, and a plain move never
   // runs. After a lost threat the passive flag is not consulted, so an aggressive squad runs then
   // in any case.
   moveToTarget(mKind == AggressiveKind && !mPassive);
   applyPassive();
}

void MobSquadOrderMove::lostThreat()
{
   moveToTarget(mKind == AggressiveKind);
}

void MobSquadOrderMove::update()
{
   if (isBusy())
      return;
   const bool aggressive = mKind == AggressiveKind;
   if (aggressive && mSquad->getLocationTarget())
      return;
   Point3F at;
   // Without its location the order neither moves nor ends. The squad stays on it, and each idle
   // update logs the error again.
   if (!findTarget(at))
   {
      Con::errorf("ERROR, faulty actionpoint in current mission for moborder %s", aggressive ? "aggressive" : "move");
      return;
   }
   // Arrival means nearer than 5 units, as 25 is the square of 5. startNextOrder replaces the
   // squad's current order and may release this one, so nothing here may use a member after that
   // call.
   if ((at - mSquad->getCenter()).lenSquared() < ArrivedSquared)
      mSquad->startNextOrder();
   else
      mSquad->moveTo(at, aggressive, true);
}

// --- SwapTeam ----------------------------------------------------------------------------------------------

MobSquadOrderSwapTeam::MobSquadOrderSwapTeam(MobSquad& squad, S32 actionPointId, S32 team, bool controllable)
   : MobSquadOrder(squad, actionPointId, TeamKind), mTeam(team), mControllable(controllable)
{
}

void MobSquadOrderSwapTeam::start()
{
   if (!mSquad)
      return;
   mSquad->setPassive(false, 0.0f);
   // The record's value less one arrives here, so a sent 0 is -1 and changes no team, while a sent
   // 1 is team 0. The squad stops being passive in both cases.
   if (mTeam >= 0)
      mSquad->changeTeam(mTeam, mControllable);
}

// --- WaypointPatrol ----------------------------------------------------------------------------------------

MobSquadOrderWaypointPatrol::MobSquadOrderWaypointPatrol(MobSquad& squad, S32 actionPointId,
                                                         std::vector<Point3F> waypoints)
   : MobSquadOrder(squad, actionPointId, WaypointKind), mWaypoints(std::move(waypoints))
{
}

void MobSquadOrderWaypointPatrol::update()
{
   // Once the units are idle the last leg is finished, and starting again queues the way back.
   if (!isBusy())
      start();
}

void MobSquadOrderWaypointPatrol::start()
{
   const S32 count = S32(mWaypoints.size());
   if (count < 2 || !mSquad)
      return;
   // The end the squad should already stand at is left out. With four waypoints the first leg
   // queues 1, 2, 3 and the next queues 2, 1, 0. Fewer than two waypoints give no leg at all.
   if (!mBackward)
      for (S32 i = 1; i < count && mSquad; ++i)
         mSquad->queueMoveDestination(mWaypoints[i]);
   else
      for (S32 i = count - 2; i >= 0 && mSquad; --i)
         mSquad->queueMoveDestination(mWaypoints[i]);
   mBackward = !mBackward;
}

// --- the turn orders, Die and Vanish ---------------------------------------------------------------------------

void MobSquadOrderTurnInvulnerable::start()
{
   if (!mSquad)
      return;
   // Both settings change together, and MobSquadOrderTurnVulnerable clears the same two. A setting
   // added to one of them needs its counterpart in the other.
   mSquad->setInvulnerable(true);
   mSquad->setImmuneCounted(true);
}

void MobSquadOrderTurnVulnerable::start()
{
   if (!mSquad)
      return;
   mSquad->setInvulnerable(false);
   mSquad->setImmuneCounted(false);
}

void MobSquadOrderTurnInactive::start()
{
   if (!mSquad)
      return;
   // These three switches stay off when the squad goes on to its next order. Here only
   // MobSquadOrderTurnActive puts them back, so it has to mirror this list.
   mSquad->enableAbilities(false);
   mSquad->enableAttack(false);
   mSquad->enableMovement(false);
}

void MobSquadOrderTurnActive::start()
{
   if (!mSquad)
      return;
   mSquad->enableAbilities(true);
   mSquad->enableAttack(true);
   mSquad->enableMovement(true);
}

void MobSquadOrderDie::start()
{
   if (mSquad)
      mSquad->killUnits(mSilently);
}

// --- the squad's queue ---------------------------------------------------------------------------------------

void MobSquad::setInitialOrders(const std::vector<MobOrderRecord>& orders, S32 actionPointId)
{
   // The orders are only queued, and the first begins when startNextOrder is called. Records of an
   // unknown kind are dropped. The default patrol depends on the list received being empty, so a
   // list of nothing but unknown kinds leaves the queue empty.
   for (const MobOrderRecord& record : orders)
      if (std::shared_ptr<MobSquadOrder> order = MobSquadOrder::create(*this, record, actionPointId))
         queueOrder(std::move(order));
   if (orders.empty())
   {
      MobOrderRecord patrol;
      patrol.mKind = MobOrderRecord::Patrol;
      patrol.mRadius = DefaultPatrolRadius;
      queueOrder(MobSquadOrder::create(*this, patrol, actionPointId));
   }
}

void MobSquad::applyOrderUpdate(const std::vector<MobOrderRecord>& orders, S32 actionPointId)
{
   // An update replaces the whole queue and ends the current order, rather than adding to them. If
   // no record survives the filter, startNextOrder finds the queue empty and the squad falls back
   // to idle.
   clearOrders();
   for (const MobOrderRecord& record : orders)
   {
      // An intro or a waypoint patrol belongs to the squad's arrival only.
      if (record.mKind == MobOrderRecord::Intro || record.mKind == MobOrderRecord::WaypointPatrol)
         continue;
      if (std::shared_ptr<MobSquadOrder> order = MobSquadOrder::create(*this, record, actionPointId))
         queueOrder(std::move(order));
   }
   startNextOrder();
}

void MobSquad::clearOrders()
{
   mOrders.clear();
   mCurrentOrder.reset();
}

void MobSquad::queueOrder(std::shared_ptr<MobSquadOrder> order)
{
   if (order)
      mOrders.push_back(std::move(order));
}

void MobSquad::startNextOrder()
{
   // The centre is recorded before the order begins to move anyone, and also when the queue is
   // empty.
   mOrderStart = getCenter();
   if (mOrders.empty())
   {
      // This idle order is put in place without its start being called, so the units' states,
      // targets and passive setting stay as the last order left them.
      mCurrentOrder = MobSquadOrder::makeIdle(*this, 0);
      return;
   }
   // Held here too: its start may replace it or delete the squad.
   std::shared_ptr<MobSquadOrder> next = mOrders.front();
   mOrders.pop_front();
   // The order becomes current before it starts, so anything that asks for the current order
   // during start sees the new one. The start comes last because the squad may be gone when it
   // returns.
   mCurrentOrder = next;
   next->start();
}

const char* MobSquad::getCurrentOrderName() const
{
   // Several orders share a kind, so the name is coarser than the order: an intro is created with
   // IdleKind and reports "Idle". Waypoint patrols, team and turn orders, and having no order at
   // all, give "Unknown".
   switch (mCurrentOrder ? mCurrentOrder->getKind() : -1)
   {
   case MobSquadOrder::IdleKind: return "Idle";
   case MobSquadOrder::PatrolKind: return "Patrol";
   case MobSquadOrder::AggressiveKind: return "AttackMove";
   case MobSquadOrder::MoveKind: return "Move";
   default: return "Unknown";
   }
}
} // namespace Thaumarchs
