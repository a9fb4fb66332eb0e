// Player tick and network: the order of a tick's work, the split of a move
// between the player and the object it controls, client blending and
// catch-up after corrections, the ghost update and the control data.
#include "game/player/player.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "game/connection/gameConnection.h"
#include "game/player/playerCollision.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mMathFn.h"
#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>

// Lower bound for catchUpTicksFor: a correction worth at most this many ticks of travel glides
// within the blend instead of taking catch-up ticks.
F32 Player::sMinWarpTicks = 0.5f;
S32 Player::sMaxWarpTicks = 3;
// Budget of ticks for which a ghost without a move repeats its last received one. Each move
// section read in unpackUpdate refills it.
S32 Player::sMaxPredictionTicks = 30;
bool Player::sRenderMyPlayer = true;
bool Player::sRenderMyItems = true;

namespace
{
// These widths are shared by the write and read functions below, so a change to one alters both
// ends of the stream. kRecoverBits also carries the jump delay, which limits both counters to 127.
constexpr U32 kMoveStateBits = 3;
constexpr U32 kRecoverBits = 7;
constexpr U32 kImpactBits = 3;
constexpr U32 kActionPositionBits = 6;
constexpr U32 kSpeedBits = 13;
constexpr U32 kNormalBits = 10;
constexpr U32 kYawBits = 7;
constexpr U32 kHeadBits = 6;
constexpr U32 kEnergyBits = 5;
constexpr U32 kJumpSurfaceBits = 4;

// Into [-pi, pi]; a remainder, so that no value takes long.
F32 wrapPi(F32 angle)
{
   // fmod leaves a value strictly within one full turn either way, so a single addition or
   // subtraction is enough. A turn of 6.1 becomes about -0.18, the short way round.
   angle = std::fmod(angle, M_2PI_F);
   if (angle > M_PI_F)
      angle -= M_2PI_F;
   else if (angle < -M_PI_F)
      angle += M_2PI_F;
   return angle;
}

bool finitePoint(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The catch-up length for a correction of offset at the mean of two speeds:
// 0 (glide) up to maxTicks.
S32 catchUpTicksFor(F32 offsetLength, F32 speedA, F32 speedB, F32 minWarp, S32 maxWarp)
{
   // Half the sum times 0.032 is the distance covered in 0.032 seconds at the mean speed. With
   // both speeds at 10 the span is 0.32, so an offset of 0.5 gives c = 1.56 and 2 ticks, while an
   // offset of 0.1 gives 0.31 and glides. At near zero speed the division is skipped and c becomes
   // maxWarp.
   const F32 span = (speedA + speedB) * 0.016f;
   const F32 c = span > 0.00001f ? offsetLength / span : F32(maxWarp);
   // Written as a negated comparison so that a NaN also ends here and returns 0.
   if (!(c > minWarp))
      return 0;
   // Compared as a float first: a far correction may be beyond any integer.
   const F32 rounded = std::floor(c + 0.5f);
   if (rounded >= F32(maxWarp))
      return maxWarp;
   // The lower bound of 1 matters when minWarp is set below 0.5, where c could pass the test above
   // and still round down to 0.
   return std::min(std::max(S32(rounded), 1), maxWarp);
}
} // namespace

S32 catchUpTicks(F32 offsetLength, F32 speedA, F32 speedB, F32 minWarp, S32 maxWarp)
{
   return catchUpTicksFor(offsetLength, speedA, speedB, minWarp, maxWarp);
}

// True just for the client's ghost that the server connection names as its control object; the
// server's own object gives false.
bool Player::isControlledByLocalClient() const
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   return isGhost() && connection && connection->getControlObject() == this;
}

// --- the tick ----------------------------------------------------------------------------------

