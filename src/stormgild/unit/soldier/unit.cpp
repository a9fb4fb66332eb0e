// Thaumarchs::Unit: datablock fields, lifecycle, the state machine with its
// animations, the host's and the client's tick, facing, the think, emitters,
// rings, map colour, stat setters and the script methods.
#include "stormgild/unit/soldier/unit.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "game/fx/particleEmitter.h"
#include "math/mRandom.h"
#include "platform/prefetch.h"
#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "stormgild/unit/squad/unitEvents.h"
#include "stormgild/unit/body/unitImage.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/body/unitRing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace Thaumarchs
{
// Runs one battle unit on the host and on each client. A tick refreshes the working position
// mPosition, moves it, snaps it to the ground and writes it back to the object's transform; the
// client then feeds particles and rings, while the host turns the unit, steps its animation and
// lets it think. States go through setState, which also starts the matching animation; a state
// left waiting in mNextState takes over when the running action's cycle ends, and the host does
// not think until then. Script calls and ticks can delete the unit, so code that goes on after
// them holds a safe pointer to itself.
IMPLEMENT_CO_DATABLOCK_V1(UnitData);
IMPLEMENT_CO_NETOBJECT_V1(Unit);

namespace
{
constexpr F32 kTwoPi = 6.2831853f;
constexpr F32 kPi = 3.14159265f;
// Stat changes smaller than this are dropped, so they cost no network update.
constexpr F32 kStatEpsilon = 0.0001f;
constexpr F32 kSnapTolerance = 0.01f;
constexpr F32 kCombatDistance = 40.0f;
constexpr const char* kEmitterWarning = "Could not register particle emitter for particle of class: %s";

// The script names of states 0..4, in the order setState tests them.
struct StateName
{
   const char* name;
   S32 state;
};
// The intro states and death have no entry, so stateFromName answers -1 for them and a script
// cannot ask for them by name.
constexpr StateName kStateNames[] = {
   {"Idle", UnitStateIdle},           {"TakeSL", UnitStateTakeSL}, {"Move", UnitStateMove},
   {"AttackMove", UnitStateAttackMove}, {"Attack", UnitStateAttack},
};

} // namespace

// --- datablock --------------------------------------------------------------------------------------

void UnitData::registerFields()
{
   Parent::registerFields();
   addField("projectile", TypeString, Offset(projectile, UnitData));
   addField("modelName", TypeString, Offset(modelName, UnitData));
   // The three emitter fields fill one array, so each name has to stay paired with its enumerator.
   addField("moveParticleEmitter", TypeParticleEmitterDataPtr, Offset(emitters[MoveEmitter], UnitData));
   addField("staticParticleEmitter", TypeParticleEmitterDataPtr, Offset(emitters[StaticEmitter], UnitData));
   addField("damageParticleEmitter", TypeParticleEmitterDataPtr, Offset(emitters[DamageEmitter], UnitData));
}

// --- lifecycle ----------------------------------------------------------------------------------------

Unit::Unit(S32 unitId) : mUnitId(unitId)
{
   mTypeMask |= UnitObjectType;
}

Unit::~Unit() = default;

bool Unit::assignDataBlock(GameBaseData* dataBlock)
{
   // A datablock of another class is refused before anything changes. mUnitData is set before the
   // parent runs and is not undone if the parent refuses.
   auto* data = dynamic_cast<UnitData*>(dataBlock);
   if (!data)
      return false;
   mUnitData = data;
   return Parent::assignDataBlock(dataBlock);
}

bool Unit::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The scale goes on before the box is set and before the unit joins the roster, whose grid
   // reads the scaled radius.
   setScale(Point3F(mUnitScale, mUnitScale, mUnitScale));
   SimObjectPtr<ParticleEmitter>* owned[] = {&mMoveEmitter, &mStaticEmitter};
   const UnitData::Emitter kinds[] = {UnitData::MoveEmitter, UnitData::StaticEmitter};
   // Static first, then move.
   for (S32 i = 1; i >= 0; --i)
   {
      // Without a datablock, or with an empty emitter field, that emitter stays null. One that
      // cannot be created gives a warning and does not stop the unit from being added.
      ParticleEmitterData* emitterData = mUnitData ? mUnitData->emitters[kinds[i]] : nullptr;
      if (!emitterData)
         continue;
      *owned[i] = ParticleEmitter::create(emitterData, false);
      if (!*owned[i])
         Con::warnf(kEmitterWarning, mUnitData->getName() ? mUnitData->getName() : "");
   }
   // The scaled radius follows the object scale.
   const Point3F extents = mBaseBox.getExtents();
   setBaseBox(extents.x * 0.5f, extents.y * 0.5f, extents.z, mBaseBox.minExtents.z);
   BattleRoster::get(isGhost()).addUnit(this);
   // A unit that already stands in UnitStateIntroPending keeps that state, because setState
   // ignores Idle then.
   setState(UnitStateIdle);
   return true;
}

