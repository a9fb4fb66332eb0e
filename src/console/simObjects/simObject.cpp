// SimObject: life cycle, identity, fields by name, notifications and the
// dynamic field dictionary. Saving is in simObjectSave.cpp, the script methods
// in simObjectMethods.cpp.
#include "console/simObjects/simObject.h"
#include "console/simObjects/simAdding.h"

#include <vector>

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simDictionary.h"
#include "console/simObjects/simSet.h"
#include "console/typeValidators.h"
#include "core/stringTable.h"

#include <sanitizer/asan_interface.h>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

IMPLEMENT_CONOBJECT(SimObject);

SimObject* const SimObject::NotFiled = reinterpret_cast<SimObject*>(~uintptr_t(0));

// --- dynamic fields ---------------------------------------------------------------------

namespace
{
char* heapCopyOfText(const char* text)
{
   size_t length = std::strlen(text) + 1;
   char* copy = new char[length];
   std::memcpy(copy, text, length);
   return copy;
}

// The interned name + index text ("item" and "4" give item4).
StringTableEntry indexedName(StringTableEntry name, const char* arrayIndex)
{
   std::string joined(name);
   joined += arrayIndex;
   return StringTable::insert(joined.c_str());
}

// An entry and the text it is made with are one block from the block cache:
// the text follows the entry. A later value that fits the block's room is
// copied in place; a longer one goes to a heap copy of its own.
char* inlineText(SimFieldDictionary::Entry* entry)
{
   return reinterpret_cast<char*>(entry + 1);
}

SimFieldDictionary::Entry* newEntry(StringTableEntry slotName, const char* value)
{
   size_t length = std::strlen(value) + 1;
   size_t size = BlockCache::blockSize(sizeof(SimFieldDictionary::Entry) + length);
   auto* entry = static_cast<SimFieldDictionary::Entry*>(BlockCache::allocate(size));
   entry->slotName = slotName;
   entry->value = inlineText(entry);
   entry->next = nullptr;
   entry->room = U32(size - sizeof(SimFieldDictionary::Entry));
   std::memcpy(entry->value, value, length);
   return entry;
}

void replaceValue(SimFieldDictionary::Entry* entry, const char* value)
{
   size_t length = std::strlen(value);
   char* own = inlineText(entry);
   if (length < entry->room)
   {
      std::memmove(own, value, length + 1);
      if (entry->value != own)
         delete[] entry->value;
      entry->value = own;
      return;
   }
   char* copy = heapCopyOfText(value);
   if (entry->value != own)
      delete[] entry->value;
   entry->value = copy;
}

void freeEntry(SimFieldDictionary::Entry* entry)
{
   if (entry->value != inlineText(entry))
      delete[] entry->value;
   BlockCache::release(entry, sizeof(SimFieldDictionary::Entry) + entry->room);
}
} // namespace

SimFieldDictionary::~SimFieldDictionary()
{
   for (U32 used = mUsedBuckets; used; used &= used - 1)
      for (Entry*& head = mHashTable[__builtin_ctz(used)]; Entry* entry = head;)
      {
         head = entry->next;
         freeEntry(entry);
      }
}

U32 SimFieldDictionary::hashName(StringTableEntry name)
{
   return U32((reinterpret_cast<uintptr_t>(name) >> 2) % HashTableSize);
}

void SimFieldDictionary::setFieldValue(StringTableEntry slotName, const char* value)
{
   Entry** walk = &mHashTable[hashName(slotName)];
   for (; *walk && (*walk)->slotName != slotName; walk = &(*walk)->next)
      ;
   Entry* entry = *walk;
   if (!value || !*value)
   {
      if (entry)
      {
         *walk = entry->next;
         freeEntry(entry);
         mNumFields--, mVersion++;
      }
      return;
   }
   if (entry)
   {
      replaceValue(entry, value);
      return;
   }
   *walk = newEntry(slotName, value);
   mUsedBuckets |= 1u << hashName(slotName);
   mNumFields++, mVersion++;
}

const char* SimFieldDictionary::getFieldValue(StringTableEntry slotName) const
{
   for (Entry* walk = mHashTable[hashName(slotName)]; walk; walk = walk->next)
      if (walk->slotName == slotName)
         return walk->value;
   return nullptr;
}

void SimFieldDictionary::assignFrom(const SimFieldDictionary* other)
{
   for (Entry* head : other->mHashTable)
      for (Entry* walk = head; walk; walk = walk->next)
         setFieldValue(walk->slotName, walk->value);
}

SimFieldDictionaryIterator::SimFieldDictionaryIterator(const SimFieldDictionary* dictionary)
   : mDictionary(dictionary)
{
   skipEmptyBuckets();
}

