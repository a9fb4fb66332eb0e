// The container's bins, box queries and radius search; the ray casts are in
// containerRayCast.cpp and the script functions in containerScript.cpp.
#include "sim/container.h"

#include "collision/abstractPolyList.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps scene objects in a wrapping grid of square bins in x and y, so that a box query looks at
// the bins under the box instead of the whole object list. Adding an object links it into the list
// and gives it a chain of references, one per bin its world box touches, or a single overflow
// reference when it spans the grid on both axes. checkBins has to run after an object's world box
// changes, or queries go on using the old bins. References are filed a second time in a finer cell
// index. A radius search runs a box query, sorts the hits and keeps them for stepping with
// searchNext.
Container gClientContainer;
Container gServerContainer;

namespace
{
// Shared by both containers: queries must not nest.
U32 gSequenceKey = 0;

// The position of v inside its 1024-unit repeat, 0 <= w < 1024.
F32 wrapCoordinate(F32 v)
{
   // Inside the first repeat already (what fmod would return, without it).
   if (v >= 0.0f && v < Container::WrapSize)
      return v;
   F32 w = std::fmod(v, Container::WrapSize);
   // fmod keeps the sign of its argument: -10 stays -10 and becomes 1014. A tiny negative such as
   // -0.000001 rounds to exactly 1024 when added, which would index one bin too far, hence the
   // step back below it.
   if (w < 0.0f)
   {
      w += Container::WrapSize;
      if (w == Container::WrapSize)
         w = Container::WrapSize - 0.01f;
   }
   return w;
}

bool isFinite(const Box3F& box)
{
   for (U32 i = 0; i < 3; ++i)
      if (!std::isfinite(box.minExtents[i]) || !std::isfinite(box.maxExtents[i]))
         return false;
   return true;
}

// Ranges that cross a repeat run past the last column, so both indices are reduced here: with 16
// bins per axis, x = 16, y = 2 is column 0 of row 2, bin 32.
U32 binOf(U32 x, U32 y)
{
   return (y % Container::BinsPerAxis) * Container::BinsPerAxis + x % Container::BinsPerAxis;
}
} // namespace

// --- the object list ------------------------------------------------------------------------

void Container::Link::unlink()
{
   // The null checks let a link that is in no list be unlinked without effect.
   if (next)
      next->prev = prev;
   if (prev)
      prev->next = next;
   next = prev = nullptr;
}

// Overwrites both links without detaching first, so the link must not be in a list when this is
// called.
void Container::Link::linkAfter(Link* at)
{
   next = at->next;
   prev = at;
   if (next)
      next->prev = this;
   at->next = this;
}

Container::Container()
{
   // The two sentinels form a ring, so a link in the list has neighbours on both sides and
   // inserting or removing needs no special case for the ends.
   mStart.next = &mEnd;
   mStart.prev = &mEnd;
   mEnd.next = &mStart;
   mEnd.prev = &mStart;
   // The parentheses zero the heads. A head is recognised by its null object, which getObjectBins
   // relies on.
   mBins = new BinRef[BinCount]();
   // The first block of references is made by the first object binned
   // (allocRef): the two global containers are built before main, and most
   // runs of the client bin nothing until a mission loads.
}

Container::~Container()
{
   // Has to come before the blocks are deleted, because it reads the references in them.
   releaseObjectsLeftInBins();
   for (BinRef* block : mRefBlocks)
      delete[] block;
   for (CellNode* block : mCellNodeBlocks)
      delete[] block;
   delete[] mCells;
   mSearchList.clear();
   delete[] mBins;
}

// Every reference still holding an object is reported; the objects are then
// let go, so that none of them later reaches a container that is gone.
void Container::releaseObjectsLeftInBins()
{
   // Scans whole blocks, free references included; those have a null object since removeFromBins
   // clears it. An object left in four bins is reported four times.
   for (BinRef* block : mRefBlocks)
      for (U32 i = 0; i < RefBlockSize; ++i)
         if (SceneObject* object = block[i].object)
            std::fprintf(stderr, "Error, a %s (%p) isn't properly out of the bins!\n",
                         object->getClassName(), static_cast<void*>(object));
   while (mStart.next != &mEnd)
   {
      auto* object = static_cast<SceneObject*>(mStart.next);
      object->mContainer = nullptr;
      // The chain is dropped rather than returned to the free list, as the destructor deletes its
      // blocks next.
      object->mBinRefHead = nullptr;
      object->unlink();
   }
}