void Unit::onRemove()
{
   // isGhost picks the same roster that onAdd used. Leaving it also makes the neighbour grid be
   // laid afresh at the next question, since the indices after this unit shift.
   BattleRoster::get(isGhost()).removeUnit(this);
   Parent::onRemove();
   deleteEmitter(mMoveEmitter);
   deleteEmitter(mStaticEmitter);
   deleteEmitter(mDamageEmitter);
   if (UnitRing* ring = mSelectionRing)
      ring->deleteObject();
   mSelectionRing = nullptr;
}

void Unit::deleteEmitter(SimObjectPtr<ParticleEmitter>& emitter)
{
   if (ParticleEmitter* object = emitter)
      object->deleteObject();
   emitter = nullptr;
}

ParticleEmitter* Unit::getEmitter(UnitData::Emitter which) const
{
   switch (which)
   {
   case UnitData::MoveEmitter: return mMoveEmitter;
   case UnitData::StaticEmitter: return mStaticEmitter;
   default: return mDamageEmitter;
   }
}

Squad* Unit::getSquad() const
{
   // The safe pointer gives null once the squad is deleted, so callers test the result each time
   // rather than keep it.
   return static_cast<Squad*>(mSquad.getObject());
}

void Unit::setSquad(Squad* squad)
{
   mSquad = squad;
   // The ring's friendly or hostile style depends on the squad's player, so a change of squad has
   // to choose it again.
   ensureSelectionRing();
}

// --- states ---------------------------------------------------------------------------------------------

S32 Unit::stateFromName(const char* name)
{
   for (const StateName& entry : kStateNames)
      if (std::strcmp(entry.name, name) == 0)
         return entry.state;
   return -1;
}

const char* Unit::getStateName() const
{
   // Death overrides whatever mState holds. The intro states fall to the default and read as
   // "Idle".
   if (isDead())
      return "Dead";
   switch (mState)
   {
   case UnitStateTakeSL: return "TakeSL";
   case UnitStateAttack: return "Attack";
   case UnitStateAttackMove: return "AttackMove";
   case UnitStateMove: return "Move";
   default: return "Idle";
   }
}

// Takes a state at once and drops any state still waiting in mNextState. During an intro requests
// are ignored, except that AttackMove turns a pending intro into a playing one; think ends the
// intro by writing mState itself.
void Unit::setState(S32 state)
{
   if (mState == UnitStateIntroPending && state == UnitStateAttackMove)
   {
      // The script picks the animation and may delete the unit, so no member is touched before the
      // pointer is tested.
      SimObjectPtr<Unit> self(this);
      Con::evaluatef("%d.pickIntroAnimation( %d );", S32(getId()), 0);
      if (!self)
         return;
      mAnimatedState = UnitStateIntroPending;
      mState = mNextState = UnitStateIntroPlaying;
   }
   // This also catches the change to UnitStateIntroPlaying just made above, so the state's own
   // animation does not replace the intro that the script picked.
   if (mState == UnitStateIntroPending || mState == UnitStateIntroPlaying)
      return;
   // Keeping the old state here is what tells updateAnimationSpeed that the state changed and the
   // speed is due.
   mAnimatedState = mState;
   mState = mNextState = state;
   playStateAnimation();
}

void Unit::playStateAnimation()
{
   if (isDead() || mState > UnitStateMove || mState < 0)
      return;
   switch (mState)
   {
   case UnitStateIdle:
   case UnitStateTakeSL: playIdleAnimation(); break;
   case UnitStateAttack:
   {
      Squad* squad = getSquad();
      // A ranged squad tries its ranged attack first; a shape without one falls back to the plain
      // attack.
      if (!(squad && squad->isRanged() && playActionVariant("RAttack", 3)))
         playActionVariant("Attack", 3);
      break;
   }
   default: playActionVariant("Move", 5); break;
   }
}

