// AtlasResource: the loaded form of a first-generation chunk file (".chu"):
// its header and the whole chunk tree, shared by every terrain object that
// names the file, and the collision queries over its resident leaf chunks.
//
// File header (28 bytes, little-endian):
//
//   | 0  tag u32 "CHU3" (ignored) | 4  version u16 400 (ignored) |
//   | 6  tree depth D u16 (1 = root only) | 8  base maximum error f32 |
//   | 12 vertical scale V f32 (world units per height unit) |
//   | 16 leaf chunk size f32 (world units) | 20 chunk count u32 |
//   | 24 collision tree depth C u32 (the collision grid is 2^(C-1) square) |
//
// then the chunk count 37-byte chunk records (atlasResourceEntry.h) and,
// anywhere after them, the mesh records (atlasResourceInfo.h).
//
// Files are trusted in nothing: the count must be (4^D - 1)/3 with
// 1 <= D <= 15 and the records must fit the file, 1 <= C <= 8, and every
// record's label must be in range and met once; otherwise the file is
// refused with an error.
//
// Object space of the terrain: x and y run over 0 .. 2^(D-1) * leaf chunk
// size, z is world height. Main thread only.
#pragma once

#include "atlas/old/atlasResourceEntry.h"
#include "core/resManager.h"
#include "math/mBox.h"

#include <memory>
#include <vector>

class AbstractPolyList;
class AtlasResourceTracer;
class Convex;
class SceneObject;
struct RayInfo;

class AtlasResource : public ResourceInstance
{
public:
   static constexpr U32 HeaderSize = 28;
   static constexpr S32 MaxTreeDepth = 15;
   static constexpr S32 MaxCollisionDepth = 8;

   AtlasResource();
   ~AtlasResource() override;
   AtlasResource(const AtlasResource&) = delete;
   AtlasResource& operator=(const AtlasResource&) = delete;

   // Reads the header and every chunk record; false, with an error, for a
   // file outside the format.
   bool readHeader(Stream& stream);

   // The next unused entry of the array as a child of parent (null once all
   // chunk count entries are taken).
   AtlasResourceEntry* allocEntry(U16 lod, AtlasResourceEntry* parent);
   AtlasResourceEntry* getRoot() { return mEntriesUsed ? &mEntries[0] : nullptr; }
   // The entry of a label, or null.
   AtlasResourceEntry* getEntry(U32 label) const
   {
      return label < mChunkCount ? mLabelTable[label] : nullptr;
   }
   // Entry i of the array (pre-order), or null.
   AtlasResourceEntry* getEntryAt(U32 i) { return i < mEntriesUsed ? &mEntries[i] : nullptr; }
   // The leaf chunk (x, y), 0 <= x, y < 2^(D-1).
   AtlasResourceEntry* getLeaf(S32 x, S32 y) const;
   // Label table slot for a label read from the file: false when the label
   // is out of range or already taken.
   bool claimLabel(U32 label, AtlasResourceEntry* entry);

   // The mesh record of an entry read from stream (positioned at the
   // record's offset); null, with an error, when it is damaged.
   AtlasResourceInfo* readGeometry(Stream& stream, const AtlasResourceEntry* entry);

   // --- collision (object space) -------------------------------------------------------------
   // The first hit along the segment among the resident leaf chunks.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info);
   // Emits every triangle of the resident leaf chunks' collision cells that
   // the box reaches: as convexes on convex's working list, or as polygons
   // of polyList (either may be null). True when something was emitted.
   bool collideBox(const Box3F& box, Convex* convex, AbstractPolyList* polyList);
   // The terrain object's queries: box in world space, carried into object
   // space by the object's transform and scale.
   bool buildPolyList(SceneObject* object, AbstractPolyList* polyList, const Box3F& worldBox);
   void buildConvex(SceneObject* object, const Box3F& worldBox, Convex* convex);

   // --- header -------------------------------------------------------------------------------
   S32 mTreeDepth = 0;
   F32 mVerticalScale = 1.0f;
   F32 mLeafChunkSize = 1.0f;
   F32 mBaseMaxError = 0.0f;
   U32 mChunkCount = 0;
   S32 mCollisionGridSize = -1;
   S32 mCollisionDepth = -1;

   AtlasResourceTracer* getTracer() const { return mTracer.get(); }

private:
   std::vector<AtlasResourceEntry*> mLabelTable;
   std::unique_ptr<AtlasResourceEntry[]> mEntries; // chunk count, in pre-order
   U32 mEntriesUsed = 0;
   std::unique_ptr<AtlasResourceTracer> mTracer;
};

// The resource manager's create function for ".chu": the resource, or null
// for a file outside the format.
ResourceInstance* createAtlasResource(Stream& stream);

// The process-wide context of the chunk tree code: the terrain object and
// resource a query or frame is working for. Set around each entry point,
// cleared afterwards.
void setCurrentAtlasInstance(SceneObject* instance);
SceneObject* getCurrentAtlasInstance();
void setCurrentAtlasResource(AtlasResource* resource);
AtlasResource* getCurrentAtlasResource();
