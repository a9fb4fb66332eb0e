// Player movement: one tick of control (look, run along the ground, jump),
// gravity, resistance, buoyancy and drag; the ground contact under the
// feet; recovery after hard landings; mission bounds; the base box.
#include "game/player/player.h"

#include "audio/audioSource.h"
#include "console/console.h"
#include "game/connection/gameConnection.h"
#include "game/objects/item.h"
#include "game/player/playerCollision.h"
#include "game/objects/trigger.h"
#include "math/mMathFn.h"
#include "shapes/tsShapeInstance.h"
#include "sim/sceneObjectMoves.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Moves a player through one tick. applyMove turns the head and body, finds the ground under the
// feet, gathers gravity, running and jumping into one velocity change, and then hands the new
// velocity to applyResistance and updateWater. Contact results are cached in mContact, which a
// ghost in the same process may copy, while mJumpDelay and mContactTimer link jumps to later
// contacts. Trigger and water callbacks can run scripts that delete the player, so code after them
// must check a SimObjectPtr before touching members.
constexpr F32 kTwoPi = M_2PI_F;
constexpr F32 kPi = M_PI_F;

// Maps a turn in [0, 2pi) to (-pi, pi], so 6.2 becomes about -0.083, a small turn the other way.
// It takes off at most one turn and passes negative angles through unchanged.
F32 wrapHalfTurn(F32 angle)
{
   return angle > kPi ? angle - kTwoPi : angle;
}

// The contact slab's poly list, shared by every player (one call at a time).
ClippedPolyList& contactPolyList()
{
   // Created on first use and never deleted. Contents from the previous call remain, so a caller
   // must clear the list and set its planes before filling it.
   static ClippedPolyList* list = new ClippedPolyList;
   return *list;
}

} // namespace

// --- applyMove --------------------------------------------------------------------------------