void Player::simulateTick(const MoveRecord* move)
{
   // Declared at function scope because move may point at it until the end of the tick.
   MoveRecord produced;
   if (!isGhost() && !move && produceMove(&produced))
      move = &produced;

   // Becomes null if the player is deleted. The calls below can lead to that, so self is tested
   // after them before any member is touched.
   SimObjectPtr<Player> self(this);
   MoveRecord playerMove = neutralMove;
   // The controlled object ticks first and gets the real move. The player then continues with
   // playerMove, which is neutral except for the parts handed over below, so one input does not
   // drive both.
   if (ShapeBase* control = mControlObject)
   {
      if (!move)
         control->simulateTick(nullptr);
      else
      {
         MoveRecord controlMove = *move;
         // While mounted, trigger 2 belongs to the player and is withheld from the controlled
         // object.
         if (isMounted())
         {
            playerMove.trigger[2] = move->trigger[2];
            controlMove.trigger[2] = false;
         }
         // In free look the rotation turns the player, and the controlled object gets zero turn so
         // that it holds its course.
         if (move->freeLook)
         {
            playerMove.freeLook = true;
            playerMove.yaw = move->yaw;
            playerMove.pitch = move->pitch;
            playerMove.roll = move->roll;
            controlMove.freeLook = false;
            controlMove.yaw = controlMove.pitch = controlMove.roll = 0.0f;
         }
         // A player that is not Enabled still ticks the object, but with a neutral move, so it can
         // no longer steer.
         control->simulateTick(mDamageState == Enabled ? &controlMove : &neutralMove);
         move = &playerMove;
      }
      if (!self)
         return;
   }

   Parent::simulateTick(move);
   // Without its datablock (a script deleted it) the player stands still.
   if (!self || !mPlayerData)
      return;

   // A catch-up tick replaces the ordinary simulation: no move is applied and no prediction tick
   // is spent. With an offset of 0.6 over 2 ticks, each tick moves the player by 0.3.
   if (mDelta.catchUpTicks > 0)
   {
      --mDelta.catchUpTicks;
      mDelta.basePosition = getPosition() + mDelta.catchUpStep;
      mDelta.baseRotation += mDelta.catchUpTurn;
      setPositionYaw(mDelta.basePosition, mDelta.baseRotation);
      mRot = mDelta.baseRotation;
      setRenderPositionYaw(mDelta.basePosition, mDelta.baseRotation);
      refreshDeathOffsets();
      updateLookThreads();
      // The backsteps point from the new pose to the previous one, so blendTick draws the old pose
      // at fraction 1 and the new one at 0.
      mDelta.positionBackstep = -mDelta.catchUpStep;
      mDelta.rotationBackstep = -mDelta.catchUpTurn;
      return;
   }

   if (!move)
   {
      if (isGhost())
      {
         // The value before the decrement is tested, so a budget of 30 allows exactly 30 repeated
         // moves. After that the ghost stays where it is until another update arrives.
         const S32 left = mDelta.predictionTicksLeft--;
         if (left < 1)
            return;
         move = &mDelta.lastMove;
      }
      else
         move = &neutralMove;
   }
   // The server's threads advance by the fixed tick length; advanceFrame advances them by frame
   // time instead.
   if (!isGhost())
      advanceAnimThreads(TickSec);

   // True if the player was drawn in the current frame or the one before. A ghost that is neither
   // drawn nor controlled through a connection skips the costly move and sweep.
   const bool drawn = mLastRenderFrame + 1 >= U32(GuiTSCtrl::getFrameCount());
   if (!isGhost() || getControllingConnection() || drawn)
   {
      const MoveRecord applied = *move; // the move may be this player's own last move
      refreshCollisionSet();
      tickRecovery();
      applyMove(&applied);
      // Applying the move can remove the player or its datablock, and the steps below need both.
      // The same test follows the sweep.
      if (!self || !mPlayerData)
         return;
      updateLookThreads();
      refreshDeathOffsets();
      sweepPosition(TickSec);
      if (!self || !mPlayerData)
         return;
   }
   if (!isGhost())
   {
      advanceActionThread();
      if (!self)
         return;
      setBodyNodeMode(true);
   }
}

