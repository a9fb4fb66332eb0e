// Script methods of SimObject, SimSet and SimGroup, and the simulation's
// script functions (lookup, scheduling, datablocks).
//
// Ids and indices from scripts are checked before use: a text that names no
// object or an index out of range is a console message and changes nothing.
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "platform/platformThread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
// Posts a call (argv[0] is the function or method) for target after the delay
// given as text (read as a float and truncated); 0 when nothing was posted.
S32 scheduleCall(SimObject* target, const char* delayText, S32 argc, const char** argv,
                 bool onObject)
{
   F32 delay = strToFloat(delayText);
   // The test is negated so that a NaN, for which every comparison is false, is refused along with
   // the negative delays.
   if (!(delay >= 0.0f) || delay > 4294967295.0f)
   {
      Con::errorf("schedule - invalid delay: %s", delayText);
      return 0;
   }
   // The event copies its arguments, so the caller's argv array need only last until this returns.
   return S32(Sim::postEventIn(target, new SimConsoleEvent(argc, argv, onObject), SimTime(delay)));
}

// One field as dump prints it: name, [index] for arrays, " = ", the escaped value.
void dumpField(const char* name, const char* value)
{
   // Room for each character to grow to four bytes, plus the terminator: a value of 10 characters
   // gets 41 bytes.
   std::vector<char> escaped(std::strlen(value) * 4 + 1);
   Con::expandEscape(escaped.data(), value);
   Con::printf("  %s = \"%s\"", name, escaped.data());
}

void dumpStaticFields(SimObject* object)
{
   AbstractClassRep* rep = object->getClassRep();
   for (U32 f = 0; rep && f < rep->mFieldList.size(); ++f)
   {
      const FieldDescriptor& field = rep->mFieldList[f];
      // A field with a negative type prints nothing, because the condition already fails on the
      // first pass.
      for (S32 i = 0; field.type >= 0 && i < field.elementCount; ++i)
      {
         char index[16];
         std::snprintf(index, sizeof(index), "%d", i);
         std::string name = field.pFieldname;
         // Only arrays show an index: a field of one element prints its bare name, one of three
         // prints name[0] to name[2].
         if (field.elementCount > 1)
            name += "[" + std::string(index) + "]";
         std::string value = object->getDataField(field.pFieldname, index);
         dumpField(name.c_str(), value.c_str());
      }
   }
}

void dumpDynamicFields(SimObject* object)
{
   std::vector<SimFieldDictionary::Entry*> entries;
   for (SimFieldDictionaryIterator it(object->getFieldDictionary()); *it; ++it)
      entries.push_back(*it);
   // Sorted by name without regard to letter case, so the printed order does not depend on how the
   // dictionary iterates.
   std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) {
      return strcasecmp(a->slotName, b->slotName) < 0;
   });
   for (SimFieldDictionary::Entry* entry : entries)
      dumpField(entry->slotName, entry->value);
}

void dumpMethods(SimObject* object)
{
   // Walks from the object's own namespace up through its parents. An entry is kept only if a
   // look-up from the object's namespace finds that same entry, so a method redefined nearer the
   // object is listed once, in the form a call would reach. Entries of a type below
   // ScriptFunctionType are left out.
   std::vector<NamespaceEntry*> entries;
   for (Namespace* ns = object->getNamespace(); ns; ns = ns->mParent)
      for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
         if (entry->mType >= NamespaceEntry::ScriptFunctionType &&
             object->getNamespace()->lookup(entry->mFunctionName) == entry)
            entries.push_back(entry);
   std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) {
      return strcasecmp(a->mFunctionName, b->mFunctionName) < 0;
   });
   // An entry without a usage text prints an empty one, as a null pointer must not reach %s.
   for (NamespaceEntry* entry : entries)
      Con::printf("  %s() - %s", entry->mFunctionName, entry->mUsage ? entry->mUsage : "");
}
} // namespace

// --- SimObject ---------------------------------------------------------------------------

ConsoleMethod(SimObject, save, bool, 3, 4, "(fileName, [selectedOnly])")
{
   // argv[0] is the method and argv[1] the object, so the script's own arguments begin at argv[2].
   // With an argc of 3 the optional flag is absent and counts as false.
   return object->save(argv[2], argc > 3 && strToBool(argv[3]));
}

ConsoleMethod(SimObject, setName, void, 3, 3, "(newName)")
{
   object->assignName(argv[2]);
}

ConsoleMethod(SimObject, getName, const char*, 2, 2, "()")
{
   return object->getName() ? object->getName() : "";
}

ConsoleMethod(SimObject, getClassName, const char*, 2, 2, "()")
{
   return object->getClassName();
}