bool Container::addObject(SceneObject* object)
{
   if (object->mContainer == this)
      return true;
   // An object has one pair of list links and one reference chain, so it can be in one container
   // at a time and must leave the old one first.
   if (object->mContainer)
      object->mContainer->removeObject(object);
   object->mContainer = this;
   object->linkAfter(&mStart);
   insertIntoBins(object);
   return true;
}

bool Container::removeObject(SceneObject* object)
{
   // An object of another container, or of none, is left untouched and still gives true.
   if (object->mContainer != this)
      return true;
   removeFromBins(object);
   object->mContainer = nullptr;
   object->unlink();
   return true;
}

SceneObject* Container::getFirstObject() const
{
   return mStart.next == &mEnd ? nullptr : static_cast<SceneObject*>(mStart.next);
}

SceneObject* Container::getNextObject(const SceneObject* object) const
{
   // The null check covers an object that is in no list. Since unlinking clears the link, a loop
   // that removes objects must fetch the next one before removing the current one.
   const Link* next = static_cast<const Link*>(object)->next;
   return next == &mEnd || !next ? nullptr : static_cast<SceneObject*>(const_cast<Link*>(next));
}

// --- bins -----------------------------------------------------------------------------------

void Container::getBinRange(F32 min, F32 max, U32& first, U32& last)
{
   if (!std::isfinite(min) || !std::isfinite(max))
   {
      first = 0;
      last = BinsPerAxis - 1;
      return;
   }
   // From 960 units on, an interval can return to the column it started in. 500..1500 would give
   // 7..23 and visit column 7 twice; here it gives 7..22, each column once.
   if (max - min >= WrapSize - BinSize)
   {
      first = U32(wrapCoordinate(min) / BinSize);
      last = first + BinsPerAxis - 1;
      return;
   }
   const F32 wrappedMin = wrapCoordinate(min);
   const F32 wrappedMax = wrapCoordinate(max);
   // For 1000..1040 the wrapped ends are 1000 and 16, giving bins 15 and 0; the crossing test then
   // raises the last to 16, so the caller's loop runs upwards and binOf folds 16 back to 0.
   first = U32(wrappedMin / BinSize);
   last = U32(wrappedMax / BinSize);
   // The interval crosses a 1024 boundary.
   if (max != min && wrappedMax < wrappedMin)
      last += BinsPerAxis;
}

// A box that is not finite spans every bin (and so goes to the overflow bin).
void Container::getBinRanges(const Box3F& box, U32 ranges[4]) const
{
   // One bad coordinate widens both axes, not just its own; otherwise the object would get a full
   // row or column of references instead of the single overflow one.
   if (!isFinite(box))
   {
      ranges[0] = ranges[2] = 0;
      ranges[1] = ranges[3] = BinsPerAxis - 1;
      return;
   }
   getBinRange(box.minExtents.x, box.maxExtents.x, ranges[0], ranges[1]);
   getBinRange(box.minExtents.y, box.maxExtents.y, ranges[2], ranges[3]);
}

// Blocks are kept until the container goes; the free list only grows.
void Container::addRefBlock()
{
   BinRef* block = new BinRef[RefBlockSize]();
   mRefBlocks.push_back(block);
   // Counting down leaves the first element at the head of the free list, so references are handed
   // out in memory order.
   for (U32 i = RefBlockSize; i-- > 0;)
   {
      block[i].nextInChain = mFreeList;
      mFreeList = &block[i];
   }
}

// The returned reference still carries its free list link in nextInChain; linkRef overwrites it.
Container::BinRef* Container::allocRef()
{
   if (!mFreeList)
      addRefBlock();
   BinRef* ref = mFreeList;
   mFreeList = ref->nextInChain;
   return ref;
}

// At the head of the bin and of the object's chain.
void Container::linkRef(SceneObject* object, BinRef* head)
{
   BinRef* ref = allocRef();
   ref->object = object;
   // The head is itself a BinRef, so the first reference has a real predecessor and removeFromBins
   // can unlink it like any other.
   ref->prevInBin = head;
   ref->nextInBin = head->nextInBin;
   if (ref->nextInBin)
      ref->nextInBin->prevInBin = ref;
   head->nextInBin = ref;
   ref->nextInChain = object->mBinRefHead;
   ref->box = object->mRefBox;
   // Grows with each link made in this container, so a later reference has a higher stamp until
   // the counter wraps.
   ref->stamp = ++mNextStamp;
   ref->bin = U16(head == &mOverflow ? OverflowBin : U32(head - mBins));
   object->mBinRefHead = ref;
   // Must follow the box and bin assignments, since filing is worked out from both.
   fileRef(ref);
}

