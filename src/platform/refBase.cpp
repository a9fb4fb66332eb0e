/*
 * Maintains each object's list of weak references, newest at the head, and destroys the object
 * when its strong count reaches zero.
 */
#include "platform/refBase.h"

#include "platform/platformAssert.h"

void WeakRefNode::link(RefBase* object)
{
   mObject = object;
   mPrev = nullptr;
   mNext = nullptr;
   if (!object)
      return;
   mNext = object->mWeakRefs;
   if (mNext)
      mNext->mPrev = this;
   object->mWeakRefs = this;
}

void WeakRefNode::unlink()
{
   if (!mObject)
      return;
   if (mPrev)
      mPrev->mNext = mNext;
   else
      mObject->mWeakRefs = mNext;
   if (mNext)
      mNext->mPrev = mPrev;
   mObject = nullptr;
   mPrev = nullptr;
   mNext = nullptr;
}

void WeakRefNode::setObject(RefBase* object)
{
   if (object == mObject)
      return;
   // Must come first: link overwrites the neighbour pointers that unlink needs.
   unlink();
   link(object);
}

RefBase::~RefBase()
{
   AssertFatal(mRefCount == 0, "RefBase - an object was deleted while still referenced");
   // Each unlink moves mWeakRefs to the next node, so the loop ends.
   while (mWeakRefs)
      mWeakRefs->unlink();
}

void RefBase::decRefCount()
{
   AssertFatal(mRefCount > 0, "RefBase::decRefCount - the count is already 0");
   // A call at 0 changes nothing, rather than reaching -1.
   if (mRefCount > 0 && --mRefCount == 0)
      destroySelf();
}