// Plays a random variant of an action: n runs from 0 to count inclusive, so "Move" with 5 draws
// from Move00 to Move05. A name the shape lacks falls back to variant 01, and false means that
// this failed too. The name has a fixed 0 before the number, so count should stay below 10.
bool Unit::playActionVariant(const char* base, S32 count)
{
   const U32 n = gRandomGenerator.nextRaw() % U32(count + 1);
   char name[64];
   std::snprintf(name, sizeof(name), "%s0%u", base, n);
   // The last argument makes the host advance the action too: the end of its
   // cycle is when a state the think asked for takes effect.
   if (setActionThreadByName(name, false, true, true))
      return true;
   std::snprintf(name, sizeof(name), "%s01", base);
   return setActionThreadByName(name, false, true, true);
}

void Unit::updateAnimationSpeed()
{
   if (!mUnitData)
   {
      Con::errorf("NO DATABLOCK, DO NOT UNSYNC");
      return;
   }
   // The speed is worked out once per change of state, so the random factor below holds for as
   // long as the state does.
   if (mState == mAnimatedState)
      return;
   mAnimatedState = mState;
   F32 x = mObjScale.z;
   Squad* squad = getSquad();
   // In a squad of several units the factor is 0.95, 1.00 or 1.05, which keeps them out of step.
   // The time scale is the inverse of x: a unit of scale 2 that draws 0.95 gets x = 1.9 and plays
   // at about 0.53, so larger units move more slowly.
   if (squad && squad->getUnitCount() > 1)
      x *= 0.95f + 0.05f * F32(std::rand() % 3);
   const bool testScale = std::atoi(Con::getVariable("$testAnimationScale")) != 0;
   setMoveAnimationTimeScale(testScale ? mAnimScale : (x != 0.0f ? 1.0f / x : 1.0f));
}

// --- the tick -------------------------------------------------------------------------------------------

void Unit::simulateTick(const MoveRecord* move)
{
   if (isGhost() && mFading != mAppliedFading)
   {
      mAppliedFading = mFading;
      if (mFading && mShapeInstance)
         mShapeInstance->setAlphaMaterials(true);
   }
   // A unit without a squad does not move, animate or think; only the fade above is handled.
   if (!getSquad())
      return;

   // The calls below can delete this unit. Each test of self has to come before the next use of a
   // member.
   SimObjectPtr<Unit> self(this);
   ShapeBase::simulateTick(move);
   if (!self)
      return;
   Point3F normal;
   bool run = false, jumpable = false;
   findGroundContact(&run, &jumpable, &normal);
   if (!self)
      return;
   // The rest of the tick works on mPosition, and writeBackPosition carries it to the transform.
   // The old target position is kept so that updateTargetYaw and writeBackPosition can tell
   // whether it changed.
   mPosition = getPosition();
   mLastTargetPosition = mTargetPosition;

   if (isGhost())
   {
      if (!isDead())
      {
         stepMovement();
         updateAnimationSpeed();
         snapToGround();
      }
      else
      {
         handleDeath();
         if (!self)
            return;
      }
      stepWarp();
      resetInterpolation();
      writeBackPosition();
      emitParticles();
      updateRings();
      return;
   }

   if (!isDead())
   {
      stepMovement();
      if (!self)
         return;
      updateAnimationSpeed();
      snapToGround();
      updateTargetYaw();
      turnTowardTargetYaw();
   }
   // Outside the living test, so a dead unit's animation still runs on the host.
   advanceAnimThreads(StepSeconds);
   writeBackPosition();
   advanceActionThread();
   if (!self)
      return;
   // The shape's own tick has stepped the fade already.
   if (actionCycleCompleted())
   {
      // The waiting state takes over here, at the end of a cycle. With none waiting, the current
      // state draws a fresh variant, so a long attack or idle varies from cycle to cycle.
      if (mState != mNextState)
         mState = mNextState;
      playStateAnimation();
   }
   // While a state waits for the cycle to end, thinking again could replace it, so the unit holds
   // off.
   if (!isDead() && mNextState == mState)
      think();
}

