/*
 * Gathers the vertices and triangles of one terrain chunk and writes them as a binary record,
 * optionally with collision data. A caller obtains vertex indices first, joins them with
 * addTriangle() and then calls write(), which checks the mesh, computes its bounds, builds the
 * collision data and only then touches the stream. The bounds are shared state: vertex positions,
 * quantised coordinates and collision cells all depend on them. AtlasOldMesher finds shared
 * vertices by searching buckets and a list instead of maps, and sets its own cell margin.
 */
#include "atlas/old/atlasMesher.h"

#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasResourceInfo.h"
#include "atlas/resource/atlasCollision.h"
#include "console/console.h"
#include "core/stream.h"

#include <algorithm>
#include <cmath>

void printChunkStatistics(const AtlasChunkStatistics& statistics)
{
   Con::printf("=== Chunk Statistics ===\\");
   Con::printf("\\===== Level    Count    Avg. Size");
   // Skipping levels without chunks also keeps the average from dividing by zero.
   for (U32 level = 0; level < 256; ++level)
      if (statistics.chunkCount[level])
         Con::printf("           %2d       %5d      %10f", S32(level),
                     S32(statistics.chunkCount[level]),
                     F64(statistics.triangleSum[level]) / F64(statistics.chunkCount[level]));
}

// --- cell lists -------------------------------------------------------------------------------

AtlasCellListBuilder::AtlasCellListBuilder(U32 gridSize)
    : mGridSize(gridSize), mCellStarts(size_t(gridSize) * gridSize, 0)
{
}

// The cell's start is the list length before its triangles are added. If the first cell holds 0
// and 6, the list becomes 0, 6, ListEnd and the next cell starts at 3. An empty cell still takes
// one entry, its ListEnd.
void AtlasCellListBuilder::addCell(U32 i, U32 j, const std::vector<U16>& triangles)
{
   mCellStarts[size_t(i) * mGridSize + j] = U16(mList.size());
   mList.insert(mList.end(), triangles.begin(), triangles.end());
   mList.push_back(AtlasResourceInfo::ListEnd);
}

bool AtlasCellListBuilder::write(Stream& stream) const
{
   bool ok = true;
   // The starts go out in i * gridSize + j order, before the list's length and entries. After a
   // refused write nothing more is sent.
   for (U16 start : mCellStarts)
      ok = ok && stream.write(start);
   ok = ok && stream.write(U32(mList.size()));
   for (U16 entry : mList)
      ok = ok && stream.write(entry);
   return ok;
}

// --- vertices ---------------------------------------------------------------------------------

namespace
{
U64 chunkSampleKey(S32 x, S32 y, S16 height = 0)
{
   // Packs x into the top 24 bits, y into the next 24 and the height into the low 16. The U16 cast
   // keeps a negative height from spreading into the coordinates: (1, 2, -1) gives
   // 0x000001000002FFFF. Coordinates that differ by a multiple of 2^24 would share a key.
   return U64(U32(x) & 0xFFFFFF) << 40 | U64(U32(y) & 0xFFFFFF) << 16 | U16(height);
}
} // namespace

AtlasMesher::AtlasMesher(const AtlasHeightfield* heightfield, U32 logSize)
    : mHeightfield(heightfield), mLogSize(logSize)
{
}

// Returns the existing index for a known sample, otherwise appends a vertex. Its height stays 0
// because heightOf() samples the heightfield. Indices are cut to 16 bits here; write() refuses a
// chunk with more than MaxVertices vertices.
U16 AtlasMesher::getVertex(S32 x, S32 y)
{
   auto [it, added] = mOrdinary.try_emplace(chunkSampleKey(x, y), U32(mVertices.size()));
   if (added)
      mVertices.push_back({x, y, 0, false});
   return U16(it->second);
}

