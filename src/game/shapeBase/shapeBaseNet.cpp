// ShapeBase's network form: the ghost update, scoping from a shape that is
// a connection's camera, update priority and the control data.
//
// Update, after GameBase's part (bits, in order):
//   1 any shape section follows (mask & 0x3FFF60); when clear the update ends
//   1 damage: 6 level / maximum, 2 state, 8+9 direction (normal vector)
//   1 threads: per slot 1 [6 sequence, 2 state, 1 forward, 1 at end]
//   1 sounds: per slot 1 [1 plays [17 profile id - 3]]
//   1 images: per slot 1 [the slot's section, shapeImageNet.cpp]
//   1 cloak/name/shield/invincibility/skin:
//       1 [1 cloaked, 1 controlled, 1 fading past its delay [1 fade out,
//          F32 fade time] else 1 fade value is 1]
//       1 [shape name handle]; 1 [8+9 shield normal, 5 energy fraction]
//       1 [F32 invincibility time, F32 speed]; 1 [skin name handle]
//   mount, only with the mounted bit: mounted with a ghost here: 1 1 12 index
//   5 node; mounted on an unghosted carrier: 0 (the bit stays to be sent);
//   unmounted: 0 on the first update, else 1 0. Without the bit: 0.
#include "game/shapeBase/shapeBase.h"

#include "core/bitStream.h"
#include "math/mMathFn.h"
#include "core/crc.h"
#include "game/connection/gameConnection.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/net/netConnection.h"
#include "sim/net/netStringTable.h"

#include <algorithm>
#include <cstring>

#include <cmath>

namespace
{
// These widths are shared by the writing and the reading side. The stream carries no sizes of its
// own, so a width changed on one side alone shifts the bits that follow.
constexpr U32 DamageBits = 6;
constexpr U32 DamageStateBits = 2;
constexpr U32 NormalBits = 8;
constexpr U32 ThreadSequenceBits = 6;
constexpr U32 ThreadStateBits = 2;
constexpr U32 EnergyBits = 5;
constexpr U32 MountNodeBits = 5;
constexpr const char* kBadPacket = "Invalid packet from server.";

// Floats sent as raw values can arrive as NaN or infinity, so the readers here test them with this
// before storing them.
bool isFinite(F32 value)
{
   return std::isfinite(value);
}
} // namespace

// --- priority and scope ---------------------------------------------------------------------

F32 ShapeBase::updatePriority(CameraScopeInfo* camera, U32 updateMask, S32 updateSkips)
{
   // A connection looking through this shape gives it the fixed priority 10, and so does one whose
   // camera shape is mounted on it. Other cases are left to the parent's formula.
   if (camera->camera == this)
      return 10.0f;
   auto* shape = dynamic_cast<ShapeBase*>(camera->camera);
   if (shape && (shape->getType() & ShapeBaseObjectType) && shape->getObjectMount() == this)
      return 10.0f;
   return Parent::updatePriority(camera, updateMask, updateSkips);
}

// Without a zoned scene graph every ghostable object the connection may
// see is in scope; the query still carries this object's view.
void ShapeBase::queryScope(NetConnection* connection, CameraScopeInfo* camera)
{
   camera->camera = this;
   F32 fov = 0.0f;
   auto* game = dynamic_cast<GameConnection*>(connection);
   if (game && game->getControlCameraFov(&fov))
   {
      // The query takes half the angle in radians: a 90 degree view gives 90 * 0.5 * pi / 180 =
      // 0.785, with sine and cosine both about 0.707.
      camera->fov = fov * 0.5f * (M_PI_F / 180.0f);
      camera->sinFov = std::sin(camera->fov);
      camera->cosFov = std::cos(camera->fov);
   }
   MatrixF eye;
   getEyeTransform(&eye);
   camera->pos = eye.getPosition();
   camera->orientation = eye.getColumn(1);
   // The sky sets the server scene's visible distance.
   SceneGraph* scene = getSceneManager();
   camera->visibleDistance = scene && scene->getCurrentSky() ? scene->getVisibleDistance() : 1000.0f;
   // The shape and its carrier are marked directly, so that neither depends on what the zone or
   // distance query finds.
   connection->markInScope(this);
   if (mMount.object)
      connection->markInScope(mMount.object);
   if (scene && scene->getZoneSlotCount() > 0)
      scene->scopeScene(camera->pos, camera->visibleDistance, connection);
   else
      Parent::queryScope(connection, camera);
}