// A large battle's units do not fit the caches: the unit, its shape's
// threads and its container reference are asked for while the unit before
// it ticks, rather than missed one line after another during its own tick.
void Unit::prefetchTickState(U32 depth) const
{
   // The deeper steps read pointers out of the unit itself, so the unit has to be fetched at a
   // smaller depth first.
   if (depth == 0)
      return prefetchMemory(this, sizeof(*this));
   // The container's reference is rewritten when the unit steps out of its
   // margin: asked for last, so that it is still at hand then.
   if (depth == PrefetchDepths - 1)
      prefetchMemory(getFirstBinRef(), sizeof(Container::BinRef));
   if (const TSShapeInstance* shape = getShapeInstance())
      shape->prefetchThreads(depth - 1);
}

// Tells the end of a cycle by the position falling, as from 0.95 to 0.05. Each call stores the
// position for the next comparison, so a second call in the same tick would answer false. Without
// a thread the position counts as 0.
bool Unit::actionCycleCompleted()
{
   const F32 position =
      mActionAnim.thread && mShapeInstance ? mShapeInstance->getPos(mActionAnim.thread) : 0.0f;
   const bool wrapped = position < mLastActionPos;
   mLastActionPos = position;
   return wrapped;
}

void Unit::writeBackPosition()
{
   if (!samePoint(mLastPosition, mPosition) || !samePoint(mLastTargetPosition, mTargetPosition))
      setPositionYaw(mPosition, mRot);
}

void Unit::stepWarp()
{
   // Runs after stepMovement, because the catch-up step is added on top of the movement already in
   // mPosition.
   if (mDelta.catchUpTicks <= 0)
      return;
   --mDelta.catchUpTicks;
   // The current position includes this tick's step.
   const Point3F position = mPosition + mDelta.catchUpStep;
   setPositionYaw(position, mDelta.baseRotation);
   setRenderPositionYaw(position, mDelta.baseRotation);
   mPosition = position;
   mDelta.positionBackstep = -mDelta.catchUpStep;
}

void Unit::resetInterpolation()
{
   mDelta.basePosition = mPosition;
   mDelta.baseRotation = mRot;
   mDelta.positionBackstep.set(0.0f, 0.0f, 0.0f);
   mDelta.rotationBackstep.set(0.0f, 0.0f, 0.0f);
   mDelta.catchUpTicks = 0;
   mDelta.blendSpan = 0.0f;
}

void Unit::emitParticles()
{
   if (!mRendered || isHidden())
      return;
   const Point3F velocity = getVelocity();
   // Each axis is tested by itself: 0.01 or less counts as still, so 0.02 (squared 0.0004) is
   // moving. The test also keeps a zero velocity from being normalized below.
   const bool still = velocity.x * velocity.x <= 0.0001f && velocity.y * velocity.y <= 0.0001f &&
                      velocity.z * velocity.z <= 0.0001f;
   Point3F axis(0.0f, 0.0f, 1.0f);
   if (!still)
   {
      axis = -velocity;
      axis.normalize();
   }
   // The move emitter is left out while the unit stands still; the static and damage emitters do
   // not depend on motion.
   ParticleEmitter* emitters[] = {mStaticEmitter, mDamageEmitter, still ? nullptr : mMoveEmitter.getObject()};
   for (ParticleEmitter* emitter : emitters)
      if (emitter)
         emitter->emitParticles(mLastPosition, mPosition, axis, velocity, 32);
}

void Unit::updateRings()
{
   MatrixF transform = getRenderTransform();
   // The ring takes its rotation from the render transform but its place from this tick's
   // position.
   transform.setPosition(mPosition);
   if (UnitRing* ring = mSelectionRing)
   {
      SquadHooks& hooks = SquadHooks::get();
      if (isDead())
         ring->setVisible(false);
      // Without the battle view the selection ring is left as it is.
      else if (hooks.isBattleViewShown())
      {
         Squad* squad = getSquad();
         const bool shown = squad && hooks.isRingShown(*squad);
         // The squad's owner may have arrived after the unit joined it: the
         // ring takes its style as it comes into view.
         if (shown && !ring->isVisible())
            ensureSelectionRing();
         ring->setVisible(shown);
         if (shown)
         {
            ring->setTransform(transform);
            ring->setRenderTransform(transform);
         }
      }
   }
   // These rings follow the unit without regard to selection or the battle view.
   for (const auto& entry : mRings)
      if (UnitRing* ring = entry.second)
      {
         ring->setVisible(true);
         ring->setTransform(transform);
         ring->setRenderTransform(transform);
      }
}

