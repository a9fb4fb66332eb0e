// Instance tables of contents: each user of a streamed terrain file (a
// terrain object, an image cache) keeps its own view of a resource TOC: a
// complete quadtree of instance stubs, one per resource stub with the same
// index, holding that user's state of each chunk. Requests and cancels go
// to the resource side, which loads a chunk while at least one instance
// table wants it (the instance table is the requester's key).
//
// Stub (level L, x, y) has the index (4^L - 1) / 3 + x * 2^L + y; its
// parent is (L - 1, x / 2, y / 2), its neighbours (x - 1, y), (x, y + 1),
// (x + 1, y), (x, y - 1) (null outside the level), its children (2x, 2y),
// (2x + 1, 2y), (2x + 1, 2y + 1), (2x, 2y + 1) (null at the deepest level).
//
// Request reasons (stored with each request by the resource side): 1 image
// cache root load, 2 unwanted children cancelled, 3 image cache interest
// window, 4 own data and prefetch, 5 children needed before a split, 9
// destructor, 10 collision leaf chunks. Main thread only.
#pragma once

#include "atlas/core/atlasResourceTOCs.h"
#include "sceneGraph/frustumCuller.h"

#include <algorithm>

#include <type_traits>

namespace AtlasRequestReason
{
enum : S32
{
   CacheRoot = 1,
   UnwantedChildren = 2,
   CacheInterest = 3,
   OwnData = 4,
   SplitChildren = 5,
   Destructor = 9,
   CollisionLeaves = 10,
};
}

class AtlasInstanceTexStub : public AtlasBaseStub
{
public:
   S32 mLevel = 0;
   S32 mX = 0;
   S32 mY = 0;
   U16 mLod = 0;  // high byte the level, low byte the fraction 0-255
   U8 mSplit = 0; // set while the chunk is replaced by its children this frame
   AtlasInstanceTexStub* mParent = nullptr;
   AtlasInstanceTexStub* mNeighbors[4] = {};
   AtlasInstanceTexStub* mChildren[4] = {};
};

class AtlasInstanceGeomStub : public AtlasInstanceTexStub
{
public:
   Box3F mBounds;      // copied from the resource stub, object space
   F32 mMorph = 0.0f;  // fade value for the vertex shader
};

template <typename StubType, typename ResourceTOCType>
class AtlasInstanceTOC : public AtlasBaseTOC<StubType>
{
public:
   using ResourceStubType =
       std::remove_pointer_t<decltype(std::declval<ResourceTOCType&>().getStub(0u))>;

   AtlasInstanceTOC() : AtlasBaseTOC<StubType>(true) {}
   // Cancels every stub's load with reason 9.
   ~AtlasInstanceTOC() override
   {
      if (mResourceTOC)
         cancelAllLoads(AtlasRequestReason::Destructor);
   }

   virtual void setupStub(StubType* /*stub*/, S32 /*level*/, S32 /*x*/, S32 /*y*/) {}
   // Mirrors the resource TOC's shape and links every stub.
   virtual void initialize(ResourceTOCType* resource)
   {
      mResourceTOC = resource;
      this->mFile = resource->mFile;
      this->mTreeDepth = resource->mTreeDepth;
      const S32 depth = std::max(this->mTreeDepth, 0);
      this->allocateStubs(AtlasTOC::stubCountForDepth(depth));
      for (S32 level = depth - 1; level >= 0; --level)
         for (S32 x = 0; x < (1 << level); ++x)
            for (S32 y = 0; y < (1 << level); ++y)
               link(level, x, y, depth);
   }
   virtual void requestLoad(StubType* stub, S32 reason, F32 priority)
   {
      ResourceStubType* resource = getResourceStub(stub);
      resource->setRequester(this, priority, reason);
      mResourceTOC->requestLoad(resource, reason, priority);
   }
   virtual void cancelLoad(StubType* stub, S32 reason)
   {
      ResourceStubType* resource = getResourceStub(stub);
      resource->removeRequester(this);
      mResourceTOC->cancelLoad(resource, reason);
   }
   virtual void cancelAllLoads(S32 reason)
   {
      for (U32 i = 0; i < this->mStubCount; ++i)
         cancelLoad(&this->mStubs[i], reason);
   }

   ResourceTOCType* getResourceTOC() const { return mResourceTOC; }
   // The resource stub of the same index.
   ResourceStubType* getResourceStub(StubType* stub)
   {
      return mResourceTOC->getStub(this->getStubIndex(stub));
   }

protected:
   void link(S32 level, S32 x, S32 y, S32 depth)
   {
      StubType* stub = this->getStub(level, x, y);
      auto at = [&](S32 l, S32 sx, S32 sy) -> StubType*
      {
         if (l < 0 || l >= depth)
            return nullptr;
         const S32 n = 1 << l;
         return sx >= 0 && sy >= 0 && sx < n && sy < n ? this->getStub(l, sx, sy) : nullptr;
      };
      stub->mLevel = level;
      stub->mX = x;
      stub->mY = y;
      stub->mLod = U16(level * 256);
      stub->mParent = at(level - 1, x / 2, y / 2);
      const S32 neighbor[4][2] = {{x - 1, y}, {x, y + 1}, {x + 1, y}, {x, y - 1}};
      for (U32 i = 0; i < 4; ++i)
         stub->mNeighbors[i] = at(level, neighbor[i][0], neighbor[i][1]);
      const S32 child[4][2] = {{2 * x, 2 * y}, {2 * x + 1, 2 * y}, {2 * x + 1, 2 * y + 1}, {2 * x, 2 * y + 1}};
      for (U32 i = 0; i < 4; ++i)
         stub->mChildren[i] = at(level + 1, child[i][0], child[i][1]);
      setupStub(stub, level, x, y);
   }