void SimFieldDictionaryIterator::skipEmptyBuckets()
{
   while (!mEntry && mDictionary && ++mHashIndex < SimFieldDictionary::HashTableSize)
      mEntry = mDictionary->bucket(U32(mHashIndex));
}

SimFieldDictionaryIterator& SimFieldDictionaryIterator::operator++()
{
   if (mEntry)
      mEntry = mEntry->next;
   skipEmptyBuckets();
   return *this;
}

// --- life cycle ------------------------------------------------------------------------------

SimObject::SimObject() = default;

// An object destroyed without being unregistered still lets its watchers and
// safe pointers go, so that none of them is left dangling.
SimObject::~SimObject()
{
   // A method that deleted its own object runs on without a current object.
   if (Con::evalState().thisObject == this)
      Con::evalState().thisObject = nullptr;
   clearAllNotifications();
   processDeleteNotifies();
   delete mFieldDictionary;
}

void SimObject::registerFields()
{
   Parent::registerFields();
   addGroup("SimBase");
   addField("canSaveDynamicFields", TypeBool, Offset(mCanSaveFieldDictionary, SimObject));
   addField("internalName", TypeString, Offset(mInternalName, SimObject));
   endGroup("SimBase");
}

bool SimObject::processConstructorArgs(S32 argc, const char**)
{
   return argc == 0;
}

bool SimObject::onAdd()
{
   mFlags |= Added;
   if (getClassRep())
      mNameSpace = getClassRep()->getNameSpace();
   return true;
}

void SimObject::onRemove()
{
   mFlags &= ~U32(Added);
}

namespace
{
// The objects whose registration is running onAdd, innermost last, and
// whether something deleted them meanwhile.
struct AddingObject
{
   SimObject* object;
   bool deletePending;
};
thread_local std::vector<AddingObject> gAdding; // workers register objects too
} // namespace

bool Sim::deferDeletionWhileAdding(SimObject* object)
{
   for (AddingObject& adding : gAdding)
      if (adding.object == object)
      {
         adding.deletePending = true;
         return true;
      }
   return false;
}

bool SimObject::registerObject()
{
   mFlags &= ~U32(Deleted | Removed);
   if (mId == 0)
      mId = Sim::nextObjectId();
   if (SimIdDictionary* ids = Sim::getIdDictionary())
      ids->insert(this);
   if (SimNameDictionary* names = Sim::getNameDictionary())
      names->insert(this);
   mRegistered = true;
   // A script run by onAdd may delete the object: the deletion waits until
   // onAdd (and every override after its parent's part) has returned. The
   // registration then answers true for an object that is gone; creators
   // tell by a safe pointer.
   gAdding.push_back({this, false});
   const bool added = onAdd();
   const bool deleted = gAdding.back().deletePending;
   gAdding.pop_back();
   if (deleted)
   {
      // A group that went meanwhile has already unregistered it and left
      // only the memory to free.
      if (isRemoved())
      {
         mFlags |= Deleted;
         delete this;
      }
      else
         deleteObject();
      return true;
   }
   if (added)
      return true;
   unregisterObject();
   return false;
}

bool SimObject::registerObject(U32 id)
{
   setId(id);
   return registerObject();
}

bool SimObject::registerObject(const char* name)
{
   assignName(name);
   return registerObject();
}

void SimObject::unregisterObject()
{
   mFlags |= Removed;
   onRemove();
   clearAllNotifications();
   if (mGroup)
      mGroup->removeObject(this);
   processDeleteNotifies();
   if (mRegistered)
   {
      if (SimNameDictionary* names = Sim::getNameDictionary())
         names->remove(this);
      if (SimIdDictionary* ids = Sim::getIdDictionary())
         ids->remove(this);
      mRegistered = false;
   }
   Sim::cancelPendingEvents(this);
}

// An object already being deleted or unregistered ignores a second delete:
// two objects whose onRemove deletes the other, or a member of a group that
// is going (the group destroys it), would otherwise be freed twice.
void SimObject::deleteObject()
{
   if (isRemoved() || Sim::deferDeletionWhileAdding(this))
      return;
   mFlags |= Deleted;
   unregisterObject();
   delete this;
}

// --- identity -----------------------------------------------------------------------------------

void SimObject::setId(U32 id)
{
   SimIdDictionary* ids = mRegistered ? Sim::getIdDictionary() : nullptr;
   if (ids)
      ids->remove(this);
   mId = id ? id : (mRegistered ? Sim::nextObjectId() : 0);
   if (ids)
      ids->insert(this);
}

void SimObject::assignName(const char* name)
{
   StringTableEntry newName = name && *name ? StringTable::insert(name) : nullptr;
   SimNameDictionary* names = mRegistered ? Sim::getNameDictionary() : nullptr;
   if (mGroup)
      mGroup->nameDictionary.remove(this);
   if (names)
      names->remove(this);
   objectName = newName;
   if (mGroup)
      mGroup->nameDictionary.insert(this);
   if (names)
      names->insert(this);
}