// --- ghost update -----------------------------------------------------------------------------

U32 ShapeBase::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   U32 remaining = Parent::packUpdate(connection, mask, stream);
   // On the first update the bits of silent sounds and of threads without a sequence are dropped;
   // with only sound slot 1 playing, just SoundMaskN << 1 remains of the sound bits. This must
   // come before the section flags, which are computed from the trimmed mask.
   if (mask & InitialUpdateMask)
   {
      for (U32 i = 0; i < MaxSoundThreads; ++i)
         if (!mSoundThread[i].play)
            mask &= ~(SoundMaskN << i);
      for (U32 i = 0; i < MaxScriptThreads; ++i)
         if (mScriptThread[i].sequence == -1)
            mask &= ~(ThreadMaskN << i);
   }
   // unpackUpdate returns at the same point on a clear flag, so nothing, not even the mount flag,
   // may follow it in that case.
   if (!stream->writeFlag(mask & ShapeUpdateMask))
      return remaining;

   if (stream->writeFlag(mask & DamageMask))
   {
      stream->writeFloat(getDamageValue(), DamageBits);
      stream->writeInt(S32(mDamageState), DamageStateBits);
      stream->writeNormalVector(mDamageDir, NormalBits);
   }
   if (stream->writeFlag(mask & ThreadMask))
      packThreads(mask, stream);
   if (stream->writeFlag(mask & SoundMask))
      for (U32 i = 0; i < MaxSoundThreads; ++i)
      {
         const Sound& sound = mSoundThread[i];
         // The second flag is written only if the first was set, which matches the reader's skip
         // of unchanged slots. A playing slot sends its profile id less FirstId: with FirstId 3,
         // profile 15 travels as 12.
         if (stream->writeFlag(mask & (SoundMaskN << i)) && stream->writeFlag(sound.play && sound.profile))
            stream->writeInt(S32(sound.profile->getId() - SimDataBlock::FirstId), DataBlockIdBits);
      }
   if (stream->writeFlag(mask & ImageMask))
      packImages(connection, mask, stream);

   if (stream->writeFlag(mask & (CloakMask | ShieldMask | InvincibleMask | SkinMask | NameMask)))
   {
      if (stream->writeFlag(mask & CloakMask))
      {
         stream->writeFlag(mCloaked);
         stream->writeFlag(getControllingConnection() != nullptr);
         // Until the delay has run out, a fade is sent as a plain value of 1 or not. After that
         // its direction and duration go out, and the ghost runs the fade itself.
         if (stream->writeFlag(mFading && mFadeDelay <= mFadeElapsedTime))
         {
            stream->writeFlag(mFadeOut);
            stream->write(mFadeTime);
         }
         else
            stream->writeFlag(mFadeVal == 1.0f);
      }
      if (stream->writeFlag(mask & NameMask))
         connection->packNetStringHandle(stream, mShapeNameHandle);
      if (stream->writeFlag(mask & ShieldMask))
      {
         stream->writeNormalVector(mShieldNormal, NormalBits);
         stream->writeFloat(getEnergyPercent(), EnergyBits);
      }
      if (stream->writeFlag(mask & InvincibleMask))
      {
         stream->write(mInvincibleTime);
         stream->write(mInvincibleSpeed);
      }
      if (stream->writeFlag(mask & SkinMask))
         connection->packNetStringHandle(stream, mSkinNameHandle);
   }

   if (!(mask & MountedMask))
      stream->writeFlag(false);
   else if (mMount.object)
   {
      // The carrier is named by its ghost index on this connection, -1 meaning it has none. In
      // that case a 0 is sent and MountedMask is kept for a later update, since the client could
      // not resolve the carrier yet.
      const S32 index = connection->getGhostIndex(mMount.object);
      if (stream->writeFlag(index != -1))
      {
         stream->writeFlag(true);
         stream->writeInt(index, NetConnection::GhostIndexBits);
         stream->writeInt(mMount.node, MountNodeBits);
      }
      else
         remaining |= MountedMask;
   }
   else if (mask & InitialUpdateMask)
      stream->writeFlag(false);
   else
   {
      // 1 then 0 makes unpackMount call unmount on an existing ghost.
      stream->writeFlag(true);
      stream->writeFlag(false);
   }
   return remaining;
}

