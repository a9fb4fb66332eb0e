// Player animation and sounds: the action thread (started, timed, finished,
// chosen when idle), the arm, head, head-side and recoil threads, the spine
// nodes freed for first-person views, death sampling, footsteps, water
// sounds and bubbles, and the eye transforms that follow the head.
#include "game/player/player.h"

#include "audio/audioSource.h"
#include "math/mMathFn.h"
#include "platform/platformString.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "sim/container.h"

#include <algorithm>
#include <cmath>

namespace
{
// Limits a thread position to 0 through 1. A NaN fails both comparisons and comes out as 0.
F32 clampUnit(F32 value)
{
   if (value > 1.0f)
      return 1.0f;
   return value > 0.0f ? value : 0.0f;
}

bool namesMatch(StringTableEntry name, const char* text)
{
   return name && text && strCompareNoCase(name, text) == 0;
}
} // namespace

// --- actions ------------------------------------------------------------------------------------

void Player::setActionThread(S32 action, bool forward, bool hold, bool wait, bool firstPerson, bool force)
{
   // Asking again for the running action does nothing unless forced, so repeated calls do not
   // restart its sequence. The new hold, wait and direction flags are dropped too in that case.
   if (action == mActionAnim.action && !force)
      return;
   if (action < 0 || action >= PlayerData::MaxActions)
   {
      Con::errorf("Player::setActionThread(%d): Player action out of range", action);
      return;
   }
   // An entry whose sequence is -1 has nothing to play, so the current action and all its flags
   // stay as they were.
   if (!mPlayerData || mPlayerData->actionList[action].sequence == -1)
      return;
   const PlayerAction& entry = mPlayerData->actionList[action];
   mActionAnim.holdAtEnd = hold;
   // The action is recorded before the shape and thread are checked, so a player without a thread
   // still knows which action it is in.
   mActionAnim.action = action;
   mActionAnim.forward = forward;
   mActionAnim.firstPerson = firstPerson;
   // Holding implies waiting. advanceActionThread counts minimumTicks down only once the wait is
   // over, so a waiting action stays on for four more counted ticks after reaching its end, going
   // 4, 3, 2, 1, 0.
   mActionAnim.waitForEnd = hold || wait;
   mActionAnim.serverAdvances = firstPerson;
   mActionAnim.minimumTicks = 4;
   mActionAnim.atEnd = false;
   TSShapeInstance* instance = mShapeInstance.get();
   if (!instance || !mActionAnim.thread)
      return;
   // A reversed action starts at the end of its sequence and runs down to 0, which is the position
   // advanceActionThread then takes as its end.
   const F32 position = forward ? 0.0f : 1.0f;
   // Ghosts blend into the new sequence over a transition time, while the server jumps straight to
   // it.
   if (isGhost())
   {
      instance->setTimeScale(mActionAnim.thread, forward ? 1.0f : -1.0f);
      instance->transitionToSequence(mActionAnim.thread, U32(entry.sequence), position,
                                     action == PlayerData::RootAction ? JumpTransitionTime : TransitionTime, true);
   }
   else
      instance->setSequence(mActionAnim.thread, U32(entry.sequence), position);
}

// True means the name was found, not that a sequence started, since setActionThread may still
// ignore the request. The search begins at index 1, so entry 0 cannot be reached by name.
bool Player::setActionThreadByName(const char* name, bool hold, bool wait, bool firstPerson)
{
   if (!mPlayerData)
      return false;
   for (S32 i = 1; i < mPlayerData->actionCount; ++i)
      if (namesMatch(mPlayerData->actionList[i].name, name))
      {
         setActionThread(i, true, hold, wait, firstPerson, false);
         markDirty(ActionMask);
         return true;
      }
   return false;
}

// Returns true only when the arm changes sequence. The comparison is between sequences, not action
// numbers, so two actions sharing one sequence count as the same and mArmAnimation keeps its old
// value.
bool Player::setArmThread(S32 action)
{
   if (!mPlayerData || action < 0 || action >= PlayerData::MaxActions || !mArmThread)
      return false;
   const S32 sequence = mPlayerData->actionList[action].sequence;
   if (sequence == -1 || S32(mShapeInstance->getSequence(mArmThread)) == sequence)
      return false;
   mShapeInstance->setSequence(mArmThread, U32(sequence), 0.0f);
   mArmAnimation = action;
   markDirty(ActionMask);
   return true;
}

