// console/simObjects: the object model scripts work with. SimObject (here) is
// what they name, find, call and delete; SimSet and SimGroup (simSet.h) list
// and own objects; beside them are the id and name dictionaries
// (simDictionary.h), datablocks (simDataBlock.h), script objects
// (scriptObject.h) and the Sim:: functions console/sim.h declares
// (simManager.cpp). A group owns its members. Objects are used on the main
// thread; registration and look-ups are locked. Start with SimObject below.
//
// SimObject: the base of every object scripts can name, find, call methods on
// and delete. An object has an id (0 unregistered, 3..0x20002 datablocks, from
// 0x20003 dynamic objects, 0xFFFFFFFF the root group), an optional interned
// name, at most one group (which owns it), static fields declared by its class
// and dynamic fields created by scripts, and a list of delete notifications.
//
// Objects are used on the main thread; the id and name dictionaries they are
// filed in are locked (sim.h), so other threads may register and look up.
// Links that may outlive an object are ids or SimObjectPtr.
#pragma once

#include "console/consoleObject.h"
#include "core/blockCache.h"

#include <new>

class LightManager;
class SimGroup;
class Stream;

// Dynamic fields of one object: 19 buckets by interned-name address; values
// are heap copies and never empty.
class SimFieldDictionary
{
public:
   // An entry and its first value are one block: the text follows the
   // entry, with room for `room` bytes (the terminating 0 included).
   struct Entry
   {
      StringTableEntry slotName;
      char* value;
      Entry* next;
      U32 room;
   };
   enum
   {
      HashTableSize = 19
   };

   SimFieldDictionary() = default;
   ~SimFieldDictionary();
   SimFieldDictionary(const SimFieldDictionary&) = delete;
   SimFieldDictionary& operator=(const SimFieldDictionary&) = delete;
   static void* operator new(size_t size) { return BlockCache::allocate(size); }
   static void operator delete(void* block, size_t size) { BlockCache::release(block, size); }

   // A non-empty value replaces or appends; an empty one removes the field.
   void setFieldValue(StringTableEntry slotName, const char* value);
   const char* getFieldValue(StringTableEntry slotName) const;
   void assignFrom(const SimFieldDictionary* other);
   U32 getNumFields() const { return mNumFields; }
   U32 getVersion() const { return mVersion; }
   Entry* bucket(U32 index) const { return mHashTable[index]; }

private:
   static U32 hashName(StringTableEntry name);
   Entry* mHashTable[HashTableSize] = {};
   U32 mNumFields = 0;
   U32 mVersion = 0;
   U32 mUsedBuckets = 0; // bit i: bucket i has held an entry
   static_assert(HashTableSize <= 32, "a bit for each bucket");
};

// Visits the dynamic fields: buckets 0..18, each chain from its head.
class SimFieldDictionaryIterator
{
public:
   explicit SimFieldDictionaryIterator(const SimFieldDictionary* dictionary);
   SimFieldDictionary::Entry* operator*() const { return mEntry; }
   SimFieldDictionaryIterator& operator++();

private:
   void skipEmptyBuckets();
   const SimFieldDictionary* mDictionary;
   S32 mHashIndex = -1;
   SimFieldDictionary::Entry* mEntry = nullptr;
};

class SimObject;

// The part of a SimObjectPtr the object it points to sees: the object keeps
// every pointer to it in a list threaded through them and clears them all
// when it is deleted. Linking in and out takes a few stores, whatever the
// number of pointers to the object.
class SimObjectRef
{
protected:
   SimObjectRef() = default;
   ~SimObjectRef() { attach(nullptr); }
   SimObjectRef(const SimObjectRef&) = delete;
   SimObjectRef& operator=(const SimObjectRef&) = delete;
   inline void attach(SimObject* object);
   SimObject* mObj = nullptr;

private:
   friend class SimObject;
   SimObjectRef* mPrevRef = nullptr;
   SimObjectRef* mNextRef = nullptr;
};

class SimObject : public ConsoleObject
{
public:
   typedef ConsoleObject Parent;

   enum Flags : U32
   {
      Deleted = 1 << 0,
      Removed = 1 << 1,
      Added = 1 << 3,
      Selected = 1 << 4,
      Expanded = 1 << 5,
      ModStaticFields = 1 << 6,
      ModDynamicFields = 1 << 7,
   };
   enum WriteFlags : U32
   {
      SelectedOnly = 1 << 0,
   };