// Draws the player between two ticks without touching its simulated position. At fraction 0 it is
// at the base pose, at 1 a full backstep behind: base 10 with backstep -0.4 is drawn at 9.8 for
// fraction 0.5.
void Player::blendTick(F32 fraction)
{
   if (ShapeBase* control = mControlObject)
      control->blendTick(fraction);
   // Naming GameBase directly bypasses the override of any class in between.
   GameBase::blendTick(fraction);
   if (fraction == 0.0f)
   {
      mHead = mDelta.baseHead;
      setRenderPositionYaw(mDelta.basePosition, mDelta.baseRotation);
   }
   else
   {
      const Point3F position = mDelta.basePosition + mDelta.positionBackstep * fraction;
      const Point3F rotation = mDelta.baseRotation + mDelta.rotationBackstep * fraction;
      mHead = mDelta.baseHead + mDelta.headBackstep * fraction;
      setRenderPositionYaw(position, rotation);
      // Camera effects go on the render transform alone, and just for the first-person view of the
      // player this client controls. Both the hook and its result are optional.
      GameConnection* connection = GameConnection::getConnectionToServer();
      MatrixF effects;
      if (connection && connection->isFirstPerson() && connection->getControlObject() == this &&
          gPlayerHooks.cameraEffectsTransform && gPlayerHooks.cameraEffectsTransform(&effects))
      {
         MatrixF render = getRenderTransform();
         render.mul(effects);
         setRenderTransform(render);
      }
   }
   updateLookThreads();
   // Kept for unpackUpdate, which needs it to work out where the player is drawn at the moment a
   // correction arrives.
   mDelta.blendSpan = fraction;
}

void Player::advanceFrame(F32 seconds)
{
   SimObjectPtr<Player> self(this);
   Parent::advanceFrame(seconds);
   if (!self || !mPlayerData)
      return;
   advanceActionThread();
   if (!self)
      return;
   advanceAnimThreads(seconds);
   emitBubbles(seconds);
   playWaterSounds();
   mLastPos = getPosition();
   if (isControlledByLocalClient())
   {
      // Effects are cleared before the advance below, so that a dead player's view does not carry
      // them on.
      if ((mDamageState == Disabled || mDamageState == Destroyed) && gPlayerHooks.clearCameraEffects)
         gPlayerHooks.clearCameraEffects();
      if (gPlayerHooks.advanceCameraEffects)
         gPlayerHooks.advanceCameraEffects(seconds);
   }
}

// --- ghost update ----------------------------------------------------------------------------------

U32 Player::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   const bool first = mask & InitialUpdateMask;

   // Left out of the initial update, so a client that has just received the ghost does not get an
   // impact from before.
   if (stream->writeFlag((mask & ImpactMask) && !first))
      stream->writeInt(mImpactSound, kImpactBits);

   const S32 action = mActionAnim.action;
   // With the null or root action the flag is false, and the ghost's current action is left
   // untouched by this update.
   if (stream->writeFlag((mask & ActionMask) && action != PlayerData::NullAction && action != PlayerData::RootAction))
      writeActionSection(stream, first, kActionPositionBits);
   if (stream->writeFlag((mask & ActionMask) && mArmAnimation != PlayerData::NullAction &&
                         !(first && mPlayerData && mArmAnimation == mPlayerData->lookAction)))
      stream->writeInt(mArmAnimation, ActionBits);

   // The controlling client gets its movement through writeControlData, so the move and energy
   // sections are skipped for it. The initial update still carries them, to give the new ghost a
   // pose.
   if (stream->writeFlag(connection && getControllingConnection() == connection && !first))
      return remaining;

   if (stream->writeFlag(mask & MoveMask))
   {
      stream->writeFlag(mFalling);
      stream->writeInt(mMoveState, kMoveStateBits);
      if (stream->writeFlag(mMoveState == MoveStateRecover))
         stream->writeInt(mRecoverTicks, kRecoverBits);
      stream->writePackedPoint(getPosition(), 0.01f);
      const F32 speed = mVelocity.len();
      // Slower speeds are sent as rest. The test also keeps the division below away from a zero
      // length.
      if (stream->writeFlag(speed > 0.02f))
      {
         stream->writeNormalVector(mVelocity / speed, kNormalBits);
         // Speed travels in steps of 1/32: 10.5 becomes 336 and is divided back on reading. The
         // cap is compared as a float, since a huge speed might not fit an integer.
         const F32 count = speed * 32.0f;
         stream->writeInt(count < F32(MaxSpeedCount) ? S32(count) : S32(MaxSpeedCount), kSpeedBits);
      }
      stream->writeFloat(mRot.z / M_2PI_F, kYawBits);
      stream->writeSignedFloat(mHead.x / maxLookAngle(), kHeadBits);
      stream->writeSignedFloat(mHead.z / maxLookAngle(), kHeadBits);
      mDelta.lastMove.pack(stream);
      // Read as catchUp in unpackUpdate; false makes the ghost jump to the new pose at once.
      stream->writeFlag(!(mask & NoWarpMask));
   }
   // Energy is sent as a fraction of the datablock's maximum. A missing datablock or a zero
   // maximum sends 0 and avoids dividing by zero.
   const F32 maxEnergy = mPlayerData ? mPlayerData->maxEnergy : 0.0f;
   stream->writeFloat(maxEnergy > 0.0f ? mEnergy / maxEnergy : 0.0f, kEnergyBits);
   return remaining;
}