// Applies the sections in exactly the order packUpdate writes them. On an error the rest of the
// update is left unread, while sections already applied stay as they are.
void ShapeBase::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   mLastRenderFrame = U32(GuiTSCtrl::getFrameCount());
   if (NetConnection::getPacketError()[0] || !stream->readFlag())
      return;
   // Guards against this object being deleted while the image section is applied. The pointer
   // clears itself then, and no member may be touched after that.
   SimObjectPtr<ShapeBase> self(this);

   if (stream->readFlag())
   {
      // The level arrives as a fraction of the maximum, so 0.5 with mMaxDamage 200 gives 100.
      const F32 level = stream->readFloat(DamageBits) * mMaxDamage;
      const U32 state = U32(stream->readInt(DamageStateBits));
      Point3F direction;
      stream->readNormalVector(&direction, NormalBits);
      if (state >= NumDamageStates)
         return NetConnection::setPacketError(kBadPacket);
      // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
      // is undefined.
      mDamage = std::clamp(level, 0.0f, std::max(0.0f, mMaxDamage));
      const DamageState previous = mDamageState;
      mDamageState = DamageState(state);
      mDamageDir = direction;
      // The blast belongs to the change into Destroyed, so a repeated Destroyed state does not set
      // it off again, nor does one that arrives before the object has been added.
      if (previous != Destroyed && mDamageState == Destroyed && isProperlyAdded())
         blowUp();
      updateDamageLevel();
      updateDamageState();
   }

   if (stream->readFlag() && !unpackThreads(stream))
      return;

   if (stream->readFlag())
      for (U32 i = 0; i < MaxSoundThreads; ++i)
      {
         if (!stream->readFlag())
            continue;
         Sound& sound = mSoundThread[i];
         sound.play = stream->readFlag();
         if (sound.play)
         {
            sound.profileId = stream->readInt(DataBlockIdBits) + S32(SimDataBlock::FirstId);
            sound.profile = dynamic_cast<AudioProfile*>(Sim::findObject(U32(sound.profileId)));
         }
         // Before the object is added, the slot is only recorded.
         if (isProperlyAdded())
            updateAudioState(sound);
      }

   if (stream->readFlag())
   {
      unpackImages(connection, stream);
      if (!self || NetConnection::getPacketError()[0])
         return;
   }

   if (stream->readFlag())
   {
      if (stream->readFlag())
      {
         setCloakedState(stream->readFlag());
         mIsControlled = stream->readFlag();
         if (stream->readFlag())
         {
            mFadeOut = stream->readFlag();
            F32 time = 0.0f;
            stream->read(&time);
            if (!isFinite(time))
               return NetConnection::setPacketError(kBadPacket);
            // The ghost runs the fade from its beginning and with no delay, as the sender has
            // already waited its own delay out. A fade out starts at 1 and a fade in at 0,
            // whatever part has passed on the sender.
            mFading = true;
            mFadeVal = mFadeOut ? 1.0f : 0.0f;
            mFadeTime = time;
            mFadeDelay = 0.0f;
            mFadeElapsedTime = 0.0f;
         }
         else
            mFadeVal = stream->readFlag() ? 1.0f : 0.0f;
      }
      if (stream->readFlag())
      {
         // The handle read brings its own reference, which the shape takes over, so the one it
         // held is released.
         const U32 handle = connection->unpackNetStringHandle(stream);
         NetStringTable::releaseString(mShapeNameHandle);
         mShapeNameHandle = handle;
      }
      if (stream->readFlag())
      {
         // Neither value is stored, but both must be consumed to leave the stream at the next
         // flag.
         Point3F shieldNormal;
         stream->readNormalVector(&shieldNormal, NormalBits);
         stream->readFloat(EnergyBits);
      }
      if (stream->readFlag())
      {
         F32 time = 0.0f, speed = 0.0f;
         stream->read(&time);
         stream->read(&speed);
         if (!isFinite(time) || !isFinite(speed))
            return NetConnection::setPacketError(kBadPacket);
         setupInvincibleEffect(time, speed);
      }
      if (stream->readFlag())
      {
         const U32 handle = connection->unpackNetStringHandle(stream);
         // An unchanged skin leaves the member alone and gives back the extra reference that the
         // read brought.
         if (handle != mSkinNameHandle)
         {
            NetStringTable::releaseString(mSkinNameHandle);
            mSkinNameHandle = handle;
         }
         else
            NetStringTable::releaseString(handle);
      }
   }
   unpackMount(connection, stream);
}

