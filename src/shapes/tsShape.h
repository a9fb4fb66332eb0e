// TSShape: the loaded, shared form of a ".dts" shape file: the node
// hierarchy, objects with one mesh per detail level, decals, animated-texture
// (IFL) materials, subshapes, detail levels, the default pose, the key arrays
// of all sequences, triggers, names, meshes, billboard pictures (tsLastDetail.h)
// and the material list. One TSShape exists per file (the ".dts" loader makes it);
// every object that shows it holds its own instance over it. Main thread.
//
// Shape file, versions 19 to 24 (little-endian):
//   U32 version word   bits 0-7 version, 16-31 exporter version
//   S32 W, A, B        stream area size in words; first word of the 16-bit
//                      and of the 8-bit stream
//   4 x W bytes        the stream area: [0, A) 32-bit, [A, B) 16-bit,
//                      [B, W) 8-bit stream
//   S32 count and the sequence records; the material list (tsMaterialList.h)
// Files of version 18 and below store their fields in one plain sequence;
// read() converts them into the same three streams first (tsShapeOld.cpp).
// read() takes the file apart; assemble() walks the three streams in the
// order drawn in tsShape.cpp, measuring first and then filling one memory
// block that holds every fixed array and every mesh.
//
// A shape file may come from a download: every read is bounded by its
// stream and every index the shape stores (nodes, objects, decals, meshes,
// parents, names, subshape and detail ranges, ground frames, triggers) is
// checked after assembly, as is a default state for every object and decal.
// A file that breaks any of it fails with "Error: bad shape file.". Node
// hierarchies may be as deep as the file makes them: walks over nodes use
// loops and their own stacks, never recursion.
#pragma once

#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/vector.h"
#include "math/mBox.h"
#include "math/mPoint.h"
#include "shapes/tsIntegerSet.h"
#include "shapes/tsTransform.h"

#include <memory>

class Stream;
class TSMaterialList;
class TSMesh;
class TSShapeAlloc;
class TSLastDetail;
class TSShapeInstance;
class ConvexHullAccelerator;
struct TSOldShapeStreams;

// A fixed array inside the shape's memory block: (pointer, count).
template <class T> class TSArray
{
public:
   void set(T* data, S32 count)
   {
      mData = data;
      mCount = data ? count : 0;
   }
   S32 size() const { return mCount; }
   bool empty() const { return mCount == 0; }
   T& operator[](S32 i) { return mData[i]; }
   const T& operator[](S32 i) const { return mData[i]; }
   T* address() const { return mData; }
   T* begin() const { return mData; }
   T* end() const { return mData + mCount; }

private:
   T* mData = nullptr;
   S32 mCount = 0;
};

class TSShape : public ResourceInstance
{
public:
   enum : S32
   {
      smVersion = 24,
      smOldestVersion = 19, // older files have another layout (tsShapeOld.cpp)
   };
   enum Flags : U32
   {
      UniformScale = 0x1,
      AlignedScale = 0x2,
      ArbitraryScale = 0x4,
      AnyScale = 0x7,
      IflInit = 0x40,
      HasTranslucency = 0x80,
   };

   struct Node
   {
      S32 nameIndex;
      S32 parentIndex; // -1: a root
      S32 firstObject; // the links are set by init
      S32 firstChild;
      S32 nextSibling;
   };
   struct Object
   {
      S32 nameIndex;
      S32 numMeshes;
      S32 startMeshIndex; // its mesh of object detail d is meshes[start + d]
      S32 nodeIndex;      // -1: not attached
      S32 nextSibling;
      S32 firstDecal;
   };
   struct Decal
   {
      S32 nameIndex;
      S32 numMeshes;
      S32 startMeshIndex;
      S32 objectIndex;
      S32 nextSibling;
   };
   struct IflMaterial
   {
      S32 nameIndex; // the list file
      S32 materialSlot;
      S32 firstFrame;
      S32 firstFrameOffTimeIndex;
      S32 numFrames;
   };
   struct ObjectState
   {
      F32 vis;
      S32 frameIndex;
      S32 matFrameIndex;
   };
   struct Detail
   {
      S32 nameIndex;
      S32 subShapeNum;     // below 0: a billboard detail
      S32 objectDetailNum; // billboards: packed picture parameters
      F32 size;
      F32 averageError;
      F32 maxError;
      S32 polyCount;
   };
   struct Trigger
   {
      U32 state;
      F32 pos;
   };
   struct Sequence
   {
      enum Flags : U32
      {
         UniformScale = 0x1,
         AlignedScale = 0x2,
         ArbitraryScale = 0x4,
         Blend = 0x8,
         Cyclic = 0x10,
         MakePath = 0x20,
      };
      enum DirtyFlags : U32
      {
         TransformDirty = 0x1,
         VisDirty = 0x2,
         FrameDirty = 0x4,
         MatFrameDirty = 0x8,
         DecalDirty = 0x10,
         IflDirty = 0x20,
      };
      S32 nameIndex = -1;
      S32 numKeyframes = 0;
      F32 duration = 0.0f;
      S32 baseRotation = 0;
      S32 baseTranslation = 0;
      S32 baseScale = 0;
      S32 baseObjectState = 0;
      S32 baseDecalState = 0;
      S32 firstGroundFrame = 0;
      S32 numGroundFrames = 0;
      S32 firstTrigger = 0;
      S32 numTriggers = 0;
      F32 toolBegin = 0.0f;
      TSIntegerSet rotationMatters, translationMatters, scaleMatters, visMatters, frameMatters,
          matFrameMatters, decalMatters, iflMatters;
      S32 priority = 0;
      U32 flags = 0;
      U32 dirtyFlags = 0;