// Skirt vertices have their own map, so one never merges with the ordinary vertex at the same
// place. The height is part of the key, so two skirt heights at one point stay apart.
U16 AtlasMesher::getSkirtVertex(S32 x, S32 y, S16 height)
{
   auto [it, added] = mSkirt.try_emplace(chunkSampleKey(x, y, height), U32(mVertices.size()));
   if (added)
      mVertices.push_back({x, y, height, true});
   return U16(it->second);
}

AtlasOldMesher::AtlasOldMesher(const AtlasHeightfield* heightfield, U32 logSize)
    : AtlasMesher(heightfield, logSize)
{
   mName = "AtlasOldMesher";
   mCellMargin = 1.0f;
}

// The hash only picks a bucket: (65536, 0) and (0, 1) land in the same one, and getVertex() tells
// them apart by comparing both coordinates. The modulo is taken unsigned, so a negative mixed
// value still yields a valid bucket.
U32 AtlasOldMesher::bucketOf(S32 x, S32 y)
{
   const S32 mixed = S32(1664525u * U32(x + 65536 * y) + 1013904223u);
   return U32(mixed >> 8) % BucketCount;
}

U16 AtlasOldMesher::getVertex(S32 x, S32 y)
{
   std::vector<U32>& bucket = mBuckets[bucketOf(x, y)];
   for (U32 index : bucket)
      if (mVertices[index].x == x && mVertices[index].y == y)
         return U16(index);
   bucket.push_back(U32(mVertices.size()));
   mVertices.push_back({x, y, 0, false});
   return U16(bucket.back());
}

U16 AtlasOldMesher::getSkirtVertex(S32 x, S32 y, S16 height)
{
   // A linear search over the skirt vertices so far, so its cost grows with their number.
   for (U32 index : mSkirtList)
      if (mVertices[index].x == x && mVertices[index].y == y && mVertices[index].height == height)
         return U16(index);
   mSkirtList.push_back(U32(mVertices.size()));
   mVertices.push_back({x, y, height, true});
   return U16(mSkirtList.back());
}

void AtlasMesher::addTriangle(U16 a, U16 b, U16 c)
{
   mIndices.insert(mIndices.end(), {a, b, c});
}

S16 AtlasMesher::heightOf(const Vertex& v) const
{
   return v.skirt ? v.height : mHeightfield->sample(v.x, v.y);
}

Point3F AtlasMesher::getVertexPosition(const Vertex& v) const
{
   const F32 spacing = mHeightfield->mSpacing;
   // x and y are relative to the chunk's minimum corner while z stays absolute, the same frame as
   // the cell boxes in buildCollision(). Needs computeBounds() first.
   return Point3F(F32(v.x) * spacing - mBounds.minExtents.x,
                  F32(v.y) * spacing - mBounds.minExtents.y,
                  F32(heightOf(v)) * mHeightfield->mVerticalScale);
}

void AtlasMesher::computeBounds()
{
   const F32 spacing = mHeightfield->mSpacing, scale = mHeightfield->mVerticalScale;
   for (size_t i = 0; i < mVertices.size(); ++i)
   {
      const S16 h = heightOf(mVertices[i]);
      const Point3F p(F32(mVertices[i].x) * spacing, F32(mVertices[i].y) * spacing, F32(h) * scale);
      // The first vertex replaces the old box and height range, so nothing from an earlier call
      // leaks in.
      if (i == 0)
      {
         mBounds = Box3F(p, p);
         mMinHeight = mMaxHeight = h;
         continue;
      }
      mBounds.extend(p);
      mMinHeight = std::min(mMinHeight, h);
      mMaxHeight = std::max(mMaxHeight, h);
   }
   for (U32 axis = 0; axis < 3; ++axis)
   {
      // The minimum half extent of 1 avoids a division by zero on a flat axis. An extent of 128
      // gives 16384 / 64 = 256 steps per unit, so the edges land on -16384 and 16384, well inside
      // 16 bits.
      const F32 half = std::max((mBounds.maxExtents[axis] - mBounds.minExtents[axis]) * 0.5f, 1.0f);
      mQuantise[axis] = 16384.0f / half;
   }
}

