// Thaumarchs::Squad on the wire: the host writes the squad's state into a
// connection's ghost update by the update mask; the client reads it.
//
// After GameBase's part, in order (32 = the four bytes of the value):
//   stats block's part (SquadStats::packUpdate)
//   1 in combat
//   1 [32 morale loss]                                          0x400
//   1 [32 unit type id, 32 spawn template id, text unit name,   0x2
//      text display name, text portrait, ability list, 32 modifier
//      count, 32 initial unit count, 32 scan range, 32 display order,
//      32 unit value, 1 morale enabled, 32 player id, 32 spawn id,
//      1 controllable]
//   1 [1 attack, 1 abilities, 1 movement enabled, 1 invulnerable,
//      1 immune]                                                0x800
//   1 [4 unit count, per unit 12 ghost index]                   0x1000
//   ability list's change part                                  always
//   1 [32 threat, life steal, critical, dodge, maximum morale,
//      morale regeneration, morale loss, armour piercing melee,
//      armour piercing ranged]                                  0x200
//   1 [1 controllable]                                          0x8000
//   1 [12 bonus objective's ghost index]                        0x4000
//   1 [12 target squad's ghost index]                           0x2000
//   1 hold position                                             always
//   1 [8 N, N points of 32 x, 32 y: the last destination when the squad
//      has a commander, then the queued destinations]           0x40000
// A ghost index of all ones (-1) names nothing.
//
// A set naming an object that has no ghost on the connection yet is
// written again later (the unit set, the target, the bonus objective). A
// unit set read before its units' ghosts arrived (a ghost-always squad is
// read before the units made after it) keeps the indices it could not
// resolve, and the client squad takes those units in as their ghosts come.
#include "stormgild/unit/squad/squad.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unit.h"

#include <algorithm>

namespace Thaumarchs
{
namespace
{
constexpr U32 kUnitCountBits = 4;
constexpr U32 kIndexBits = 12;
constexpr S32 kNoIndex = (1 << kIndexBits) - 1;
constexpr U32 kPathCountBits = 8;

// The connection's ghost index of object (-1 for none), and whether the
// client may not hold that ghost when it reads this update. Until the client
// is ready for ghosts, the scope-always objects are still arriving as events
// that it loads in order, so an index naming one of them may be read before
// that object is loaded: the reference goes again once ghosting runs.
S32 ghostIndexFor(NetConnection* connection, NetObject* object, bool* unresolved)
{
   const S32 index = object ? connection->getGhostIndex(object) : -1;
   *unresolved = object && (index < 0 || !connection->isGhosting());
   return index;
}

void writeIndex(BitStream* stream, S32 index)
{
   stream->writeInt(index < 0 ? kNoIndex : index, kIndexBits);
}

NetObject* readIndexed(NetConnection* connection, BitStream* stream)
{
   const S32 index = stream->readInt(kIndexBits);
   return index == kNoIndex ? nullptr : connection->resolveGhost(index);
}

void writeRaw(BitStream* stream, F32 value)
{
   stream->write(value);
}

F32 readRawF32(BitStream* stream)
{
   F32 value = 0.0f;
   stream->read(&value);
   return value;
}

S32 readRawS32(BitStream* stream)
{
   S32 value = 0;
   stream->read(&value);
   return value;
}

std::string readText(BitStream* stream)
{
   char buffer[256] = {};
   stream->readString(buffer);
   return buffer;
}
} // namespace

void Squad::setControllable(bool on)
{
   if (mControllable == on)
      return;
   mControllable = on;
   markHost(ControllableMask);
}

U32 Squad::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   U32 remaining = Parent::packUpdate(connection, mask, stream);
   mStats.packUpdate(mask, stream, connection);
   stream->writeFlag(mInCombat);
   if (stream->writeFlag(mask & MoraleMask))
      writeRaw(stream, mMoraleLoss);
   if (stream->writeFlag(mask & InitialUpdateMask))
      packInitial(stream);
   if (stream->writeFlag(mask & EnableMask))
   {
      stream->writeFlag(mAttackEnabled);
      stream->writeFlag(mAbilitiesEnabled);
      stream->writeFlag(mMovementEnabled);
      stream->writeFlag(mInvulnerable);
      stream->writeFlag(mImmune);
   }
   if (stream->writeFlag(mask & UnitsMask))
      packUnitSet(connection, stream, &remaining);
   mAbilityList.packState(stream);
   if (stream->writeFlag(mask & SquadValuesMask))
      for (F32 value : {mThreat, mLifeSteal, mCritical, mDodge, mMaxMorale, mMoraleRegen, mMoraleLoss,
                        mArmourPiercingMelee, mArmourPiercingRanged})
         writeRaw(stream, value);
   if (stream->writeFlag(mask & ControllableMask))
      stream->writeFlag(mControllable);
   if (stream->writeFlag(mask & BonusObjectiveMask))
   {
      bool unresolved = false;
      writeIndex(stream, ghostIndexFor(connection, dynamic_cast<NetObject*>(mBonusObjective.getObject()), &unresolved));
      if (unresolved)
         remaining |= BonusObjectiveMask;
   }
   if (stream->writeFlag(mask & TargetMask))
   {
      bool unresolved = false;
      writeIndex(stream, ghostIndexFor(connection, mTargetSquad, &unresolved));
      if (unresolved)
         remaining |= TargetMask;
   }
   stream->writeFlag(mHoldPosition);
   if (stream->writeFlag(mask & PathMask))
      packPath(stream);
   return remaining;
}

