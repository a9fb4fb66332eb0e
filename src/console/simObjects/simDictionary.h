// The simulation's dictionaries: objects by id (one global table) and by name
// (one global table and one in every group). Each takes its own mutex (held
// in place: a group makes no allocation for it) for every operation, so any
// thread may file and find objects.
#pragma once

#include "platform/platformThread.h"
#include "platform/types.h"

class SimObject;

// Objects by id: buckets by the low bits of the id, 4096 at first and twice
// as many whenever the objects outnumber them (ids are handed out in order, so
// the chains stay short however many objects live), chained through
// SimObject::nextIdObject; new objects go to the head of their bucket.
class SimIdDictionary
{
public:
   enum
   {
      InitialTableSize = 4096,
   };
   SimIdDictionary();
   ~SimIdDictionary();
   SimIdDictionary(const SimIdDictionary&) = delete;
   SimIdDictionary& operator=(const SimIdDictionary&) = delete;

   void insert(SimObject* object);
   SimObject* find(U32 id);
   void remove(SimObject* object);

private:
   void grow();
   SimObject** mTable;
   U32 mMask = InitialTableSize - 1;
   U32 mCount = 0;
   mutable QuickMutex mMutex;
};

// Objects by interned name (bucket = address / 4 modulo the bucket count).
// The global dictionary chains through nextManagerNameObject and starts with
// 29 buckets; a group's chains through nextNameObject and creates its 29
// buckets on the first insert. When the entries exceed the buckets the table
// grows to 2 * count + 1 buckets. Unnamed objects are never filed.
class SimNameDictionary
{
public:
   explicit SimNameDictionary(bool global);
   ~SimNameDictionary();
   SimNameDictionary(const SimNameDictionary&) = delete;
   SimNameDictionary& operator=(const SimNameDictionary&) = delete;

   void insert(SimObject* object);
   SimObject* find(StringTableEntry name);
   void remove(SimObject* object);
   U32 getBucketCount() const { return mHashTableSize; }

private:
   enum
   {
      DefaultTableSize = 29
   };
   SimObject*& link(SimObject* object) const;
   U32 bucketOf(StringTableEntry name, U32 size) const;
   void grow();

   bool mGlobal;
   SimObject** mHashTable = nullptr;
   U32 mHashTableSize = 0;
   U32 mHashEntryCount = 0;
   mutable QuickMutex mMutex;
};
