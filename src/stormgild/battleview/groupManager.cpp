// The control groups and their script functions (namespace GroupManager).
// Recalling a group selects through the selection, whose scripts may delete
// any object: the walk holds each entry by a safe pointer and looks again
// after every step.
#include "stormgild/battleview/groupManager.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "stormgild/battle/building.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <cstdlib>
#include <vector>

namespace Thaumarchs
{
// Remembers numbered groups of objects and brings them back into the selection on request. One
// shared manager, built on first use, serves the script functions, which turn their text into a
// group number and pass -1 for a bad one; getGroup then gives null and nothing happens. Entries
// are stored under the object's id, and those whose object has been deleted are swept out when the
// group is next recalled. The last recalled group and its time are kept so that a quick second
// recall also moves the camera.
std::shared_ptr<GroupManager> GroupManager::getInstance()
{
   static std::shared_ptr<GroupManager> instance(new GroupManager);
   return instance;
}

GroupManager::GroupManager() : mLastTime(Sim::getCurrentTime())
{
   // Every slot gets its own group here, so getGroup gives null only for an index out of range.
   for (auto& group : mGroups)
      group = std::make_shared<GroupManagerGroup>();
}

std::shared_ptr<GroupManagerGroup> GroupManager::getGroup(S32 index) const
{
   return index >= 0 && index < GroupCount ? mGroups[index] : nullptr;
}

void GroupManager::fillGroup(S32 index, SimSet* set)
{
   std::shared_ptr<GroupManagerGroup> group = getGroup(index);
   // Both are checked before the clear, so a missing set leaves the group as it was, while an
   // empty set empties it.
   if (!group || !set)
      return;
   group->entries.clear();
   for (SimObject* member : *set)
      group->entries.emplace(member->getId(), member);
}

// Erases by id from every group, since one object may belong to several; groups without it are
// unaffected.
void GroupManager::removeObject(SimObject* object)
{
   if (object)
      for (auto& group : mGroups)
         group->entries.erase(object->getId());
}

bool GroupManager::selectGroup(S32 index, Selection& selection)
{
   std::shared_ptr<GroupManagerGroup> group = getGroup(index);
   if (!group)
      return false;
   // The selection itself may be deleted by a script while the walk runs, so this pointer is
   // tested before each use of the reference.
   SimObjectPtr<Selection> view(&selection);
   std::vector<SimObjectPtr<SimObject>> members;
   // The walk uses a copy because a script run by a selection step may refill or shrink this same
   // group, which would invalidate an iterator over its entries.
   for (auto& entry : group->entries)
      members.emplace_back(entry.second);
   bool selected = false;
   for (const SimObjectPtr<SimObject>& member : members)
   {
      if (!view)
         break;
      auto* squad = dynamic_cast<Squad*>(member.getObject());
      auto* building = dynamic_cast<Building*>(member.getObject());
      // A squad without units is passed over and does not count as selected; a deleted member
      // fails both casts and is skipped too.
      if (squad && squad->getUnitCount())
         selection.selectSquad(squad);
      else if (building)
         selection.selectBuilding(building);
      else
         continue;
      selected = true;
   }
   std::erase_if(group->entries, [](const auto& entry) { return entry.second.isNull(); });
   // True means that the group exists, not that something was selected. Returning here also leaves
   // the last group and time alone, so a recall that selected nothing does not count as the first
   // of a quick pair.
   if (!selected || !view)
      return true;
   const U32 now = Sim::getCurrentTime();
   // Recalls of one group at 5000 and 5200 are 200 apart, and the camera moves if that is below
   // RecallWindow. The time is renewed afterwards, so a third quick recall moves it again, while
   // recalling another group in between starts over.
   if (index == mLastGroup && now - mLastTime < RecallWindow)
      selection.moveCameraTo(groupPosition(index));
   mLastGroup = index;
   mLastTime = now;
   return true;
}

// The first squad or building found decides the position, a squad through its first unit; nothing
// is averaged. Without either, or with a bad index, the result is the origin.
Point3F GroupManager::groupPosition(S32 index) const
{
   if (std::shared_ptr<GroupManagerGroup> group = getGroup(index))
      for (const auto& entry : group->entries)
      {
         if (auto* squad = dynamic_cast<Squad*>(entry.second.getObject()))
         {
            std::vector<Unit*> units = squad->getUnits();
            return units.empty() ? Point3F(0.0f, 0.0f, 0.0f) : units.front()->getPosition();
         }
         if (auto* building = dynamic_cast<Building*>(entry.second.getObject()))
            return building->getPosition();
      }
   return Point3F(0.0f, 0.0f, 0.0f);
}

// --- script functions --------------------------------------------------------------------------------

namespace
{
// The group number a script names; -1 (no group) for anything but a whole
// number.
S32 groupNumber(const char* text)
{
   char* end = nullptr;
   const long number = std::strtol(text, &end, 10);
   // The end pointer rejects empty text and trailing characters such as "3a", and the range is
   // tested on the long before it is narrowed to S32.
   return end != text && *end == '\0' && number >= 0 && number < GroupManager::GroupCount ? S32(number) : -1;
}

void groupSetGroup(SimObject*, S32, const char** argv)
{
   SimSet* set = nullptr;
   if (Sim::findObject(argv[2], set))
      GroupManager::getInstance()->fillGroup(groupNumber(argv[1]), set);
}

// Adds the group to what is already selected, unlike selectGroupFromKeyboard, which clears first.
void groupAddToSelection(SimObject*, S32, const char** argv)
{
   if (Selection* selection = Selection::getActive())
      GroupManager::getInstance()->selectGroup(groupNumber(argv[1]), *selection);
}

void groupSelectFromKeyboard(SimObject*, S32, const char** argv)
{
   // Clearing may run scripts that delete the selection, so it is held by a safe pointer and
   // tested again before the recall.
   SimObjectPtr<Selection> selection = Selection::getActive();
   if (selection)
      selection->clearSelection();
   if (selection)
      GroupManager::getInstance()->selectGroup(groupNumber(argv[1]), *selection);
}

void groupRemoveSquad(SimObject*, S32, const char** argv)
{
   Squad* squad = nullptr;
   if (Sim::findObject(argv[1], squad))
      GroupManager::getInstance()->removeObject(squad);
}

void groupAddGroupToGroup(SimObject*, S32, const char**)
{
}

// The argument counts include the function's own name in argv[0], so 3 means exactly two script
// arguments.
ConsoleRegistration gGroupSetGroup("GroupManager", "setGroup", groupSetGroup, "(group, set)", 3, 3);
ConsoleRegistration gGroupAddToSelection("GroupManager", "addGroupToSelection", groupAddToSelection, "(group)", 2,
                                         2);
ConsoleRegistration gGroupSelectFromKeyboard("GroupManager", "selectGroupFromKeyboard", groupSelectFromKeyboard,
                                             "(group)", 2, 2);
ConsoleRegistration gGroupRemoveSquad("GroupManager", "removeSquad", groupRemoveSquad, "(squad)", 2, 2);
ConsoleRegistration gGroupAddGroupToGroup("GroupManager", "addGroupToGroup", groupAddGroupToGroup, "", 2, 2);
} // namespace
} // namespace Thaumarchs