void SimObject::setInternalName(const char* name)
{
   if (name)
      mInternalName = StringTable::insert(name);
}

const char* SimObject::getIdString() const
{
   char* buffer = Con::getArgBuffer(16);
   std::snprintf(buffer, 16, "%d", S32(mId));
   return buffer;
}

bool SimObject::isChildOfGroup(SimGroup* group) const
{
   for (const SimObject* walk = this; walk && group; walk = walk->mGroup)
      if (walk == group)
         return true;
   return false;
}

bool SimObject::isMethod(const char* methodName) const
{
   if (!methodName || !*methodName || !mNameSpace)
      return false;
   return mNameSpace->lookup(Con::internName(methodName)) != nullptr;
}

void SimObject::dumpClassHierarchy()
{
   for (AbstractClassRep* rep = getClassRep(); rep; rep = rep->getParentClass())
      Con::warnf("%s ->", rep->getClassName());
}

// --- fields by name ---------------------------------------------------------------------------

const char* SimObject::getDataField(StringTableEntry fieldName, const char* arrayIndex)
{
   AbstractClassRep* rep = getClassRep();
   const FieldDescriptor* field =
      (mFlags & ModStaticFields) && rep ? rep->findField(fieldName) : nullptr;
   if (field)
   {
      S32 index = arrayIndex ? std::atoi(arrayIndex) : 0;
      if ((!arrayIndex && field->elementCount != 1) || index < 0 || index >= field->elementCount)
         return "";
      const char* text = Con::getData(field->type, reinterpret_cast<U8*>(this) + field->offset,
                                      index, field->table, field->flag);
      return field->getDataFn(this, text);
   }
   if (!(mFlags & ModDynamicFields) || !mFieldDictionary)
      return "";
   const char* value =
      mFieldDictionary->getFieldValue(arrayIndex ? indexedName(fieldName, arrayIndex) : fieldName);
   return value ? value : "";
}

void SimObject::setStaticDataField(const FieldDescriptor& field, const char* arrayIndex,
                                   const char* value)
{
   if (field.type < 0)
      return; // group markers and deprecated fields
   void* storage = reinterpret_cast<U8*>(this) + field.offset;
   S32 index = arrayIndex ? std::atoi(arrayIndex) : 0;
   if (index >= 0 && index < field.elementCount)
   {
      char buffer[2048];
      const char* prepared =
         ConsoleBaseType::getType(field.type)->preprocessValue(value, buffer, sizeof(buffer));
      if (field.setDataFn(this, prepared))
         Con::setData(field.type, storage, index, 1, &value, field.table, field.flag);
   }
   if (field.validator)
      field.validator->validateType(this, storage);
   onFieldChanged(field.pFieldname);
}

void SimObject::setDataField(StringTableEntry fieldName, const char* arrayIndex, const char* value)
{
   AbstractClassRep* rep = getClassRep();
   const FieldDescriptor* field =
      (mFlags & ModStaticFields) && rep ? rep->findField(fieldName) : nullptr;
   if (field)
      return setStaticDataField(*field, arrayIndex, value ? value : "");
   if (!(mFlags & ModDynamicFields))
      return;
   if (!mFieldDictionary)
      mFieldDictionary = new SimFieldDictionary;
   mFieldDictionary->setFieldValue(arrayIndex ? indexedName(fieldName, arrayIndex) : fieldName,
                                   value);
}

bool SimObject::setStaticField(const char* fieldName, const char* value)
{
   AbstractClassRep* rep = getClassRep();
   if (!fieldName || !*fieldName || !value || !*value || !rep)
      return false;
   const FieldDescriptor* field = rep->findField(StringTable::insert(fieldName));
   if (!field || field->type < 0 || field->elementCount < 1)
      return false;
   Con::setData(field->type, reinterpret_cast<U8*>(this) + field->offset, 0, 1, &value,
                field->table, field->flag);
   return true;
}

void SimObject::assignFieldsFrom(SimObject* other)
{
   AbstractClassRep* rep = getClassRep();
   if (rep && rep == other->getClassRep())
      for (const FieldDescriptor& field : rep->mFieldList)
         for (S32 i = 0; field.type >= 0 && i < field.elementCount; ++i)
         {
            std::string text = Con::getData(field.type, reinterpret_cast<U8*>(other) + field.offset,
                                            i, field.table, field.flag);
            const char* argv[] = {text.c_str()};
            Con::setData(field.type, reinterpret_cast<U8*>(this) + field.offset, i, 1, argv,
                         field.table, field.flag);
         }
   if (!other->mFieldDictionary)
      return;
   if (!mFieldDictionary)
      mFieldDictionary = new SimFieldDictionary;
   mFieldDictionary->assignFrom(other->mFieldDictionary);
}