ConsoleMethod(SimObject, dumpClassHierarchy, void, 2, 2, "()")
{
   object->dumpClassHierarchy();
}

ConsoleMethod(SimObject, isMemberOfClass, bool, 3, 3, "(className)")
{
   // The walk starts at the object's own class, so an object is a member of its own class as well
   // as of each ancestor. Letter case is ignored.
   for (AbstractClassRep* rep = object->getClassRep(); rep; rep = rep->getParentClass())
      if (strcasecmp(rep->getClassName(), argv[2]) == 0)
         return true;
   return false;
}

ConsoleMethod(SimObject, getId, S32, 2, 2, "()")
{
   return S32(object->getId());
}

ConsoleMethod(SimObject, getGroup, S32, 2, 2, "()")
{
   // An object outside any group answers -1.
   return object->getGroup() ? S32(object->getGroup()->getId()) : -1;
}

ConsoleMethod(SimObject, delete, void, 2, 2, "()")
{
   object->deleteObject();
}

// The event's argv is (method, id slot, arguments ...).
ConsoleMethod(SimObject, schedule, S32, 4, 0, "(time, command, <arg1...argN>)")
{
   // Turns the script call's arguments into the event's layout by reusing the time and command
   // slots. For a call with time 100, command foo and argument 7, argv is (schedule, id, 100, foo,
   // 7); the copy starts as (100, foo, 7) and becomes (foo, id, 7). The minimum of four arguments
   // guarantees that both slots exist.
   std::vector<const char*> call(argv + 2, argv + argc);
   call[0] = argv[3];
   call[1] = argv[1];
   return scheduleCall(object, argv[2], S32(call.size()), call.data(), true);
}

ConsoleMethod(SimObject, hasFunction, bool, 3, 3, "(functionName)")
{
   return object->isMethod(argv[2]);
}

ConsoleMethod(SimObject, isMethod, bool, 3, 3, "(methodName)")
{
   return object->isMethod(argv[2]);
}

ConsoleMethod(SimObject, getType, S32, 2, 2, "()")
{
   return S32(object->getType());
}

ConsoleMethod(SimObject, isChildOfGroup, bool, 3, 3, "(groupId)")
{
   // A text that names no object, or an object that is not a SimGroup, gives null here and so the
   // answer false.
   SimGroup* group = dynamic_cast<SimGroup*>(Sim::findObject(argv[2]));
   return group && object->isChildOfGroup(group);
}

ConsoleMethod(SimObject, getFieldValue, const char*, 3, 3, "(fieldName)")
{
   return object->getDataField(StringTable::insert(argv[2]), nullptr);
}

ConsoleMethod(SimObject, setFieldValue, bool, 4, 4, "(fieldName, value)")
{
   object->setDataField(StringTable::insert(argv[2]), nullptr, argv[3]);
   return true;
}

ConsoleMethod(SimObject, setInternalName, void, 3, 3, "(string InternalName)")
{
   object->setInternalName(argv[2]);
}

ConsoleMethod(SimObject, getInternalName, const char*, 2, 2, "()")
{
   return object->getInternalName() ? object->getInternalName() : "";
}

ConsoleMethod(SimObject, getDynamicFieldCount, S32, 2, 2, "()")
{
   SimFieldDictionary* fields = object->getFieldDictionary();
   // The dictionary pointer may be null, which counts as no dynamic fields.
   return fields ? S32(fields->getNumFields()) : 0;
}

ConsoleMethod(SimObject, getDynamicField, const char*, 3, 3, "(index)")
{
   S32 index = std::atoi(argv[2]);
   // Fields are counted in the dictionary's own order, not the sorted order that dump prints. A
   // negative index takes no step and is refused below; with three fields, index 3 steps to the
   // end and is refused too. Text that is not a number reads as 0, the first field.
   SimFieldDictionaryIterator it(object->getFieldDictionary());
   for (S32 i = 0; *it && i < index; ++i)
      ++it;
   if (index < 0 || !*it)
   {
      Con::warnf("Invalid dynamic field index passed to SimObject::getDynamicField!");
      return "";
   }
   // The extra 2 is for the tab and the terminator: name "ab" and value "xyz" need 2 + 3 + 2 = 7
   // bytes.
   size_t size = std::strlen((*it)->slotName) + std::strlen((*it)->value) + 2;
   char* buffer = Con::getReturnBuffer(U32(size));
   std::snprintf(buffer, size, "%s\t%s", (*it)->slotName, (*it)->value);
   return buffer;
}

