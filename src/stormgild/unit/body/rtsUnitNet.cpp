// RTSUnit's network form (see rtsUnit.h for the layout), the client's warp
// toward corrected positions and its blending between ticks.
#include "stormgild/unit/body/rtsUnit.h"

#include "core/bitStream.h"
#include "game/projectile/projectile.h"
#include "gui/core/guiTSCtrl.h"
#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"
#include "sim/net/netStringTable.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr U32 kDamageBits = 32;
constexpr U32 kDamageStateBits = 2;
constexpr U32 kImpactBits = 3;
constexpr U32 kActionPositionBits = 5;
constexpr U32 kMoveStateBits = 3;
constexpr F32 kPositionScale = 0.1f;
// The packing widths and scales are shared by packUpdate and the reading code. Changing one alters
// the wire format, so both ends must be built with the same values.
constexpr U32 kAngleBits = 8;
constexpr U32 kZBits = 2;
// 13 bits count up to 8191, which at 32 steps per unit is just under a speed of 256.
constexpr U32 kSpeedBits = 13;
constexpr F32 kMinSentSpeed = 0.02f;
constexpr const char* kBadPacket = "Invalid packet from server.";

bool finitePoint(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

S32 RTSUnit::warpTicksFor(F32 offsetLength, F32 newSpeed, F32 oldSpeed)
{
   const F32 tickTravel = (newSpeed + oldSpeed) * WarpHalfTickSpeed;
   if (!(tickTravel > WarpMinSpeed))
      return WarpMaxTicks;
   const F32 ticks = offsetLength / tickTravel;
   if (!(ticks > WarpMinTicks))
      return 0;
   // Compared as a float first: a far correction is beyond any integer.
   const F32 rounded = std::floor(ticks + 0.5f);
   return rounded >= F32(WarpMaxTicks) ? WarpMaxTicks : std::max(S32(rounded), 1);
}

// --- writing ------------------------------------------------------------------------------------

U32 RTSUnit::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = GameBase::packUpdate(connection, mask, stream);
   const bool first = mask & InitialUpdateMask;
   // A new client needs no word of idle sounds and threads, so their bits are dropped before the
   // section flags are worked out from the mask.
   if (first)
   {
      for (U32 i = 0; i < MaxSoundThreads; ++i)
         if (!mSoundThread[i].play)
            mask &= ~(SoundMaskN << i);
      for (U32 i = 0; i < MaxScriptThreads; ++i)
         if (mScriptThread[i].sequence == -1)
            mask &= ~(ThreadMaskN << i);
      for (U32 i = 0; i < MaxMountedImages; ++i)
         if (!mMountedImageList[i].dataBlock)
            mImageDirtyBits &= ~(1u << i);
   }
   if (!stream->writeFlag(mask & UpdateSectionMask))
      return remaining;

   if (stream->writeFlag((mask & ThreadMask) && mDamageState != Destroyed))
      packThreads(mask, stream);
   if (stream->writeFlag(mask & DamageMask))
   {
      // The fraction is cut off: damage of 37.8 arrives as 37.
      stream->writeInt(truncateToS32(mDamage), kDamageBits);
      stream->writeInt(S32(mDamageState), kDamageStateBits);
   }
   stream->writeFlag(mask & SoundMask);
   if (stream->writeFlag(mask & SkinMask))
      connection->packNetStringHandle(stream, mSkinNameHandle);
   // Left out of a first update, so a client that has just received the unit is not sent an
   // earlier impact.
   if (stream->writeFlag((mask & ImpactMask) && !first))
      stream->writeInt(mImpactSound, kImpactBits);

   const S32 action = mActionAnim.action;
   if (stream->writeFlag((mask & ActionMask) && action != PlayerData::NullAction && action >= 1))
      writeActionSection(stream, first, kActionPositionBits);

   if (stream->writeFlag(mask & MoveMask))
   {
      stream->writeFlag(mFalling);
      stream->writeInt(mMoveState, kMoveStateBits);
      stream->writePackedPoint(getPosition(), kPositionScale);
      const F32 speed = mVelocity.len();
      // Near standstill just the cleared flag is sent and the client takes a velocity of zero.
      // This also keeps the division by speed below away from zero.
      if (stream->writeFlag(speed > kMinSentSpeed))
      {
         stream->writeNormalVector(mVelocity / speed, kAngleBits, kZBits);
         const F32 count = speed * 32.0f;
         // A speed of 10.5 is sent as 336 and divided by 32 again in readMove. The limit is
         // compared as a float because a very large speed would not fit the integer cast.
         stream->writeInt(count < F32(MaxSpeedCount) ? S32(count) : S32(MaxSpeedCount), kSpeedBits);
      }
      stream->write(mRot.z);
      mDelta.lastMove.pack(stream);
      stream->writeFlag(!(mask & NoWarpMask));
   }

   ProjectileData* projectile = getProjectileData();
   if (stream->writeFlag((mask & ProjectileDataMask) && projectile))
      stream->writeInt(S32(projectile->getId() - SimDataBlock::FirstId), DataBlockIdBits);

   if (stream->writeFlag(mask & CloakMask))
   {
      stream->writeFlag(mCloaked);
      // A fade still waiting out its delay is not sent as running; the client gets whether the
      // fade value is 1 instead.
      if (stream->writeFlag(mFading && mFadeElapsedTime >= mFadeDelay))
      {
         stream->writeFlag(mFadeOut);
         stream->write(mFadeTime);
      }
      else
         stream->writeFlag(mFadeVal == 1.0f);
   }

   if (stream->writeFlag(mask & TeleportMask))
   {
      stream->writePackedPoint(getPosition(), kPositionScale);
      stream->writePackedPoint(mRot, kPositionScale);
   }
   return remaining;
}