   ResourceTOCType* mResourceTOC = nullptr;
};

// An image cache's view of a texture TOC.
class AtlasInstanceTexTOC : public AtlasInstanceTOC<AtlasInstanceTexStub, AtlasResourceTexTOC>
{
public:
   S32 mTileSize = -1; // of the texture TOC's chunks, -1 until first asked
   bool mWarnedBadTile = false; // a tile of another size or texel size was reported
};

// A terrain object's view of a geometry TOC; each stub takes its bounds.
// Chunk level of detail (atlasInstanceGeomTOC.cpp): each frame every stub's
// 16-bit lod (high byte its level, low byte a fraction) is compared with the
// value its distance asks for; a stub splits into its children when it wants
// more than its level gives, its children are resident and the grandparents
// of its neighbours could split too. Its fade value (morph) falls by at most
// 0.05 a frame; a chunk splits only once it is at 0.1 or less. The leaves
// stay resident (collision mode) for rays and collision.
// A walk's stack: a depth-first walk that replaces each stub by its four
// children holds at most 3 x depth + 1 stubs, sized by element count (not
// by pointer bytes), on the calling thread's own stack: the walks run on
// the main thread while the file's threads decode chunks.
template <typename T>
class AtlasWalkStack
{
public:
   static constexpr U32 Capacity = 3 * AtlasTOC::MaxTreeDepth + 1;
   explicit AtlasWalkStack(S32 depth) : mCapacity(U32(3 * std::clamp(depth, 1, S32(AtlasTOC::MaxTreeDepth)) + 1)) {}
   bool push(const T& value)
   {
      if (mTop >= mCapacity)
         return false;
      mData[mTop++] = value;
      return true;
   }
   T pop() { return mData[--mTop]; }
   bool empty() const { return mTop == 0; }

private:
   T mData[Capacity];
   U32 mTop = 0;
   U32 mCapacity;
};

class AtlasClipMapBatcher;
class AbstractPolyList;
class Convex;
class SceneObject;
struct RayInfo;

class AtlasInstanceGeomTOC : public AtlasInstanceTOC<AtlasInstanceGeomStub, AtlasResourceGeomTOC>
{
public:
   // Out of collision mode, so that the cancels of the base destructor take
   // this table's requests off the leaves too: a leaf then stays resident
   // exactly while another table still wants it.
   ~AtlasInstanceGeomTOC() override { mCollisionMode = false; }
   void setupStub(AtlasInstanceGeomStub* stub, S32 level, S32 x, S32 y) override
   {
      stub->mBounds = mResourceTOC->getStub(level, x, y)->mBounds;
   }
   // In collision mode the leaves' requests and cancels are ignored.
   void requestLoad(AtlasInstanceGeomStub* stub, S32 reason, F32 priority) override;
   void cancelLoad(AtlasInstanceGeomStub* stub, S32 reason) override;

   // The lod a box asks for at the culler's camera.
   U16 computeLod(const Box3F& box) const;
   void clearSplitFlags(F32 elapsedSeconds = 0.0f);
   void updateLod();
   bool canSplit(AtlasInstanceGeomStub* stub);
   void doSplit(AtlasInstanceGeomStub* stub);
   void warmUpData(AtlasInstanceGeomStub* stub, F32 priority);
   void queueVisibleChunks(AtlasClipMapBatcher& batcher);
   void renderBounds(S32 mode);
   // Points in object space; the hit's texture coordinate in texCoord.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info, Point2F* texCoord = nullptr);
   bool buildCollisionInfo(const Box3F& box, Convex* convex, AbstractPolyList* polyList,
                           SceneObject* object);
   // Makes this table a requester of every leaf, loading at once those not
   // resident, and enters collision mode.
   void loadCollisionLeafChunks();
   // Deletes the convexes the resident leaves made for object (a terrain
   // object leaving the scene); they leave every working list that held them.
   void releaseConvexes(const SceneObject* object);

   bool isCollisionMode() const { return mCollisionMode; }
   FrustumCuller& getCuller() { return mCuller; }
   // The stubs queueVisibleChunks would hand to a batcher (tests, debugging).
   template <typename Visit>
   void walkVisible(Visit visit);

private:
   bool mCollisionMode = false;
   FrustumCuller mCuller;
};

template <typename Visit>
void AtlasInstanceGeomTOC::walkVisible(Visit visit)
{
   if (this->mStubCount == 0)
      return;
   struct Entry
   {
      S32 mask;
      AtlasInstanceGeomStub* stub;
   };
   AtlasWalkStack<Entry> stack(this->mTreeDepth);
   stack.push({0x5F, this->getStub(0u)});
   while (!stack.empty())
   {
      const Entry entry = stack.pop();
      const S32 mask = mCuller.testBox(entry.stub->mBounds, entry.mask, 1.0f);
      if (mask == -1)
         continue;
      visit(entry.stub, mask);
      if (entry.stub->mSplit && entry.stub->mChildren[0])
         for (AtlasInstanceTexStub* child : entry.stub->mChildren)
            stack.push({mask, static_cast<AtlasInstanceGeomStub*>(child)});
   }
}