ConsoleMethod(SimObject, dump, void, 2, 2, "()")
{
   Con::printf("Member Fields:");
   dumpStaticFields(object);
   Con::printf("Tagged Fields:");
   dumpDynamicFields(object);
   Con::printf("Methods:");
   dumpMethods(object);
}

// --- SimSet and SimGroup ----------------------------------------------------------------

ConsoleMethod(SimSet, listObjects, void, 2, 2, "()")
{
   // Held for the whole walk, so that another thread taking the same mutex cannot change the
   // member list under the iterator.
   QuickMutex::Holder lock(object->mutex());
   for (SimObject* member : *object)
   {
      const char* isSet = dynamic_cast<SimSet*>(member) ? "(g)" : "";
      if (member->getName())
         Con::printf("   %d,\"%s\": %s %s", S32(member->getId()), member->getName(),
                     member->getClassName(), isSet);
      else
         Con::printf("   %d: %s %s", S32(member->getId()), member->getClassName(), isSet);
   }
}

ConsoleMethod(SimSet, add, void, 3, 0, "(object1,...)")
{
   // Each argument stands by itself: one that names no object prints a message and the remaining
   // ones are still added.
   for (S32 i = 2; i < argc; ++i)
   {
      if (SimObject* found = Sim::findObject(argv[i]))
         object->addObject(found);
      else
         Con::printf("Set::add: Object \"%s\" doesn't exist", argv[i]);
   }
}

ConsoleMethod(SimSet, remove, void, 3, 0, "(object1,...)")
{
   for (S32 i = 2; i < argc; ++i)
   {
      SimObject* found = Sim::findObject(argv[i]);
      // Membership is tested before the removal, so an unknown object and an object outside the
      // set end in the same message.
      if (found && object->isMember(found))
         object->removeObject(found);
      else
         Con::printf("Set::remove: Object \"%s\" does not exist in set", argv[i]);
   }
}

// A member's removal may run a script (a control's onSleep) that deletes
// the set, deletes other members or adds members back, and a set that is
// going keeps the members it already let go of: the clearing removes each
// member the set held when it began once, and stops when the set is gone.
ConsoleMethod(SimSet, clear, void, 2, 2, "()")
{
   SimObjectPtr<SimSet> set = object;
   // Removal changes the set's own list, so the loop runs over a copy. Its guarded pointers turn
   // null when their object is deleted: with members A, B and C, if removing A deletes B, the
   // pointer to B reads null and the loop goes on to C.
   const std::vector<SimObjectPtr<SimObject>> members(set->begin(), set->end());
   for (const SimObjectPtr<SimObject>& member : members)
   {
      if (!set)
         return;
      if (member && set->isMember(member))
         set->removeObject(member);
   }
}

// Shared by reorderChild and reorder. A target text that names nothing must stop here, because a
// null target is a valid argument of reorderChild, one that pushToBack passes on purpose.
static bool reorderChildByText(SimSet* set, const char* objectText, const char* targetText)
{
   SimObject* child = Sim::findObject(objectText);
   SimObject* target = Sim::findObject(targetText);
   return child && target && set->reorderChild(child, target);
}

ConsoleMethod(SimSet, reorderChild, void, 4, 4, "(SimObject child1, SimObject child2)")
{
   reorderChildByText(object, argv[2], argv[3]);
}

ConsoleMethod(SimSet, reorder, void, 4, 4, "(SimObject child1, SimObject child2)")
{
   reorderChildByText(object, argv[2], argv[3]);
}

ConsoleMethod(SimSet, getCount, S32, 2, 2, "()")
{
   return S32(object->size());
}

ConsoleMethod(SimSet, getObject, S32, 3, 3, "(index)")
{
   S32 index = std::atoi(argv[2]);
   // The negative test comes before the cast, which would turn -1 into 4294967295. In a set of
   // three, 0 to 2 are accepted and 3 gives the message and -1.
   if (index < 0 || U32(index) >= object->size())
   {
      Con::printf("Set::getObject index out of range.");
      return -1;
   }
   return S32(object->at(U32(index))->getId());
}

ConsoleMethod(SimSet, isMember, bool, 3, 3, "(object)")
{
   SimObject* found = Sim::findObject(argv[2]);
   // A text that names no object also answers false, but with a message that tells it apart from
   // an object that is simply not a member.
   if (!found)
   {
      Con::printf("SimSet::isMember: %s is not an object.", argv[2]);
      return false;
   }
   return object->isMember(found);
}

ConsoleMethod(SimSet, bringToFront, void, 3, 3, "(object)")
{
   SimObject* found = Sim::findObject(argv[2]);
   // The set must have a member before first() may be asked for one; on an empty set the call does
   // nothing.
   if (found && !object->empty())
      object->reorderChild(found, object->first());
}