// --- reading ------------------------------------------------------------------------------------

void RTSUnit::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   GameBase::unpackUpdate(connection, stream);
   mLastRenderFrame = U32(GuiTSCtrl::getFrameCount());
   if (NetConnection::getPacketError()[0] || !stream->readFlag())
      return;
   // Calls below can delete the unit. This pointer then turns null, and it has to be tested before
   // a member is touched again.
   SimObjectPtr<RTSUnit> self(this);

   if (stream->readFlag() && !unpackThreads(stream))
      return;

   if (stream->readFlag())
   {
      const S32 level = stream->readInt(kDamageBits);
      const U32 state = U32(stream->readInt(kDamageStateBits));
      if (state >= NumDamageStates)
         return NetConnection::setPacketError(kBadPacket);
      mDamage = F32(level);
      const DamageState previous = mDamageState;
      mDamageState = DamageState(state);
      // The explosion belongs to the change into Destroyed. A unit that is already destroyed when
      // its first update arrives is not yet properly added, so it does not blow up.
      if (previous != Destroyed && mDamageState == Destroyed && isProperlyAdded())
      {
         blowUp();
         if (!self)
            return;
      }
      updateDamageLevel();
      updateDamageState();
      if (!self)
         return;
   }

   stream->readFlag(); // a sound changed: nothing follows

   if (stream->readFlag())
   {
      const U32 handle = connection->unpackNetStringHandle(stream);
      // Unpacking hands over a reference to the string. A new skin keeps it and releases the old
      // one; an unchanged skin releases the extra one, so the unit holds one reference either way.
      if (handle != mSkinNameHandle)
      {
         NetStringTable::releaseString(mSkinNameHandle);
         mSkinNameHandle = handle;
         if (mShapeInstance)
            mShapeInstance->reSkin(handle);
      }
      else
         NetStringTable::releaseString(handle);
   }

   if (stream->readFlag())
      mImpactSound = stream->readInt(kImpactBits);

   if (stream->readFlag())
   {
      ActionSection read;
      // The section is read in full even if its action is then ignored, so the sections after it
      // are still found at the right bit.
      if (!readActionSection(stream, kActionPositionBits, &read))
         return;
      // An index beyond the datablock's action list plays nothing.
      if (mPlayerData && read.action < mPlayerData->actionCount)
      {
         pickActionAfterRead(read.action, read.hold, read.atEnd, read.firstPerson, read.position);
         if (!self)
            return;
      }
   }

   if (stream->readFlag())
   {
      readMove(stream);
      if (!self || NetConnection::getPacketError()[0])
         return;
   }

   if (stream->readFlag())
   {
      const U32 id = U32(stream->readInt(DataBlockIdBits)) + SimDataBlock::FirstId;
      auto* projectile = dynamic_cast<ProjectileData*>(Sim::findObject(id));
      mProjectileData = projectile;
      if (!projectile)
         return NetConnection::setPacketError("Failed to load projectile datablock.");
   }

   if (stream->readFlag())
   {
      setCloakedState(stream->readFlag());
      mFading = stream->readFlag();
      if (mFading)
      {
         mFadeOut = stream->readFlag();
         F32 time = 0.0f;
         stream->read(&time);
         if (!std::isfinite(time))
            return NetConnection::setPacketError(kBadPacket);
         // The client starts the fade afresh, from 1 when fading out and 0 when fading in, with no
         // delay because the sender has already waited for it.
         mFadeVal = mFadeOut ? 1.0f : 0.0f;
         mFadeTime = time;
         mFadeElapsedTime = 0.0f;
         mFadeDelay = 0.0f;
      }
      else
         mFadeVal = stream->readFlag() ? 1.0f : 0.0f;
   }

   if (stream->readFlag())
   {
      Point3F position, rotation;
      stream->readPackedPoint(&position, kPositionScale);
      stream->readPackedPoint(&rotation, kPositionScale);
      if (stream->hasError())
         return;
      if (!finitePoint(position) || !finitePoint(rotation))
         return NetConnection::setPacketError(kBadPacket);
      jumpTo(position, rotation);
   }
}

