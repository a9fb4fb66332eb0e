/*
 * Keeps the rings of convexes, the working lists that pair a mover's convex with those near it,
 * and the geometry of boxes. A refresh first prunes the mover's old entries, then lets nearby
 * objects add theirs through addToWorkingList, which takes entries from a shared pool. Each entry
 * sits on two circular lists at once, so freeing it from either side removes it from both. Box
 * queries all rest on a three-bit corner code, from which support corners, edges and faces are
 * picked.
 */
#include "collision/convex.h"

#include "collision/abstractPolyList.h"
#include "core/chunkedAllocator.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <new>

U32 gConvexTag = 0;

ConvexFeature::ConvexFeature()
{
   mVertexList.reserve(64);
   mEdgeList.reserve(128);
   mFaceList.reserve(64);
}

// --- working-list entries ----------------------------------------------------------------------

namespace
{
// Entries are never given back to the heap: freed ones wait here.
struct EntryPool
{
   ChunkedAllocator chunks{16384};
   WorkingListEntry* freeList = nullptr; // chained through wLink.next
   U32 live = 0;
   U32 free = 0;
};

EntryPool& entryPool()
{
   static EntryPool* pool = new EntryPool; // outlives every convex, even at exit
   return *pool;
}

// The member pointer picks which of the two links to follow, so one routine serves both lists. An
// entry linked to itself passes through unharmed.
void unlinkEntry(WorkingListEntry::Link& link, WorkingListEntry::Link WorkingListEntry::*member)
{
   (link.prev->*member).next = link.next;
   (link.next->*member).prev = link.prev;
}
} // namespace

WorkingListEntry::WorkingListEntry()
{
   // A link to itself is an empty list, so neither linking nor unlinking needs a null test.
   wLink.next = wLink.prev = this;
   rLink.next = rLink.prev = this;
}

WorkingListEntry* WorkingListEntry::alloc()
{
   EntryPool& pool = entryPool();
   ++pool.live;
   if (WorkingListEntry* entry = pool.freeList)
   {
      pool.freeList = entry->wLink.next;
      --pool.free;
      // Constructing again in the old memory resets both links, of which wLink.next still points
      // into the free list.
      return new (entry) WorkingListEntry;
   }
   return new (pool.chunks.alloc(sizeof(WorkingListEntry))) WorkingListEntry;
}

void WorkingListEntry::free(WorkingListEntry* entry)
{
   EntryPool& pool = entryPool();
   // Both unlinks must come before wLink.next is reused to chain the free list, or the neighbours
   // would keep pointing at a freed entry.
   unlinkEntry(entry->wLink, &WorkingListEntry::wLink);
   unlinkEntry(entry->rLink, &WorkingListEntry::rLink);
   entry->mConvex = nullptr;
   entry->wLink.next = pool.freeList;
   pool.freeList = entry;
   --pool.live;
   ++pool.free;
}

U32 WorkingListEntry::getLiveCount()
{
   return entryPool().live;
}

U32 WorkingListEntry::getFreeCount()
{
   return entryPool().free;
}

void WorkingListEntry::linkWorkingAfter(WorkingListEntry* head)
{
   wLink.prev = head;
   // The old first entry is read from the head before the head is redirected to this one.
   wLink.next = head->wLink.next;
   wLink.next->wLink.prev = this;
   head->wLink.next = this;
}

void WorkingListEntry::linkReferenceAfter(WorkingListEntry* head)
{
   rLink.prev = head;
   rLink.next = head->rLink.next;
   rLink.next->rLink.prev = this;
   head->rLink.next = this;
}

// --- convex ------------------------------------------------------------------------------------

Convex::Convex() : mNext(this), mPrev(this) {}

Convex::~Convex()
{
   unlinkFromList();
   while (mStateList.mNext != &mStateList)
   {
      CollisionStateList* node = mStateList.mNext;
      node->mPrev->mNext = node->mNext;
      node->mNext->mPrev = node->mPrev;
      delete node->mState;
      delete node;
   }
   while (mWorking.wLink.next != &mWorking)
      WorkingListEntry::free(mWorking.wLink.next);
   // These entries sit on other convexes' working lists; freeing them here takes them off those
   // too, so no mover is left with a pointer to this convex.
   while (mReference.rLink.next != &mReference)
      WorkingListEntry::free(mReference.rLink.next);
}

void Convex::linkIntoList(Convex* convex)
{
   // Leaving the old ring first lets a convex be moved between rings; one that is on no ring is
   // linked to itself, and the call changes nothing.
   convex->unlinkFromList();
   convex->mPrev = this;
   convex->mNext = mNext;
   mNext->mPrev = convex;
   mNext = convex;
}