void Unit::snapToGround()
{
   const Point3F at = getPosition();
   // The ground is asked for again only when the object has moved or something changed the height
   // since the last answer. This spares a standing unit the query each tick.
   if (mGroundKnown && at == mGroundQueryAt && mPosition.z == mGroundKeptZ)
      return;
   const F32 ground = getObjectGroundHeight(this);
   mGroundKnown = true;
   mGroundQueryAt = at;
   // A small difference is left alone: at height 5.0, ground at 5.008 changes nothing, while
   // ground at 5.02 moves the unit and, on the host, sends an update.
   if (std::fabs(ground - mPosition.z) <= kSnapTolerance)
   {
      mGroundKeptZ = mPosition.z;
      return;
   }
   mPosition.z = ground;
   mGroundKeptZ = ground;
   if (!isGhost())
      markDirty(MoveMask);
}

void Unit::advanceFrame(F32 dt)
{
   Squad* squad = getSquad();
   // Holds the frame advance of a living unit whose squad has attacking or movement switched off
   // for its present state. A dead unit, or one without a squad, still advances.
   if (!isDead() && squad &&
       ((mState == UnitStateAttack && !squad->isAttackEnabled()) ||
        ((mState == UnitStateAttackMove || mState == UnitStateMove) && !squad->isMovementEnabled())))
      return;
   Parent::advanceFrame(dt);
}

// --- facing ------------------------------------------------------------------------------------------------

void Unit::updateTargetYaw()
{
   if (mState == UnitStateIntroPlaying)
      return;
   // A face target wins over the destination.
   mTargetPosition = mFaceTarget ? mFaceTarget->getPosition() : mDestination;
   if (samePoint(mTargetPosition, mLastTargetPosition))
      return;
   const F32 yaw = mRot.z;
   const F32 r = std::fmod(yaw, kTwoPi);
   // With x before y, yaw 0 looks along +y and grows toward +x.
   const F32 a = std::atan2(mTargetPosition.x - mPosition.x, mTargetPosition.y - mPosition.y);
   // Brings the turn into -pi to pi so that the unit takes the shorter way round. With yaw 6.0 and
   // a target at angle 0.5, d is -5.5, then about 0.78, and the target yaw becomes 6.78 rather
   // than 0.5. Yaw is therefore not limited to one full circle.
   F32 d = std::fmod(a - r, kTwoPi);
   if (d < 0.0f)
      d += kTwoPi;
   if (d > kPi)
      d -= kTwoPi;
   mTargetYaw = yaw + d;
}

void Unit::turnTowardTargetYaw()
{
   const F32 difference = mTargetYaw - mRot.z;
   if (difference == 0.0f)
      return;
   // The last step lands exactly on the target yaw, so the equality test above ends the turning
   // and its network updates. The plain difference is enough because updateTargetYaw has already
   // chosen the shorter way.
   if (std::fabs(difference) <= MaxTurnPerTick)
      mRot.z = mTargetYaw;
   else
      mRot.z += difference > 0.0f ? MaxTurnPerTick : -MaxTurnPerTick;
   markDirty(MoveMask | UnitTargetMask);
}

// --- the think -----------------------------------------------------------------------------------------------------