   // An entry of the notify list (pointers to the object are kept apart, in
   // the list of SimObjectRef).
   struct Notify
   {
      enum Type
      {
         ClearNotify,  // this object watches ptr
         DeleteNotify, // ptr (an object) watches this one
         Invalid,
      } type;
      void* ptr;
      Notify* next;
   };

   SimObject();
   ~SimObject() override;
   SimObject(const SimObject&) = delete;
   SimObject& operator=(const SimObject&) = delete;

   // Scripts make and delete objects by the thousand: the memory of the
   // smaller classes is reused through the block cache (the deleting
   // destructor hands over the size of the object's own class).
   static void* operator new(size_t size) { return BlockCache::allocate(size); }
   static void operator delete(void* block, size_t size) { BlockCache::release(block, size); }
   static void* operator new(size_t size, std::align_val_t align)
   {
      return ::operator new(size, align);
   }
   static void operator delete(void* block, std::align_val_t align)
   {
      ::operator delete(block, align);
   }

   DECLARE_CONOBJECT(SimObject);
   static void registerFields();

   // --- life cycle ----------------------------------------------------------
   bool registerObject();
   bool registerObject(U32 id);
   bool registerObject(const char* name);
   bool registerObjectWithName(const char* name) { return registerObject(name); }
   void unregisterObject();
   // Unregisters and destroys the object; nothing when it is already being
   // deleted or was unregistered (its group, if any, destroys it).
   void deleteObject();

   virtual bool processConstructorArgs(S32 argc, const char** argv);
   virtual bool onAdd();
   virtual void onRemove();
   virtual void onGroupAdd() {}
   virtual void onGroupRemove() {}
   // The mission editor opened or closed (it tells every object).
   virtual void onEditorEnter() {}
   virtual void onEditorLeave() {}
   virtual void onFieldChanged(StringTableEntry) {}
   // Editor hooks around an inspector's edit of the object's fields.
   virtual void beforeFieldEdit() {}
   virtual void afterFieldEdit() {}
   virtual void onObjectDeleted(SimObject*) {}
   virtual SimObject* findObjectByPath(const char*) { return nullptr; }
   virtual bool shouldWriteDynamicField(StringTableEntry, const char* value);
   virtual void writeObject(Stream& stream, U32 tabStop, U32 flags = 0);
   // [A-Za-z_][A-Za-z0-9_]*: the names written into saved script.
   static bool isScriptIdentifier(const char* name);
   // The name as writeObject writes it: empty when it is no identifier
   // (with a warning), so that no name read back runs as script.
   const char* getScriptWritableName();
   // Objects that carry lights hand them to the light manager here, for a
   // rendered frame or (lightingScene) for the mission lighting pass.
   virtual void submitLights(LightManager*, bool /*lightingScene*/) {}
   virtual void writeFields(Stream& stream, U32 tabStop);
   virtual bool save(const char* fileName, bool selectedOnly = false);
   virtual void dumpClassHierarchy();

   // --- identity --------------------------------------------------------------
   U32 getId() const { return mId; }
   // 0 takes the next dynamic id.
   void setId(U32 id);
   StringTableEntry getName() const { return objectName; }
   // The empty text or null clears the name.
   void assignName(const char* name);
   StringTableEntry getInternalName() const { return mInternalName; }
   void setInternalName(const char* name);
   const char* getIdString() const;
   SimGroup* getGroup() const { return mGroup; }
   bool isChildOfGroup(SimGroup* group) const;
   Namespace* getNamespace() const { return mNameSpace; }
   bool isMethod(const char* methodName) const;
   U32 getType() const { return mTypeMask; }

   bool isProperlyAdded() const { return (mFlags & Added) != 0; }
   bool isDeleted() const { return (mFlags & Deleted) != 0; }
   bool isRemoved() const { return (mFlags & (Deleted | Removed)) != 0; }
   bool isSelected() const { return (mFlags & Selected) != 0; }
   void setSelected(bool on) { on ? mFlags |= Selected : mFlags &= ~U32(Selected); }
   // Opened in the editors' tree views.
   bool isExpanded() const { return (mFlags & Expanded) != 0; }
   void setExpanded(bool on) { on ? mFlags |= Expanded : mFlags &= ~U32(Expanded); }
   U32 getFlags() const { return mFlags; }
   void setModStaticFields(bool on) { setFlag(ModStaticFields, on); }
   void setModDynamicFields(bool on) { setFlag(ModDynamicFields, on); }

