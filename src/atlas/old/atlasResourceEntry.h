// AtlasResourceEntry: one chunk of a first-generation chunk file (".chu"),
// read from its 37-byte header record:
//
//   | 0  sentinel u32 0xDEADBEEF | 4  label u32 |
//   | 8  neighbour labels s32 x 4 (+x, -y, -x, +y; -1: outside) |
//   | 24 level u8 (0 = root) | 25 x s16 | 27 y s16 |
//   | 29 minimum height s16 | 31 maximum height s16 | 33 mesh record offset u32 |
//
// The records follow each other in depth-first pre-order: a chunk, then the
// whole subtree of child 0, then of children 1, 2 and 3. Child c of (L, x, y)
// is (L + 1, 2x + (c & 1), 2y + (c >> 1)); the chunk (L, x, y) has the label
// (4^L - 1)/3 + y * 2^L + x. Its box spans s = 2^(D - L - 1) leaf chunk
// sizes: (s*x - 0.001, s*y - 0.001, minimum * V) to
// (s*(x+1) + 0.001, s*(y+1) + 0.001, maximum * V).
//
// The entries live in one array owned by their AtlasResource; the resident
// geometry (an AtlasResourceInfo) belongs to its entry.
#pragma once

#include "math/mBox.h"
#include "platform/types.h"

class AtlasResource;
class AtlasResourceInfo;
class Stream;

class AtlasResourceEntry
{
public:
   static constexpr U32 HeaderSize = 37;
   static constexpr U32 Sentinel = 0xDEADBEEF;

   AtlasResourceEntry() = default;
   ~AtlasResourceEntry();
   AtlasResourceEntry(const AtlasResourceEntry&) = delete;
   AtlasResourceEntry& operator=(const AtlasResourceEntry&) = delete;

   // Reads this record and, while recurse > 0, the subtrees of its four
   // children from the records that follow, taking their entries from the
   // resource. False, with an error, at a bad sentinel, a label out of range
   // or met twice, or the end of the stream.
   bool read(Stream& stream, AtlasResource* resource, S32 recurse);
   // Turns the neighbour labels into entries (none for -1 or a label out of
   // range), here and in the whole subtree.
   void resolveNeighbors(AtlasResource* resource);

   // Installs a loaded mesh (prepared for drawing) in place of the resident
   // one, which is deleted.
   void installGeometry(AtlasResourceInfo* geometry);
   AtlasResourceInfo* getGeometry() const { return mGeometry; }
   bool isLeaf() const { return !mChildren[0]; }

   U32 mRefCount[2] = {0, 0}; // geometry, texture
   AtlasResourceEntry* mChildren[4] = {nullptr, nullptr, nullptr, nullptr};
   AtlasResourceEntry* mParent = nullptr;
   S32 mNeighborLabel[4] = {-1, -1, -1, -1};
   AtlasResourceEntry* mNeighbor[4] = {nullptr, nullptr, nullptr, nullptr};
   U16 mLod = 0; // level << 8
   S16 mMinHeight = 0, mMaxHeight = 0;
   Box3F mBox;
   S32 mX = 0, mY = 0;
   U8 mLevel = 0;
   U32 mLabel = 0;
   U32 mMeshOffset = 0;

private:
   AtlasResourceInfo* mGeometry = nullptr; // owned
};