void ShapeBase::packThreads(U32 mask, BitStream* stream)
{
   for (U32 i = 0; i < MaxScriptThreads; ++i)
   {
      const Thread& thread = mScriptThread[i];
      // A slot without a sequence gets a clear flag, since -1 has no form in the 6 bits, which
      // hold 0 to 63.
      if (stream->writeFlag((mask & (ThreadMaskN << i)) && thread.sequence != -1))
      {
         stream->writeInt(thread.sequence, ThreadSequenceBits);
         stream->writeInt(S32(thread.state), ThreadStateBits);
         stream->writeFlag(thread.forward);
         stream->writeFlag(thread.atEnd);
      }
   }
}

bool ShapeBase::unpackThreads(BitStream* stream)
{
   for (U32 i = 0; i < MaxScriptThreads; ++i)
   {
      if (!stream->readFlag())
         continue;
      const S32 sequence = stream->readInt(ThreadSequenceBits);
      const U32 state = U32(stream->readInt(ThreadStateBits));
      const bool forward = stream->readFlag();
      const bool atEnd = stream->readFlag();
      // Pause is the highest state accepted. The whole record is read before the test and nothing
      // of this slot is stored on failure, though earlier slots have been applied.
      if (state > Thread::Pause)
      {
         NetConnection::setPacketError(kBadPacket);
         return false;
      }
      Thread& thread = mScriptThread[i];
      // State, direction and end flag go in before either call below, so that both work with the
      // values just received.
      thread.state = state;
      thread.forward = forward;
      thread.atEnd = atEnd;
      if (thread.sequence != sequence)
         setThreadSequence(i, sequence, false);
      else
         updateThread(thread);
   }
   return true;
}

void ShapeBase::unpackMount(NetConnection* connection, BitStream* stream)
{
   if (!stream->readFlag())
      return;
   if (!stream->readFlag())
      return unmount();
   const S32 index = stream->readInt(NetConnection::GhostIndexBits);
   const U32 node = U32(stream->readInt(MountNodeBits));
   // After a read past the end of the stream the index means nothing and must not be resolved.
   if (stream->hasError())
      return;
   auto* carrier = dynamic_cast<ShapeBase*>(connection->resolveGhost(index));
   // The sender names a carrier only if it has a ghost here, so an index that gives no ShapeBase
   // is an error and not a reason to wait.
   if (!carrier)
      return NetConnection::setPacketError(kBadPacket);
   if (carrier == mMount.object && S32(node) == mMount.node)
      return;
   // A mount that would loop is refused, as on the host.
   if (!carrier->mountObject(this, node))
      NetConnection::setPacketError(kBadPacket);
}

// --- control data ---------------------------------------------------------------------------------

void ShapeBase::writeControlData(NetConnection* connection, BitStream* stream)
{
   Parent::writeControlData(connection, stream);
   stream->write(getEnergyLevel());
   stream->write(mRechargeRate);
}

void ShapeBase::readControlData(NetConnection* connection, BitStream* stream)
{
   Parent::readControlData(connection, stream);
   F32 energy = 0.0f, rate = 0.0f;
   stream->read(&energy);
   stream->read(&rate);
   // Both floats are tested before either is stored; the parent's part is already in place by
   // then.
   if (!isFinite(energy) || !isFinite(rate))
      return NetConnection::setPacketError("Invalid packet ShapeBase::readControlData()");
   setEnergyLevel(energy);
   mRechargeRate = rate;
}

// One class-wide buffer holds the control data while its checksum is taken.
U32 ShapeBase::getControlDataChecksum(NetConnection* connection)
{
   static U8 buffer[1500];
   BitStream stream(buffer, sizeof(buffer));
   writeControlData(connection, &stream);
   const U32 length = U32(stream.getPosition());
   const U32 crc = calculateCRC(buffer, length, 0xFFFFFFFF);
   // The static buffer starts out zero and is cleared again over the bytes used, so unused bits in
   // the last byte cannot carry over from one call into the next checksum.
   std::memset(buffer, 0, length);
   return crc;
}