void Container::insertIntoBins(SceneObject* object)
{
   U32 r[4];
   getBinRanges(object->mWorldBox, r);
   insertIntoBinRange(object, r[0], r[1], r[2], r[3]);
}

void Container::insertIntoBinRange(SceneObject* object, U32 minX, U32 maxX, U32 minY, U32 maxY)
{
   // Comes before linking because linkRef copies the object's reference box.
   updateRefBoxes(object);
   // Kept unreduced, exactly as getBinRanges gives it, for checkBins to compare with the next
   // range.
   object->mBinRange[0] = minX;
   object->mBinRange[1] = maxX;
   object->mBinRange[2] = minY;
   object->mBinRange[3] = maxY;
   // Both axes must be full. An object that is long on one axis only still gets a reference in
   // each bin it crosses.
   if (maxX - minX + 1 >= BinsPerAxis && maxY - minY + 1 >= BinsPerAxis)
   {
      linkRef(object, &mOverflow);
      return;
   }
   for (U32 y = minY; y <= maxY; ++y)
      for (U32 x = minX; x <= maxX; ++x)
         linkRef(object, &mBins[binOf(x, y)]);
}

void Container::removeFromBins(SceneObject* object)
{
   while (BinRef* ref = object->mBinRefHead)
   {
      // Leaving the cell index comes first: it needs the bin and filing of the reference, which
      // must not go to the free list while cell nodes still point at it.
      unfileRef(ref);
      object->mBinRefHead = ref->nextInChain;
      ref->prevInBin->nextInBin = ref->nextInBin;
      if (ref->nextInBin)
         ref->nextInBin->prevInBin = ref->prevInBin;
      ref->object = nullptr;
      ref->nextInBin = ref->prevInBin = nullptr;
      ref->nextInChain = mFreeList;
      mFreeList = ref;
   }
}

void Container::checkBins(SceneObject* object)
{
   // Needed even when the bins turn out unchanged, because queries test the copy of the box held
   // in each reference.
   updateRefBoxes(object);
   if (!object->mBinRefHead)
   {
      insertIntoBins(object);
      return;
   }
   U32 r[4];
   getBinRanges(object->mWorldBox, r);
   // Movement within the same bins ends here. So does a jump of exactly 1024 units, which wraps to
   // the same bins.
   if (std::equal(r, r + 4, object->mBinRange))
      return;
   removeFromBins(object);
   insertIntoBinRange(object, r[0], r[1], r[2], r[3]);
}

void Container::getObjectBins(const SceneObject* object, Vector<U32>& bins) const
{
   bins.clear();
   for (const BinRef* ref = object->mBinRefHead; ref; ref = ref->nextInChain)
   {
      const BinRef* head = ref->prevInBin;
      // Walks back through the bin list until it meets the head, the one entry with no object, so
      // the cost grows with the reference's depth in its bin.
      while (head->object)
         head = head->prevInBin;
      bins.push_back(head == &mOverflow ? OverflowBin : U32(head - mBins));
   }
}

void Container::getBinObjects(U32 bin, Vector<SceneObject*>& objects) const
{
   objects.clear();
   // A number that is neither a bin nor the overflow bin yields an empty list.
   const BinRef* head = bin == OverflowBin ? &mOverflow : bin < BinCount ? &mBins[bin] : nullptr;
   for (const BinRef* ref = head ? head->nextInBin : nullptr; ref; ref = ref->nextInBin)
      objects.push_back(ref->object);
}

namespace
{
bool holdsBox(const Box3F& outer, const Box3F& inner)
{
   return outer.minExtents.x <= inner.minExtents.x && outer.minExtents.y <= inner.minExtents.y &&
          outer.minExtents.z <= inner.minExtents.z && inner.maxExtents.x <= outer.maxExtents.x &&
          inner.maxExtents.y <= outer.maxExtents.y && inner.maxExtents.z <= outer.maxExtents.z;
}
} // namespace

// A box that is not finite never holds one: it is copied again every time.
bool Container::renewRefBox(SceneObject* object)
{
   // The reference box is the world box plus a margin and stays while it still encloses the world
   // box. With a margin of 1, a box 10..12 gets 9..13, and moves of up to 1 unit change nothing in
   // the index. A box that shrinks keeps its looser one.
   if (holdsBox(object->mRefBox, object->mWorldBox))
      return false;
   const Point3F margin(RefBoxMargin, RefBoxMargin, RefBoxMargin);
   object->mRefBox.set(object->mWorldBox.minExtents - margin, object->mWorldBox.maxExtents + margin);
   return true;
}

