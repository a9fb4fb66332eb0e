/*
 * Keeps a player's unit counts per type and applies the rules for reviving units, undoing a
 * revival and recording a death. Entries come in through addEntry, directly or from an army list,
 * and each is bound there to its registered unit type. The revive and undo paths keep three things
 * in step: the entry's revived count, the total revived and the remaining points. The script
 * methods at the end wrap these calls, some taking a type id and others a unit type object, and
 * use 0, false or empty text as the fallback.
 */
#include "stormgild/unit/unitPool.h"

#include "console/console.h"
#include "console/sim.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/records/patriaUnit.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(UnitPool);

UnitPoolEntry* UnitPool::findEntry(S32 typeId) const
{
   auto found = mEntries.find(typeId);
   return found == mEntries.end() ? nullptr : found->second.get();
}

void UnitPool::addEntry(const std::shared_ptr<UnitPoolEntry>& entry)
{
   // The type must already be registered when the entry arrives; an entry whose id finds no type,
   // or one without start units, is dropped without a message.
   UnitType* type = entry ? UnitType::findById(entry->typeId) : nullptr;
   if (!type || entry->startUnits == 0)
      return;
   Con::errorf("Adding %s to unit pool.", type->getUnitName().c_str());
   entry->unitType = type;
   mEntries.emplace(entry->typeId, entry);
}

void UnitPool::takeArmyUnits(const std::vector<std::shared_ptr<GameServer::PatriaUnit>>& units)
{
   // Fresh entries follow, so the dead and revived counts per type begin at 0 again.
   mEntries.clear();
   for (const auto& unit : units)
   {
      if (!unit)
         continue;
      auto entry = std::make_shared<UnitPoolEntry>();
      entry->typeId = S32(unit->getUnitId());
      entry->startUnits = unit->getFirstAmount();
      entry->units = unit->getAvailableAmount();
      addEntry(entry);
   }
}

void UnitPool::setDead(S32 typeId, S32 dead, S32 reviveCost)
{
   UnitPoolEntry* entry = findEntry(typeId);
   if (!entry)
      return;
   entry->dead = dead;
   entry->reviveCost = reviveCost;
   // Added as unsigned numbers, so a sum beyond the signed range wraps instead of being undefined
   // behaviour.
   mTotalDead = S32(U32(mTotalDead) + U32(dead));
}

std::map<S32, S32> UnitPool::getRevivedCounts() const
{
   // Types without revivals are absent from the map, so a caller must read a missing id as 0.
   std::map<S32, S32> counts;
   for (const auto& [typeId, entry] : mEntries)
      if (entry->revived != 0)
         counts[typeId] = entry->revived;
   return counts;
}

// --- revivals ----------------------------------------------------------------------------------

UnitPoolEntry* UnitPool::findEntryOrReport(S32 typeId) const
{
   UnitPoolEntry* entry = findEntry(typeId);
   if (!entry)
      Con::errorf("Unit not found.");
   return entry;
}

S32 UnitPool::reviveUnit(S32 typeId)
{
   Con::printf("Reviving unit of type %u", U32(typeId));
   UnitPoolEntry* entry = findEntryOrReport(typeId);
   if (!entry)
      return 0;
   // Points are checked before the dead count, and a refusal changes nothing. With 12 points, cost
   // 5, 3 dead and 2 revived, the call leaves 7 points and 3 revived; the next one passes the cost
   // check but fails because 4 is more than 3. The sum is 64-bit so that adding one cannot
   // overflow.
   if (entry->reviveCost > mRevivePoints)
      Con::errorf("Cost (%u) more than revive points (%u)", U32(entry->reviveCost),
                  U32(mRevivePoints));
   else if (S64(entry->revived) + 1 > entry->dead)
      Con::errorf("Too many revived units (%u dead, %u revived)", U32(entry->dead),
                  U32(entry->revived) + 1);
   else
   {
      entry->revived += 1;
      mTotalRevived += 1;
      mRevivePoints = S32(U32(mRevivePoints) - U32(entry->reviveCost));
      Con::errorf("Revive points: %u", U32(mRevivePoints));
   }
   // The count is answered after a refusal too, so a caller must compare it with the earlier count
   // to learn whether a unit was revived.
   return entry->revived;
}