void Player::applyMove(const MoveRecord* move)
{
   PlayerData* data = mPlayerData;
   mDelta.lastMove = *move;
   const bool enabled = mDamageState == Enabled;

   if (enabled)
   {
      const F32 previousYaw = mRot.z;
      // Holds the old head for now; subtracting the new one at the end of this block leaves old
      // minus new. baseHead plus headBackstep is then the head before this tick.
      mDelta.headBackstep = mHead;
      mHead.x = std::clamp(mHead.x + wrapHalfTurn(move->pitch), data->minLookAngle, data->maxLookAngle);
      const F32 yaw = wrapHalfTurn(move->yaw);
      bool freeLook = false;
      // Free look is granted when mounted at node 0 or when the controlling client is not in first
      // person. Otherwise the request is ignored and the yaw turns the body.
      if (move->freeLook)
      {
         if (isMounted() && getMountNode() == 0)
            freeLook = true;
         else if (auto* connection = dynamic_cast<GameConnection*>(getControllingConnection()))
            freeLook = !connection->isFirstPerson();
      }
      if (freeLook)
         mHead.z = std::clamp(mHead.z + yaw, -data->maxFreelookAngle, data->maxFreelookAngle);
      else
      {
         // The yaw goes to the body, and any sideways turn left in the head halves each tick: 0.8,
         // 0.4, 0.2. While a control object is set, the head's pitch fades in the same way.
         mRot.z += yaw;
         mHead.z *= 0.5f;
         if (mControlObject)
            mHead.x *= 0.5f;
      }
      // Into [0, 2pi]; a remainder, so that no value takes long.
      mRot.z = std::fmod(mRot.z, kTwoPi);
      // fmod keeps the sign of its first argument, so -0.1 stays -0.1 and becomes about 6.183
      // here.
      if (mRot.z < 0.0f)
         mRot.z += kTwoPi;
      mDelta.baseRotation = mRot;
      // The step back must take the short way round. From 6.2 to 0.1 the plain difference is 6.1,
      // nearly a full turn; less 2pi it is about -0.183, which leads from 0.1 back to the old
      // heading.
      F32 back = previousYaw - mRot.z;
      if (back > kPi)
         back -= kTwoPi;
      else if (back < -kPi)
         back += kTwoPi;
      mDelta.rotationBackstep.set(0.0f, 0.0f, back);
      mDelta.baseHead = mHead;
      mDelta.headBackstep -= mHead;
   }

   // The requested motion, in world space.
   Point3F moveVec(0.0f, 0.0f, 0.0f);
   F32 moveSpeed = 0.0f;
   // In other states, recovery included, moveVec and moveSpeed stay zero, so on the ground the run
   // code below brakes the player towards a standstill.
   if (mMoveState == MoveStateMove && enabled)
   {
      const F32 s = std::sin(mRot.z), c = std::cos(mRot.z);
      const Point3F xAxis(c, s, 0.0f), yAxis(-s, c, 0.0f);
      moveVec = xAxis * move->x + yAxis * move->y;
      const bool under = mWaterCoverage >= 0.9f;
      const F32 forward = under ? data->maxUnderwaterForwardSpeed : data->maxForwardSpeed;
      const F32 backward = under ? data->maxUnderwaterBackwardSpeed : data->maxBackwardSpeed;
      const F32 side = under ? data->maxUnderwaterSideSpeed : data->maxSideSpeed;
      const F32 sideSpeed = std::fabs(move->x) * side;
      // The larger of the two speeds is used, not their sum, so a diagonal is no faster: with
      // forward 10 and side 8, full input on both axes gives 10. With y at 0 the backward term is
      // 0 and the side speed decides.
      moveSpeed = move->y > 0.0f ? std::max(move->y * forward, sideSpeed)
                                 : std::max(std::fabs(move->y) * backward, sideSpeed);
      if (moveVec.x + moveVec.y + moveVec.z != 0.0f)
         mActionAnim.action = PlayerData::NullAction;
   }

   // Despite its name, acc is a change of velocity for this tick. Whatever is added to it must
   // already include TickSec or be an impulse, because it goes into mVelocity unscaled.
   Point3F acc(0.0f, 0.0f, Gravity * mGravityMod * TickSec);

   bool runSurface = false, jumpSurface = false;
   Point3F contactNormal(0.0f, 0.0f, 0.0f);
   if (isMounted())
      ++mGroundlessTicks;
   else
   {
      SimObjectPtr<Player> self(this);
      findGroundContact(&runSurface, &jumpSurface, &contactNormal);
      if (!self || !mPlayerData)
         return; // a trigger's script deleted the player or its datablock
      // Kept beyond this tick because jumpAllowed still permits a jump for a few ticks after
      // contact is lost; jump then uses this last normal.
      if (jumpSurface)
         mJumpSurfaceNormal = contactNormal;
      if (runSurface)
      {
         mGroundlessTicks = 0;
         // vd is the part of acc that presses into the surface. Taking it out, plus 0.002, leaves
         // a tiny push away: on flat ground (0, 0, -0.64) becomes (0, 0, 0.002). On a slope the
         // downhill part of gravity remains.
         const F32 vd = -mDot(acc, contactNormal);
         if (vd > 0.0f)
         {
            acc += contactNormal * (vd + 0.002f);
            if (acc.len() < 0.0001f)
               acc.set(0.0f, 0.0f, 0.0f);
         }
         Point3F pv(0.0f, 0.0f, 0.0f);
         // Below minRunEnergy the wanted velocity stays zero, so the player slows down instead of
         // running, and nothing is drained.
         if (getEnergyLevel() >= data->minRunEnergy)
         {
            pv = moveVec;
            if (moveSpeed != 0.0f)
               setEnergyLevel(getEnergyLevel() - data->runEnergyDrain);
         }
         const F32 pvLen = pv.len();
         if (pvLen != 0.0f)
         {
            // Tilts the motion onto the surface without turning it sideways: nn is the horizontal
            // direction across the motion, and removing it from the normal leaves cv. For normal
            // (0, -0.6, 0.8) and pv (0, 1, 0), pv becomes (0, 0.64, 0.48). Scaling to a moveSpeed
            // of 10 gives (0, 8, 6), so full speed is kept along the slope.
            const Point3F nn = mCross(pv, Point3F(0.0f, 0.0f, 1.0f)) / pvLen;
            const Point3F cv = contactNormal - nn * mDot(nn, contactNormal);
            pv -= cv * mDot(pv, cv);
            const F32 laid = pv.len();
            if (laid != 0.0f)
               pv *= moveSpeed / laid;
         }
         // The change needed to reach pv once acc is applied, limited by force and mass: runForce
         // 450 with mass 9 allows 50 * TickSec a tick. Below the limit the target is reached at
         // once. The same limit applies to braking, and recovery scales it.
         Point3F runAcc = pv - (mVelocity + acc);
         F32 maxAcc = data->runForce / mMass * TickSec;
         if (mMoveState == MoveStateRecover)
            maxAcc *= data->recoverRunForceScale;
         const F32 runLen = runAcc.len();
         if (runLen > maxAcc)
            runAcc *= maxAcc / runLen;
         acc += runAcc;
         if (mActionAnim.action == PlayerData::RootAction)
            mActionAnim.action = PlayerData::NullAction;
      }
      else
         ++mGroundlessTicks;
   }

   if (move->trigger[2] && !isMounted() && jumpAllowed())
   {
      // Rising faster than the highest jump speed: no jump, and no contact
      // counting either.
      if (mVelocity.z <= data->maxJumpSpeed)
         jump(moveVec, &acc);
   }
   else if (jumpSurface)
   {
      // The delay runs down only on ticks with a jump surface underfoot, so time in the air does
      // not shorten it. Contact also resets mContactTimer, which jump sets to its limit to block a
      // second jump before landing.
      if (mJumpDelay > 0)
         --mJumpDelay;
      mContactTimer = 0;
   }
   else
      ++mContactTimer;

   // The applied force still needs dividing by mass and multiplying by TickSec; acc does not.
   // Resistance must follow, since it limits the velocity that results.
   mVelocity += mAppliedForce * (mOneOverMass * TickSec) + acc;
   applyResistance(runSurface);
   updateWater(move);
}