void Container::updateRefBoxes(SceneObject* object)
{
   if (!renewRefBox(object))
      return;
   // Each reference has its own copy of the box, and its cells depend on that copy, so both are
   // renewed together.
   for (BinRef* ref = object->mBinRefHead; ref; ref = ref->nextInChain)
   {
      ref->box = object->mRefBox;
      fileRef(ref);
   }
}

// --- the cell index ------------------------------------------------------------------------

namespace
{
// The cell of a coordinate already taken into its repeat.
U32 cellOfWrapped(F32 w)
{
   // The clamp keeps the index inside the table should the quotient reach CellsPerAxis.
   return std::min(U32(w / Container::CellSize), Container::CellsPerAxis - 1);
}
} // namespace

U32 Container::getCell(F32 v)
{
   return cellOfWrapped(wrapCoordinate(v));
}

namespace
{
// The cells of bin column (or row) b, first..last within the bin, that the
// interval min..max covers; false when it covers none. An interval of 960
// or more covers every bin, as for the bins themselves.
bool cellSpan(F32 min, F32 max, U32 b, U32& first, U32& last)
{
   if (max - min >= Container::WrapSize - Container::BinSize)
   {
      first = 0;
      last = Container::CellsPerBin - 1;
      return true;
   }
   const F32 wrappedMin = wrapCoordinate(min), wrappedMax = wrapCoordinate(max);
   const U32 lo = cellOfWrapped(wrappedMin);
   U32 hi = cellOfWrapped(wrappedMax);
   if (max != min && wrappedMax < wrappedMin)
      hi += Container::CellsPerAxis;
   // Tries the bin's cells in the first repeat and then in the next one, where hi lies after a
   // crossing. For 1000..1040 column 15 matches at the first base and column 0 at the second.
   // Below 960 units an interval cannot re-enter a bin it has left, so the first match is
   // complete.
   for (U32 base : {b * Container::CellsPerBin, b * Container::CellsPerBin + Container::CellsPerAxis})
   {
      const U32 a = std::max(lo, base), z = std::min(hi, base + Container::CellsPerBin - 1);
      if (a <= z)
      {
         first = a - base;
         last = z - base;
         return true;
      }
   }
   // Reached when checkBins renews the boxes of an object that has moved away while its references
   // are still in the old bins.
   return false;
}

// The doubly linked lists of the cell index: wide references and cell nodes.
template <class T> void linkAtHead(T*& head, T* item, T* T::*next, T* T::*prev)
{
   item->*prev = nullptr;
   item->*next = head;
   if (head)
      head->*prev = item;
   head = item;
}

// An item without a predecessor is taken to be the head, so it must really be in the list passed
// in; otherwise that list's head would be overwritten.
template <class T> void unlinkFrom(T*& head, T* item, T* T::*next, T* T::*prev)
{
   if (item->*prev)
      (item->*prev)->*next = item->*next;
   else
      head = item->*next;
   if (item->*next)
      (item->*next)->*prev = item->*prev;
   item->*next = item->*prev = nullptr;
}
} // namespace

Container::Filing Container::cellRangeOf(const Box3F& box, U32 bin, U8 range[4])
{
   if (bin >= BinCount)
      return NotFiled;
   if (!isFinite(box))
      return Wide;
   U32 x0, x1, y0, y1;
   if (!cellSpan(box.minExtents.x, box.maxExtents.x, bin % BinsPerAxis, x0, x1) ||
       !cellSpan(box.minExtents.y, box.maxExtents.y, bin / BinsPerAxis, y0, y1))
      return NotFiled;
   // At most two cells per axis are allowed, so a reference costs four cell nodes at most;
   // anything larger goes to the wide list of its bin.
   if (x1 - x0 > 1 || y1 - y0 > 1)
      return Wide;
   range[0] = U8(x0);
   range[1] = U8(x1);
   range[2] = U8(y0);
   range[3] = U8(y1);
   return InCells;
}

