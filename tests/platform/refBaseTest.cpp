/*
 * Checks the reference count kept inside RefBase and the weak references that turn null when their
 * object dies. Strong pointers raise and lower the count, and the last release goes through
 * destroySelf to the destructor; weak pointers follow the object without counting. Tracked reports
 * both steps to counters owned by the test, which stay readable after the object is gone. The
 * counters are declared before the pointers, so they outlive any object released at the end of a
 * test.
 */
#include "platform/refBase.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
// Counts its own destructions and destroySelf calls in the test's counters.
struct Tracked : RefBase
{
   S32* destroyed;
   S32* selfDestroys;
   // d must point to a counter, as the destructor writes through it unchecked; s may be null when
   // destroySelf calls are of no interest.
   Tracked(S32* d, S32* s = nullptr) : destroyed(d), selfDestroys(s) {}
   ~Tracked() override { ++*destroyed; }
   void destroySelf() override
   {
      // Counted first, because RefBase::destroySelf ends the object and its members may not be
      // touched afterwards.
      if (selfDestroys)
         ++*selfDestroys;
      RefBase::destroySelf();
   }
};

struct Derived : Tracked
{
   using Tracked::Tracked;
};
} // namespace

TEST(StrongRefPtr, LastReleaseCallsDestroySelfOnce)
{
   S32 destroyed = 0, selfDestroys = 0;
   Tracked* object = new Tracked(&destroyed, &selfDestroys);
   StrongRefPtr<Tracked> a(object);
   {
      StrongRefPtr<Tracked> b = a;
      EXPECT_EQ(2, object->getRefCount());
   }
   EXPECT_EQ(1, object->getRefCount());
   EXPECT_EQ(0, destroyed);
   // Drops the last reference; the raw pointer object dangles from here on.
   a = nullptr;
   EXPECT_EQ(1, destroyed);
   EXPECT_EQ(1, selfDestroys);
   EXPECT_FALSE(a);
}

TEST(StrongRefPtr, SelfAssignmentKeepsTheObject)
{
   S32 destroyed = 0;
   StrongRefPtr<Tracked> a(new Tracked(&destroyed));
   StrongRefPtr<Tracked>& same = a;
   // Assigns a to itself through the alias. Releasing the old object before taking the new one
   // would bring the count from 1 to 0 and destroy it. The next line runs the same risk with a raw
   // pointer.
   a = same;
   a = a.get();
   ASSERT_TRUE(a);
   EXPECT_EQ(1, a->getRefCount());
   EXPECT_EQ(0, destroyed);
}

TEST(StrongRefPtr, MoveHandsOverWithoutCounting)
{
   S32 destroyed = 0, other = 0;
   StrongRefPtr<Tracked> a(new Tracked(&destroyed));
   StrongRefPtr<Tracked> b(std::move(a));
   EXPECT_FALSE(a);
   EXPECT_EQ(1, b->getRefCount());
   StrongRefPtr<Tracked> c(new Tracked(&other));
   // c releases its own object and takes over b's reference, so that object's count stays at 1.
   c = std::move(b);
   EXPECT_EQ(1, other) << "the object c held is released";
   EXPECT_EQ(1, c->getRefCount());
   EXPECT_EQ(0, destroyed);
   c = StrongRefPtr<Tracked>();
   EXPECT_EQ(1, destroyed);
}

TEST(StrongRefPtr, DerivedConvertsToBase)
{
   S32 destroyed = 0;
   StrongRefPtr<Derived> derived(new Derived(&destroyed));
   StrongRefPtr<Tracked> base(derived);
   EXPECT_EQ(2, base->getRefCount());
   // The temporary holds a third reference, which is gone again at the end of the statement.
   EXPECT_TRUE(base == StrongRefPtr<Tracked>(derived));
   derived = nullptr;
   EXPECT_EQ(0, destroyed);
   base = nullptr;
   EXPECT_EQ(1, destroyed);
}

TEST(WeakRefPtr, ReadsNullAfterTheObjectIsDestroyed)
{
   S32 destroyed = 0;
   StrongRefPtr<Tracked> strong(new Tracked(&destroyed));
   WeakRefPtr<Tracked> first(strong.get());
   // Copying and assigning must each register the new pointer with the object, or it would keep a
   // dead address.
   WeakRefPtr<Tracked> copy(first);
   WeakRefPtr<Tracked> assigned;
   assigned = copy;
   EXPECT_EQ(strong.get(), first.get());
   EXPECT_EQ(strong.get(), copy.get());
   EXPECT_EQ(strong.get(), assigned.get());
   EXPECT_EQ(1, strong->getRefCount()) << "weak references do not count";
   strong = nullptr;
   EXPECT_EQ(1, destroyed);
   EXPECT_EQ(nullptr, first.get());
   EXPECT_EQ(nullptr, copy.get());
   EXPECT_FALSE(assigned);
}

TEST(WeakRefPtr, ReferencesGoneFirstLeaveTheListIntact)
{
   // Unlinking the head, a middle node and the tail must keep the rest linked;
   // a stale node would be written to when the object dies.
   S32 destroyed = 0;
   Tracked* object = new Tracked(&destroyed);
   StrongRefPtr<Tracked> strong(object);
   WeakRefPtr<Tracked> kept(object);
   for (S32 gone = 0; gone < 3; ++gone)
   {
      auto* refs = new WeakRefPtr<Tracked>[3];
      for (S32 i = 0; i < 3; ++i)
         refs[i] = object;
      // Takes a reference out of a different place in each round. delete[] then destroys the array
      // from the last element to the first, with one of them already unlinked.
      refs[gone] = nullptr;
      EXPECT_EQ(nullptr, refs[gone].get());
      delete[] refs;
   }
   EXPECT_EQ(object, kept.get());
   strong = nullptr;
   EXPECT_EQ(nullptr, kept.get());
}

TEST(WeakRefPtr, RetargetingLeavesTheFirstObjectsList)
{
   S32 destroyedA = 0, destroyedB = 0;
   StrongRefPtr<Tracked> a(new Tracked(&destroyedA));
   StrongRefPtr<Tracked> b(new Tracked(&destroyedB));
   WeakRefPtr<Tracked> weak(a.get());
   // weak has to leave a's list here; otherwise a's death would clear it although it now refers to
   // b.
   weak = b.get();
   a = nullptr;
   EXPECT_EQ(1, destroyedA);
   EXPECT_EQ(b.get(), weak.get());
   b = nullptr;
   EXPECT_EQ(nullptr, weak.get());
}

TEST(RefBase, CopyStartsWithoutReferences)
{
   S32 destroyed = 0;
   StrongRefPtr<Tracked> original(new Tracked(&destroyed));
   WeakRefPtr<Tracked> weak(original.get());
   // The copy shares the pointer to the counter but not the count or the weak references. No
   // strong pointer holds it, so it is deleted by hand.
   Tracked* copy = new Tracked(*original);
   EXPECT_EQ(0, copy->getRefCount());
   delete copy; // must not clear the original's weak references
   EXPECT_EQ(original.get(), weak.get());
}
