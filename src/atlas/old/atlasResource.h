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
// size, z is world height.
//
// Loading (atlasResourceLoader.cpp). Terrain objects ask for a chunk's mesh
// or texture tile with a priority; once a frame serviceLoader sorts the
// requests, installs what finished and hands the most wanted to a loader
// thread through twelve slots under one mutex:
//
//   slots 0-2  geometry requests to load    3-5   finished geometry
//   slots 6-8  texture requests to load     9-11  finished textures
//
// Everything but the loader step runs on the main thread. The loader step
// reads the chunk stream and the tile file, on the loader thread or, in
// synchronous mode ("$AtlasInstance::synchronousLoad") and while
// precaching, on the main thread with the thread stopped; never both. While
// the loader is stopped there is no mutex. initialize stops a running
// loader around replacing the streams.
#pragma once

#include "atlas/old/atlasResourceEntry.h"
#include "core/resManager.h"
#include "math/mBox.h"

#include <atomic>
#include <memory>
#include <vector>

class AbstractPolyList;
class AtlasTQTFile;
class AtlasResourceTracer;
class Convex;
class DDSFile;
class Thread;
class SceneObject;
struct RayInfo;

// One queued load of an entry's geometry or texture. Exactly one of the
// results is set once the load is done (neither when it failed).
struct AtlasChunkRequest
{
   S32 mReason; // the caller's code, only stored
   F32 mPriority;
   AtlasResourceEntry* mEntry;
   AtlasResourceInfo* mGeometry; // owned until installed
   DDSFile* mImage;              // owned until installed
};

template <typename T> class AtlasNodePool;

class AtlasResource : public ResourceInstance
{
public:
   static constexpr U32 SlotCount = 12;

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

   // --- loading ------------------------------------------------------------------------------
   // Opens the tile file (when tqtPath is given) and the chunk stream
   // through the resource manager, stopping a running loader meanwhile.
   // False, with an error, when either cannot be opened.
   bool initialize(const char* chunkPath, const char* tqtPath);
   bool isInitialized() const { return mInitialized; }
   // The tile file (null on a host or before initialize).
   AtlasTQTFile* getTileFile() const { return mTileFile.get(); }
   void addInstance();
   void removeInstance();
   U32 getInstanceCount() const { return mInstanceCount; }
   bool startLoader();
   void stopLoader();
   bool isLoaderRunning() const { return mRunning.load(); }
   // Unloads every chunk's geometry and texture (references stay).
   void purge();

   // Queues a load of the entry's data for an instance (null: the resource
   // itself). A child waits for its parent's data; a queued entry keeps one
   // request at the largest priority of its requesters.
   void requestGeometry(AtlasResourceEntry* entry, const void* instance, F32 priority, S32 reason);
   void requestTexture(AtlasResourceEntry* entry, const void* instance, F32 priority, S32 reason);
   // Requests and references every leaf's geometry, then precaches.
   void preloadLeafGeometry(const void* instance);
   // Once a frame (frame: the caller's frame number): installs finished
   // loads and dispatches the most wanted requests; runs the loader step
   // itself in synchronous mode. True when such a step did work.
   bool serviceLoader(S32 frame);
   // Loads everything requested so far on the main thread.
   void precache();

   // The loader step: one geometry or texture load from the slots.
   bool processThreadGeomRequests();
   bool processThreadTexRequests();

   U32 getQueuedGeometryCount() const { return U32(mGeometryList.size()); }
   U32 getQueuedTextureCount() const { return U32(mTextureList.size()); }
   const AtlasChunkRequest* getQueuedGeometry(U32 i) const { return mGeometryList[i]; }
   U32 getRequestsInUse() const;
   // Whether a request for the entry's data is queued, loading or loaded and
   // not yet installed.
   bool isPending(const AtlasResourceEntry* entry, U32 type);
   const Thread* getLoaderThread() const { return mThread; }
   // The iterations of the last loader thread that ended.
   U32 getLastLoaderIterations() const { return mLastIterations.load(); }

private:
   static S32 loaderThread(void* data);
   void queueRequest(std::vector<AtlasChunkRequest*>& list, U32 type, AtlasResourceEntry* entry,
                     const void* instance, F32 priority, S32 reason);
   bool processRequests(U32 type);
   void installFinished(U32 n);
   void dispatch(std::vector<AtlasChunkRequest*>& list, U32 type, U32 slot);
   void releaseRequest(AtlasChunkRequest* request);
   void lockSlots();
   void unlockSlots();

   bool mInitialized = false;
   Stream* mChunkStream = nullptr; // a resource manager stream
   std::unique_ptr<AtlasTQTFile> mTileFile;
   Thread* mThread = nullptr;
   std::atomic<bool> mRunning{false};
   void* mMutex = nullptr;
   std::atomic<U32> mLastIterations{0};
   bool mForce = false;
   S32 mLastServicedFrame = -1;
   U32 mInstanceCount = 0;
   std::unique_ptr<AtlasNodePool<AtlasChunkRequest>> mRequestPool;
   std::vector<AtlasChunkRequest*> mGeometryList, mTextureList; // main thread only
   AtlasChunkRequest* mSlots[SlotCount] = {};                    // under mMutex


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