      // The record of a shape or sequence file of the version being read;
      // false when the stream fails or a set is malformed.
      bool read(Stream& stream, bool readNameIndex = true);
   };

   TSShape();
   ~TSShape() override;
   TSShape(const TSShape&) = delete;
   TSShape& operator=(const TSShape&) = delete;

   // Reads and sets up the whole shape; false (with a console error) for a
   // refused version or a malformed file.
   bool read(Stream& stream);
   // Recomputes everything derived: links, flags, fades, skipped details,
   // polygon counts, merge-buffer starts, translucency.
   void init();

   S32 findNode(S32 nameIndex) const;
   // A node's shape-space transform in the default pose (its default
   // rotations and translations from the root down).
   MatrixF getNodeDefaultTransform(S32 node) const;
   S32 findObject(S32 nameIndex) const;
   S32 findDetail(S32 nameIndex) const;
   S32 findSequence(S32 nameIndex) const;
   // Compared without regard to case; -1 when none.
   S32 findName(const char* name) const;
   const char* getName(S32 index) const { return names[index]; }
   // The details whose name holds "collision-" (any case), in order, and
   // the ones rays test: each collision detail's "LOS-<index + 9>" partner
   // (or the collision detail itself), then every other "los-" detail.
   void findCollisionDetails(Vector<S32>& collision, Vector<S32>& lineOfSight) const;

   // Imports one sequence file (versions up to 24; 16 and below reorder
   // their keys through the file's keyframe table) into this shape: maps
   // its node names onto the shape's nodes, appends its key arrays,
   // sequences, names and triggers, and runs init. False with a console
   // error, and the shape unchanged, when the file is refused or malformed.
   bool importSequences(Stream& stream);
   // Reads a name record (S32 length, then the text): -1 for an empty name,
   // else the index of the equal name (ignoring case), appended when absent
   // and add is set (-1 when absent otherwise). ok turns false for a length
   // outside 0..255 or a short stream.
   S32 readName(Stream& stream, bool add, bool& ok);

   // The convex hull accelerator of detail d, built on first request; null
   // for -1 or a detail that has no collision geometry.
   ConvexHullAccelerator* getAccelerator(S32 detail);
   void computeAccelerator(S32 detail);

   // Makes the pictures of every billboard detail (subshape number below 0)
   // from the instance, once: their parameters are packed in the detail's
   // object detail number (bits 0-6 equator steps, 7-12 polar steps, 13-18
   // polar angle in pi/128, 19-22 detail drawn, 23-30 picture size, 31
   // poles).
   void setupBillboardDetails(TSShapeInstance* instance);

   // The bounds of detail d's meshes in the default pose; nothing for -1.
   void computeBounds(S32 detail, Box3F& bounds) const;
   // Reads the IFL list files from the shape's directory, once.
   void initIflMaterials(const char* shapeDirectory);
   // Loads the textures relative to the shape file's directory.
   bool preloadMaterialList();
   // Whether mesh n is skipped when details below skipDetail are not
   // loaded; object and decal advance across calls.
   bool checkSkip(S32 meshNum, S32& curObject, S32& curDecal, S32 skipDetail) const;

   // One key array that convertOldKeyframes reorders: count elements of
   // size bytes each.
   struct OldKeyArray
   {
      U8* data;
      S32 count;
      S32 size;
   };
   // Files below version 17 store keys keyframe by keyframe, through a table
   // of keyframes (node state, object state, decal state): sets the
   // sequence's bases from keyframe `first` and reorders its keys of node
   // rotations, node translations, object states and decal states (in that
   // order in arrays) member by member. False, nothing changed, when the
   // keyframe or the keys lie outside the table or the arrays.
   static bool convertOldKeyframes(Sequence& seq, S32 first, const OldKeyArray arrays[4]);
   // Keyframes (three S32 each) and, per sequence read, its first keyframe,
   // of the file below version 17 being read.
   static Vector<S32> smOldKeyframes;
   static Vector<S32> smOldFirstKeyframes;