bool AtlasMesher::writeVertex(Stream& stream, const Vertex& v, S32 level)
{
   const Point3F centre = mBounds.getCenter();
   const F32 spacing = mHeightfield->mSpacing;
   const S16 h = heightOf(v);
   // Adding 0.5 before floor rounds to the nearest step on both sides of the centre; a plain cast
   // would round towards zero.
   const S32 qx = S32(std::floor((F32(v.x) * spacing - centre.x) * mQuantise.x + 0.5f));
   const S32 qy = S32(std::floor((F32(v.y) * spacing - centre.y) * mQuantise.y + 0.5f));
   // The delta leads from the vertex's own height to the one at level + 1. A skirt vertex gets 0
   // and so doesn't morph.
   const S32 target = v.skirt ? h : mHeightfield->getHeightAtLOD(v.x, v.y, level + 1);
   const S32 delta = target - S32(h);
   if (delta < -32768 || delta > 32767)
      Con::warnf("%s::writeVertex - overflow in lerpedHeight!", mName);
   return stream.write(S16(qx)) && stream.write(S16(qy)) && stream.write(h) &&
          stream.write(S16(delta));
}

// --- collision --------------------------------------------------------------------------------

bool AtlasMesher::buildCollision(std::vector<S16>& nodes, AtlasCellListBuilder& lists) const
{
   const U32 grid = CollisionGrid;
   const F32 cw = (mBounds.maxExtents.x - mBounds.minExtents.x) / F32(grid);
   const F32 ch = (mBounds.maxExtents.y - mBounds.minExtents.y) / F32(grid);
   const U32 cellLevel = CollisionDepth - 1;
   // Two values per tree node, the lowest and the highest height.
   nodes.assign(size_t(AtlasTOC::stubCountForDepth(CollisionDepth)) * 2, 0);
   std::vector<U16> cell;
   for (U32 i = 0; i < grid; ++i)
      for (U32 j = 0; j < grid; ++j)
      {
         const Point3F boxMin(F32(i) * cw, F32(j) * ch, mBounds.minExtents.z - mCellMargin);
         const Point3F boxMax(F32(i + 1) * cw, F32(j + 1) * ch, mBounds.maxExtents.z + mCellMargin);
         // A cell without triangles keeps this inverted range, which leaves the minimum and
         // maximum of its parent untouched.
         S16 low = 32767, high = -32768;
         cell.clear();
         for (size_t p = 0; p + 3 <= mIndices.size(); p += 3)
         {
            const Vertex* v[3] = {&mVertices[mIndices[p]], &mVertices[mIndices[p + 1]],
                                  &mVertices[mIndices[p + 2]]};
            // Skirts and triangles with a repeated corner take no part in collision.
            if (v[0]->skirt || v[1]->skirt || v[2]->skirt || mIndices[p] == mIndices[p + 1] ||
                mIndices[p + 1] == mIndices[p + 2] || mIndices[p] == mIndices[p + 2])
               continue;
            if (!boxOverlapsTriangle(boxMin, boxMax, getVertexPosition(*v[0]),
                                     getVertexPosition(*v[1]), getVertexPosition(*v[2])))
               continue;
            if (p > 0xFFFE)
               return false; // the list keeps 16-bit positions
            cell.push_back(U16(p));
            for (const Vertex* corner : v)
            {
               // All three corners count, even those outside the cell, so the range covers the
               // full height of each listed triangle.
               const S16 h = mHeightfield->sample(corner->x, corner->y);
               low = std::min(low, h);
               high = std::max(high, h);
            }
         }
         lists.addCell(i, j, cell);
         const U32 node = AtlasTOC::nodeIndex(S32(cellLevel), S32(i), S32(j));
         nodes[node * 2] = low;
         nodes[node * 2 + 1] = high;
      }
   // Coarser levels: each node the range of its four children.
   for (S32 level = S32(cellLevel) - 1; level >= 0; --level)
      for (S32 i = 0; i < (1 << level); ++i)
         for (S32 j = 0; j < (1 << level); ++j)
         {
            S16 low = 32767, high = -32768;
            for (S32 c = 0; c < 4; ++c)
            {
               // c >> 1 steps in i and c & 1 in j, so c = 2 is child (2i + 1, 2j). Levels run
               // upwards from the cells because each one reads the finished level below it.
               const U32 child = AtlasTOC::nodeIndex(level + 1, 2 * i + (c >> 1), 2 * j + (c & 1));
               low = std::min(low, nodes[child * 2]);
               high = std::max(high, nodes[child * 2 + 1]);
            }
            const U32 node = AtlasTOC::nodeIndex(level, i, j);
            nodes[node * 2] = low;
            nodes[node * 2 + 1] = high;
         }
   return lists.fits();
}