ConsoleMethod(SimSet, pushToBack, void, 3, 3, "(object)")
{
   if (SimObject* found = Sim::findObject(argv[2]))
      object->reorderChild(found, nullptr);
}

ConsoleMethod(SimGroup, findObjectByInternalName, S32, 3, 4, "(internalName, [searchChildren])")
{
   StringTableEntry name = StringTable::insert(argv[2]);
   SimObject* found = object->findObjectByInternalName(name, argc > 3 && strToBool(argv[3]));
   // No match answers 0 here, whereas nameToID and getGroup answer -1.
   return found ? S32(found->getId()) : 0;
}

// --- the simulation's functions ---------------------------------------------------------

ConsoleFunction(nameToID, S32, 2, 2, "(object)")
{
   SimObject* found = Sim::findObject(argv[1]);
   return found ? S32(found->getId()) : -1;
}

ConsoleFunction(isObject, bool, 2, 2, "(object)")
{
   // The text "0" and the empty text are answered without a look-up, as neither counts as an
   // object.
   if (!std::strcmp(argv[1], "0") || !argv[1][0])
      return false;
   return Sim::findObject(argv[1]) != nullptr;
}

// Whether a class of that name is registered (letter case as declared):
// scripts that build on a class a build may lack test for it first.
ConsoleFunction(isClass, bool, 2, 2, "(className)")
{
   return AbstractClassRep::findClassRep(argv[1]) != nullptr;
}

ConsoleFunction(cancel, void, 2, 2, "(eventId)")
{
   // The scheduling functions hand the unsigned sequence number to scripts as an S32, and this
   // cast undoes that: 4294967295 goes out as -1 and comes back as 4294967295. The event queries
   // below read their id the same way.
   Sim::cancelEvent(U32(std::atoi(argv[1])));
}

ConsoleFunction(isEventPending, bool, 2, 2, "(eventId)")
{
   return Sim::isEventPending(U32(std::atoi(argv[1])));
}

ConsoleFunction(getEventTimeLeft, S32, 2, 2, "(eventId)")
{
   return Sim::getEventTimeLeft(U32(std::atoi(argv[1])));
}

ConsoleFunction(getScheduleDuration, S32, 2, 2, "(eventId)")
{
   return Sim::getScheduleDuration(U32(std::atoi(argv[1])));
}

ConsoleFunction(getTimeSinceStart, S32, 2, 2, "(eventId)")
{
   return Sim::getTimeSinceStart(U32(std::atoi(argv[1])));
}

// The reference object's deletion cancels the call; "0..." schedules on the root.
ConsoleFunction(schedule, S32, 4, 0, "(time, refobject|0, command, <arg1...argN>)")
{
   // The look-up comes first, so the leading '0' matters only when no object is found. A reference
   // such as "0" then goes to the root group, while an unknown name posts nothing and answers 0.
   SimObject* ref = Sim::findObject(argv[2]);
   if (!ref && argv[2][0] != '0')
      return 0;
   if (!ref)
      ref = Sim::getRootGroup();
   // Skips the function name, time and reference. For time 100, reference 0, command foo and
   // argument 7, argc is 5, and the two entries foo and 7 are passed on.
   return scheduleCall(ref, argv[1], argc - 3, argv + 3, false);
}

ConsoleFunction(preloadClientDataBlocks, void, 1, 1, "()")
{
   SimDataBlockGroup* group = Sim::getDataBlockGroup();
   // Runs from the last datablock to the first. The test reads i before lowering it, so a size of
   // 3 visits 2, 1 and 0, and a missing or empty group visits nothing without the unsigned index
   // wrapping inside the loop.
   for (U32 i = group ? group->size() : 0; i-- > 0;)
   {
      SimDataBlock* block = dynamic_cast<SimDataBlock*>(group->at(i));
      // Starts as an empty text, so a preload that fails without writing a message still leaves
      // something printable.
      char error[256] = "";
      if (block && !block->preload(false, error))
         Con::errorf("Failed to preload client datablock, %s: %s",
                     block->getName() ? block->getName() : "", error);
   }
}

ConsoleFunction(deleteDataBlocks, void, 1, 1, "()")
{
   SimDataBlockGroup* group = Sim::getDataBlockGroup();
   // The loop ends only because deleting an object takes it out of its group; a deletion that left
   // the member in place would repeat forever.
   while (group && !group->empty())
      group->last()->deleteObject();
   // The counters are reset only once the group is empty, so that ids given out afresh do not meet
   // those of datablocks still in it.
   SimDataBlock::resetCounters();
}