void Player::writeActionSection(BitStream* stream, bool first, U32 positionBits)
{
   stream->writeInt(mActionAnim.action, ActionBits);
   stream->writeFlag(mActionAnim.holdAtEnd);
   stream->writeFlag(mActionAnim.atEnd);
   stream->writeFlag(mActionAnim.firstPerson);
   // The position flag exists in the stream only when the action is not at its end, and
   // readActionSection repeats this condition. The position itself is sent just in the initial
   // update; later ones leave the running thread alone.
   if (!mActionAnim.atEnd)
   {
      const F32 position = getActionPosition();
      if (stream->writeFlag(first && position > 0.0f))
         stream->writeSignedFloat(position, S32(positionBits));
   }
}

bool Player::readActionSection(BitStream* stream, U32 positionBits, ActionSection* out)
{
   out->action = stream->readInt(ActionBits);
   out->hold = stream->readFlag();
   out->atEnd = stream->readFlag();
   out->firstPerson = stream->readFlag();
   // Negative means that no position was sent, which pickActionAfterRead tells apart by testing
   // for values above 0.
   out->position = -1.0f;
   if (!out->atEnd && stream->readFlag())
      out->position = stream->readSignedFloat(S32(positionBits));
   return !stream->hasError();
}

void Player::pickActionAfterRead(S32 action, bool hold, bool atEnd, bool firstPerson, F32 position)
{
   // Before the object is added, the values are only stored and no thread is started.
   if (!isProperlyAdded())
   {
      mActionAnim.action = action;
      mActionAnim.holdAtEnd = hold;
      mActionAnim.atEnd = atEnd;
      mActionAnim.firstPerson = firstPerson;
      mActionAnim.forward = true;
      return;
   }
   setActionThread(action, true, hold, true, firstPerson, false);
   TSShapeInstance* instance = mShapeInstance.get();
   // setActionThread may not have ended up with the requested action, so the position is applied
   // only if the thread really plays it.
   if (instance && mActionAnim.thread && mActionAnim.action == action)
   {
      // The transition is ended first so that the pose is the action's own last frame, which is 1
      // when playing forward and 0 when playing backward.
      if (atEnd)
      {
         instance->endTransition(mActionAnim.thread);
         instance->setPos(mActionAnim.thread, mActionAnim.forward ? 1.0f : 0.0f);
         if (playingDeathAction())
            mDeath.lastSample = 1.0f;
      }
      else if (position > 0.0f)
      {
         instance->setPos(mActionAnim.thread, position);
         if (playingDeathAction())
            mDeath.lastSample = position;
      }
   }
   mSeatSettleTicks = playingSeatedAction() ? SeatedSettleTicks : 0;
}