bool SimObject::isHidden()
{
   return strToBool(getDataField(StringTable::insert("hidden"), nullptr));
}

bool SimObject::isLocked()
{
   return strToBool(getDataField(StringTable::insert("locked"), nullptr));
}

void SimObject::setHidden(bool hidden)
{
   setDataField(StringTable::insert("hidden"), nullptr, hidden ? "true" : "false");
}

void SimObject::setLocked(bool locked)
{
   setDataField(StringTable::insert("locked"), nullptr, locked ? "true" : "false");
}

// --- notifications ---------------------------------------------------------------------------

namespace
{
// Notify entries come and go with every safe pointer set and cleared, so
// freed entries are kept for reuse (up to a bound) rather than going back
// to the heap each time. Kept entries are poisoned for the address
// sanitizer, which then still reports any use of one.
class NotifyPool
{
public:
   using Notify = SimObject::Notify;
   // Made full: the entries are taken and given back from the start, so
   // that a run which holds more of them at once than any before asks the
   // heap for no entry it keeps (a fuzzer counts such blocks as a leak and
   // runs the input again).
   NotifyPool()
   {
      mFree.reserve(Kept);
      for (size_t i = 0; i < Kept; ++i)
      {
         Notify* entry = new Notify{};
         ASAN_POISON_MEMORY_REGION(entry, sizeof(Notify));
         mFree.push_back(entry);
      }
   }
   Notify* make(Notify::Type type, void* ptr, Notify* next)
   {
      if (mFree.empty())
         return new Notify{type, ptr, next};
      Notify* entry = mFree.back();
      mFree.pop_back();
      ASAN_UNPOISON_MEMORY_REGION(entry, sizeof(Notify));
      *entry = Notify{type, ptr, next};
      return entry;
   }
   void free(Notify* entry)
   {
      if (mFree.size() >= Kept)
      {
         delete entry;
         return;
      }
      ASAN_POISON_MEMORY_REGION(entry, sizeof(Notify));
      mFree.push_back(entry);
   }

private:
   static constexpr size_t Kept = 4096;
   std::vector<Notify*> mFree;
};

// The pool serves the thread that first used one (the main thread, where
// objects live); any other thread uses the heap. The pool is never
// destroyed: objects may still go after the program's statics.
NotifyPool* notifyPool()
{
   static NotifyPool* const pool = new NotifyPool;
   static const std::thread::id owner = std::this_thread::get_id();
   return std::this_thread::get_id() == owner ? pool : nullptr;
}

SimObject::Notify* makeNotify(SimObject::Notify::Type type, void* ptr, SimObject::Notify* next)
{
   NotifyPool* pool = notifyPool();
   return pool ? pool->make(type, ptr, next) : new SimObject::Notify{type, ptr, next};
}

void freeNotify(SimObject::Notify* entry)
{
   if (NotifyPool* pool = notifyPool())
      pool->free(entry);
   else
      delete entry;
}
} // namespace

void SimObject::pushNotify(Notify::Type type, void* ptr)
{
   mNotifyList = makeNotify(type, ptr, mNotifyList);
}

bool SimObject::removeNotify(Notify::Type type, void* ptr)
{
   for (Notify** walk = &mNotifyList; *walk; walk = &(*walk)->next)
      if ((*walk)->type == type && (*walk)->ptr == ptr)
      {
         Notify* gone = *walk;
         *walk = gone->next;
         freeNotify(gone);
         return true;
      }
   return false;
}

void SimObject::deleteNotify(SimObject* other)
{
   other->pushNotify(Notify::DeleteNotify, this);
   pushNotify(Notify::ClearNotify, other);
}

void SimObject::clearNotify(SimObject* other)
{
   other->removeNotify(Notify::DeleteNotify, this);
   removeNotify(Notify::ClearNotify, other);
}

void SimObject::clearAllNotifications()
{
   for (Notify** walk = &mNotifyList; *walk;)
   {
      Notify* entry = *walk;
      if (entry->type != Notify::ClearNotify)
      {
         walk = &entry->next;
         continue;
      }
      static_cast<SimObject*>(entry->ptr)->removeNotify(Notify::DeleteNotify, this);
      *walk = entry->next;
      freeNotify(entry);
   }
}

void SimObject::processDeleteNotifies()
{
   while (Notify* entry = mNotifyList)
   {
      mNotifyList = entry->next;
      if (entry->type == Notify::DeleteNotify)
      {
         SimObject* watcher = static_cast<SimObject*>(entry->ptr);
         watcher->removeNotify(Notify::ClearNotify, this);
         watcher->onObjectDeleted(this);
      }
      freeNotify(entry);
   }
   while (SimObjectRef* ref = mRefList)
      ref->attach(nullptr);
}