bool Player::setArmThreadByName(const char* name)
{
   if (!mPlayerData)
      return false;
   for (S32 i = 1; i < mPlayerData->actionCount; ++i)
      if (namesMatch(mPlayerData->actionList[i].name, name))
         return setArmThread(i);
   return false;
}

// Falls back to the root action for an enabled, unmounted player in the normal move state. The
// request is not forced, so it costs nothing when root is already running.
void Player::chooseIdleAction()
{
   if (mMoveState == MoveStateMove && mDamageState == Enabled && !isMounted())
      setActionThread(PlayerData::RootAction, true, false, false, false, false);
}

F32 Player::getActionPosition() const
{
   return mActionAnim.thread ? mShapeInstance->getPos(mActionAnim.thread) : 0.0f;
}

void Player::advanceActionThread()
{
   if (!mPlayerData)
      return; // a script deleted the datablock: no action moves on
   TSShapeInstance* instance = mShapeInstance.get();
   if (mActionAnim.action != PlayerData::NullAction && mActionAnim.thread)
   {
      const F32 position = instance->getPos(mActionAnim.thread);
      // The end test is exact, so the thread has to come to rest on precisely 1 or 0 for a waiting
      // action to finish.
      mActionAnim.atEnd = mActionAnim.forward ? position == 1.0f : position == 0.0f;
   }

   if (isGhost() && instance)
   {
      F32 x = 0.0f;
      bool step = false, left = false;
      // Trigger 1 is the left foot and trigger 2 the right. The second is tested only if the first
      // did not fire, so one call makes at most one step.
      if (instance->testTriggerState(1))
      {
         step = left = true;
         x = -mPlayerData->decalOffset;
      }
      else if (instance->testTriggerState(2))
      {
         step = true;
         x = mPlayerData->decalOffset;
      }
      if (step)
      {
         Point3F p;
         getRenderTransform().mulPoint(Point3F(x, 0.0f, 0.0f), p);
         RayInfo hit;
         // The ray runs from just above the foot to 2 units below it, so a foot with no terrain or
         // interior that close makes no sound. Kind -1 selects the hard footstep on dry ground.
         if (gClientContainer.castRay(p + Point3F(0.0f, 0.0f, 0.01f), p - Point3F(0.0f, 0.0f, 2.0f),
                                      TerrainObjectType | InteriorObjectType, &hit))
            playStepSound(left, -1);
      }
   }

   // The count drops by one per call and is cleared at once on mounting. While it is not zero,
   // minimumTicks stands still and sweepPosition skips the hard landing reaction.
   if (mSeatSettleTicks != 0)
      mSeatSettleTicks = isMounted() ? 0 : mSeatSettleTicks - 1;

   bool done = mActionAnim.action == PlayerData::NullAction;
   if (!done && (!mActionAnim.waitForEnd || mActionAnim.atEnd) && !mActionAnim.holdAtEnd)
   {
      if (mSeatSettleTicks == 0)
         --mActionAnim.minimumTicks;
      done = mActionAnim.minimumTicks <= 0;
   }
   if (done)
   {
      if (!isGhost() && mActionAnim.action != PlayerData::RootAction)
      {
         // The script callback can delete this player or its datablock, so both are checked before
         // any member is used again.
         SimObjectPtr<Player> self(this);
         callDataBlockScript("animationDone");
         if (!self || !mPlayerData)
            return;
      }
      chooseIdleAction();
   }

   // The action is read afresh because the callback or chooseIdleAction may have just replaced it.
   const S32 action = mActionAnim.action;
   if (action != PlayerData::RootAction && action != PlayerData::NullAction && mActionAnim.thread && instance)
   {
      const PlayerAction& entry = mPlayerData->actionList[action];
      F32 scale = 1.0f;
      // Matches the playing rate to the ground covered. With a groundSpeed of 4 and a velocity of
      // 6 along a unit groundDirection the scale is 1.5, unless maxTimeScale is lower. The
      // velocity is first turned into object space, where groundDirection is given, and a zero
      // groundSpeed is kept out of the division.
      if (entry.scaleByVelocity && entry.groundSpeed != 0.0f)
      {
         Point3F local;
         mWorldToObj.mulVector(mVelocity, local);
         scale = std::min(std::fabs(mDot(entry.groundDirection, local)) / entry.groundSpeed,
                          mPlayerData->maxTimeScale);
      }
      instance->setTimeScale(mActionAnim.thread, mActionAnim.forward ? scale : -scale);
   }
}