void Player::jump(const Point3F& moveVec, Point3F* accel)
{
   PlayerData* data = mPlayerData;
   Point3F& acc = *accel;
   {
      // The upward push fades as the player already rises: with jump speeds 10 and 20, rising at
      // 15 gives 0.5 and at 20 gives 0. applyMove does not call this above maxJumpSpeed, so the
      // scale does not turn negative.
      F32 zScale = 1.0f;
      if (mVelocity.z > data->minJumpSpeed)
         zScale = 1.0f - (mVelocity.z - data->minJumpSpeed) / (data->maxJumpSpeed - data->minJumpSpeed);
      Point3F dir = moveVec;
      if (dir.len() != 0.0f)
         dir.normalize();
      const F32 dot = mDot(dir, mJumpSurfaceNormal);
      const F32 impulse = data->jumpForce / mMass;
      // Size changes the jump by a quarter of its own change: scale 1 gives 1, scale 2 gives 1.25.
      const F32 sizeScale = mObjScale.z * 0.25f + 0.75f;
      acc.z += mJumpSurfaceNormal.z * sizeScale * impulse * zScale;
      // There is a sideways push only when moving the way the surface leans. On flat ground the
      // normal is vertical and dir horizontal, so dot is 0 and the jump adds only height.
      if (dot > 0.0f)
      {
         acc.x += dir.x * impulse * dot;
         acc.y += dir.y * impulse * dot;
      }
      mJumpDelay = data->jumpDelay;
      setEnergyLevel(getEnergyLevel() - data->jumpEnergyDrain);
      setActionThread(PlayerData::RootAction, true, false, true, false, false);
      // Puts jumpAllowed out of reach until a jump surface is touched again and applyMove resets
      // the timer.
      mContactTimer = JumpSkipContactsMax;
   }
}

