// RefBase: the engine's reference-counted base, for objects shared by several
// owners (graphics resources, dynamic libraries).
//
// Strong references (StrongRefPtr) count: the holder whose release brings the
// count to 0 calls destroySelf, which deletes the object. So a counted object
// must come from new, and nobody else deletes it while it is counted.
//
// Weak references (WeakRefPtr) do not count. Each is a node of the target's
// doubly linked list; the target's destructor unlinks every node and clears it,
// so a weak reference to a destroyed object reads as null.
//
// Not locked: an object and its references belong to one thread.
#pragma once

#include "platform/types.h"

class RefBase;

// A node in a RefBase's list of weak references. WeakRefPtr adds the type.
class WeakRefNode
{
public:
   RefBase* getObject() const { return mObject; }

protected:
   WeakRefNode() = default;
   explicit WeakRefNode(RefBase* object) { link(object); }
   WeakRefNode(const WeakRefNode& other) { link(other.mObject); }
   WeakRefNode& operator=(const WeakRefNode& other)
   {
      setObject(other.mObject);
      return *this;
   }
   ~WeakRefNode() { unlink(); }

   void setObject(RefBase* object);

private:
   friend class RefBase;
   void link(RefBase* object);
   void unlink();

   RefBase* mObject = nullptr;
   WeakRefNode* mPrev = nullptr;
   WeakRefNode* mNext = nullptr;
};

class RefBase
{
public:
   RefBase() = default;
   // A copy is a new object: it has no references of its own yet.
   RefBase(const RefBase&) {}
   RefBase& operator=(const RefBase&) { return *this; }
   // Clears every weak reference to this object.
   virtual ~RefBase();

   // Called when the last strong reference goes; deletes the object.
   virtual void destroySelf() { delete this; }

   void incRefCount() { ++mRefCount; }
   // Calls destroySelf when the count reaches 0.
   void decRefCount();
   S32 getRefCount() const { return mRefCount; }

private:
   friend class WeakRefNode;
   WeakRefNode* mWeakRefs = nullptr; // head of the list of weak references
   S32 mRefCount = 0;
};

// A weak reference to a T: null once the object is destroyed.
template <typename T> class WeakRefPtr : public WeakRefNode
{
public:
   WeakRefPtr() = default;
   WeakRefPtr(T* object) : WeakRefNode(object) {}
   WeakRefPtr& operator=(T* object)
   {
      setObject(object);
      return *this;
   }

   T* get() const { return static_cast<T*>(getObject()); }
   T* operator->() const { return get(); }
   T& operator*() const { return *get(); }
   explicit operator bool() const { return getObject() != nullptr; }
};

// A counted reference to a T (T derives from RefBase).
template <typename T> class StrongRefPtr
{
public:
   StrongRefPtr() = default;
   StrongRefPtr(T* object) : mObject(object) { acquire(); }
   StrongRefPtr(const StrongRefPtr& other) : mObject(other.mObject) { acquire(); }
   StrongRefPtr(StrongRefPtr&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }
   // A reference to a derived class converts to one to its base.
   template <typename U> StrongRefPtr(const StrongRefPtr<U>& other) : StrongRefPtr(other.get()) {}
   ~StrongRefPtr() { release(); }

   StrongRefPtr& operator=(const StrongRefPtr& other) { return reset(other.mObject); }
   StrongRefPtr& operator=(StrongRefPtr&& other) noexcept
   {
      if (this != &other)
      {
         release();
         mObject = other.mObject;
         other.mObject = nullptr;
      }
      return *this;
   }
   StrongRefPtr& operator=(T* object) { return reset(object); }

   T* get() const { return mObject; }
   T* operator->() const { return mObject; }
   T& operator*() const { return *mObject; }
   explicit operator bool() const { return mObject != nullptr; }
   bool operator==(const StrongRefPtr& other) const { return mObject == other.mObject; }

private:
   // Counts the new object before releasing the old one, so that assigning an
   // object to a reference that already holds it never destroys it.
   StrongRefPtr& reset(T* object)
   {
      if (object)
         object->incRefCount();
      release();
      mObject = object;
      return *this;
   }
   void acquire()
   {
      if (mObject)
         mObject->incRefCount();
   }
   void release()
   {
      // Cleared first: destroySelf may run code that reaches this reference.
      T* object = mObject;
      mObject = nullptr;
      if (object)
         object->decRefCount();
   }

   T* mObject = nullptr;
};