void Squad::packInitial(BitStream* stream)
{
   stream->write(mUnitTypeId);
   stream->write(mSpawnTemplateId);
   stream->writeString(mUnitName.c_str());
   stream->writeString(mDisplayName.c_str());
   stream->writeString(mPortraitName.c_str());
   mAbilityList.packAbilities(stream);
   stream->write(mModifierCount);
   stream->write(mInitialUnitCount);
   writeRaw(stream, mScanRange);
   stream->write(mDisplayOrder);
   stream->write(mUnitValue);
   stream->writeFlag(mMoraleEnabled);
   stream->writeInt(mPlayerId, 32);
   stream->write(mSpawnId);
   stream->writeFlag(mControllable);
}

void Squad::packUnitSet(NetConnection* connection, BitStream* stream, U32* remaining)
{
   std::vector<Unit*> units = getUnits();
   if (units.size() > MaxUnits)
      units.resize(MaxUnits);
   stream->writeInt(S32(units.size()), kUnitCountBits);
   for (Unit* unit : units)
   {
      bool unresolved = false;
      writeIndex(stream, ghostIndexFor(connection, unit, &unresolved));
      if (unresolved)
         *remaining |= UnitsMask;
   }
}

void Squad::packPath(BitStream* stream) const
{
   const bool withCommander = getCommander() != nullptr;
   const U32 queued = std::min<U32>(U32(mQueuedDestinations.size()), (1u << kPathCountBits) - 2);
   stream->writeInt(S32(queued + (withCommander ? 1 : 0)), kPathCountBits);
   if (withCommander)
   {
      writeRaw(stream, mLastDestination.x);
      writeRaw(stream, mLastDestination.y);
   }
   for (U32 i = 0; i < queued; ++i)
   {
      writeRaw(stream, mQueuedDestinations[i].x);
      writeRaw(stream, mQueuedDestinations[i].y);
   }
}

