/*
 * Gives scripts a map from texts to simulation objects and a way to walk it. The console methods
 * at the end turn script arguments, which start at argv[2], into calls of the C++ methods above
 * them. A change to the table raises the map's version, and an iterator compares that with the
 * version it saw in attach before it uses its table position, since a rehash or an erase can
 * invalidate that position.
 */
#include "stormgild/utility/hashMap.h"

#include "console/consoleObject.h"
#include "console/sim.h"

#include <exception>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(HashMap);
IMPLEMENT_CONOBJECT(HashMapIterator);

// --- the map -----------------------------------------------------------------------------

void HashMap::insert(const std::string& key, SimObject* object)
{
   // emplace leaves an existing key alone, so a duplicate does not raise the version and running
   // iterators carry on.
   if (mTable.emplace(key, SimObjectPtr<SimObject>(object)).second)
      ++mVersion;
}

SimObject* HashMap::find(const std::string& key) const
{
   auto found = mTable.find(key);
   return found == mTable.end() ? nullptr : found->second.getObject();
}

bool HashMap::remove(const std::string& key)
{
   if (mTable.erase(key) == 0)
      return false;
   ++mVersion;
   return true;
}

void HashMap::clear()
{
   // Swapping with a temporary also frees the bucket array. The version rises even when the map
   // was empty, which ends its iterators.
   Table().swap(mTable);
   ++mVersion;
}

// --- the iterator ----------------------------------------------------------------------------

void HashMapIterator::attach(HashMap* map)
{
   mMap = map;
   mVersion = map->getVersion();
   mPosition = map->getTable().begin();
}

bool HashMapIterator::hasNext() const
{
   const HashMap* map = mMap;
   // The order matters: a deleted map gives null, and the position may be compared only after the
   // version matches, because comparing an invalidated iterator is undefined.
   return map && map->getVersion() == mVersion && mPosition != map->getTable().end();
}

S32 HashMapIterator::next()
{
   if (!hasNext())
      return 0;
   // The position moves before the object is checked, so 0 can turn up in mid-walk for a deleted
   // object. Loops should end on hasNext, not on 0.
   SimObject* object = (mPosition++)->second.getObject();
   return object && object->isProperlyAdded() ? S32(object->getId()) : 0;
}

// --- script methods ------------------------------------------------------------------------------

namespace
{
// Runs body; a failure writes "Error when calling HashMap::<name>()" and
// answers fallback.
template <class Result, class Body> Result guarded(const char* name, Result fallback, Body body)
{
   try
   {
      return body();
   }
   catch (const std::exception&)
   {
      Con::errorf("Error when calling HashMap::%s()", name);
      return fallback;
   }
}
} // namespace

ConsoleMethod(HashMap, insert, bool, 4, 4, "")
{
   SimObject* target = Sim::findObject(argv[3]);
   if (!target)
      return false;
   // The answer is true even when the key was there already and kept its old object.
   return guarded("insert", false,
                  [&]
                  {
                     object->insert(argv[2], target);
                     return true;
                  });
}

ConsoleMethod(HashMap, find, S32, 3, 3, "")
{
   return guarded("find", 0,
                  [&]
                  {
                     SimObject* found = object->find(argv[2]);
                     return found ? S32(found->getId()) : 0;
                  });
}

ConsoleMethod(HashMap, remove, bool, 3, 3, "")
{
   return guarded("remove", false, [&] { return object->remove(argv[2]); });
}

ConsoleMethod(HashMap, clear, void, 2, 2, "")
{
   object->clear();
}

ConsoleMethod(HashMap, size, S32, 2, 2, "")
{
   return S32(object->size());
}

ConsoleMethod(HashMap, iterator, S32, 2, 2, "")
{
   return guarded("iterator", 0,
                  [&]
                  {
                     auto* iterator = new HashMapIterator;
                     iterator->attach(object);
                     // Registration gives the iterator the id that scripts use. Nothing here
                     // deletes it when the walk ends, so the caller has to.
                     if (!iterator->registerObject())
                     {
                        delete iterator;
                        return 0;
                     }
                     return S32(iterator->getId());
                  });
}

ConsoleMethod(HashMapIterator, hasNext, bool, 2, 2, "")
{
   return object->hasNext();
}

ConsoleMethod(HashMapIterator, next, S32, 2, 2, "")
{
   return object->next();
}
} // namespace Thaumarchs
