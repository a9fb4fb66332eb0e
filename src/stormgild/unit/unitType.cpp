/*
 * Decodes unit types from the game server's stream, keeps the match's types findable by id and
 * hands them to scripts. A type is filled by read or by its setters, and neither enters it:
 * registerType has to follow before findById can return it or createAllDataBlocks can reach it.
 * The registry holds object pointers that turn null when a type is deleted elsewhere, so the
 * lookups and loops here allow for null entries. The script methods at the end forward to the
 * getters, some through a conversion to text or to whole numbers.
 */
#include "stormgild/unit/unitType.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/numberConversion.h"
#include "stormgild/utility/scriptResult.h"

#include <map>
#include <vector>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(UnitType);

namespace
{
// The types of the current match by id; an entry clears itself when its
// type is deleted.
std::map<S32, SimObjectPtr<UnitType>>& registry()
{
   static std::map<S32, SimObjectPtr<UnitType>> types;
   return types;
}

F32 colourComponent(GameServer::NetworkStream& stream)
{
   // Maps a byte onto 0..1: 255 gives 1.0 and 51 gives 0.2.
   return F32(stream.readU8()) / 255.0f;
}
} // namespace

// The order of the reads is the record format. With empty texts they add up to MinRecordBytes: 10
// bytes of string lengths, 4 for the two s16, 48 of stats, 22 four-byte values (88) and 3 of
// colour make 153. Fields are assigned as they arrive, so an exception midway leaves the earlier
// ones changed.
void UnitType::read(GameServer::NetworkStream& stream)
{
   mUnitName = stream.readString();
   mUnitIcon = stream.readString();
   mUnitModel = stream.readString();
   mProjectile = stream.readString();
   mFifthText = stream.readString();
   // The cast to S16 comes before the widening to S32, so 0xFFFF becomes -1 and not 65535.
   mUnitCost = S16(stream.readU16());
   mSortValue = S16(stream.readU16());
   mStats.read(stream);
   mSpreadFactor = stream.readF32();
   mChaseRangeFactor = stream.readF32();
   mUnitScale = stream.readF32();
   mSquadUnitCount = stream.readS32();
   // The read must stay although its result is dropped: without it the unit id and all later
   // fields would start four bytes early.
   stream.readS32(); // carries nothing the client keeps
   mUnitId = stream.readS32();
   mValueB = stream.readF32();
   mSelectionBoxX = stream.readF32();
   mSelectionBoxY = stream.readF32();
   mSelectionBoxZ = stream.readF32();
   mSelectionBoxOffset = stream.readF32();
   mValueG = stream.readS32();
   mScanRange = stream.readF32();
   mValueD = stream.readS32();
   mLeaderKind = stream.readS32();
   mValueE = stream.readS32();
   mValueF = stream.readS32();
   mAnimSpeed = stream.readF32();
   mSpawnKind = stream.readS32();
   mColour.red = colourComponent(stream);
   mColour.green = colourComponent(stream);
   mColour.blue = colourComponent(stream);
   mGroupTypeId = stream.readS32();
   mValueJ = stream.readS32();
   mValueI = stream.readF32();
}

// --- registry ------------------------------------------------------------------------------

bool UnitType::registerType(UnitType* type)
{
   if (!type)
      return false;
   // For a new id operator[] inserts a null entry. The entry of a deleted type is null as well, so
   // its id can be entered again, while a living type keeps its place.
   SimObjectPtr<UnitType>& entry = registry()[type->getUnitId()];
   if (entry)
      return false;
   // The key is the id held at this moment; a later setUnitId does not move the entry.
   entry = type;
   // An entered type without a group of its own goes to the root group, so
   // that the simulation's end deletes it when no clearRegistry did.
   if (!type->getGroup())
      if (SimGroup* root = Sim::getRootGroup())
         root->addObject(type);
   return true;
}

UnitType* UnitType::findById(S32 unitId)
{
   // Uses find and not operator[], so that asking for an unknown id adds no entry. The result is
   // null for a deleted type too.
   auto found = registry().find(unitId);
   return found == registry().end() ? nullptr : found->second.getObject();
}

void UnitType::clearRegistry()
{
   // Each deletion may reach the registry: it is emptied first.
   std::vector<SimObjectPtr<UnitType>> types;
   // The copies are object pointers as well: if deleting one type also deletes another, the
   // latter's copy reads null below and is not deleted twice.
   for (auto& entry : registry())
      types.push_back(entry.second);
   registry().clear();
   for (SimObjectPtr<UnitType>& held : types)
      if (UnitType* type = held)
         type->deleteObject();
}

