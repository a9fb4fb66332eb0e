// AtlasMesher: the writer of one chunk of a first-generation chunk file.
// The generator makes one per chunk, collects the chunk's vertices
// (getVertex, getSkirtVertex) and triangles (addTriangle), writes the first
// 29 bytes of the chunk's header record and calls write, which completes
// the record (heights and mesh record offset) and appends the mesh record
// (layout in atlasResourceInfo.h) at the end of the stream.
//
// Vertices are quantised against the chunk's vertex bounds: x and y relative
// to the centre, the half extent mapping to 16384. Each ordinary vertex
// carries the difference between its height in the next coarser level's
// mesh and its own as morph delta; skirt vertices (the vertical walls that
// hide cracks between levels) carry 0 and never enter the collision lists.
//
// The collision block of a leaf chunk: an 8 x 8 grid of cells over the
// chunk, each listing the triangles that touch it, and the 85-node quadtree
// of their height ranges. A cell no triangle touches keeps the empty range
// (32767, -32768).
#pragma once

#include "atlas/old/atlasHeightfield.h"
#include "math/mBox.h"

#include <unordered_map>
#include <vector>

class Stream;

// Per-level tallies of one generation run (levels counted from the leaves).
struct AtlasChunkStatistics
{
   U32 realTriangles = 0;
   U32 chunkCount[256] = {};
   U32 triangleSum[256] = {};
};

// Prints the per-level table: count and average triangles of every level
// that has chunks.
void printChunkStatistics(const AtlasChunkStatistics& statistics);

// Collects the triangle lists of a G x G grid into cell starts and one list.
class AtlasCellListBuilder
{
public:
   explicit AtlasCellListBuilder(U32 gridSize);

   // Cell (i, j)'s run: its triangles' index-list positions, then 0xFFFF.
   void addCell(U32 i, U32 j, const std::vector<U16>& triangles);
   // The G*G cell starts (u16), the list length (u32) and the list (u16).
   bool write(Stream& stream) const;
   // Whether every start still fits 16 bits.
   bool fits() const { return mList.size() <= 0xFFFF; }

private:
   U32 mGridSize;
   std::vector<U16> mCellStarts;
   std::vector<U16> mList;
};

class AtlasMesher
{
public:
   static constexpr U32 MaxVertices = 65535;
   static constexpr U32 CollisionDepth = 4;
   static constexpr U32 CollisionGrid = 1u << (CollisionDepth - 1);

   AtlasMesher(const AtlasHeightfield* heightfield, U32 logSize);
   virtual ~AtlasMesher() = default;

   // The ordinary vertex at sample (x, y), appended (height from the field)
   // when it is new.
   virtual U16 getVertex(S32 x, S32 y);
   // The skirt vertex at sample (x, y) with its own height, appended when
   // new; never one of the ordinary vertices.
   virtual U16 getSkirtVertex(S32 x, S32 y, S16 height);
   void addTriangle(U16 a, U16 b, U16 c);

   // Completes the chunk's header record at the stream's position and
   // appends the mesh record; level counts from the leaves (0: a leaf).
   // False, with an error and nothing written, without triangles, with a
   // corner that names no vertex, with more than 65,535 vertices, or with a
   // collision block beyond 16-bit lists.
   bool write(Stream& stream, S32 level, bool withCollision);

   U32 getVertexCount() const { return U32(mVertices.size()); }
   S16 getMinHeight() const { return mMinHeight; }
   S16 getMaxHeight() const { return mMaxHeight; }
   const Box3F& getBounds() const { return mBounds; }
   void setStatistics(AtlasChunkStatistics* statistics) { mStatistics = statistics; }

protected:
   struct Vertex
   {
      S32 x, y;
      S16 height; // skirt vertices only
      bool skirt;
   };

   S16 heightOf(const Vertex& v) const;
   // Position relative to the chunk's minimum corner in x and y; world z.
   Point3F getVertexPosition(const Vertex& v) const;
   void computeBounds();
   bool writeVertex(Stream& stream, const Vertex& v, S32 level);
   bool buildCollision(std::vector<S16>& nodes, AtlasCellListBuilder& lists) const;

   const AtlasHeightfield* mHeightfield;
   U32 mLogSize;
   std::vector<Vertex> mVertices;
   std::unordered_map<U64, U32> mOrdinary;
   std::unordered_map<U64, U32> mSkirt;
   std::vector<U16> mIndices;
   Box3F mBounds;
   S16 mMinHeight = 0, mMaxHeight = 0;
   Point3F mQuantise;
   AtlasChunkStatistics* mStatistics = nullptr;
   const char* mName = "AtlasMesher"; // in messages
   F32 mCellMargin = 0.0f;            // world units each collision cell reaches below and above
};

// The writer of the first generator: the same records; ordinary vertices
// are found through 19 hash buckets, skirt vertices by a scan of their own
// list, and collision cells reach one world unit below and above the chunk.
class AtlasOldMesher : public AtlasMesher
{
public:
   AtlasOldMesher(const AtlasHeightfield* heightfield, U32 logSize);
   U16 getVertex(S32 x, S32 y) override;
   U16 getSkirtVertex(S32 x, S32 y, S16 height) override;

   static constexpr U32 BucketCount = 19;
   static U32 bucketOf(S32 x, S32 y);

private:
   std::vector<U32> mBuckets[BucketCount];
   std::vector<U32> mSkirtList;
};
