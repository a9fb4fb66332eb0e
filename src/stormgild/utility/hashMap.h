// HashMap: a script class mapping key texts (compared case-sensitively) to
// simulation objects, with HashMapIterator to walk it. The map neither owns
// nor keeps its objects alive: a deleted object's entry stays and answers 0.
// Iteration runs in the map's bucket order, not the order of insertion.
//
// An iterator walks its map as it was when the iterator was made or last
// stepped without change: once the map is changed (an insert, remove or
// clear) or deleted, the iterator is at its end.
#pragma once

#include "console/simObjects/simObject.h"

#include <string>
#include <unordered_map>

namespace Thaumarchs
{
class HashMap : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(HashMap);

   using Table = std::unordered_map<std::string, SimObjectPtr<SimObject>>;

   // Adds key with object unless key is there already (it keeps its object).
   void insert(const std::string& key, SimObject* object);
   // The object under key, null when the key is missing or it was deleted.
   SimObject* find(const std::string& key) const;
   bool remove(const std::string& key);
   void clear();
   size_t size() const { return mTable.size(); }

   const Table& getTable() const { return mTable; }
   // Counts every change, so that iterators notice one.
   U32 getVersion() const { return mVersion; }

private:
   Table mTable;
   U32 mVersion = 0;
};

class HashMapIterator : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(HashMapIterator);

   // Starts at the map's first entry.
   void attach(HashMap* map);
   bool hasNext() const;
   // The id of the object at the position, then one entry on; 0 for a
   // deleted object (the position still moves) and at the end.
   S32 next();

private:
   SimObjectPtr<HashMap> mMap;
   U32 mVersion = 0;
   HashMap::Table::const_iterator mPosition;
};
} // namespace Thaumarchs