S32 UnitPool::removeRevivedUnit(S32 typeId)
{
   Con::printf("Removing revived unit of type %u", U32(typeId));
   UnitPoolEntry* entry = findEntryOrReport(typeId);
   if (!entry)
      return 0;
   // Both results are worked out in 64 bits and checked before anything is stored. With 12 initial
   // points, 7 left, cost 5 and 3 revived, the undo gives 12 points and 2 revived; another would
   // give 17 points and is refused. The initial points must therefore be set before an undo can
   // succeed.
   S64 points = S64(mRevivePoints) + entry->reviveCost;
   S64 revived = S64(entry->revived) - 1;
   if (points > mInitialRevivePoints)
      Con::errorf("Revive points (%u) would me more than initial revive points (%u)",
                  U32(points), U32(mInitialRevivePoints));
   else if (revived < 0 || revived > entry->dead)
      Con::errorf("Too few revived units (%u dead, %u revived)", U32(entry->dead),
                  U32(revived));
   else
   {
      entry->revived -= 1;
      mRevivePoints = S32(points);
      mTotalRevived -= 1;
      Con::errorf("Revive points: %u", U32(mRevivePoints));
   }
   return entry->revived;
}

void UnitPool::deadUnit(S32 typeId)
{
   // Unlike the revive calls, an unknown type is ignored without an error line.
   UnitPoolEntry* entry = findEntry(typeId);
   if (!entry)
      return;
   // Compared as unsigned numbers, as the counts are kept.
   U32 lost = U32(entry->units) + U32(entry->dead) + 1u;
   // With 10 start units, 2 withheld, 5 units and 2 dead, the sum is 8 and the limit 8, so the
   // dead become 3; a further call reaches 9 and changes nothing.
   if (lost <= U32(entry->startUnits) - U32(entry->withheld))
      entry->dead += 1;
}

// --- list texts ----------------------------------------------------------------------------------

// The type id comes from the entry's unit type; an entry whose type was
// deleted since keeps its own id.
template <class Count>
std::string UnitPool::listText(Count count, bool unsignedCounts) const
{
   // The callback both picks the entry and fills in the number to show. For type 3 with 4 units
   // and type 7 with none, the unit list reads "3\t4\t7\t0", whereas the dead and revived lists
   // leave out types whose count is 0.
   std::string text;
   for (const auto& [typeId, entry] : mEntries)
   {
      S32 shown = 0;
      if (!count(*entry, shown))
         continue;
      S32 id = entry->unitType ? entry->unitType->getUnitId() : typeId;
      if (!text.empty())
         text += "\t";
      text += std::to_string(id) + "\t" +
              (unsignedCounts ? std::to_string(U32(shown)) : std::to_string(shown));
   }
   return text;
}

std::string UnitPool::getUnitList() const
{
   // The comma expression stores the count and then answers true, so types with 0 units are listed
   // too.
   return listText(
      [](const UnitPoolEntry& entry, S32& shown) { return shown = entry.units, true; }, false);
}

std::string UnitPool::getDeadUnitList() const
{
   return listText(
      [](const UnitPoolEntry& entry, S32& shown) { return (shown = entry.dead) > 0; }, true);
}

std::string UnitPool::getRevivedUnitList() const
{
   return listText(
      [](const UnitPoolEntry& entry, S32& shown) { return (shown = entry.revived) > 0; }, true);
}

// --- script methods and functions -----------------------------------------------------------------

namespace
{
// Throws when the text names no unit type object, so it must be called inside guardScriptCall, as
// its callers here do.
UnitType& unitTypeArgument(const char* text)
{
   UnitType* type = nullptr;
   if (!Sim::findObject(text, type) || !type)
      throw Exception(std::string("No unit type ") + text);
   return *type;
}

// The member pointer picks the count to read, so one helper serves several script methods. An
// unknown type id answers 0, which a script cannot tell from a real count of 0.
S32 entryValue(const UnitPool& pool, const char* typeId, S32 UnitPoolEntry::*field)
{
   const UnitPoolEntry* entry = pool.findEntry(strToInt(typeId));
   return entry ? entry->*field : 0;
}
} // namespace