// Resistance, buoyancy, drag, falling and the water callbacks after the
// tick's acceleration.
void Player::applyResistance(bool runSurface)
{
   PlayerData* data = mPlayerData;
   const F32 horizontal = std::sqrt(mVelocity.x * mVelocity.x + mVelocity.y * mVelocity.y);
   // The speed is first cut to horizMaxSpeed, then loses a share of its excess over
   // horizResistSpeed. With resistance from 38, a maximum of 68 and a factor of 0.35, a speed of
   // 80 becomes 68 - 10.5 * TickSec. Scaling x and y by the same ratio keeps the heading.
   if (horizontal > data->horizResistSpeed)
   {
      F32 cap = std::min(horizontal, data->horizMaxSpeed);
      cap -= data->horizResistFactor * TickSec * (cap - data->horizResistSpeed);
      mVelocity.x *= cap / horizontal;
      mVelocity.y *= cap / horizontal;
   }
   // Limits rising only; a falling player has negative z and is not slowed here.
   if (mVelocity.z > data->upResistSpeed)
   {
      mVelocity.z = std::min(mVelocity.z, data->upMaxSpeed);
      mVelocity.z -= data->upResistFactor * TickSec * (mVelocity.z - data->upResistSpeed);
   }
   // The opposite sign to the gravity in applyMove, so a buoyancy of 1 cancels gravity and more
   // than 1 lifts. It is left out for a player at rest on a run surface unless it is strong enough
   // to lift, so that it does not set a standing player moving.
   if (mBuoyancy != 0.0f && (mBuoyancy > 1.0f || !mVelocity.isZero() || !runSurface))
      mVelocity.z -= mBuoyancy * mGravityMod * Gravity * TickSec;
   mVelocity -= mVelocity * mDrag * TickSec;

   if (runSurface)
      mFalling = false;
   else
   {
      Point3F local;
      mWorldToObj.mulVector(mVelocity, local);
      mFalling = local.z < FallingThreshold;
   }
}

// Entering and leaving water; on the server, trigger 2 while mounted asks
// the scripts to dismount.
void Player::updateWater(const MoveRecord* move)
{
   PlayerData* data = mPlayerData;
   if (isGhost())
   {
      // A ghost enters at full coverage but leaves below 0.8, so bobbing between the two, say at
      // 0.9, neither changes the state nor repeats the exit sound.
      if (!mInWater && mWaterCoverage >= 1.0f)
         mInWater = true;
      if (mInWater && mWaterCoverage < 0.8f)
      {
         if (mVelocity.len() >= data->exitSplashSoundVelocity && !isMounted() && data->sound[PlayerData::ExitWater])
            alxPlayProfile(data->sound[PlayerData::ExitWater], &getTransform());
         mInWater = false;
      }
   }
   else
   {
      // The dismount script may delete the player, so self is checked before the members below are
      // read.
      SimObjectPtr<Player> self(this);
      if (move->trigger[2] && isMounted())
         callDataBlockScript("doDismount");
      if (!self)
         return;
      char liquidType[16];
      std::snprintf(liquidType, sizeof(liquidType), "%u", mLiquidType);
      if (!mInWater && mWaterCoverage != 0.0f)
      {
         char coverage[32];
         std::snprintf(coverage, sizeof(coverage), "%g", mWaterCoverage);
         // The flag changes before the callback, and no member is touched after it, since the
         // script may delete the player. Keep both callbacks last in this method.
         mInWater = true;
         callDataBlockScript("onEnterLiquid", coverage, liquidType);
      }
      else if (mInWater && mWaterCoverage == 0.0f)
      {
         mInWater = false;
         callDataBlockScript("onLeaveLiquid", liquidType);
      }
   }
}