void Convex::unlinkFromList()
{
   mPrev->mNext = mNext;
   mNext->mPrev = mPrev;
   mNext = mPrev = this;
}

void Convex::collectGarbage()
{
   for (Convex* convex = mNext; convex != this;)
   {
      // Read before the delete, because the destructor unlinks the convex and its links are gone.
      Convex* next = convex->mNext;
      if (!convex->isReferenced())
         delete convex;
      convex = next;
   }
}

void Convex::deleteAll()
{
   // The loop ends because each destructor takes its convex off the ring, which moves mNext on.
   while (mNext != this)
      delete mNext;
}

void Convex::addToWorkingList(Convex* other)
{
   WorkingListEntry* entry = WorkingListEntry::alloc();
   entry->mConvex = other;
   entry->linkWorkingAfter(&mWorking);
   entry->linkReferenceAfter(&other->mReference);
}

void Convex::updateWorkingList(const Box3F& box, U32 typeMask)
{
   ++gConvexTag;
   for (WorkingListEntry* entry = mWorking.wLink.next; entry != &mWorking;)
   {
      // Taken before the entry may be freed, since free turns wLink.next into a free list link.
      WorkingListEntry* next = entry->wLink.next;
      Convex* convex = entry->mConvex;
      convex->mTag = gConvexTag;
      const SceneObject* owner = convex->getObject();
      if (!convex->getBoundingBox().isOverlapped(box) || (owner && owner->isCollisionSuspended()))
         WorkingListEntry::free(entry);
      entry = next;
   }
   // Without an owner in a container there is nothing to search, so the list is only pruned.
   if (!mObject || !mObject->getContainer())
      return;
   // Objects are gathered first, so collectConvexes runs after the container query has returned.
   Vector<SceneObject*> found;
   mObject->getContainer()->findObjects(box, typeMask, found);
   for (SceneObject* object : found)
      object->collectConvexes(box, this);
}

const MatrixF& Convex::getTransform()
{
   return mObject->getTransform();
}

Point3F Convex::getScale()
{
   return mObject->getScale();
}

Box3F Convex::getBoundingBox(const MatrixF& matrix, const Point3F& scale) const
{
   Box3F box = mObject->getObjBox();
   // Scaling comes before the matrix, so it acts along the object's own axes and not the world's.
   for (Point3F* corner : {&box.minExtents, &box.maxExtents})
      *corner = Point3F(corner->x * scale.x, corner->y * scale.y, corner->z * scale.z);
   Box3F out;
   mTransformBox(box, matrix, out);
   return out;
}

Box3F Convex::getBoundingBox() const
{
   return mObject->getWorldBox();
}

Point3F Convex::support(const Point3F&) const
{
   return Point3F(0, 0, 0);
}

void Convex::getFeatures(const MatrixF&, const Point3F&, ConvexFeature* feature)
{
   // The null object is the sign that no features were given; the lists are left untouched.
   feature->object = nullptr;
}

void Convex::getPolyList(AbstractPolyList*) {}

// --- boxes -------------------------------------------------------------------------------------