void Unit::think()
{
   Squad* squad = getSquad();
   if (!squad)
      return;
   switch (mState)
   {
   case UnitStateIdle:
   {
      // Targets left from an earlier fight are cleared first, and that takes up this think; the
      // squad's orders are looked at in the next one.
      if (mFaceTarget || mTarget)
         return clearTargets();
      if (squad->isCapturing())
         return setState(UnitStateTakeSL);
      if (!squad->getTargetSquad() || squad->getWaypointCount() > 0)
         return;
      Unit* nearest = findNearestTargetUnit();
      if (!nearest)
         return;
      if (!squad->isHoldingPosition())
      {
         moveToward(Point3F(0.0f, 0.0f, 0.0f), nearest->getPosition());
         return setState(UnitStateAttackMove);
      }
      // The range is measured to the target's edge: range 3 and a target of radius 1 give a reach
      // of 4, compared as 16 against the squared distance.
      const F32 reach = nearest->getScaledRadius() + getAttackRange();
      if ((nearest->getPosition() - getPosition()).lenSquared() < reach * reach)
      {
         setState(UnitStateAttack);
         mTarget = nearest;
      }
      return;
   }
   case UnitStateTakeSL:
      if (!squad->isCapturing())
         setState(UnitStateIdle);
      return;
   case UnitStateAttackMove:
   {
      if (!squad->getTargetSquad())
         return;
      Unit* reachable = findReachableTargetUnit();
      if (!reachable || reachable == mTarget)
         return;
      // When the unit steps aside for a friend, the target is not taken yet, so the next think
      // tries again.
      if (sidestepFriendly(reachable->getPosition()))
         return;
      mTarget = reachable;
      // The first unit to reach an enemy ends the charge for the whole squad.
      if (squad->isCharging())
         squad->disableCharging();
      engageTarget();
      return;
   }
   case UnitStateIntroPending: setMoveDestination(mIntroDestination); return;
   case UnitStateIntroPlaying:
   {
      TSThread* thread = mActionAnim.thread;
      // Written directly because setState refuses changes during the intro. Both fields change
      // together, so no state is left waiting and the thinking goes on.
      if (thread && mShapeInstance && mShapeInstance->getPos(thread) >= 1.0f)
         mState = mNextState = UnitStateAttackMove;
      return;
   }
   case UnitStateAttack: thinkAttack(); return;
   case UnitStateMove: thinkMove(); return;
   default: return;
   }
}

// --- look ---------------------------------------------------------------------------------------------------------

void Unit::ensureSelectionRing()
{
   // Rings exist on clients only; the host leaves here.
   if (!isGhost())
      return;
   Squad* squad = getSquad();
   // Without a match the local player's id is 0.
   const GameServer::Match* match = Squad::currentMatch();
   const S32 localPlayer = match ? S32(match->mLocalPlayerId) : 0;
   const char* style =
      squad && squad->getPlayerId() == localPlayer ? "SelectionRingFriendly" : "SelectionRingHostile";
   if (!mSelectionRing)
   {
      auto* ring = new UnitRing;
      // Marked as client-only before it is registered.
      ring->makeClientOnly();
      mSelectionRing = registerOrDelete(ring);
   }
   if (UnitRing* ring = mSelectionRing)
   {
      // Applied on each call, so an existing ring picks up a new radius or a change of side.
      ring->setOwnerRadius(getScaledRadius());
      ring->applyEntryByName(style);
   }
}

UnitRing* Unit::getSelectionRing() const
{
   return mSelectionRing;
}

void Unit::setTeamColor(const ColorF& color)
{
   mTeamColor = color;
}

void Unit::getMapColor(ColorF* out) const
{
   // A selected squad's units show in the selection's yellow.
   SquadHooks& hooks = SquadHooks::get();
   if (const Squad* squad = getSquad(); squad && hooks.isBattleViewShown() && hooks.isSelected(*squad))
   {
      out->set(253.0f / 255.0f, 236.0f / 255.0f, 106.0f / 255.0f, 1.0f);
      return;
   }
   // The viewer is the player of this process's battle connection.
   auto* viewer = dynamic_cast<ThaumarchsConnection*>(GameConnection::getConnectionToServer());
   // Without a battle connection there is no team to compare, and the unit shows red.
   if (viewer && viewer->getTeam() == getTeam())
      out->set(0.0f, 0.0f, 1.0f, 1.0f);
   else
      out->set(1.0f, 0.0f, 0.0f, 1.0f);
}

bool Unit::mountImage(ShapeBaseImageData* image, U32 slot, S32 mountPoint, bool loaded, U32 skinHandle)
{
   if (!Parent::mountImage(image, slot, mountPoint, loaded, skinHandle))
      return false;
   // The slot mask follows successful mounts and unmounts only; getFreeImageSlot reads it to find
   // a gap.
   setMountedSlotBit(S32(slot), true);
   return true;
}

bool Unit::unmountImage(U32 slot)
{
   if (!Parent::unmountImage(slot))
      return false;
   setMountedSlotBit(S32(slot), false);
   return true;
}

F32 Unit::getExtraValue() const
{
   return 0.0f;
}

void Unit::setStat(F32& field, F32 value)
{
   // Compared with the stored value, so small steps add up: from 1.0, 1.00005 is dropped, but
   // 1.00012 after it is taken.
   if (std::fabs(value - field) < kStatEpsilon)
      return;
   field = value;
   if (!isGhost())
      markDirty(UnitStatsMask);
}