// Files a reference as its box and bin say; nothing while that is unchanged.
void Container::fileRef(BinRef* ref)
{
   U8 range[4] = {};
   const Filing filing = cellRangeOf(ref->box, ref->bin, range);
   // The stored cell range means something only while the filing is InCells, so the filing is
   // compared first.
   if (filing == ref->filing && (filing != InCells || std::equal(range, range + 4, ref->cellRange)))
      return;
   // Uses the old filing to find the list to leave, so it must run before the new filing is
   // stored.
   unfileRef(ref);
   ref->filing = filing;
   if (filing == Wide)
      return linkAtHead(mWide[ref->bin], ref, &BinRef::nextWide, &BinRef::prevWide);
   if (filing != InCells)
      return;
   std::copy(range, range + 4, ref->cellRange);
   // The table is created by the first reference that needs cells; a container without one does
   // not pay for it.
   if (!mCells)
      mCells = new CellNode*[CellsPerAxis * CellsPerAxis]();
   const U32 binX = (ref->bin % BinsPerAxis) * CellsPerBin, binY = (ref->bin / BinsPerAxis) * CellsPerBin;
   for (U32 y = range[2]; y <= range[3]; ++y)
      for (U32 x = range[0]; x <= range[1]; ++x)
      {
         CellNode* node = allocCellNode();
         node->ref = ref;
         // Cell numbers run across the whole grid, row by row: the first cell of the bin plus the
         // offset within it.
         node->cell = (binY + y) * CellsPerAxis + binX + x;
         linkAtHead(mCells[node->cell], node, &CellNode::next, &CellNode::prev);
         // Chaining the nodes through their reference lets unfileRef find them without searching
         // the cells.
         node->nextOfRef = ref->cells;
         ref->cells = node;
      }
}

void Container::unfileRef(BinRef* ref)
{
   if (ref->filing == Wide)
      unlinkFrom(mWide[ref->bin], ref, &BinRef::nextWide, &BinRef::prevWide);
   while (CellNode* node = ref->cells)
   {
      ref->cells = node->nextOfRef;
      unlinkFrom(mCells[node->cell], node, &CellNode::next, &CellNode::prev);
      node->ref = nullptr;
      node->nextOfRef = mFreeCellNodes;
      mFreeCellNodes = node;
   }
   ref->filing = NotFiled;
}

Container::CellNode* Container::allocCellNode()
{
   if (!mFreeCellNodes)
   {
      CellNode* block = new CellNode[RefBlockSize]();
      mCellNodeBlocks.push_back(block);
      for (U32 i = RefBlockSize; i-- > 0;)
      {
         block[i].nextOfRef = mFreeCellNodes;
         mFreeCellNodes = &block[i];
      }
   }
   CellNode* node = mFreeCellNodes;
   mFreeCellNodes = node->nextOfRef;
   node->nextOfRef = nullptr;
   return node;
}

U32 Container::nextSequenceKey()
{
   // Incremented before use, so the first key is 1 and an object marked 0 counts as not yet
   // visited.
   return ++gSequenceKey;
}

// --- box queries ------------------------------------------------------------------------------

void Container::findInBin(const BinRef* head, const Box3F& box, U32 mask, FindCallback callback,
                          void* key)
{
   const U32 sequence = gSequenceKey;
   for (const BinRef* ref = head->nextInBin; ref;)
   {
      SceneObject* object = ref->object;
      // The reference's own box is tested first and rejects most distant objects without reading
      // them. It encloses the world box, so it loses no hit; the second test removes those that
      // touch only the margin.
      const bool overlaps = ref->box.isOverlapped(box) && object->mWorldBox.isOverlapped(box);
      // Advances before the callback, because removing the object from its bins clears this
      // reference's links. The callback must not remove the object that comes next.
      ref = ref->nextInBin;
      if (!overlaps || object->mContainerSeqKey == sequence)
         continue;
      // Marked before the mask is tested, so an object in several bins is judged once per query,
      // even when its type does not match. Objects with a non-zero collision count are passed
      // over.
      object->mContainerSeqKey = sequence;
      if ((object->getType() & mask) && !object->mCollisionCount)
         callback(object, key);
   }
}

void Container::findObjects(const Box3F& box, U32 mask, FindCallback callback, void* key)
{
   U32 r[4];
   getBinRanges(box, r);
   // The new key must be drawn before the first bin is searched, or objects marked by the previous
   // query would be skipped.
   nextSequenceKey();
   for (U32 y = r[2]; y <= r[3]; ++y)
      for (U32 x = r[0]; x <= r[1]; ++x)
         findInBin(&mBins[binOf(x, y)], box, mask, callback, key);
   // Overflow objects are in no ordinary bin, so they are tested whatever the query box is.
   findInBin(&mOverflow, box, mask, callback, key);
}