// Reads the whole section into locals and checks it before changing the unit, so a short read or a
// bad value leaves the movement state as it was.
void RTSUnit::readMove(BitStream* stream)
{
   const bool falling = stream->readFlag();
   const S32 state = stream->readInt(kMoveStateBits);
   Point3F position;
   stream->readPackedPoint(&position, kPositionScale);
   Point3F velocity(0.0f, 0.0f, 0.0f);
   if (stream->readFlag())
   {
      Point3F direction;
      stream->readNormalVector(&direction, kAngleBits, kZBits);
      velocity = direction * (F32(stream->readInt(kSpeedBits)) / 32.0f);
   }
   F32 yaw = 0.0f;
   stream->read(&yaw);
   MoveRecord move;
   move.unpack(stream);
   const bool warp = stream->readFlag();
   if (stream->hasError())
      return;
   if (!finitePoint(position) || !std::isfinite(yaw) || state > MoveStateRecover)
      return NetConnection::setPacketError(kBadPacket);

   SimObjectPtr<RTSUnit> self(this);
   mDelta.predictionTicksLeft = PredictionTicks;
   mFalling = falling;
   setMoveState(state, 0);
   if (!self)
      return;
   // Taken before mVelocity is overwritten, since warpTicksFor needs both speeds.
   const F32 oldSpeed = mVelocity.len();
   mVelocity = velocity;
   const Point3F rotation(0.0f, 0.0f, yaw);
   mRot = rotation;
   mDelta.lastMove = move;
   // A unit not yet properly added has no earlier place to glide from, so it is set down directly.
   if (warp && isProperlyAdded())
      warpTo(position, rotation, oldSpeed);
   else
      jumpTo(position, rotation);
}

void RTSUnit::warpTo(const Point3F& position, const Point3F& rotation, F32 oldSpeed)
{
   mDelta.baseRotation = rotation;
   const Point3F offset = position - mDelta.basePosition;
   const S32 ticks = warpTicksFor(offset.len(), mVelocity.len(), oldSpeed);
   mDelta.catchUpTurn.set(0.0f, 0.0f, 0.0f);
   mDelta.rotationBackstep.set(0.0f, 0.0f, 0.0f);
   if (ticks > 0)
   {
      mDelta.catchUpTicks = ticks;
      // The base position stays put for now and the offset is split evenly: 3 units over 3 ticks
      // gives a step of 1.
      mDelta.catchUpStep = offset / F32(ticks);
      return;
   }
   mDelta.catchUpTicks = 0;
   // Moves the base without a visible jump by recomputing the backstep for the current blend. With
   // base 10, backstep -2 and span 0.5 the unit is drawn at 9; for a new position of 11 the
   // backstep becomes -4, and 11 - 2 is 9 again.
   if (mDelta.blendSpan != 0.0f)
      mDelta.positionBackstep =
         (mDelta.basePosition + mDelta.positionBackstep * mDelta.blendSpan - position) / mDelta.blendSpan;
   else
      mDelta.positionBackstep.set(0.0f, 0.0f, 0.0f);
   mDelta.basePosition = position;
   setPositionYaw(position, rotation);
}

// Sets the unit down at once and drops any catch-up and backstep, so the next blend cannot pull it
// toward its old place.
void RTSUnit::jumpTo(const Point3F& position, const Point3F& rotation)
{
   mRot = rotation;
   mDelta.basePosition = position;
   mDelta.baseRotation = rotation;
   mDelta.positionBackstep.set(0.0f, 0.0f, 0.0f);
   mDelta.rotationBackstep.set(0.0f, 0.0f, 0.0f);
   mDelta.blendSpan = 0.0f;
   mDelta.catchUpTicks = 0;
   setPositionYaw(position, rotation);
}

// --- blending -------------------------------------------------------------------------------------

void RTSUnit::blendTick(F32 dt)
{
   // The controlled object is blended first, and even when this unit's own interpolation is off.
   if (ShapeBase* control = mControlObject)
      control->blendTick(dt);
   if (mNoInterpolation)
      return;
   GameBase::blendTick(dt);
   // A dt of 0 draws the base position and 1 draws a full backstep away from it.
   const Point3F position = dt == 0.0f ? mDelta.basePosition : mDelta.basePosition + mDelta.positionBackstep * dt;
   setRenderPositionYaw(position, mDelta.baseRotation);
   // Remembered for warpTo, which uses it to work out where the unit was last drawn.
   mDelta.blendSpan = dt;
}