bool Player::jumpAllowed() const
{
   // mContactTimer counts ticks since the last jump surface, so a jump is still possible shortly
   // after stepping off an edge. The energy test relies on preload having raised minJumpEnergy to
   // at least the jump's drain.
   return mMoveState == MoveStateMove && mDamageState == Enabled && !isMounted() && mJumpDelay == 0 &&
          getEnergyLevel() >= mPlayerData->minJumpEnergy && mContactTimer < JumpSkipContactsMax;
}

// --- ground contact ---------------------------------------------------------------------------

void Player::findGroundContact(bool* run, bool* jump, Point3F* normal)
{
   // Triggers are collected first and called after the search, because their scripts may delete
   // objects while the working list is being walked. The SimObjectPtr entries turn null on
   // deletion, so a trigger removed by an earlier one is skipped.
   Vector<SimObjectPtr<Trigger>> triggers;
   findContactSurface(run, jump, normal, &triggers);
   SimObjectPtr<Player> self(this);
   for (SimObjectPtr<Trigger>& trigger : triggers)
   {
      if (!self)
         return;
      if (trigger)
         trigger->potentialEnterObject(this);
   }
}

void Player::findContactSurface(bool* run, bool* jump, Point3F* normal, Vector<SimObjectPtr<Trigger>>* triggers)
{
   const Point3F pos = getPosition();
   Box3F slab;
   // A thin slab around the soles: with the box bottom at height 10 and a TractionDistance of 0.03
   // it reaches from 9.97 to 10.03. Its faces become the clip planes, so geometry outside it does
   // not count as ground.
   slab.minExtents = pos + mScaledBox.minExtents - Point3F(0.0f, 0.0f, TractionDistance);
   slab.maxExtents.set(pos.x + mScaledBox.maxExtents.x, pos.y + mScaledBox.maxExtents.y,
                       pos.z + mScaledBox.minExtents.z + TractionDistance);

   ClippedPolyList& list = contactPolyList();
   list.clear();
   list.mNormal.set(0.0f, 0.0f, 0.0f);
   list.setInterestNormal(Point3F(0.0f, 0.0f, -1.0f));
   boxFacePlanes(slab, list.mPlaneList);

   // A ghost whose server player lives in this process, and no client drives
   // it, takes that player's contact instead of building its own.
   Player* serverPlayer = nullptr;
   if (isGhost())
      if (auto* server = dynamic_cast<Player*>(getServerObject()))
      {
         auto* connection = dynamic_cast<GameConnection*>(server->getControllingConnection());
         if (!server->getControllingConnection() || (connection && connection->isAIControlled()))
            serverPlayer = server;
      }

   const U32 mask = isGhost() ? ClientCollisionMask : ServerCollisionMask;
   WorkingListEntry* head = mConvex.getWorkingList();
   // The working list is a ring whose head holds no convex, so the walk starts after the head and
   // stops on reaching it. Triggers, corpses and items are handled even when the server player's
   // contact is used; only gathering polygons is skipped.
   for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
   {
      Convex* convex = entry->mConvex;
      SceneObject* object = convex->getObject();
      const U32 type = object->getType();
      if (type & TriggerObjectType)
      {
         if (auto* trigger = dynamic_cast<Trigger*>(object))
            triggers->push_back(trigger);
      }
      else if (type & (CorpseObjectType | ItemObjectType))
      {
         // Corpses and items do not carry the player. Overlapping world boxes are enough to queue
         // a collision, with the velocity relative to the other object.
         auto* shape = dynamic_cast<ShapeBase*>(object);
         if (!shape || !getWorldBox().isOverlapped(shape->getWorldBox()))
            continue;
         if (auto* item = dynamic_cast<Item*>(shape); item && item->getCollisionObject() == this)
            continue;
         queueCollision(shape, mVelocity - shape->getVelocity());
      }
      else if ((type & mask) && !(type & PhysicalZoneObjectType) && !serverPlayer &&
               convex->getBoundingBox().isOverlapped(slab))
         convex->getPolyList(&list);
   }

   if (serverPlayer)
   {
      const ContactCache& cache = serverPlayer->mContact;
      *run = cache.run;
      *jump = cache.jump;
      // An invalid cache holds no usable normal, so the caller's value is left as it was;
      // applyMove starts it at zero.
      if (cache.valid)
         *normal = cache.normal;
      mContact = cache;
      return;
   }

   if (list.isEmpty())
   {
      *run = *jump = false;
      mContact = ContactCache();
      return;
   }
   // Picks the polygon with the most upward normal, so a floor with z 1 beats a slope with z 0.5,
   // and the first wins a tie. Since bestZ starts at -1 and the test is strict, a face pointing
   // straight down is never chosen.
   S32 best = -1;
   F32 bestZ = -1.0f;
   for (S32 i = 0; i < S32(list.mPolyList.size()); ++i)
      if (list.mPolyList[i].plane.z > bestZ)
      {
         bestZ = list.mPolyList[i].plane.z;
         best = i;
      }
   if (best < 0)
   {
      *run = *jump = false;
      mContact = ContactCache();
      return;
   }
   const PlaneF& plane = list.mPolyList[best].plane;
   *normal = Point3F(plane.x, plane.y, plane.z);
   // Without a datablock (a script deleted it) no surface carries.
   *run = mPlayerData && plane.z > mPlayerData->runSurfaceCos;
   *jump = mPlayerData && plane.z > mPlayerData->jumpSurfaceCos;
   // Stored as well as returned, because a ghost in the same process may read this cache instead
   // of searching for itself.
   mContact.valid = true;
   mContact.run = *run;
   mContact.jump = *jump;
   mContact.normal = *normal;
}

