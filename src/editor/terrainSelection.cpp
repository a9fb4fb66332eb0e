// Selections (hashed record sets) and the brushes built on them.
#include "editor/terrainSelection.h"

#include "editor/terrainEditor.h"

#include <cmath>
#include <cstdlib>

// --- selection --------------------------------------------------------------------------------

Selection::Selection()
{
   // A bucket holds the index of the first record in its chain, or -1 when no record hashes there.
   mHashLists.setSize(TableSize);
   for (U32 i = 0; i < TableSize; ++i)
      mHashLists[i] = -1;
}

// The offsets 1.3 and 3.5 keep the square root's input positive, so the fraction lies in 0 to 1
// and the bucket in range, for negative positions too. For (0, 0) the value is about 2.307, and
// the fraction 0.307 times 1024 gives bucket 314.
U32 Selection::getHashIndex(const Point2I& pos)
{
   const F32 dx = F32(pos.x) + 1.3f;
   const F32 dy = F32(pos.y) + 3.5f;
   const F32 value = std::sqrt(dx * dx + dy * dy) * 0.618f;
   const F32 fraction = std::fmod(value, 1.0f);
   return U32(S32(std::floor(fraction * F32(TableSize)))) % TableSize;
}

S32 Selection::lookup(const Point2I& pos) const
{
   for (S32 i = mHashLists[getHashIndex(pos)]; i != -1; i = (*this)[U32(i)].hashNext)
      if ((*this)[U32(i)].gridPos == pos)
         return i;
   return -1;
}

void Selection::append(const GridInfo& info)
{
   const S32 index = S32(size());
   S32& head = mHashLists[getHashIndex(info.gridPos)];
   // Copied before the storage can grow, so info may refer to a record of this same selection. The
   // links it arrives with are replaced, since they index another chain.
   GridInfo record = info;
   record.hashNext = head;
   record.hashPrev = -1;
   if (head != -1)
      (*this)[U32(head)].hashPrev = index;
   head = index;
   // Doubling: a mirror's undo step holds half the grid.
   if (size() == capacity())
      reserve(capacity() < 64 ? 64 : capacity() * 2);
   push_back(record);
}

bool Selection::add(const GridInfo& info)
{
   if (lookup(info.gridPos) != -1)
      return false;
   append(info);
   return true;
}

// Takes the record at index out of its bucket chain.
void Selection::unlink(S32 index)
{
   GridInfo& record = (*this)[U32(index)];
   if (record.hashPrev == -1)
      mHashLists[getHashIndex(record.gridPos)] = record.hashNext;
   else
      (*this)[U32(record.hashPrev)].hashNext = record.hashNext;
   if (record.hashNext != -1)
      (*this)[U32(record.hashNext)].hashPrev = record.hashPrev;
}

// Copies the record at from into slot to and points its chain neighbours
// (or its bucket head) at the new slot.
void Selection::moveRecord(S32 from, S32 to)
{
   GridInfo& moved = (*this)[U32(to)];
   // The copy brings the links along, so they must no longer mention the removed record: remove
   // calls unlink first.
   moved = (*this)[U32(from)];
   if (moved.hashPrev == -1)
      mHashLists[getHashIndex(moved.gridPos)] = to;
   else
      (*this)[U32(moved.hashPrev)].hashNext = to;
   if (moved.hashNext != -1)
      (*this)[U32(moved.hashNext)].hashPrev = to;
}

// The last record fills the gap, so no other index shifts. With five records, removing index 1
// puts record 4 into slot 1; an index kept from before the call may then name another record or
// none.
bool Selection::remove(const Point2I& pos)
{
   const S32 index = lookup(pos);
   if (index == -1)
      return false;
   unlink(index);
   const S32 last = S32(size()) - 1;
   if (index != last)
      moveRecord(last, index);
   decrement();
   return true;
}

bool Selection::getInfo(const Point2I& pos, GridInfo& info) const
{
   const S32 index = lookup(pos);
   if (index == -1)
      return false;
   info = (*this)[U32(index)];
   return true;
}

