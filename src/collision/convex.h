// Convexes: the convex pieces of the world that movers collide against (a
// box, a terrain square, a piece of an interior or of a shape), and the
// working lists that say which pieces a mover is near.
//
// Ownership. Every convex sits on one ring whose head is a Convex owned by
// the convex's scene object; the object creates its convexes in
// collectConvexes, deletes unreferenced ones with collectGarbage on its ring
// at the start of each collectConvexes, and all of them with deleteAll when
// it leaves the scene.
//
// Working lists. A WorkingListEntry links one mover's convex (on whose
// mWorking list it sits) to one convex near it (on whose mReference list it
// sits). A mover refreshes its list with updateWorkingList before each
// step; entries whose convex left the box, or whose object suspended its
// collision, are freed. Entries are recycled through a free list and carved
// from a chunk allocator, so a refresh allocates nothing from the heap once
// warm. Main thread only.
#pragma once

#include "core/vector.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class AbstractPolyList;
class Convex;
class SceneObject;

// Stamped into a convex by the working-list refresh that found it, so that
// collectConvexes can tell the convexes already on the list.
extern U32 gConvexTag;

enum ConvexType : U32
{
   BoxConvexType = 1,
   TerrainConvexType = 2,
   InteriorConvexType = 3,
};

// The convexes' features nearest a direction, in the caller's space.
struct ConvexFeature
{
   struct Edge
   {
      U32 vertex[2];
   };
   struct Face
   {
      Point3F normal;
      U32 vertex[3];
   };

   ConvexFeature();

   Vector<Point3F> mVertexList;
   Vector<Edge> mEdgeList;
   Vector<Face> mFaceList;
   U32 material = 0;
   SceneObject* object = nullptr; // null: no features
};

// What a collision test remembers about a pair of convexes between steps
// (the swept-volume tests derive theirs). Owned by the convex whose state
// list holds it.
class CollisionState
{
public:
   virtual ~CollisionState() = default;
};

struct CollisionStateList
{
   CollisionStateList* mNext = this;
   CollisionStateList* mPrev = this;
   CollisionState* mState = nullptr;
};

struct WorkingListEntry
{
   struct Link
   {
      WorkingListEntry* next;
      WorkingListEntry* prev;
   };
   Link wLink; // on the colliding convex's mWorking list
   Link rLink; // on the collided-against convex's mReference list
   Convex* mConvex = nullptr;

   WorkingListEntry();
   // An entry from the free list (or the chunk allocator), unlinked.
   static WorkingListEntry* alloc();
   // Unlinks the entry from both lists and puts it on the free list.
   static void free(WorkingListEntry* entry);
   // Entries handed out and not freed; the free list's length.
   static U32 getLiveCount();
   static U32 getFreeCount();

   void linkWorkingAfter(WorkingListEntry* head);
   void linkReferenceAfter(WorkingListEntry* head);
};

class Convex
{
public:
   Convex();
   // Unlinks from its ring, deletes its collision states and frees every
   // entry of its working and reference lists.
   virtual ~Convex();
   Convex(const Convex&) = delete;
   Convex& operator=(const Convex&) = delete;

   // --- the ring (called on the head) ------------------------------------------------------
   // Inserts convex right after this convex.
   void linkIntoList(Convex* convex);
   // Inserts this convex right after head.
   void linkAfter(Convex* head) { head->linkIntoList(this); }
   void unlinkFromList();
   // Deletes every convex of the ring that no working list refers to.
   void collectGarbage();
   // Deletes every convex of the ring.
   void deleteAll();

   // --- working lists ------------------------------------------------------------------------
   // Puts other at the front of this convex's working list.
   void addToWorkingList(Convex* other);
   // Frees the entries whose convex left box (world space) or suspended its
   // collision, then asks every object of the owner's container in box whose
   // type shares a bit with typeMask to add its convexes.
   void updateWorkingList(const Box3F& box, U32 typeMask);
   WorkingListEntry* getWorkingList() { return &mWorking; }
   bool isReferenced() const { return mReference.rLink.next != &mReference; }
   CollisionStateList* getStateList() { return &mStateList; }

   // --- geometry -----------------------------------------------------------------------------
   virtual const MatrixF& getTransform();
   virtual Point3F getScale();
   // The object box scaled component-wise, then carried by matrix.
   virtual Box3F getBoundingBox(const MatrixF& matrix, const Point3F& scale) const;
   // The object's world box.
   virtual Box3F getBoundingBox() const;
   virtual Point3F support(const Point3F& direction) const;
   virtual void getFeatures(const MatrixF& matrix, const Point3F& direction,
                            ConvexFeature* feature);
   virtual void getPolyList(AbstractPolyList* list);

   Convex* getNext() const { return mNext; }
   SceneObject* getObject() const { return mObject; }
   U32 getType() const { return mConvexType; }

   U32 mTag = 0;
   SceneObject* mObject = nullptr;
   U32 mConvexType = 0;

private:
   Convex* mNext;
   Convex* mPrev;
   CollisionStateList mStateList;
   WorkingListEntry mWorking;
   WorkingListEntry mReference;
};

// A box in its object's space. Corners are named by a code: bit 0 picks +x
// (else -x), bit 1 +y, bit 2 +z.
class BoxConvex : public Convex
{
public:
   BoxConvex() { mConvexType = BoxConvexType; }

   Point3F getCorner(U32 code) const;
   // The corner farthest along v (bit k set where v's component k >= 0).
   Point3F support(const Point3F& v) const override;
   // The vertex, edge or face nearest the direction (within 0.1 of the plane
   // through the supporting corner), carried by matrix and appended.
   void getFeatures(const MatrixF& matrix, const Point3F& n, ConvexFeature* feature) override;
   // The eight corners in code order and six outward faces, face k with
   // surface key k.
   void getPolyList(AbstractPolyList* list) override;

   Point3F mCenter;
   Point3F mSize; // half extents
};

// A box that stays axis-aligned in the world whatever its object's rotation:
// its transform is the object's translation alone.
class OrthoBoxConvex : public BoxConvex
{
public:
   const MatrixF& getTransform() override;

private:
   MatrixF mOrthoMatrixCache;
};