// --- recovery ---------------------------------------------------------------------------------

void Player::setMoveState(S32 state, S32 recoverTicks)
{
   // Asking for the current state does nothing, so a second hard landing during recovery does not
   // restart the count.
   if (state == mMoveState)
      return;
   if (isProperlyAdded() && state == MoveStateRecover)
   {
      mRecoverTicks = recoverTicks;
      // The way back plays at LandReverseScale times normal speed, so its length in ticks is
      // divided by that scale: 8 ticks at a scale of 0.25 give 32.
      mReversePending = U32(F32(recoverTicks) / LandReverseScale);
      setActionThread(PlayerData::RootAction, true, false, true, true, false);
   }
   mMoveState = state;
}

void Player::tickRecovery()
{
   if (mMoveState != MoveStateRecover)
      return;
   // r is the count before it is lowered, so a start of 2 gives 2, 1, 0 and the phase ends on the
   // third call. That first ends the landing and starts the way back with a new count; the second
   // time mReversePending is 0 and the player may move.
   const S32 r = mRecoverTicks--;
   if (r == 0)
   {
      // The landing plays backwards, when its entry has a sequence.
      const S32 action = mActionAnim.action;
      const bool playable = action >= 0 && action < mPlayerData->actionCount &&
                            mPlayerData->actionList[action].sequence != -1 && mActionAnim.thread;
      if (mReversePending != 0 && playable)
      {
         mRecoverTicks = S32(mReversePending);
         mActionAnim.forward = false;
         TSShapeInstance* instance = mShapeInstance.get();
         // The position is read before the transition, so the reversed sequence starts from the
         // pose the player is in rather than jumping to an end.
         const F32 position = instance->getPos(mActionAnim.thread);
         instance->setTimeScale(mActionAnim.thread, -LandReverseScale);
         instance->transitionToSequence(mActionAnim.thread, U32(mPlayerData->actionList[action].sequence),
                                        position, TransitionTime, true);
         mReversePending = 0;
      }
      else
      {
         mReversePending = 0;
         setMoveState(MoveStateMove, 0);
      }
   }
   else if (mReversePending == 0 && mVelocity.lenSquared() > RecoverCutSpeedSq)
   {
      mActionAnim.waitForEnd = false;
      setMoveState(MoveStateMove, 0);
   }
}

