// GroupManager: the battle's ten control groups. Scripts fill a group from a
// set (GroupManager::setGroup) and recall it by number into the battle
// view's selection; recalling the same group twice within RecallWindow ms of
// simulation time also moves the battle camera to the group. Groups keep
// their entries across battles until the objects are deleted. One instance,
// made on first use. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

#include <array>
#include <map>
#include <memory>

class SimSet;

namespace Thaumarchs
{
class Selection;

// One control group: squads or buildings by id, visited in ascending id
// order; an entry's reference clears when its object is deleted.
class GroupManagerGroup
{
public:
   std::map<U32, SimObjectPtr<SimObject>> entries;
};

class GroupManager
{
public:
   static constexpr S32 GroupCount = 10;
   static constexpr U32 RecallWindow = 250;

   static std::shared_ptr<GroupManager> getInstance();
   // Null outside 0-9.
   std::shared_ptr<GroupManagerGroup> getGroup(S32 index) const;
   // The group holds the set's members (nothing for a bad index or no set).
   void fillGroup(S32 index, SimSet* set);
   void removeObject(SimObject* object);
   // Recalls the group into selection; false for a bad index.
   bool selectGroup(S32 index, Selection& selection);
   // The first live squad's first unit (or (0, 0, 0) when it has none), else
   // the first live building; (0, 0, 0) without either.
   Point3F groupPosition(S32 index) const;

private:
   GroupManager();

   std::array<std::shared_ptr<GroupManagerGroup>, GroupCount> mGroups;
   S32 mLastGroup = -1;
   U32 mLastTime = 0;
};
} // namespace Thaumarchs