// Appends to the vector without clearing it.
void Container::findObjects(const Box3F& box, U32 mask, Vector<SceneObject*>& out)
{
   findObjects(
       box, mask,
       [](SceneObject* object, void* list)
       { static_cast<Vector<SceneObject*>*>(list)->push_back(object); },
       &out);
}

namespace
{
struct PolyListQuery
{
   // The pointers refer to the caller's argument and locals, so the query is good only while
   // buildPolyList runs.
   AbstractPolyList* list;
   const Box3F* box;
   const SphereF* sphere;
};
} // namespace

bool Container::buildPolyList(const Box3F& box, U32 mask, AbstractPolyList* list,
                              FindCallback callback, void* key)
{
   // The sphere around the box: half the diagonal, so extents of 2, 4 and 4 give a radius of 3.
   const SphereF sphere(box.getCenter(), box.getExtents().len() * 0.5f);
   PolyListQuery query = {list, &box, &sphere};
   if (callback)
      findObjects(box, mask, callback, key);
   else
      findObjects(
          box, mask,
          [](SceneObject* object, void* data)
          {
             auto* q = static_cast<PolyListQuery*>(data);
             object->buildPolyList(q->list, *q->box, *q->sphere);
          },
          &query);
   // Looks at the whole list, so polygons present before the call also give true. With a callback,
   // filling the list is left to the callback.
   return !list->isEmpty();
}

// --- radius search ------------------------------------------------------------------------------

void Container::initRadiusSearch(const Point3F& centre, F32 radius, U32 mask)
{
   clearSearchList();
   mSearchCentre = centre;
   const Point3F reach(radius, radius, radius);
   Vector<SceneObject*> near;
   findObjects(Box3F(centre - reach, centre + reach), mask, near);

   struct Found
   {
      F32 distance;
      SceneObject* object;
   };
   std::vector<Found> found;
   for (SceneObject* object : near)
   {
      // Squared distance from the centre to the world box (0 inside it).
      const Point3F closest = object->getWorldBox().getClosestPoint(centre);
      // Selection goes by the nearest point of the box, order by its centre. With radius 10, a box
      // reaching from 8 to 20 along x is kept (64 < 100) but sorted at 14. The test is strict, so
      // radius 0 finds nothing.
      if ((closest - centre).lenSquared() < radius * radius)
         found.push_back({(object->getBoxCenter() - centre).len(), object});
   }
   std::sort(found.begin(), found.end(),
             [](const Found& a, const Found& b) { return a.distance < b.distance; });
   mSearchList.reserve(found.size());
   for (const Found& entry : found)
      mSearchList.emplace_back(entry.object);
}

SceneObject* Container::searchEntry(S32 index) const
{
   // Gives null before the first searchNext, when the cursor is -1, after the last entry, and for
   // an entry whose object no longer resolves.
   return index >= 0 && size_t(index) < mSearchList.size() ? mSearchList[index].getObject()
                                                           : nullptr;
}

U32 Container::searchNext()
{
   const S32 count = S32(mSearchList.size());
   if (mSearchCursor >= count)
      return 0;
   ++mSearchCursor;
   // Steps over entries whose object has gone, so 0 is returned only at the end of the list. The
   // cursor then rests at the count and further calls keep giving 0.
   while (mSearchCursor < count && !searchEntry(mSearchCursor))
      ++mSearchCursor;
   SceneObject* object = searchEntry(mSearchCursor);
   return object ? object->getId() : 0;
}

F32 Container::searchCurrDist()
{
   SceneObject* object = searchEntry(mSearchCursor);
   // Measured from the object's present position, so after movement the distances may no longer
   // rise from entry to entry.
   return object ? (object->getBoxCenter() - mSearchCentre).len() : 0.0f;
}

F32 Container::searchCurrRadiusDist()
{
   SceneObject* object = searchEntry(mSearchCursor);
   if (!object)
      return 0.0f;
   const Point3F extents = object->getWorldBox().getExtents();
   // Takes the smallest full extent off the centre distance: 14 with extents 12, 4 and 6 gives 10.
   // This is an estimate, not the distance to the box used for selection.
   const F32 distance = searchCurrDist() - std::min({extents.x, extents.y, extents.z});
   return distance > 0.0f ? distance : 0.0f;
}

void Container::clearSearchList()
{
   mSearchList.clear();
   // Places the cursor before the first entry, so that searchNext moves on to index 0.
   mSearchCursor = -1;
}