// --- mission area -----------------------------------------------------------------------------

void Player::checkMissionBounds()
{
   SimObject* area = Sim::findObject("MissionArea");
   if (!area || isGhost())
      return;
   S32 x = 0, y = 0, width = 0, height = 0;
   // Without four whole numbers in the area field the method leaves mInMissionArea as it is and
   // calls no script.
   if (std::sscanf(area->getDataField(StringTable::insert("area"), nullptr), "%d %d %d %d", &x, &y, &width,
                   &height) != 4)
      return;
   const Point3F p = getPosition();
   // The edges count as inside: with x 0 and width 100, 100 is inside and 100.5 is outside. Height
   // plays no part. The flag limits the scripts to one call per crossing.
   const bool outside = p.x < F32(x) || p.x > F32(x + width) || p.y < F32(y) || p.y > F32(y + height);
   if (outside && mInMissionArea)
   {
      mInMissionArea = false;
      callDataBlockScript("onLeaveMissionArea");
   }
   else if (!outside && !mInMissionArea)
   {
      mInMissionArea = true;
      callDataBlockScript("onEnterMissionArea");
   }
}

// --- base box, transforms ----------------------------------------------------------------------

void Player::swapRayCastBox()
{
   // Calls must come in pairs: the second swap puts the normal box back, and an odd number would
   // leave mObjBox holding the base box.
   std::swap(mObjBox, mBaseBox);
}

void Player::setBaseBox(F32 halfX, F32 halfY, F32 height, F32 bottom)
{
   mBaseBox.minExtents.set(-halfX, -halfY, bottom);
   mBaseBox.maxExtents.set(halfX, halfY, bottom + height);
   const F32 dx = mBaseBox.maxExtents.x - mBaseBox.minExtents.x;
   const F32 dy = mBaseBox.maxExtents.y - mBaseBox.minExtents.y;
   // Half the diagonal of the footprint, the radius of a circle around the box at any yaw: half
   // sizes 0.6 and 0.8 give 1. The notification comes last so that listeners see the finished box.
   mBaseBoxRadius = 0.5f * std::sqrt(dx * dx + dy * dy);
   notifySceneObjectMoved(this);
}

void Player::setVelocity(const Point3F& velocity)
{
   mVelocity = velocity;
   markDirty(MoveMask);
}

void Player::setPositionYaw(const Point3F& position, const Point3F& rotation)
{
   // Only the yaw goes into the matrix; the head's pitch stays in mHead. The parent's setTransform
   // is called on purpose, since Player::setTransform calls this method and would recurse without
   // end.
   MatrixF transform(EulerF(0.0f, 0.0f, rotation.z));
   transform.setPosition(position);
   Parent::setTransform(transform);
}

void Player::setRenderPositionYaw(const Point3F& position, const Point3F& rotation)
{
   MatrixF transform(EulerF(0.0f, 0.0f, rotation.z));
   transform.setPosition(position);
   Parent::setRenderTransform(transform);
}

void Player::setTransform(const MatrixF& transform)
{
   // Only the yaw of the matrix counts: players stand upright.
   Point3F y;
   transform.getColumn(1, y);
   mRot.set(0.0f, 0.0f, -std::atan2(-y.x, y.y));
   setPositionYaw(transform.getPosition(), mRot);
   // Clearing the backsteps makes base and previous pose the same, so there is no glide from the
   // old place. NoWarpMask is marked along with the move.
   mDelta.basePosition = transform.getPosition();
   mDelta.baseRotation = mRot;
   mDelta.positionBackstep.set(0.0f, 0.0f, 0.0f);
   mDelta.rotationBackstep.set(0.0f, 0.0f, 0.0f);
   markDirty(U32(MoveMask) | U32(NoWarpMask));
}