// The argument limits include two leading entries: 2 means no script argument, and 3 means one,
// found in argv[2].
ConsoleMethod(UnitPool, getRevivePoints, S32, 2, 2, "")
{
   return object->getRevivePoints();
}
ConsoleMethod(UnitPool, getMaxRevivePoints, S32, 2, 2, "")
{
   return object->getMaxRevivePoints();
}
ConsoleMethod(UnitPool, getMedicalDiscount, S32, 2, 2, "")
{
   return object->getMedicalDiscount();
}
ConsoleMethod(UnitPool, getTotalDeadUnits, S32, 2, 2, "")
{
   return object->getTotalDead();
}
ConsoleMethod(UnitPool, getTotalRevivedUnits, S32, 2, 2, "")
{
   return object->getTotalRevived();
}
ConsoleMethod(UnitPool, getNumTypes, S32, 2, 2, "")
{
   return S32(object->getEntries().size());
}
ConsoleMethod(UnitPool, getUnitList, const char*, 2, 2, "")
{
   // The list is a temporary string that ends with the expression, so it goes through returnText
   // rather than being returned as a pointer into it.
   return guardScriptCall("Exception while calling UnitPool::getUnitList()", "",
                  [&] { return returnText(object->getUnitList()); });
}
ConsoleMethod(UnitPool, getDeadUnitList, const char*, 2, 2, "")
{
   return guardScriptCall("Exception while calling UnitPool::getDeadUnitList()", "",
                  [&] { return returnText(object->getDeadUnitList()); });
}
ConsoleMethod(UnitPool, getRevivedUnitList, const char*, 2, 2, "")
{
   return guardScriptCall("Exception while calling UnitPool::getRevivedUnitList()", "",
                  [&] { return returnText(object->getRevivedUnitList()); });
}
ConsoleMethod(UnitPool, getNumStartUnits, S32, 3, 3, "")
{
   return guardScriptCall("Exception while calling UnitPool::getNumStartUnits()", 0,
                  [&] { return entryValue(*object, argv[2], &UnitPoolEntry::startUnits); });
}
ConsoleMethod(UnitPool, getNumUnits, S32, 3, 3, "")
{
   return guardScriptCall("Exception while calling UnitPool::getNumUnits()", 0,
                  [&] { return entryValue(*object, argv[2], &UnitPoolEntry::units); });
}
ConsoleMethod(UnitPool, getReviveCost, S32, 3, 3, "")
{
   return guardScriptCall("Exception while calling UnitPool::getReviveCost()", 0,
                  [&] { return entryValue(*object, argv[2], &UnitPoolEntry::reviveCost); });
}
ConsoleMethod(UnitPool, getNumDeadUnits, S32, 3, 3, "")
{
   return guardScriptCall(nullptr, 0, [&] {
      // Takes a unit type object, not the type id that getNumUnits and its neighbours take; the
      // object's unit id then finds the entry.
      const UnitPoolEntry* entry = object->findEntry(unitTypeArgument(argv[2]).getUnitId());
      return entry ? entry->dead : 0;
   });
}
ConsoleMethod(UnitPool, reviveUnit, S32, 3, 3, "")
{
   return guardScriptCall("Error while attempting to revive unit", 0,
                  [&] { return object->reviveUnit(unitTypeArgument(argv[2]).getUnitId()); });
}
ConsoleMethod(UnitPool, removeRevivedUnit, bool, 3, 3, "")
{
   return guardScriptCall("Error while attempting to remove revived unit", false, [&] {
      return object->removeRevivedUnit(unitTypeArgument(argv[2]).getUnitId()) != 0;
   });
}
ConsoleMethod(UnitPool, deadUnit, void, 3, 3, "")
{
   guardScriptCall("Exception while calling UnitPool::deadUnit()", 0, [&] {
      object->deadUnit(strToInt(argv[2]));
      // The value only matches the type of the fallback; the script method itself answers nothing.
      return 0;
   });
}

// Functions of the namespace: argv[0] is the function name.
namespace
{
const char* poolUnitName(SimObject*, S32, const char** argv)
{
   return guardScriptCall("Exception while calling UnitPool::getName()", "", [&] {
      UnitType* type = UnitType::findById(strToInt(argv[1]));
      // An unknown id and a type without an object name both give the empty text.
      return returnText(type && type->getName() ? type->getName() : "");
   });
}

S32 poolUnitType(SimObject*, S32, const char** argv)
{
   UnitType* type = UnitType::findById(strToInt(argv[1]));
   // Answers the simulation object's id, which differs in meaning from the unit type id passed in;
   // 0 means no such type.
   return type ? S32(type->getId()) : 0;
}

void poolCreateDataBlocks(SimObject*, S32, const char**)
{
   guardScriptCall("Exception while calling UnitPool::createDataBlocks()", 0, [] {
      UnitType::createAllDataBlocks();
      return 0;
   });
}

// These are called without a pool object, so the limit of 2 covers the function name and one
// argument, and the limit of 1 below allows no argument.
ConsoleRegistration gPoolUnitName("UnitPool", "getUnitName", poolUnitName, "", 2, 2);
ConsoleRegistration gPoolUnitType("UnitPool", "getUnitType", poolUnitType, "", 2, 2);
ConsoleRegistration gPoolCreateDataBlocks("UnitPool", "createDataBlocks", poolCreateDataBlocks,
                                          "", 1, 1);
} // namespace
} // namespace Thaumarchs