// --- the record -------------------------------------------------------------------------------

bool AtlasMesher::write(Stream& stream, S32 level, bool withCollision)
{
   // The checks and the collision build come before the first write, so a chunk refused by them
   // leaves the stream unchanged.
   if (mIndices.empty())
   {
      Con::errorf("%s::write - no indices to write?!?", mName);
      return false;
   }
   if (mVertices.size() > MaxVertices)
   {
      Con::errorf("%s::write - too many vertices! (> 65535) Try making a deeper tree!", mName);
      return false;
   }
   // buildCollision() looks up vertices by these indices without a test, so bad ones must be
   // caught here. This also rejects triangles when there are no vertices at all.
   for (U16 index : mIndices)
      if (index >= mVertices.size())
      {
         Con::errorf("%s::write - triangle corner %u names no vertex.", mName, U32(index));
         return false;
      }
   computeBounds();
   std::vector<S16> nodes;
   AtlasCellListBuilder lists(CollisionGrid);
   if (withCollision && !buildCollision(nodes, lists))
   {
      Con::errorf("%s::write - %u indices are too many for the collision lists.", mName,
                  U32(mIndices.size()));
      return false;
   }

   bool ok = stream.write(mMinHeight) && stream.write(mMaxHeight);
   const U32 offsetAt = stream.getPosition();
   // The offset is a placeholder, since the record goes to the end of the stream and its position
   // isn't known yet. The heights and offset are written where the caller left the stream.
   ok = ok && stream.write(U32(0)) && stream.setPosition(stream.getStreamSize());
   const U32 record = stream.getPosition();
   ok = ok && stream.write(AtlasResourceInfo::Sentinel) && stream.write(U16(mVertices.size()));
   for (const Vertex& v : mVertices)
      ok = ok && writeVertex(stream, v, level);
   ok = ok && stream.write(U32(mIndices.size()));
   for (U16 index : mIndices)
      ok = ok && stream.write(index);
   const U32 triangles = U32(mIndices.size() / 3);
   ok = ok && stream.write(triangles);
   if (mStatistics)
      mStatistics->realTriangles += triangles;
   // This byte tells a reader whether node ranges, a sentinel and cell lists follow, or the
   // postscript comes next.
   ok = ok && stream.write(U8(withCollision ? 1 : 0));
   if (withCollision)
   {
      for (S16 value : nodes)
         ok = ok && stream.write(value);
      ok = ok && stream.write(AtlasResourceInfo::CollisionSentinel) && lists.write(stream);
   }
   // The real offset is filled in last, so a record that failed earlier keeps offset 0. On success
   // the stream stands just behind the offset field, not at the end of the record.
   ok = ok && stream.write(AtlasResourceInfo::Postscript) && stream.setPosition(offsetAt) &&
        stream.write(record);
   if (!ok)
      Con::errorf("%s::write - the stream refused the chunk record.", mName);
   return ok;
}
