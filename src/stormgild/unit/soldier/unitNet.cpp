// A battle unit's network form after RTSUnit's (see unit.h for the bits),
// the client's damage emitter, and UnitData's datablock form and preload.
#include "stormgild/unit/soldier/unit.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <cmath>

namespace Thaumarchs
{
namespace
{
constexpr F32 kPointScale = 0.1f;
constexpr U32 kTextLength = 255;
// The highest value the field can hold is set aside to mean no ghost, so it can never stand for a
// real index.
constexpr U32 kNoGhost = (1u << Unit::GhostIndexBits) - 1;
constexpr U32 kLowestState = UnitStateIdle;
constexpr U32 kHighestState = UnitStateIntroPlaying;
// The order follows the emitter index, since preload picks the name for its error message by the
// same i that walks the emitters.
constexpr const char* kEmitterNames[UnitData::EmitterCount] = {"moveParticleEmitter", "staticParticleEmitter",
                                                               "damageParticleEmitter"};

void writeTeam(BitStream* stream, S32 team)
{
   // A team past 7 is logged but still written, cut to its low three bits, so that the fields
   // after it stay in place for the reader: team 9 arrives as 1.
   if (team >= 8)
      Con::errorf("Can only pack 8 unique teams!");
   stream->writeInt(team & 7, Unit::TeamBits);
}

// Three components travel, red first; readColour must take them in the same order and leaves
// anything else in the colour as it was.
void writeColour(BitStream* stream, const ColorF& colour)
{
   stream->write(colour.red);
   stream->write(colour.green);
   stream->write(colour.blue);
}

void readColour(BitStream* stream, ColorF* colour)
{
   stream->read(&colour->red);
   stream->read(&colour->green);
   stream->read(&colour->blue);
}

S32 readRawInt(BitStream* stream)
{
   // Starts at 0 so that a read which stores nothing still gives a defined value.
   U32 value = 0;
   stream->read(&value);
   return S32(value);
}
} // namespace

// --- the unit's update ------------------------------------------------------------------------------

U32 Unit::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The parent's part goes first, as unpackUpdate reads it first. Its result is returned
   // unchanged at the end, so this class asks for none of its own bits to be sent again.
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   Squad* squad = getSquad();
   // The ranged flag and the state go out with every update, whatever the mask says.
   stream->writeFlag(squad && squad->isRanged());
   stream->writeInt(mState & 0xFF, StateBits);

   // writeFlag returns the flag it wrote, so one call both tells the reader whether the block
   // follows and decides whether to write it. Every block below works this way, and unpackUpdate
   // must test the flags in the same order.
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      writeTeam(stream, getTeam());
      stream->write(getMaxDamage());
      writeColour(stream, mTeamColor);
      stream->write(mAnimScale);
      stream->write(mUnitScale);
      stream->writeFlag(mSpirit);
      if (stream->writeFlag(mCustomization != nullptr))
      {
         stream->write(U32(mCustomization->getPatternIndex()));
         stream->write(U32(mCustomization->getHeadIndex()));
         stream->write(U32(mCustomization->getVariationIndex()));
         stream->write(U32(mCustomization->getBaseValue()));
      }
   }

   if (stream->writeFlag(mask & UnitTargetMask))
   {
      stream->writePackedPoint(mDestination, kPointScale);
      // A face target that has no ghost on this connection gives a negative index and is sent as
      // kNoGhost, just like having no target; the client then clears its own.
      const S32 ghost = mFaceTarget ? connection->getGhostIndex(mFaceTarget) : -1;
      stream->writeInt(ghost < 0 ? S32(kNoGhost) : ghost, GhostIndexBits);
      stream->writePackedPoint(mTargetPosition, kPointScale);
   }

   if (stream->writeFlag(mask & ImageMask))
      packImages(connection, mask, stream);

   if (stream->writeFlag(mask & UnitColorMask))
   {
      writeTeam(stream, getTeam());
      writeColour(stream, mTeamColor);
   }

   // Two flags in a row: the first says that the value is present, the second is the value.
   if (stream->writeFlag(mask & UnitSelectableMask))
      stream->writeFlag(mSelectable);

   // The nine values carry no tags, so this list and the one at the end of unpackUpdate must keep
   // the same order.
   if (stream->writeFlag(mask & UnitStatsMask))
      for (F32 value : {mRangedDamage, mRangedSpeed, mRangedDistance, mMeleeDamage, mMeleeSpeed, mMeleeDistance,
                        mSpeed, mHitPoints, mDefence})
         stream->write(value);
   return remaining;
}

