// Sets, groups and the set iterator.
#include "console/simObjects/simSet.h"
#include "console/simObjects/simAdding.h"

#include "core/stream.h"
#include "core/stringTable.h"
#include "platform/platformThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

IMPLEMENT_CONOBJECT(SimSet);
IMPLEMENT_CONOBJECT(SimGroup);

namespace
{
// Splits "a/b/c" into the interned first part (null when never interned) and
// the rest after the '/' (null when none).
StringTableEntry firstPathPart(const char* path, const char*& rest)
{
   const char* slash = std::strchr(path, '/');
   rest = slash ? slash + 1 : nullptr;
   return slash ? StringTable::lookupN(path, S32(slash - path)) : StringTable::lookup(path);
}

SimObject* continuePath(SimObject* found, const char* rest)
{
   return found && rest ? found->findObjectByPath(rest) : found;
}
} // namespace

// --- SimMemberList ------------------------------------------------------------------------

void SimMemberList::erase(U32 index)
{
   if (index >= size()) return;
   if (index >= size() / 2)
      return mSlots.erase(mHead + index);
   SimObject** front = mSlots.begin() + mHead;
   std::memmove(front + 1, front, index * sizeof(SimObject*));
   mHead++;
   // The spare slots are given back once they are most of the vector.
   if (mHead >= 16 && mHead * 2 >= mSlots.size())
   {
      std::memmove(mSlots.begin(), mSlots.begin() + mHead, size() * sizeof(SimObject*));
      mSlots.decrement(mHead);
      mHead = 0;
   }
}

// --- SimSet ------------------------------------------------------------------------------

SimSet::SimSet() = default;

SimSet::~SimSet() = default;

// Nothing joins a set on its way out, and an object on its way out joins
// nothing (scripts run during removals may try): the removal has already
// walked the members, or left every set, so the newcomer would stay behind
// as a freed member, or be freed without leaving the simulation.
void SimSet::addObject(SimObject* object)
{
   if (object->isRemoved() || isRemoved())
      return;
   QuickMutex::Holder lock(mMutex);
   if (!objectList.contains(object))
      objectList.push_back(object);
   deleteNotify(object);
}

bool SimSet::eraseMember(SimObject* object)
{
   S32 index = indexOf(object);
   if (index >= 0)
      objectList.erase(U32(index));
   return index >= 0;
}

void SimSet::removeObject(SimObject* object)
{
   QuickMutex::Holder lock(mMutex);
   eraseMember(object);
   clearNotify(object);
}

void SimSet::pushBackObject(SimObject* object)
{
   QuickMutex::Holder lock(mMutex);
   eraseMember(object);
   objectList.push_back(object);
   deleteNotify(object);
}

void SimSet::popBackObject()
{
   QuickMutex::Holder lock(mMutex);
   if (objectList.empty())
      return;
   SimObject* object = objectList.last();
   objectList.pop_back();
   clearNotify(object);
}

bool SimSet::reorderChild(SimObject* object, SimObject* target)
{
   QuickMutex::Holder lock(mMutex);
   S32 index = indexOf(object);
   if (index < 0)
      return false;
   if (object == target)
      return true;
   if (target && indexOf(target) < 0)
      return false;
   objectList.erase(U32(index));
   if (target)
      objectList.insert(U32(indexOf(target)), object);
   else
      objectList.push_back(object);
   return true;
}

Vector<SimObject*> SimSet::sortedById() const
{
   Vector<SimObject*> sorted;
   sorted.reserve(objectList.size());
   for (SimObject* member : objectList)
      sorted.push_back(member);
   std::sort(sorted.begin(), sorted.end(),
             [](SimObject* a, SimObject* b) { return a->getId() < b->getId(); });
   return sorted;
}

void SimSet::onRemove()
{
   QuickMutex::Holder lock(mMutex);
   Vector<SimObject*> sorted = sortedById();
   for (U32 i = sorted.size(); i-- > 0;)
      clearNotify(sorted[i]);
   Parent::onRemove();
}

SimObject* SimSet::findObjectByPath(const char* path)
{
   const char* rest;
   StringTableEntry name = firstPathPart(path, rest);
   if (!name)
      return nullptr;
   SimObject* found = nullptr;
   {
      QuickMutex::Holder lock(mMutex);
      for (SimObject* member : objectList)
         if (member->getName() == name)
         {
            found = member;
            break;
         }
   }
   return continuePath(found, rest);
}

void SimSet::writeObject(Stream& stream, U32 tabStop, U32 flags)
{
   QuickMutex::Holder lock(mMutex);
   bool selfToo = !(flags & SelectedOnly) || isSelected();
   U32 memberTab = selfToo ? tabStop + 1 : tabStop;
   if (selfToo)
   {
      char header[512];
      std::snprintf(header, sizeof(header), "%*snew %s(%s) {\r\n", S32(tabStop * 3), "",
                    getClassName(), getScriptWritableName());
      stream.writeBytes(U32(std::strlen(header)), header);
      writeFields(stream, tabStop + 1);
      if (!objectList.empty())
         stream.writeBytes(2, "\r\n");
   }
   for (SimObject* member : objectList)
      member->writeObject(stream, memberTab, flags);
   if (selfToo)
   {
      std::string close(tabStop * 3, ' ');
      close += "};\r\n";
      stream.writeBytes(U32(close.size()), close.c_str());
   }
}

// --- SimGroup --------------------------------------------------------------------------------

