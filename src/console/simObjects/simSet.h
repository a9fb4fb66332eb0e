// SimSet: an ordered list of objects that forgets any member that is deleted.
// SimGroup: a set that owns its members (an object is in at most one group,
// and deleting the group deletes them) and finds them by name.
//
// Each set's operations hold its own recursive mutex, so a set may be filled
// on the thread that created objects while the main thread walks it. Members
// are deleted on the main thread.
#pragma once

#include "console/simObjects/simDictionary.h"
#include "console/simObjects/simObject.h"

// The members of a set in order. The first `mHead` slots of the vector are
// spare: a member taken out of the front half moves the members before it
// one place on (not the many after it), so that objects deleted in the order
// they were made leave a large group in constant time each.
class SimMemberList
{
public:
   U32 size() const { return mSlots.size() - mHead; }
   bool empty() const { return size() == 0; }
   SimObject* operator[](U32 index) const { return mSlots[mHead + index]; }
   SimObject* first() const { return (*this)[0]; }
   SimObject* last() const { return mSlots.last(); }
   SimObject** begin() { return mSlots.begin() + mHead; }
   SimObject** end() { return mSlots.end(); }
   SimObject* const* begin() const { return mSlots.begin() + mHead; }
   SimObject* const* end() const { return mSlots.end(); }
   // The member's index, or -1.
   S32 find_next(SimObject* object) const
   {
      const S32 index = mSlots.find_next(object, mHead);
      return index < 0 ? -1 : index - S32(mHead);
   }
   bool contains(SimObject* object) const { return find_next(object) >= 0; }
   // The slots grow by doubling, so that filling a group of thousands one
   // member at a time does not copy the list once every few members.
   void push_back(SimObject* object)
   {
      if (mSlots.size() == mSlots.capacity())
         mSlots.reserve(mSlots.capacity() < 16 ? 16 : mSlots.capacity() * 2);
      mSlots.push_back(object);
   }
   void pop_back() { mSlots.pop_back(); }
   void insert(U32 index, SimObject* object) { mSlots.insert(mHead + index, object); }
   void erase(U32 index);
   void clear()
   {
      mSlots.clear();
      mHead = 0;
   }

private:
   Vector<SimObject*> mSlots;
   U32 mHead = 0;
};

class SimSet : public SimObject
{
public:
   typedef SimObject Parent;
   typedef SimObject** iterator;

   SimSet();
   ~SimSet() override;
   DECLARE_CONOBJECT(SimSet);

   // Appends the object unless it is a member, and asks to be told when it is
   // deleted.
   virtual void addObject(SimObject* object);
   // Takes the object out, keeping the order of the rest.
   virtual void removeObject(SimObject* object);
   virtual void pushBackObject(SimObject* object);
   virtual void popBackObject();
   // Moves object in front of target (to the end when target is null).
   virtual bool reorderChild(SimObject* object, SimObject* target);

   bool processConstructorArgs(S32, const char**) override { return true; }
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override { removeObject(object); }
   SimObject* findObjectByPath(const char* path) override;
   void writeObject(Stream& stream, U32 tabStop, U32 flags = 0) override;

   U32 size() const { return objectList.size(); }
   bool empty() const { return objectList.empty(); }
   SimObject* at(U32 index) const { return objectList[index]; }
   SimObject* first() const { return objectList.first(); }
   SimObject* last() const { return objectList.last(); }
   iterator begin() { return objectList.begin(); }
   iterator end() { return objectList.end(); }
   bool isMember(SimObject* object) const { return objectList.contains(object); }
   QuickMutex& mutex() const { return mMutex; }

protected:
   // The member's index, or -1.
   S32 indexOf(SimObject* object) const { return objectList.find_next(object); }
   // Takes a member out of the list, keeping the order; false when absent.
   bool eraseMember(SimObject* object);
   // Members sorted by ascending id.
   Vector<SimObject*> sortedById() const;
   SimMemberList objectList;
   mutable QuickMutex mMutex;
};

class SimGroup : public SimSet
{
public:
   typedef SimSet Parent;

   SimGroup();
   ~SimGroup() override;
   DECLARE_CONOBJECT(SimGroup);

   void addObject(SimObject* object) override;
   void addObject(SimObject* object, const char* name);
   void removeObject(SimObject* object) override;
   void onRemove() override;
   SimObject* findObjectByPath(const char* path) override;
   SimObject* findObject(StringTableEntry name) { return nameDictionary.find(name); }
   SimObject* findObjectByInternalName(StringTableEntry internalName, bool searchChildren = false);

private:
   friend class SimObject;
   bool wouldHoldItself(SimObject* object) const;
   SimNameDictionary nameDictionary;
};

// Visits every object of a set and, depth first, of every nested set before
// the set's next member.
class SimSetIterator
{
public:
   explicit SimSetIterator(SimSet* set, bool groupsOnly = false);
   SimObject* operator*() const;
   SimSetIterator& operator++();

private:
   struct Entry
   {
      SimSet* set;
      U32 index;
   };
   void descend(SimObject* object);
   Vector<Entry> mStack;
   bool mGroupsOnly;
};

// The same walk descending only into nested groups.
class SimGroupIterator : public SimSetIterator
{
public:
   explicit SimGroupIterator(SimGroup* group) : SimSetIterator(group, true) {}
};