void UnitType::createAllDataBlocks()
{
   // Runs before the registry is copied, so types that this script function registers still get
   // their datablocks below.
   Con::executef(1, "createSquadDataBlock");
   // A script may delete types while their datablocks are made.
   std::map<S32, SimObjectPtr<UnitType>> types = registry();
   // Walks the copy in ascending id order. A type deleted by an earlier script call reads null and
   // is passed over; one registered during the loop gets no call here.
   for (auto& entry : types)
      if (UnitType* type = entry.second)
         type->createUnitDataBlock();
}

bool UnitType::createUnitDataBlock()
{
   Con::executefObject(this, 1, "createUnitDataBlock");
   // True whatever the script method did; its result is not looked at.
   return true;
}

// --- leaders -----------------------------------------------------------------------------------

void UnitType::playLeaderSound() const
{
   Con::evaluatef("PlayInterfaceSoundLeader( %d, %d );", mSpawnKind, mLeaderKind);
}

bool UnitType::isSpecialSpawn() const
{
   // Both values have to match: spawn kind 3 with leader kind 4 is special, 2 with 4 is not.
   bool special =
      (mSpawnKind == 1 || mSpawnKind == 3) && (mLeaderKind == 4 || mLeaderKind == 5);
   Con::printf("Special unit spawn: %d, %d - %d", mSpawnKind, mLeaderKind, S32(special));
   return special;
}

// --- script methods ------------------------------------------------------------------------

ConsoleMethod(UnitType, getUnitId, S32, 2, 2, "")
{
   return object->getUnitId();
}
ConsoleMethod(UnitType, getUnitName, const char*, 2, 2, "")
{
   return returnText(object->getUnitName());
}
ConsoleMethod(UnitType, getUnitCost, S32, 2, 2, "")
{
   return object->getUnitCost();
}
ConsoleMethod(UnitType, getSortValue, S32, 2, 2, "")
{
   return object->getSortValue();
}
ConsoleMethod(UnitType, getUnitIcon, const char*, 2, 2, "")
{
   return returnText(object->getUnitIcon());
}
ConsoleMethod(UnitType, getUnitModel, const char*, 2, 2, "")
{
   return returnText(object->getUnitModel());
}
ConsoleMethod(UnitType, getProjectile, const char*, 2, 2, "")
{
   return returnText(object->getProjectile());
}
ConsoleMethod(UnitType, getDatablockPrefix, const char*, 2, 2, "")
{
   return returnText(object->getDatablockPrefix());
}

// Stats shown as whole numbers are truncated toward zero.
#define THAUM_UNIT_STAT_METHOD(method, stat)                                                       \
   ConsoleMethod(UnitType, method, S32, 2, 2, "")                                                  \
   {                                                                                               \
      return truncateToS32(object->getStats().get##stat());                                        \
   }
THAUM_UNIT_STAT_METHOD(getRangedDamage, RangedDamage)
THAUM_UNIT_STAT_METHOD(getRangedSpeed, RangedSpeed)
THAUM_UNIT_STAT_METHOD(getMeleeDamage, MeleeDamage)
THAUM_UNIT_STAT_METHOD(getMeleeSpeed, MeleeSpeed)
THAUM_UNIT_STAT_METHOD(getUnitSpeed, Speed)
THAUM_UNIT_STAT_METHOD(getHitPoints, HitPoints)
#undef THAUM_UNIT_STAT_METHOD

#define THAUM_UNIT_FLOAT_METHOD(method, value)                                                     \
   ConsoleMethod(UnitType, method, F32, 2, 2, "")                                                  \
   {                                                                                               \
      return object->value;                                                                        \
   }
THAUM_UNIT_FLOAT_METHOD(getRangedDistance, getStats().getRangedDistance())
THAUM_UNIT_FLOAT_METHOD(getMeleeDistance, getStats().getMeleeDistance())
THAUM_UNIT_FLOAT_METHOD(getSpreadFactor, getSpreadFactor())
THAUM_UNIT_FLOAT_METHOD(getChaseRangeFactor, getChaseRangeFactor())
THAUM_UNIT_FLOAT_METHOD(getUnitScale, getUnitScale())
THAUM_UNIT_FLOAT_METHOD(getSelectionBoxX, getSelectionBoxX())
THAUM_UNIT_FLOAT_METHOD(getSelectionBoxY, getSelectionBoxY())
THAUM_UNIT_FLOAT_METHOD(getSelectionBoxZ, getSelectionBoxZ())
THAUM_UNIT_FLOAT_METHOD(getSelectionBoxOffset, getSelectionBoxOffset())
THAUM_UNIT_FLOAT_METHOD(getVision, getVision())
THAUM_UNIT_FLOAT_METHOD(getAnimSpeed, getAnimSpeed())
#undef THAUM_UNIT_FLOAT_METHOD
} // namespace Thaumarchs