void Player::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   SimObjectPtr<Player> self(this);

   if (stream->readFlag())
      mImpactSound = stream->readInt(kImpactBits);

   if (stream->readFlag())
   {
      ActionSection read;
      if (!readActionSection(stream, kActionPositionBits, &read))
         return;
      // The index comes from the network, so it is checked before it can select an action.
      if (read.action >= PlayerData::MaxActions)
      {
         NetConnection::setPacketError("Invalid packet (player action %d).", read.action);
         return;
      }
      pickActionAfterRead(read.action, read.hold, read.atEnd, read.firstPerson, read.position);
   }
   if (stream->readFlag())
   {
      const S32 arm = stream->readInt(ActionBits);
      if (isProperlyAdded())
         setArmThread(arm);
      else
         mArmAnimation = arm;
   }

   // Set for the controlling client. The writer stopped at this same point, so there is no move or
   // energy left to read.
   if (stream->readFlag())
      return;

   if (stream->readFlag())
   {
      mDelta.predictionTicksLeft = sMaxPredictionTicks;
      mFalling = stream->readFlag();
      const S32 state = stream->readInt(kMoveStateBits);
      const S32 recover = stream->readFlag() ? stream->readInt(kRecoverBits) : 0;
      Point3F newPosition;
      stream->readPackedPoint(&newPosition, 0.01f);
      // Taken before mVelocity is replaced, because the catch-up length uses the mean of the old
      // and new speeds.
      const F32 oldSpeed = mVelocity.len();
      Point3F velocity(0.0f, 0.0f, 0.0f);
      if (stream->readFlag())
      {
         Point3F direction;
         stream->readNormalVector(&direction, kNormalBits);
         velocity = direction * (F32(stream->readInt(kSpeedBits)) / 32.0f);
      }
      const F32 yaw = stream->readFloat(kYawBits) * M_2PI_F;
      const F32 maxLook = maxLookAngle();
      const F32 pitch = stream->readSignedFloat(kHeadBits) * maxLook;
      const F32 headYaw = stream->readSignedFloat(kHeadBits) * maxLook;
      MoveRecord move;
      move.unpack(stream);
      const bool catchUp = stream->readFlag();
      // Position, velocity, rotation and move state are held in locals up to here, so a truncated
      // packet leaves those unchanged.
      if (stream->hasError())
         return;
      if (!finitePoint(newPosition))
      {
         NetConnection::setPacketError("Invalid packet (player position).");
         return;
      }
      setMoveState(state, recover);
      if (!self)
         return;
      mVelocity = velocity;
      const F32 previousYaw = mRot.z;
      const Point3F newRotation(0.0f, 0.0f, yaw);
      mRot = newRotation;
      mHead.set(pitch, 0.0f, headYaw);
      mDelta.lastMove = move;
      mDelta.baseHead = mHead;
      // The head has no catch-up: it takes the new angles at once, and a zero backstep keeps
      // blendTick from pulling it back.
      mDelta.headBackstep.set(0.0f, 0.0f, 0.0f);

      if (catchUp && isProperlyAdded())
      {
         // Measured from the base pose of the last tick, not from the blended position on screen.
         const Point3F offset = newPosition - mDelta.basePosition;
         const S32 ticks = catchUpTicksFor(offset.len(), mVelocity.len(), oldSpeed, sMinWarpTicks, sMaxWarpTicks);
         if (ticks > 0)
         {
            mDelta.catchUpTicks = ticks;
            mDelta.catchUpStep = offset / F32(ticks);
            // The turn also brings x and y back to zero. Yaw takes the short way: from 6.2 to 0.1
            // is about +0.18 rather than -6.1.
            mDelta.catchUpTurn = Point3F(-mDelta.baseRotation.x, -mDelta.baseRotation.y,
                                         wrapPi(newRotation.z - mDelta.baseRotation.z)) /
                                 F32(ticks);
         }
         else
         {
            mDelta.catchUpTicks = 0;
            // The simulated position moves at once, but the backstep is chosen so that the drawn
            // one does not jump. With base 10, backstep -0.4 and span 0.5 the player is drawn at
            // 9.8; a new position of 10.1 gives a backstep of -0.6, which again draws 9.8. At span
            // 0 the base itself is drawn and the division must be avoided.
            if (mDelta.blendSpan != 0.0f)
            {
               mDelta.positionBackstep =
                  (mDelta.basePosition + mDelta.positionBackstep * mDelta.blendSpan - newPosition) /
                  mDelta.blendSpan;
               mDelta.rotationBackstep.set(0.0f, 0.0f, wrapPi(previousYaw - newRotation.z) / mDelta.blendSpan);
            }
            else
            {
               mDelta.positionBackstep.set(0.0f, 0.0f, 0.0f);
               mDelta.rotationBackstep.set(0.0f, 0.0f, 0.0f);
            }
            mDelta.basePosition = newPosition;
            mDelta.baseRotation = newRotation;
            setPositionYaw(newPosition, newRotation);
         }
      }
      else
      {
         // Without catch-up, or before the object is added, old blending data is dropped so that
         // nothing is drawn between the former place and this one.
         mDelta.basePosition = newPosition;
         mDelta.baseRotation = newRotation;
         mDelta.positionBackstep.set(0.0f, 0.0f, 0.0f);
         mDelta.rotationBackstep.set(0.0f, 0.0f, 0.0f);
         mDelta.catchUpTicks = 0;
         mDelta.blendSpan = 0.0f;
         setPositionYaw(newPosition, newRotation);
      }
   }
   const F32 energy = stream->readFloat(kEnergyBits);
   if (!stream->hasError() && mPlayerData)
      setEnergyLevel(energy * mPlayerData->maxEnergy);
}

