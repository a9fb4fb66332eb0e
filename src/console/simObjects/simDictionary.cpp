// The id and name dictionaries of the simulation.
#include "console/simObjects/simDictionary.h"

#include "console/simObjects/simObject.h"
#include "platform/platformThread.h"

#include <vector>

// The trailing parentheses zero the buckets, so an empty bucket reads as the null that ends a
// chain.
SimIdDictionary::SimIdDictionary() : mTable(new SimObject*[InitialTableSize]()) {}

SimIdDictionary::~SimIdDictionary()
{
   delete[] mTable;
}

// The object needs its final id before this call: the id picks the bucket, and remove looks only
// in the bucket of the current id.
void SimIdDictionary::insert(SimObject* object)
{
   QuickMutex::Holder lock(mMutex);
   // Counting and growing come before the bucket is chosen, because grow changes mMask. The 4097th
   // object makes 4097 > 4096 and doubles the table to 8192 buckets.
   if (++mCount > mMask + 1)
      grow();
   SimObject*& head = mTable[object->getId() & mMask];
   object->nextIdObject = head;
   head = object;
}

// Doubles the buckets; each chain splits in two, keeping its order.
void SimIdDictionary::grow()
{
   // insert already holds mMutex here, so no other thread sees a half-moved chain.
   U32 size = (mMask + 1) * 2;
   SimObject** table = new SimObject*[size]();
   U32 mask = size - 1;
   for (U32 i = 0; i <= mMask; ++i)
   {
      // The new mask has one more bit, so an entry of bucket i either stays at i or moves up by
      // the old size. With 4096 buckets, ids 5 and 4101 share bucket 5; masked with 8191, 5 stays
      // and 4101 goes to bucket 4101.
      SimObject** tails[2] = {&table[i], &table[i + mMask + 1]};
      for (SimObject* walk = mTable[i]; walk;)
      {
         SimObject* next = walk->nextIdObject;
         SimObject**& tail = tails[(walk->getId() & mask) != i];
         *tail = walk;
         tail = &walk->nextIdObject;
         walk->nextIdObject = nullptr;
         walk = next;
      }
   }
   // Only the bucket array is freed; the objects are now chained from the new one.
   delete[] mTable;
   mTable = table;
   mMask = mask;
}

SimObject* SimIdDictionary::find(U32 id)
{
   QuickMutex::Holder lock(mMutex);
   for (SimObject* walk = mTable[id & mMask]; walk; walk = walk->nextIdObject)
      if (walk->getId() == id)
         return walk;
   return nullptr;
}

void SimIdDictionary::remove(SimObject* object)
{
   QuickMutex::Holder lock(mMutex);
   // Walking the links instead of the objects lets the head and a middle entry be unlinked the
   // same way. An object that isn't found leaves mCount unchanged.
   for (SimObject** walk = &mTable[object->getId() & mMask]; *walk;
        walk = &(*walk)->nextIdObject)
      if (*walk == object)
      {
         *walk = object->nextIdObject;
         object->nextIdObject = nullptr;
         mCount--;
         return;
      }
}

SimNameDictionary::SimNameDictionary(bool global) : mGlobal(global)
{
   if (global)
   {
      mHashTableSize = DefaultTableSize;
      mHashTable = new SimObject*[mHashTableSize]();
   }
}

SimNameDictionary::~SimNameDictionary()
{
   delete[] mHashTable;
}

// Separate link fields let one object sit in the global dictionary and in a group's at once.
SimObject*& SimNameDictionary::link(SimObject* object) const
{
   return mGlobal ? object->nextManagerNameObject : object->nextNameObject;
}

U32 SimNameDictionary::bucketOf(StringTableEntry name, U32 size) const
{
   return U32((reinterpret_cast<uintptr_t>(name) >> 2) % size);
}

// Re-files every entry into 2 * count + 1 buckets, each appended at the end
// of its new bucket: objects sharing a name keep their order, so the newest
// stays the one found.
void SimNameDictionary::grow()
{
   U32 newSize = mHashTableSize * 2 + 1;
   SimObject** table = new SimObject*[newSize]();
   std::vector<SimObject**> tails(newSize);
   for (U32 i = 0; i < newSize; ++i)
      tails[i] = &table[i];
   for (U32 i = 0; i < mHashTableSize; ++i)
      for (SimObject* walk = mHashTable[i]; walk;)
      {
         // The successor is read first, since the link is cleared below.
         SimObject* next = link(walk);
         SimObject**& tail = tails[bucketOf(walk->getName(), newSize)];
         *tail = walk;
         link(walk) = nullptr;
         tail = &link(walk);
         walk = next;
      }
   delete[] mHashTable;
   mHashTable = table;
   mHashTableSize = newSize;
}

void SimNameDictionary::insert(SimObject* object)
{
   if (!object->getName())
      return;
   QuickMutex::Holder lock(mMutex);
   if (!mHashTable)
   {
      mHashTableSize = DefaultTableSize;
      mHashTable = new SimObject*[mHashTableSize]();
   }
   SimObject*& head = mHashTable[bucketOf(object->getName(), mHashTableSize)];
   link(object) = head;
   head = object;
   // Here the new entry is filed before growing, so grow moves it along with the rest: the 30th
   // entry takes 29 buckets to 59.
   if (++mHashEntryCount > mHashTableSize)
      grow();
}

SimObject* SimNameDictionary::find(StringTableEntry name)
{
   QuickMutex::Holder lock(mMutex);
   if (!mHashTable || !name)
      return nullptr;
   // Names are compared by address, so only the interned pointer matches, not an equal text
   // elsewhere.
   for (SimObject* walk = mHashTable[bucketOf(name, mHashTableSize)]; walk; walk = link(walk))
      if (walk->getName() == name)
         return walk;
   return nullptr;
}

void SimNameDictionary::remove(SimObject* object)
{
   if (!object->getName())
      return;
   QuickMutex::Holder lock(mMutex);
   if (!mHashTable)
      return;
   // The bucket comes from the current name, so an object must be removed before its name changes.
   for (SimObject** walk = &mHashTable[bucketOf(object->getName(), mHashTableSize)]; *walk;
        walk = &link(*walk))
      if (*walk == object)
      {
         *walk = link(object);
         // The successor has already been taken from this link, so it can now be marked as
         // unfiled.
         link(object) = SimObject::NotFiled;
         mHashEntryCount--;
         return;
      }
}