bool Player::playingDeathAction() const
{
   return mActionAnim.thread && mPlayerData && mActionAnim.action < mPlayerData->actionCount &&
          mPlayerData->actionList[mActionAnim.action].isDeath;
}

bool Player::playingSeatedAction() const
{
   if (!mActionAnim.thread || !mPlayerData || mActionAnim.action >= mPlayerData->actionCount)
      return false;
   const StringTableEntry name = mPlayerData->actionList[mActionAnim.action].name;
   return namesMatch(name, "Sitting") || namesMatch(name, "Scoutroot");
}

// Reports that the position fell since the last call, as from 0.9 to 0.1 when a cycle restarts.
// Every call with a thread stores the position, so a second caller in the same tick would hide the
// wrap from the first.
bool Player::actionThreadWrapped()
{
   if (!mActionAnim.thread)
      return false;
   const F32 position = mShapeInstance->getPos(mActionAnim.thread);
   const bool wrapped = position < mLastActionPosition;
   mLastActionPosition = position;
   return wrapped;
}

// --- look threads, body nodes, recoil -------------------------------------------------------------

void Player::setBodyNodeMode(bool firstPerson)
{
   if (!mShapeInstance || !mPlayerData)
      return;
   // An action flagged as first-person keeps control of the spine even in a first-person view, so
   // its nodes get mode 0 like those of a player seen from outside.
   const U32 mode = firstPerson && !mActionAnim.firstPerson ? 15u : 0u;
   for (S32 node : mPlayerData->spineNode)
      if (node != -1)
         mShapeInstance->setNodeControl(node, mode);
}

void Player::updateLookThreads()
{
   TSShapeInstance* instance = mShapeInstance.get();
   if (!instance)
      return;
   // Maps the head pitch from ArmRangeMin upward onto 0 to 1. The arms rest at the middle, 0.5,
   // while the player steers a control object, but the head still follows the pitch.
   const F32 pitch = clampUnit((mHead.x - ArmRangeMin) / ArmRange);
   if (mArmThread)
      instance->setPos(mArmThread, mControlObject ? 0.5f : pitch);
   if (mHeadThread)
      instance->setPos(mHeadThread, pitch);
   // Looking straight ahead gives 0.5, and a full turn to either side gives 0 or 1.
   if (mHeadSideThread)
      instance->setPos(mHeadSideThread, clampUnit((mHead.z + maxLookAngle()) / (2.0f * maxLookAngle())));
}

void Player::advanceAnimThreads(F32 seconds)
{
   TSShapeInstance* instance = mShapeInstance.get();
   if (!instance)
      return;
   // On the server the action thread moves only if the action was started with firstPerson, which
   // setActionThread copies into serverAdvances.
   if (mActionAnim.thread && (isGhost() || mActionAnim.serverAdvances))
      instance->advanceTime(seconds, mActionAnim.thread);
   if (mRecoilThread)
      instance->advanceTime(seconds, mRecoilThread);
   if (isGhost())
   {
      if (NetConnection* connection = getControllingConnection())
      {
         (void)connection;
         // The node mode has to be set before animate, which poses the shape with it.
         setBodyNodeMode(isFirstPerson());
         instance->animate();
      }
      else
         setBodyNodeMode(false);
   }
}

void Player::restartRecoil()
{
   if (!mRecoilThread)
      return;
   mShapeInstance->setPos(mRecoilThread, 0.0f);
   mShapeInstance->setTimeScale(mRecoilThread, 1.0f);
}

// --- death motion ---------------------------------------------------------------------------------

void Player::zeroDeathMotion()
{
   mDeath = DeathMotion();
}

// Outside a death action the motion state is reset, so a stale lastSample cannot leak into the
// next death.
void Player::refreshDeathOffsets()
{
   if (playingDeathAction())
      sampleDeathMotion();
   else
      zeroDeathMotion();
}

// Takes the ground motion between the last sampled position and the current one, so rootOffset
// holds just the new part. sweepPosition turns it into world space, adds it to the move and clears
// it. The thread must exist, which playingDeathAction has checked.
void Player::sampleDeathMotion()
{
   TSShapeInstance* instance = mShapeInstance.get();
   const F32 position = instance->getPos(mActionAnim.thread);
   MatrixF motion;
   instance->getThreadGroundMotion(mActionAnim.thread, mDeath.lastSample, position, motion);
   mDeath.rootOffset = motion.getPosition();
   mDeath.lastSample = position;
}

// --- sounds and water -------------------------------------------------------------------------------