void Unit::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   // Taken before the parent reads its part, because the emitter step below compares the damage
   // level before and after this update.
   const F32 damageBefore = getDamageLevel();
   // Reading the parent's part or the images may delete this unit. The pointer then turns null,
   // and no member may be touched after that.
   SimObjectPtr<Unit> self(this);
   Parent::unpackUpdate(connection, stream);
   if (!self || NetConnection::getPacketError()[0])
      return;

   mRanged = stream->readFlag();
   const U32 state = U32(stream->readInt(StateBits));
   // A state no table knows reads as Idle.
   mState = state >= kLowestState && state <= kHighestState ? S32(state) : UnitStateIdle;

   if (stream->readFlag())
   {
      setTeam(stream->readInt(TeamBits));
      F32 maxDamage = 0.0f;
      stream->read(&maxDamage);
      setMaxDamage(maxDamage);
      readColour(stream, &mTeamColor);
      stream->read(&mAnimScale);
      stream->read(&mUnitScale);
      mSpirit = stream->readFlag();
      if (stream->readFlag())
      {
         auto customization = std::make_shared<UnitCustomizeData>();
         customization->patternIndex = U32(readRawInt(stream));
         customization->headIndex = U32(readRawInt(stream));
         customization->variationIndex = U32(readRawInt(stream));
         customization->baseValue = U32(readRawInt(stream));
         // Handed over before applyCustomization, which returns at once while the unit has no
         // customisation.
         setSharedUnitInfo(customization);
         // After a read error the four indices can't be relied on, so no textures are looked up
         // with them.
         if (!stream->hasError())
            applyCustomization();
      }
   }

   if (stream->readFlag())
   {
      stream->readPackedPoint(&mDestination, kPointScale);
      const U32 ghost = U32(stream->readInt(GhostIndexBits));
      // An index that resolves to nothing, or to something other than a scene object, also leaves
      // the target null through the cast.
      if (ghost == kNoGhost)
         mFaceTarget = nullptr;
      else
         mFaceTarget = dynamic_cast<SceneObject*>(connection->resolveGhost(S32(ghost)));
      stream->readPackedPoint(&mTargetPosition, kPointScale);
   }

   if (stream->readFlag())
   {
      unpackImages(connection, stream);
      if (!self || NetConnection::getPacketError()[0] || stream->hasError())
         return;
   }

   // A damage emitter lives from the update that brings a hit to the next
   // update without one.
   ParticleEmitterData* damageData = mUnitData ? mUnitData->emitters[UnitData::DamageEmitter] : nullptr;
   // Damage going from 10 to 25 starts an emitter; a next update that stays at 25, or drops,
   // deletes it. A hit without emitter data takes neither branch and leaves things as they are.
   if (getDamageLevel() > damageBefore && damageData)
   {
      // The emitter of an earlier hit goes first, so that two hits in a row don't leave two
      // running.
      deleteEmitter(mDamageEmitter);
      mDamageEmitter = ParticleEmitter::create(damageData, false);
      if (!mDamageEmitter)
         Con::warnf("Could not register particle emitter for particle of class: %s",
                    mUnitData->getName() ? mUnitData->getName() : "");
   }
   else if (!(getDamageLevel() > damageBefore))
      deleteEmitter(mDamageEmitter);

   if (stream->readFlag())
   {
      setTeam(stream->readInt(TeamBits));
      readColour(stream, &mTeamColor);
   }

   if (stream->readFlag())
      mSelectable = stream->readFlag();

   if (stream->readFlag())
      for (F32* field : {&mRangedDamage, &mRangedSpeed, &mRangedDistance, &mMeleeDamage, &mMeleeSpeed,
                         &mMeleeDistance, &mSpeed, &mHitPoints, &mDefence})
         stream->read(field);
}

// --- the datablock ------------------------------------------------------------------------------------------

void UnitData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(projectile, kTextLength);
   stream->writeString(modelName, kTextLength);
   // The emitters follow as a flag each and, where set, an id counted from FirstId, which keeps
   // the number small enough for its bit field. unpackData adds FirstId back.
   stream->write(mReserved);
   for (ParticleEmitterData* emitter : emitters)
      if (stream->writeFlag(emitter != nullptr))
         stream->writeInt(S32(emitter->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

void UnitData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   projectile = stream->readInternedString(true);
   modelName = stream->readInternedString(true);
   stream->read(&mReserved);
   for (U32 i = 0; i < EmitterCount; ++i)
   {
      // Only the id is known here. The pointer is cleared because preload skips emitters that
      // already have one, and would otherwise keep a stale object; id 0 means no emitter.
      emitters[i] = nullptr;
      emitterIds[i] = stream->readFlag() ? U32(stream->readInt(GameBase::DataBlockIdBits)) + SimDataBlock::FirstId : 0;
   }
}

bool UnitData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   for (U32 i = 0; i < EmitterCount; ++i)
   {
      // Emitters already set as pointers need no lookup, and those without an id stay null.
      if (emitters[i] || emitterIds[i] == 0)
         continue;
      // An id that finds nothing, or an object of another type, is logged and leaves the emitter
      // null. Preload still succeeds, so users of the emitters must check for null.
      emitters[i] = dynamic_cast<ParticleEmitterData*>(Sim::findObject(emitterIds[i]));
      if (!emitters[i])
         Con::errorf("UnitData::preload - Invalid packet, bad datablockId(%s): 0x%x", kEmitterNames[i],
                     emitterIds[i]);
   }
   return true;
}
} // namespace Thaumarchs