   // $pref::TS::skipLoadDLs: detail levels below this many are not loaded.
   static S32 smSkipLoadDLs;
   // The version of the file being read (meshes, sequences and material
   // lists branch on it).
   static S32 smReadVersion;
   // Fades: a detail followed by a billboard, and the last drawn detail.
   static F32 smAlphaInBillboard, smAlphaOutBillboard, smAlphaOutLastDetail;
   // Registers the preferences above.
   static void initStatics();

   TSArray<Node> nodes;
   TSArray<Object> objects;
   TSArray<Decal> decals;
   TSArray<IflMaterial> iflMaterials;
   TSArray<ObjectState> objectStates;
   TSArray<S32> decalStates;
   TSArray<S32> subShapeFirstNode, subShapeFirstObject, subShapeFirstDecal;
   TSArray<S32> subShapeNumNodes, subShapeNumObjects, subShapeNumDecals;
   TSArray<Detail> details;
   TSArray<Quat16> defaultRotations;
   TSArray<Point3F> defaultTranslations;
   TSArray<S32> subShapeFirstTranslucentObject;
   TSArray<TSMesh*> meshes; // null where skipped or absent
   TSArray<F32> alphaIn, alphaOut;

   Vector<Sequence> sequences;
   Vector<Quat16> nodeRotations;
   Vector<Point3F> nodeTranslations;
   Vector<F32> nodeUniformScales;
   Vector<Point3F> nodeAlignedScales;
   Vector<Quat16> nodeArbitraryScaleRots;
   Vector<Point3F> nodeArbitraryScaleFactors;
   Vector<Quat16> groundRotations;
   Vector<Point3F> groundTranslations;
   Vector<Trigger> triggers;
   Vector<F32> iflFrameOffTimes;
   // Billboard pictures and collision accelerators: one slot per detail,
   // filled when those are built (empty until then).
   Vector<TSLastDetail*> billboardDetails;
   Vector<ConvexHullAccelerator*> collisionAccelerators;
   Vector<StringTableEntry> names;

   std::unique_ptr<U8[]> memoryBlock;
   TSMaterialList* materialList = nullptr; // owned

   F32 radius = 0.0f;
   F32 tubeRadius = 0.0f;
   Point3F center;
   Box3F bounds;
   S32 exporterVersion = 0;
   F32 smallestVisibleSize = 0.0f;
   S32 smallestVisibleDL = 0;
   S32 readVersion = -1;
   U32 flags = 0;
   bool sequencesConstructed = false;
   S32 mergeBufferSize = 0;

private:
   // The stream area, the sequences, the material list and both passes.
   bool readStreams(Stream& stream);
   // Files of version 18 and below: their fields converted into the three
   // streams, the sequences and the material list (tsShapeOld.cpp).
   bool readOldStreams(Stream& stream);
   bool readOldShape(Stream& stream, TSOldShapeStreams& out);
   // Both passes over the three streams.
   bool assembleStreams(S32* s32, S32 n32, S16* s16, S32 n16, S8* s8, S32 n8);
   // Old-style skins (below version 23): read after the names, then made
   // objects of their own in the filling pass.
   bool assembleOldSkins(TSShapeAlloc& alloc, S32 numDetails);
   void fixupOldSkins(S32 numMeshes, S32 numSkins, S32 numDetails, const S32* firstSkin,
                      const S32* numSkinsOf);
   bool readSequences(Stream& stream);
   // One pass over the streams; false when they do not hold what the counts
   // promise or an index is out of range.
   bool assemble(TSShapeAlloc& alloc);
   bool assembleMeshes(TSShapeAlloc& alloc);
   void assembleNames(TSShapeAlloc& alloc);
   bool moveGroundFrames();
   // Every index of the records names something that exists (ground frames
   // only once they are in place, after measuring).
   bool checkRecords(bool measuring) const;
   // A sequence's keyed members name nodes, objects, decals and IFL
   // materials, and their keys lie within the key tables.
   bool sequenceKeysFit(const Sequence& seq) const;
   // Skins name shape nodes.
   bool checkMeshes() const;
   void setupTranslucency();
   void deleteAccelerators();
   void clearAll();

   S32 mNumMeshes = 0, mNumSkins = 0, mNumNames = 0;
   // Below version 16: a mesh slot per entry, read when the entry is 0 or more.
   const S32* mOldMeshIndices = nullptr;
   S32 mNumOldMeshIndices = 0;
};

// The resource manager's loader of ".dts" files.
ResourceInstance* constructTSShape(Stream& stream);