   // --- fields by name -------------------------------------------------------
   // fieldName is interned; arrayIndex is decimal text or null.
   const char* getDataField(StringTableEntry fieldName, const char* arrayIndex);
   void setDataField(StringTableEntry fieldName, const char* arrayIndex, const char* value);
   // For compiled callers: no hooks, no validator.
   bool setStaticField(const char* fieldName, const char* value);
   void assignFieldsFrom(SimObject* other);
   SimFieldDictionary* getFieldDictionary() const { return mFieldDictionary; }
   bool isHidden();
   bool isLocked();
   void setHidden(bool hidden);
   void setLocked(bool locked);

   // --- notifications ------------------------------------------------------------
   void deleteNotify(SimObject* other);
   void clearNotify(SimObject* other);
   void clearAllNotifications();
   // Tells the objects watching this one (onObjectDeleted), then clears every
   // SimObjectPtr to it.
   void processDeleteNotifies();

   // Chain links of the dictionaries (sim.h); all bits set when not filed.
   static SimObject* const NotFiled;
   SimObject* nextNameObject = NotFiled;
   SimObject* nextManagerNameObject = NotFiled;
   SimObject* nextIdObject = nullptr;

   bool mCanSaveFieldDictionary = true;

protected:
   void setFlag(U32 flag, bool on) { on ? mFlags |= flag : mFlags &= ~flag; }
   // Script classes choose the namespace their methods are looked up in.
   void setNamespace(Namespace* ns) { mNameSpace = ns; }
   U32 mTypeMask = 0;

private:
   friend class SimGroup;
   friend class SimObjectRef;
   bool finishRegistration();
   void writeStaticField(Stream& stream, U32 tabStop, const FieldDescriptor& field, S32 index);
   void writeDynamicFields(Stream& stream, U32 tabStop);
   void setStaticDataField(const FieldDescriptor& field, const char* arrayIndex, const char* value);
   void pushNotify(Notify::Type type, void* ptr);
   bool removeNotify(Notify::Type type, void* ptr);

   SimGroup* mGroup = nullptr;
   StringTableEntry objectName = nullptr;
   U32 mFlags = ModStaticFields | ModDynamicFields;
   Notify* mNotifyList = nullptr;
   SimObjectRef* mRefList = nullptr;
   U32 mId = 0;
   Namespace* mNameSpace = nullptr;
   SimFieldDictionary* mFieldDictionary = nullptr;
   StringTableEntry mInternalName = nullptr;
   bool mRegistered = false; // filed in the id dictionary
};

void SimObjectRef::attach(SimObject* object)
{
   if (mObj == object)
      return;
   if (mObj)
   {
      (mPrevRef ? mPrevRef->mNextRef : mObj->mRefList) = mNextRef;
      if (mNextRef)
         mNextRef->mPrevRef = mPrevRef;
   }
   mObj = object;
   mPrevRef = nullptr;
   mNextRef = nullptr;
   if (object)
   {
      mNextRef = object->mRefList;
      if (mNextRef)
         mNextRef->mPrevRef = this;
      object->mRefList = this;
   }
}

// A pointer to a SimObject that becomes null when the object is deleted.
template <class T>
class SimObjectPtr : private SimObjectRef
{
public:
   SimObjectPtr(T* object = nullptr) { set(object); }
   SimObjectPtr(const SimObjectPtr& other) { set(other.getObject()); }
   ~SimObjectPtr() { set(nullptr); }
   SimObjectPtr& operator=(const SimObjectPtr& other)
   {
      set(other.getObject());
      return *this;
   }
   SimObjectPtr& operator=(T* object)
   {
      set(object);
      return *this;
   }
   T* operator->() const { return static_cast<T*>(mObj); }
   T& operator*() const { return *static_cast<T*>(mObj); }
   operator T*() const { return static_cast<T*>(mObj); }
   T* getObject() const { return static_cast<T*>(mObj); }
   bool isNull() const { return mObj == nullptr; }

private:
   void set(T* object) { attach(object); }
};

// Registers a new object made by code. Null when it cannot be registered (a
// refused registration leaves it unregistered and in no set: it is deleted
// here) or when its own scripts deleted it while it was added.
template <class T> T* registerOrDelete(T* object)
{
   SimObjectPtr<SimObject> held = object;
   if (!object->registerObject())
   {
      delete object;
      return nullptr;
   }
   return held ? object : nullptr;
}