void Player::playStepSound(bool leftFoot, S32 kind)
{
   const F32 coverage = mWaterCoverage;
   const MatrixF& at = getTransform();
   auto play = [&at](AudioProfile* profile)
   {
      if (profile)
         alxPlayProfile(profile, &at);
   };
   AudioProfile* const* sounds = mPlayerData->sound;
   // The ground kind matters only when dry. In water the coverage decides: with a
   // footstepSplashHeight of 0.3, a coverage of 0.2 splashes, 0.5 wades and 1 is under water,
   // where the left foot alone plays so the sounds come once every two steps.
   if (coverage == 0.0f)
   {
      switch (kind)
      {
      case 0:
         play(sounds[PlayerData::FootSoft]);
         break;
      case 2:
         play(sounds[PlayerData::FootMetal]);
         break;
      case 3:
         play(sounds[PlayerData::FootSnow]);
         break;
      default:
         play(sounds[PlayerData::FootHard]);
         break;
      }
   }
   else if (coverage < mPlayerData->footstepSplashHeight)
      play(sounds[PlayerData::FootShallowSplash]);
   else if (coverage < 1.0f)
      play(sounds[PlayerData::FootWading]);
   else if (leftFoot)
   {
      play(sounds[PlayerData::FootUnderWater]);
      play(sounds[PlayerData::FootBubbles]);
   }
}

void Player::playWaterSounds()
{
   auto stopLoop = [](U32& handle)
   {
      if (handle)
         alxStop(handle);
      handle = 0;
   };
   // Starts the loop if its handle is 0 or its voice has ended, and otherwise moves the source to
   // the player. The sound follows the player only as long as this keeps being called.
   auto keepLoop = [this](U32& handle, AudioProfile* profile)
   {
      if (!profile)
         return;
      if (!handle || !alxIsPlaying(handle))
         handle = alxPlayProfile(profile, &getTransform());
      else
         alxSourceMatrix(handle, getTransform());
   };
   if (mWaterCoverage >= 1.0f && mDamageState == Enabled)
   {
      if (mVelocity.len() > 1.0f)
         keepLoop(mMovingBubblesLoop, mPlayerData->sound[PlayerData::MoveBubbles]);
      else
         stopLoop(mMovingBubblesLoop);
      keepLoop(mWaterBreathLoop, mPlayerData->sound[PlayerData::WaterBreath]);
   }
   else
   {
      stopLoop(mMovingBubblesLoop);
      stopLoop(mWaterBreathLoop);
   }
}

void Player::emitBubbles(F32 seconds)
{
   // The time is added before the test, so emission ends once the timer reaches bubbleEmitTime.
   // Bubbles are spread from the last position to the rendered one, over whole milliseconds:
   // 0.0165 seconds becomes 16.
   mBubbleTimer += seconds;
   SimObject* emitter = mWaterEmitters[PlayerData::BubbleEmitter];
   if (mBubbleTimer < mPlayerData->bubbleEmitTime && emitter && gPlayerHooks.emitPoints)
      gPlayerHooks.emitPoints(emitter, mLastPos, getRenderPosition(), Point3F(0.0f, 0.0f, 1.0f), mVelocity,
                              U32(seconds * 1000.0f));
   mLastWaterPos = mLastPos;
}

// --- eye ----------------------------------------------------------------------------------------------

MatrixF Player::eyeOffset() const
{
   // Yaw of the head about z, then its pitch about x, at the eye node.
   MatrixF eye;
   eye.mul(MatrixF(EulerF(0.0f, 0.0f, mHead.z)), MatrixF(EulerF(mHead.x, 0.0f, 0.0f)));
   MatrixF node;
   Point3F position(0.0f, 0.0f, 0.0f);
   // The node supplies only a position, and the rotation comes from mHead alone. Without an eye
   // node the eye sits at the object's origin.
   if (mPlayerData && mPlayerData->eyeNode != -1 && getNodeTransform(mPlayerData->eyeNode, &node))
      position = node.getPosition();
   // The node position is unscaled, so the object's scale is applied here by axis.
   eye.setPosition(Point3F(position.x * mObjScale.x, position.y * mObjScale.y, position.z * mObjScale.z));
   return eye;
}

void Player::getEyeTransform(MatrixF* out)
{
   out->mul(getTransform(), eyeOffset());
}

void Player::getRenderEyeTransform(MatrixF* out)
{
   out->mul(getRenderTransform(), eyeOffset());
}