SimGroup::SimGroup() : nameDictionary(false) {}

// Members leave the name dictionary, then are destroyed from the highest id
// down. A member whose own deletion is under way (its onRemove deleted this
// group) only leaves: that deletion destroys it.
SimGroup::~SimGroup()
{
   for (SimObject* member : objectList)
      nameDictionary.remove(member);
   Vector<SimObject*> sorted = sortedById();
   objectList.clear();
   for (U32 i = sorted.size(); i-- > 0;)
   {
      sorted[i]->mGroup = nullptr;
      // A member whose registration is still running its onAdd (which
      // deleted this group) is deleted by that registration instead.
      if (!sorted[i]->isDeleted() && !Sim::deferDeletionWhileAdding(sorted[i]))
         delete sorted[i];
   }
}

// A group that holds this one would then own itself through a cycle that
// nothing deletes.
bool SimGroup::wouldHoldItself(SimObject* object) const
{
   // Only this group or one of the groups holding it would: a walk up from
   // here, with no test of the object's class (objects are added often).
   const SimObject* walk = this;
   while (walk && walk != object)
      walk = walk->getGroup();
   if (!walk)
      return false;
   Con::errorf("SimGroup::addObject - (%d) can't add (%d), a group that holds it!",
               S32(getId()), S32(object->getId()));
   return true;
}

void SimGroup::addObject(SimObject* object)
{
   if (object == this)
   {
      Con::errorf("SimGroup::addObject - (%d) can't add self!", S32(getId()));
      return;
   }
   if (wouldHoldItself(object))
      return;
   if (object->mGroup == this || object->isRemoved() || isRemoved())
      return;
   if (object->mGroup)
   {
      // Leaving the old group may run scripts (a GUI control goes to sleep),
      // which may delete the object or this group, file the object in
      // another group (then that stands) or file this group inside the
      // object (checked again).
      SimObjectPtr<SimObject> held = object;
      SimObjectPtr<SimGroup> self = this;
      object->mGroup->removeObject(object);
      if (!held || !self || object->mGroup || wouldHoldItself(object))
         return;
   }
   QuickMutex::Holder lock(mMutex);
   nameDictionary.insert(object);
   object->mGroup = this;
   objectList.push_back(object);
   object->onGroupAdd();
}

void SimGroup::addObject(SimObject* object, const char* name)
{
   addObject(object);
   object->assignName(name);
}

void SimGroup::removeObject(SimObject* object)
{
   QuickMutex::Holder lock(mMutex);
   if (object->mGroup != this)
      return;
   // A member this group has already unregistered on its way out stays
   // listed (a script run by a sibling's onRemove may try to remove it):
   // the group's destructor frees it, and nothing else would.
   if (isRemoved() && object->isRemoved() && !object->isDeleted())
      return;
   object->onGroupRemove();
   nameDictionary.remove(object);
   eraseMember(object);
   object->mGroup = nullptr;
}

// Members are unregistered from the highest id down and stay in the list.
// A member's onRemove may delete a sibling, or unregister one early: the walk
// holds safe pointers and skips members that are gone or already removed.
void SimGroup::onRemove()
{
   QuickMutex::Holder lock(mMutex);
   Vector<SimObject*> sorted = sortedById();
   std::vector<SimObjectPtr<SimObject>> members(sorted.begin(), sorted.end());
   for (U32 i = members.size(); i-- > 0;)
   {
      SimObject* member = members[i];
      if (!member || member->isRemoved() || member->getGroup() != this)
         continue;
      member->onGroupRemove();
      member->mGroup = nullptr;
      member->unregisterObject();
      member->mGroup = this;
   }
   SimObject::onRemove();
}

SimObject* SimGroup::findObjectByPath(const char* path)
{
   const char* rest;
   StringTableEntry name = firstPathPart(path, rest);
   return name ? continuePath(nameDictionary.find(name), rest) : nullptr;
}

SimObject* SimGroup::findObjectByInternalName(StringTableEntry internalName, bool searchChildren)
{
   QuickMutex::Holder lock(mMutex);
   for (SimObject* member : objectList)
   {
      if (member->getInternalName() == internalName)
         return member;
      SimGroup* group = searchChildren ? dynamic_cast<SimGroup*>(member) : nullptr;
      if (SimObject* found = group ? group->findObjectByInternalName(internalName, true) : nullptr)
         return found;
   }
   return nullptr;
}

// --- iterator ---------------------------------------------------------------------------------

SimSetIterator::SimSetIterator(SimSet* set, bool groupsOnly) : mGroupsOnly(groupsOnly)
{
   if (set && !set->empty())
      mStack.push_back({set, 0});
}

SimObject* SimSetIterator::operator*() const
{
   return mStack.empty() ? nullptr : mStack.last().set->at(mStack.last().index);
}

void SimSetIterator::descend(SimObject* object)
{
   SimSet* set = mGroupsOnly ? dynamic_cast<SimGroup*>(object) : dynamic_cast<SimSet*>(object);
   if (set && !set->empty())
      mStack.push_back({set, 0});
}

// Into the current object's members first, else on to the next member of the
// nearest set that has one.
SimSetIterator& SimSetIterator::operator++()
{
   if (mStack.empty())
      return *this;
   U32 depth = mStack.size();
   descend(**this);
   if (mStack.size() > depth)
      return *this;
   while (!mStack.empty() && ++mStack.last().index >= mStack.last().set->size())
      mStack.pop_back();
   return *this;
}