void Unit::setHitPoints(F32 value)
{
   if (std::fabs(value - mHitPoints) < kStatEpsilon)
      return;
   mHitPoints = value;
   // Read before setMaxDamage overwrites it, so the damage update is sent only when the maximum
   // really changes.
   const F32 before = getMaxDamage();
   setMaxDamage(value);
   if (!isGhost())
   {
      markDirty(UnitStatsMask);
      if (before != value)
         markDirty(DamageMask);
   }
}

void Unit::onDeath2()
{
   // Collision ends on both sides, but only the host clears the selectable flag and sends it.
   suspendCollision();
   if (isGhost())
      return;
   mSelectable = false;
   markDirty(UnitSelectableMask);
}

// --- drawing -------------------------------------------------------------------------------------------------------

bool Unit::prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   if (!mUnitData)
      return false;
   // The shape's answer is dropped, and this method returns false even after the images have been
   // handed over.
   ShapeBase::prepareRender(state, stateKey, startZone, modifyBaseState);
   renderUnitImages(state);
   return false;
}

void Unit::renderImage(SceneState* state, S32 slot)
{
   // The unit shows its unit images (renderUnitImages), not the shape's slots.
   if (slot < 0)
      ShapeBase::renderImage(state, slot);
}

void Unit::renderUnitImages(SceneState* state)
{
   // An entry may lack data and is skipped, but its pointer is used untested, so the map must not
   // hold null images.
   for (auto& entry : mImages)
      if (entry.second->data)
         renderUnitImage(state, *entry.second);
}

// --- images -----------------------------------------------------------------------------------------------------------

void Unit::sendInitialImages(NetConnection* connection)
{
   if (!connection)
      return;
   const S32 ghost = connection->getGhostIndex(this);
   // The connection has no ghost of this unit, so the client could not tell whose images these
   // are.
   if (ghost < 0)
      return;
   auto* event = new UnitMountInititalImagesEvent(ghost);
   for (const auto& entry : mImages)
      if (UnitImageData* data = entry.second->data)
         event->mImages[entry.first] = data->name;
   if (event->mImages.empty())
   {
      // An event that is not queued still belongs to this method; a queued one is the
      // connection's.
      delete event;
      return;
   }
   connection->queueEvent(event);
}

// --- script ----------------------------------------------------------------------------------------------------------------

ConsoleMethod(Unit, getState, const char*, 2, 2, "")
{
   return object->getStateName();
}

ConsoleMethod(Unit, getStateName, const char*, 2, 2, "")
{
   return object->getStateName();
}

ConsoleMethod(Unit, setState, void, 3, 3, "")
{
   const S32 state = Unit::stateFromName(argv[2]);
   // Unknown names are ignored, and during an intro setState's own limits apply.
   if (state >= 0)
      object->setState(state);
}

ConsoleMethod(Unit, getTarget, S32, 2, 2, "")
{
   Unit* target = object->getTarget();
   return target ? S32(target->getId()) : -1;
}

ConsoleMethod(Unit, getTargetEx, S32, 2, 2, "")
{
   if (auto* unit = dynamic_cast<Unit*>(object->getFaceTarget()))
      return S32(unit->getId());
   return -1;
}

ConsoleMethod(Unit, getTargetPosition, const char*, 2, 2, "")
{
   // One buffer serves all units, so the next call overwrites the text returned here.
   static char buffer[100];
   const Point3F& p = object->getTargetPosition();
   std::snprintf(buffer, sizeof(buffer), "%g %g %g", p.x, p.y, p.z);
   return buffer;
}

ConsoleMethod(Unit, getSquad, S32, 2, 2, "")
{
   Squad* squad = object->getSquad();
   return squad ? S32(squad->getId()) : 0;
}

ConsoleMethod(Unit, setSquad, void, 3, 3, "")
{
   // Anything that is not a squad is ignored, so this cannot be used to clear the unit's squad.
   if (auto* squad = dynamic_cast<Squad*>(Sim::findObject(argv[2])))
      object->setSquad(squad);
}

ConsoleMethod(Unit, removeFromSquad, void, 2, 2, "")
{
   if (Squad* squad = object->getSquad())
      squad->removeUnit(object);
}

ConsoleMethod(Unit, getControllingConnection, S32, 2, 2, "")
{
   ThaumarchsConnection* connection = object->getUnitConnection();
   return connection ? S32(connection->getId()) : 0;
}