// --- control data ------------------------------------------------------------------------------------

void Player::writeControlData(NetConnection* connection, BitStream* stream)
{
   Parent::writeControlData(connection, stream);
   stream->writeInt(mMoveState, kMoveStateBits);
   if (stream->writeFlag(mMoveState == MoveStateRecover))
      stream->writeInt(mRecoverTicks, kRecoverBits);
   if (stream->writeFlag(mJumpDelay != 0))
      stream->writeInt(mJumpDelay, kRecoverBits);
   // A mounted player sends no position or velocity, and the reader then keeps its own values.
   if (stream->writeFlag(!isMounted()))
   {
      const Point3F position = getPosition();
      // Both ends set the same origin, here and after the floats are read, so that packed points
      // later in the stream decode correctly.
      stream->setPackOrigin(position);
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
      stream->write(mVelocity.x);
      stream->write(mVelocity.y);
      stream->write(mVelocity.z);
      // Four bits hold at most 15, so longer times arrive as 15.
      stream->writeInt(std::min(mContactTimer, 15), kJumpSurfaceBits);
   }
   stream->write(mHead.x);
   stream->write(mHead.z);
   stream->write(mRot.z);
   if (ShapeBase* control = mControlObject)
   {
      const S32 index = connection->getGhostIndex(control);
      // An index of -1 means the client has no ghost of the object. The flag is then false and the
      // client ends up with no control object.
      if (stream->writeFlag(index != -1))
      {
         stream->writeInt(index, NetConnection::GhostIndexBits);
         control->writeControlData(connection, stream);
      }
   }
   else
      stream->writeFlag(false);
}

void Player::readControlData(NetConnection* connection, BitStream* stream)
{
   Parent::readControlData(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   const S32 state = stream->readInt(kMoveStateBits);
   const S32 recover = stream->readFlag() ? stream->readInt(kRecoverBits) : mRecoverTicks;
   const S32 jumpDelay = stream->readFlag() ? stream->readInt(kRecoverBits) : 0;
   // Defaults for the mounted case, where the block below is absent.
   Point3F position = mDelta.basePosition, velocity = mVelocity;
   S32 contactTimer = mContactTimer;
   if (stream->readFlag())
   {
      stream->read(&position.x);
      stream->read(&position.y);
      stream->read(&position.z);
      stream->read(&velocity.x);
      stream->read(&velocity.y);
      stream->read(&velocity.z);
      stream->setPackOrigin(position);
      contactTimer = stream->readInt(kJumpSurfaceBits);
   }
   Point3F head(0.0f, 0.0f, 0.0f), rotation(0.0f, 0.0f, 0.0f);
   stream->read(&head.x);
   stream->read(&head.z);
   stream->read(&rotation.z);
   if (stream->hasError())
      return;
   // A NaN or infinity applied here would spread through every later tick, so the whole update is
   // refused before any member changes.
   if (!finitePoint(position) || !finitePoint(velocity) || !finitePoint(head) || !std::isfinite(rotation.z))
   {
      NetConnection::setPacketError("Invalid packet Player::readControlData()");
      return;
   }
   // The control object is resolved before anything is applied, so that a
   // bad index changes nothing.
   ShapeBase* control = nullptr;
   const bool controls = stream->readFlag();
   if (controls)
   {
      const S32 index = stream->readInt(NetConnection::GhostIndexBits);
      control = stream->hasError() ? nullptr : dynamic_cast<ShapeBase*>(connection->resolveGhost(index));
      // The cast rejects ghosts of other types. The player itself is refused too, since
      // simulateTick and blendTick forward to the control object and would call themselves without
      // end.
      if (!control || control == this)
      {
         NetConnection::setPacketError("Invalid packet (player control object %d).", index);
         return;
      }
   }
   mMoveState = state;
   mRecoverTicks = recover;
   mJumpDelay = jumpDelay;
   mVelocity = velocity;
   mContactTimer = contactTimer;
   mHead = head;
   mRot = rotation;
   setPositionYaw(position, rotation);
   mDelta.basePosition = position;
   mDelta.baseRotation = rotation;
   mDelta.baseHead = head;
   // Also runs with null, which releases an object that the server no longer reports.
   setControlObject(control);
   if (control && mControlObject == control)
      control->readControlData(connection, stream);
}