void Squad::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   const bool recalculate = mStats.unpackUpdate(stream, connection);
   mInCombat = stream->readFlag();
   if (stream->readFlag())
      mMoraleLoss = readRawF32(stream);
   if (stream->readFlag())
      unpackInitial(stream);
   if (stream->readFlag())
   {
      mAttackEnabled = stream->readFlag();
      mAbilitiesEnabled = stream->readFlag();
      mMovementEnabled = stream->readFlag();
      mInvulnerable = stream->readFlag();
      mImmune = stream->readFlag();
   }
   if (stream->readFlag())
      unpackUnitSet(connection, stream);
   mAbilityList.unpackState(stream);
   if (stream->readFlag())
      for (F32* value : {&mThreat, &mLifeSteal, &mCritical, &mDodge, &mMaxMorale, &mMoraleRegen, &mMoraleLoss,
                         &mArmourPiercingMelee, &mArmourPiercingRanged})
         *value = readRawF32(stream);
   if (stream->readFlag())
      mControllable = stream->readFlag();
   if (stream->readFlag())
      mBonusObjective = readIndexed(connection, stream);
   if (stream->readFlag())
      setTarget(dynamic_cast<Squad*>(readIndexed(connection, stream)));
   mHoldPosition = stream->readFlag();
   if (stream->readFlag())
      unpackPath(stream);
   if (recalculate && !stream->hasError())
      mStats.recalculate();
}

void Squad::unpackInitial(BitStream* stream)
{
   mUnitTypeId = readRawS32(stream);
   mSpawnTemplateId = readRawS32(stream);
   mUnitName = readText(stream);
   mDisplayName = readText(stream);
   mPortraitName = readText(stream);
   mAbilityList.unpackAbilities(stream);
   mModifierCount = readRawS32(stream);
   mInitialUnitCount = readRawS32(stream);
   mScanRange = readRawF32(stream);
   mDisplayOrder = readRawS32(stream);
   mUnitValue = readRawS32(stream);
   mMoraleEnabled = stream->readFlag();
   mPlayerId = stream->readInt(32);
   mSpawnId = readRawS32(stream);
   mControllable = stream->readFlag();
}

void Squad::unpackUnitSet(NetConnection* connection, BitStream* stream)
{
   // Members of the previous set still waiting join first: a unit that has
   // left the squad since (it died) still belongs to it for its last tick.
   joinPendingUnits();
   mUnits.clear();
   mPendingUnitIndices.clear();
   mPendingConnection = connection;
   const U32 count = U32(stream->readInt(kUnitCountBits));
   for (U32 i = 0; i < count && !stream->hasError(); ++i)
   {
      // Every index is looked up: the first scope-always object's index is
      // all ones too, and a unit the host could not name yet comes again.
      const S32 index = stream->readInt(kIndexBits);
      auto* unit = dynamic_cast<Unit*>(connection->resolveGhost(index));
      if (unit)
         joinUnit(unit);
      else
         mPendingUnitIndices.push_back(index);
   }
}

void Squad::joinUnit(Unit* unit)
{
   if (holdsUnit(unit))
      return;
   mUnits.emplace_back(unit);
   mHadUnits = true;
   if (ThaumarchsConnection* owner = unit->getUnitConnection())
      mOwningConnection = owner;
   if (unit->getSquad() != this)
      unit->setSquad(this);
}

void Squad::joinPendingUnits()
{
   NetConnection* connection = mPendingConnection;
   if (mPendingUnitIndices.empty() || !connection)
      return;
   std::vector<S32> waiting;
   for (S32 index : mPendingUnitIndices)
   {
      auto* unit = dynamic_cast<Unit*>(connection->resolveGhost(index));
      if (unit)
         joinUnit(unit);
      else
         waiting.push_back(index);
   }
   mPendingUnitIndices = std::move(waiting);
}

void Squad::unpackPath(BitStream* stream)
{
   mPathDisplay.clear();
   WaypointMarker* marker = mWaypointMarker;
   if (marker)
      marker->clearFlags();
   const U32 count = U32(stream->readInt(kPathCountBits));
   for (U32 i = 0; i < count && !stream->hasError(); ++i)
   {
      const F32 x = readRawF32(stream);
      const F32 y = readRawF32(stream);
      mPathDisplay.emplace_back(x, y, 0.0f);
      if (marker)
         marker->addFlag(mPathDisplay.back());
   }
}
} // namespace Thaumarchs