bool Selection::setInfo(const GridInfo& info)
{
   const S32 index = lookup(info.gridPos);
   if (index == -1)
      return false;
   GridInfo& stored = (*this)[U32(index)];
   // The links in info may be unset or belong to another selection, and storing them would break
   // this chain.
   const S32 next = stored.hashNext;
   const S32 prev = stored.hashPrev;
   stored = info;
   stored.hashNext = next;
   stored.hashPrev = prev;
   return true;
}

void Selection::reset()
{
   for (U32 i = 0; i < TableSize; ++i)
      mHashLists[i] = -1;
   setSize(0);
}

F32 Selection::getAvgHeight() const
{
   if (empty())
      return 0.0f;
   F32 sum = 0.0f;
   for (const GridInfo& info : *this)
      sum += info.height;
   return sum / F32(size());
}

// --- brushes ----------------------------------------------------------------------------------

Brush::Brush(TerrainEditor* editor) : mTerrainEditor(editor)
{
   if (editor)
      mSize = editor->getBrushSize();
}

// Rebuilds at once, whereas the base setSize only stores the size, which shows from the next
// rebuild on.
void Brush::setPosition(const Point2I& pos)
{
   mGridPos = pos;
   rebuild();
}

bool Brush::beginRebuild()
{
   reset();
   const char* text = mTerrainEditor->getSoftSelectFilter();
   mFilter.set(1, &text);
   return mTerrainEditor->softBrushesEnabled();
}

void Brush::addPoint(const Point2I& pos, bool soft, F32 t)
{
   GridInfo info;
   mTerrainEditor->getGridInfo(pos, info);
   if (soft)
      info.weight = mFilter.getValue(t);
   append(info);
}

void BoxBrush::rebuild()
{
   const bool soft = beginRebuild();
   // Cells before the centre: size 5 gives 2 and covers offsets -2 to 2, while size 4 gives 1 and
   // covers -1 to 2.
   const S32 rx = (mSize.x - 1) / 2;
   const S32 ry = (mSize.y - 1) / 2;
   for (S32 i = 0; i < mSize.x; ++i)
      for (S32 j = 0; j < mSize.y; ++j)
      {
         F32 t = 0.0f;
         // A side of 1 or 2 has radius 0 and would divide by zero below, so such a brush stays
         // unweighted.
         const bool weighted = soft && rx != 0 && ry != 0;
         if (weighted)
         {
            // The extra half cell keeps the rim of an odd size below 1: with size 5 the outermost
            // cell gives 2 / 2.5 = 0.8 and the centre 0.
            const F32 a = F32(std::abs(rx - i)) / F32(rx) * F32(rx) / (F32(rx) + 0.5f);
            const F32 b = F32(std::abs(ry - j)) / F32(ry) * F32(ry) / (F32(ry) + 0.5f);
            t = a > b ? a : b;
         }
         addPoint(Point2I(mGridPos.x - rx + i, mGridPos.y - ry + j), weighted, t);
      }
}

void EllipseBrush::rebuild()
{
   const bool soft = beginRebuild();
   const F32 cx = F32(mSize.x - 1) * 0.5f;
   const F32 cy = F32(mSize.y - 1) * 0.5f;
   const F32 ax = 2.0f / F32(mSize.x);
   const F32 ay = 2.0f / F32(mSize.y);
   for (S32 i = 0; i < mSize.x; ++i)
      for (S32 j = 0; j < mSize.y; ++j)
      {
         const F32 dx = (cx - F32(i)) * ax;
         const F32 dy = (cy - F32(j)) * ay;
         // This is the squared distance, scaled so that 1 is the ellipse's edge, and the curve
         // receives it without a root. In a 5 by 5 brush the middle of a side gives 0.64 and
         // stays, while a corner gives 1.28 and is skipped.
         const F32 d = dx * dx + dy * dy;
         if (d > 1.0f)
            continue;
         addPoint(Point2I(S32(F32(mGridPos.x) + F32(i) - cx), S32(F32(mGridPos.y) + F32(j) - cy)), soft, d);
      }
}