ConsoleMethod(Unit, getFreeImageSlot, S32, 2, 3, "")
{
   // The search starts at slot 1 unless told otherwise, so slot 0 is offered only for a start of 0
   // or less. With slots 1 and 2 taken, the default answer is 3.
   const S64 first = argc > 2 ? std::strtoll(argv[2], nullptr, 10) : 1;
   if (first >= S64(RTSUnit::MaxUnitImages))
      return -1;
   for (S64 slot = first < 0 ? 0 : first; slot < S64(RTSUnit::MaxUnitImages); ++slot)
      if (!(object->getMountedSlotMask() & (1u << slot)))
         return S32(slot);
   return -1;
}

ConsoleMethod(Unit, mountInitialImages, void, 3, 3, "")
{
   if (auto* connection = dynamic_cast<ThaumarchsConnection*>(Sim::findObject(argv[2])))
      object->sendInitialImages(connection);
}

ConsoleMethod(Unit, getHealth, S32, 2, 2, "")
{
   const F32 damage = object->getDamageLevel() < 0.0f ? 0.0f : object->getDamageLevel();
   // Negative damage counts as none, and the fraction is cut off: 100 points with 0.5 damage read
   // as 99, and a unit with 0.4 left reads as 0.
   return S32(object->getHitPoints() - damage);
}

ConsoleMethod(Unit, getMaxHealth, S32, 2, 2, "")
{
   return S32(object->getHitPoints());
}

ConsoleMethod(Unit, getRad, F32, 2, 2, "")
{
   return object->getScaledRadius();
}

ConsoleMethod(Unit, getAnimPos, F32, 2, 2, "")
{
   return object->getActionPosition();
}

ConsoleMethod(Unit, getAnimScale, F32, 2, 2, "")
{
   return object->getAnimScale();
}

ConsoleMethod(Unit, setAnimScale, void, 3, 3, "")
{
   // updateAnimationSpeed uses this value only while $testAnimationScale is not zero, and then
   // from the next change of state.
   object->setAnimScale(F32(std::atof(argv[2])));
}

ConsoleMethod(Unit, setTeamColor, void, 3, 3, "")
{
   ColorF color(0.0f, 0.0f, 0.0f, 1.0f);
   // Components missing from the text stay 0, so a short string gives a darker colour rather than
   // an error.
   std::sscanf(argv[2], "%f %f %f", &color.red, &color.green, &color.blue);
   color.alpha = 1.0f;
   object->setTeamColor(color);
}

ConsoleMethod(Unit, isDead, bool, 2, 2, "")
{
   return object->isDead();
}

ConsoleMethod(Unit, isRendered, bool, 2, 2, "")
{
   return object->isRendered() && !object->isDead();
}

ConsoleMethod(Unit, isSelectable, bool, 2, 2, "")
{
   return object->isSelectable();
}

ConsoleMethod(Unit, isServerObject, bool, 2, 2, "")
{
   return !object->isGhost();
}

ConsoleMethod(Unit, isSpirit, bool, 2, 2, "")
{
   return object->isSpirit();
}

ConsoleMethod(Unit, isDeathAnimEnabled, bool, 2, 2, "")
{
   return object->isDeathAnimEnabled();
}

ConsoleMethod(Unit, isImmunityEnabled, bool, 2, 2, "")
{
   Squad* squad = object->getSquad();
   return squad && squad->isImmune();
}

ConsoleMethod(Unit, onDeath2, void, 2, 2, "")
{
   object->onDeath2();
}

ConsoleFunction(isAnySquadInCombat, bool, 1, 1, "")
{
   if (!GameConnection::getConnectionToServer())
      return false;
   for (Unit* unit : BattleRoster::get(true).getUnits())
   {
      if (unit->isDead())
         continue;
      Squad* squad = unit->getSquad();
      Squad* target = squad ? squad->getTargetSquad() : nullptr;
      // A target squad with nobody left alive is no fight.
      if (!target || !target->hasLivingUnit())
         continue;
      Unit* commander = target->getCommander();
      // Distance is measured to the target squad's commander, not to its nearest unit, and one
      // living unit closer than 40 settles the answer.
      if (commander && (commander->getPosition() - unit->getPosition()).len() < kCombatDistance)
         return true;
   }
   return false;
}
} // namespace Thaumarchs