namespace
{
// The box faces by corner code, the axis of their normal and whether it
// points to the negative side; each is wound so that its plane points out.
struct BoxFace
{
   U8 corner[4];
   U8 axis;
   bool negative;
};
const BoxFace kBoxFaces[6] = {
    {{0, 4, 5, 1}, 1, true},  {{0, 2, 6, 4}, 0, true}, {{3, 7, 6, 2}, 1, false},
    {{3, 1, 5, 7}, 0, false}, {{0, 1, 3, 2}, 2, true}, {{4, 6, 7, 5}, 2, false},
};

U32 cornerCode(const Point3F& v)
{
   // A zero component counts as positive: (0, -1, 2) gives 1 + 0 + 4 = 5.
   return (v.x >= 0.0f ? 1u : 0u) | (v.y >= 0.0f ? 2u : 0u) | (v.z >= 0.0f ? 4u : 0u);
}

// The face holding corner c and the two neighbours along the flipped bits.
U32 faceOf(U32 c, U32 flippedBits)
{
   // The axis whose bit was not flipped is the face's normal, and c's bit on it gives the side.
   // For c = 5 and flipped bits 3, the axis is 2 and bit 4 is set, so the face is number 5, with
   // corners 4, 6, 7, 5.
   const U32 axis = flippedBits == 3 ? 2 : flippedBits == 5 ? 1 : 0;
   const bool negative = !(c & (1u << axis));
   for (U32 f = 0; f < 6; ++f)
      if (kBoxFaces[f].axis == axis && kBoxFaces[f].negative == negative)
         return f;
   // Not reached for these axes, as the table holds both sides of each.
   return 0;
}

void addFaceFeature(const BoxConvex& box, const MatrixF& matrix, U32 face, ConvexFeature* feature)
{
   const BoxFace& f = kBoxFaces[face];
   // Features are appended, so indices must start from what the list already holds.
   const U32 base = feature->mVertexList.size();
   for (U32 k = 0; k < 4; ++k)
   {
      Point3F corner = box.getCorner(f.corner[k]);
      matrix.mulPointInPlace(corner);
      feature->mVertexList.push_back(corner);
   }
   for (U32 k = 0; k < 4; ++k)
      feature->mEdgeList.push_back({{base + k, base + (k + 1) % 4}});
   // The normal is the matrix column of the face's axis, so it turns with the box; its length is 1
   // only if the matrix does not scale.
   Point3F normal(matrix[f.axis], matrix[4 + f.axis], matrix[8 + f.axis]);
   if (f.negative)
      normal = -normal;
   // The quad becomes two triangles sharing the diagonal from its first to its third corner.
   feature->mFaceList.push_back({normal, {base, base + 1, base + 2}});
   feature->mFaceList.push_back({normal, {base, base + 2, base + 3}});
}
} // namespace

Point3F BoxConvex::getCorner(U32 code) const
{
   return Point3F(mCenter.x + (code & 1 ? mSize.x : -mSize.x),
                  mCenter.y + (code & 2 ? mSize.y : -mSize.y),
                  mCenter.z + (code & 4 ? mSize.z : -mSize.z));
}

Point3F BoxConvex::support(const Point3F& v) const
{
   return getCorner(cornerCode(v));
}

void BoxConvex::getFeatures(const MatrixF& matrix, const Point3F& n, ConvexFeature* feature)
{
   feature->material = 0;
   feature->object = mObject;
   const U32 c = cornerCode(n);
   const Point3F p = getCorner(c);
   // With a unit direction the 0.1 below is a real distance, whatever the length of n.
   Point3F unit = n;
   unit.normalize();
   const F32 d = -mDot(unit, p);
   U32 nearBits = 0, nearCount = 0;
   // Flipping one bit gives the neighbour along one axis. For half extents of 1 about the origin
   // and n = (0, 0, 1), c is 7 and d is -1; corners 6 and 5 lie at distance 0 and corner 3 at -2,
   // so nearBits is 3 and the +z face is chosen.
   for (U32 bit = 1; bit <= 4; bit <<= 1)
      if (floatAbs(mDot(unit, getCorner(c ^ bit)) + d) < 0.1f)
      {
         nearBits |= bit;
         ++nearCount;
      }
   const U32 base = feature->mVertexList.size();
   Point3F moved;
   switch (nearCount)
   {
   case 0:
      matrix.mulPoint(p, moved);
      feature->mVertexList.push_back(moved);
      break;
   case 1:
      matrix.mulPoint(p, moved);
      feature->mVertexList.push_back(moved);
      matrix.mulPoint(getCorner(c ^ nearBits), moved);
      feature->mVertexList.push_back(moved);
      feature->mEdgeList.push_back({{base, base + 1}});
      break;
   case 2:
      addFaceFeature(*this, matrix, faceOf(c, nearBits), feature);
      break;
   default:
      break; // a box thinner than the tolerance every way: no feature
   }
}

void BoxConvex::getPolyList(AbstractPolyList* list)
{
   // Corners are handed over in the box's own space. getTransform is virtual, so a derived box
   // with another transform is emitted correctly through this same code.
   list->setTransform(&getTransform(), getScale());
   list->setObject(mObject);
   U32 index[8];
   for (U32 code = 0; code < 8; ++code)
      index[code] = list->addPoint(getCorner(code));
   for (U32 f = 0; f < 6; ++f)
   {
      const U8* corner = kBoxFaces[f].corner;
      list->begin(0, f);
      for (U32 k = 0; k < 4; ++k)
         list->vertex(index[corner[k]]);
      list->plane(index[corner[0]], index[corner[1]], index[corner[2]]);
      list->end();
   }
}

const MatrixF& OrthoBoxConvex::getTransform()
{
   // Refreshed on each call so that the box follows its object; the returned reference is to this
   // cache, whose value changes with later calls.
   mOrthoMatrixCache.setPosition(mObject->getTransform().getPosition());
   return mOrthoMatrixCache;
}
