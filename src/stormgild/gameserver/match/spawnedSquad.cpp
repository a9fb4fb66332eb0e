/*
 * Decodes the stream's spawn records into plain fields, field by field. A derived read first lets
 * its base take the shared front of the record, so a mob template passes through SpawnedSquad and
 * SpawnedMobSquad before its own part. The fields carry no tags: the order of the reads is the
 * layout, and moving one shifts everything behind it. Lists are appended to without being cleared,
 * so reading twice into one object would join both records.
 */
#include "stormgild/gameserver/match/spawnedSquad.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <algorithm>

namespace Thaumarchs::GameServer
{
void MobOrderRecord::read(NetworkStream& stream)
{
   mKind = stream.readU8();
   switch (mKind)
   {
   case Patrol:
      mRadius = stream.readF32();
      break;
   case Aggressive:
   case Move:
      mTargetId = stream.readU32();
      break;
   case SwapTeam:
      mNewTeam = stream.readS32();
      mTeamFlag = stream.readBool();
      break;
   // Kinds without a body, unknown ones included, read nothing here; the first flag then follows
   // the kind byte directly.
   default:
      break;
   }
   mFirstFlag = stream.readBool();
   mDuration = stream.readF32();
   if (mDuration == 0.0f)
      mDuration = DefaultDuration;
   mSecondFlag = stream.readBool();
   for (U32 n = stream.readCount(8); n > 0; --n)
   {
      // Read on its own line because C++ leaves the order of function arguments open: two reads
      // inside one call could swap the pair.
      U32 first = stream.readU32();
      mPoints.emplace_back(first, stream.readU32());
   }
}

void SpawnedSquad::read(NetworkStream& stream)
{
   mSquadId = stream.readU32();
   mOwnerPlayerId = stream.readU32();
   mSquadTypeId = stream.readU32();
   // The number handed to the count is the smallest size of one element in bytes: 4 for an id, 8
   // for a unit's two ids.
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mAbilityIds.push_back(stream.readU32());
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mModifierIds.push_back(stream.readU32());
   for (U32 n = stream.readSignedCount(8); n > 0; --n)
   {
      SpawnedUnit unit;
      unit.mUnitId = stream.readU32();
      unit.mUnitTypeId = stream.readU32();
      mUnits.push_back(unit);
   }
}

void SpawnedMobSquad::read(NetworkStream& stream)
{
   SpawnedSquad::read(stream);
   mActionPointId = stream.readU32();
   mTeamSwapped = stream.readBool();
   mSecondFlag = stream.readBool();
   // The shortest order: kind, two flags, duration and a point count.
   for (U32 n = stream.readSignedCount(11); n > 0; --n)
      mOrders.emplace_back().read(stream);
}

void SpawnedMobTemplate::read(NetworkStream& stream)
{
   SpawnedMobSquad::read(stream);
   mTemplateId = stream.readU32();
   mName = stream.readString();
   mValue = stream.readU32();
   mStats.read(stream);
   mColour = stream.readColorF();
   mValueA = stream.readF32();
   mValueB = stream.readF32();
   mValueC = stream.readS32();
   mValueD = stream.readS32();
   mValueE = stream.readF32();
   mValueF = stream.readF32();
   mValueG = stream.readF32();
   mLevel = stream.readU32();
   for (U32 n = stream.readCount(12); n > 0; --n)
   {
      auto behaviour = std::make_shared<MobBehaviour>();
      behaviour->mType = stream.readU32();
      behaviour->mValue = stream.readF32();
      // Clamped, not refused: an index of 7 is stored as 4.
      behaviour->mIndex = std::min(stream.readU32(), MobBehaviour::MaxIndex);
      mBehaviours.push_back(std::move(behaviour));
   }
}

void SpawnedSpiritSquad::read(NetworkStream& stream)
{
   SpawnedSquad::read(stream);
   // Without the flag the record ends here and mCustomization stays empty.
   if (!stream.readBool())
      return;
   mCustomization = std::make_shared<UnitCustomizeData>();
   mCustomization->unpack(stream);
}

void SpawnedArmyUnitTemplate::read(NetworkStream& stream)
{
   SpawnedSquad::read(stream);
   mTemplateId = stream.readU32();
   mSquadName = stream.readString();
   mValue = stream.readU32();
   mStats.read(stream);
   mValueA = stream.readU32();
   mValueB = stream.readU32();
   mValueC = stream.readU32();
   mValueD = stream.readS32();
   mValueE = stream.readF32();
   mValueF = stream.readF32();
   mValueG = stream.readF32();
}
} // namespace Thaumarchs::GameServer
