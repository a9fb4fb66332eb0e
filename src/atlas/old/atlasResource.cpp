/*
 * Loads a chunk file's header and tree into one preallocated array and answers ray and box queries
 * against it. readHeader checks the sizes first, then lets the root entry read the tree
 * recursively, each entry registering itself through claimLabel; neighbour links and the tracer
 * follow only once that has succeeded. Box queries go from world space to object space to each
 * leaf's own unit square, where the leaf's geometry does the triangle work. Two process-wide
 * pointers name the object and resource being worked for.
 */
#include "atlas/old/atlasResource.h"

#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasChunkCollision.h"
#include "atlas/old/atlasResourceInfo.h"
#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "math/mathUtils.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// Borrowed pointers, set and cleared without a lock, so their users must stay on one thread.
SceneObject* gCurrentAtlasInstance = nullptr;
AtlasResource* gCurrentAtlasResource = nullptr;
} // namespace

void setCurrentAtlasInstance(SceneObject* instance)
{
   gCurrentAtlasInstance = instance;
}

SceneObject* getCurrentAtlasInstance()
{
   return gCurrentAtlasInstance;
}

void setCurrentAtlasResource(AtlasResource* resource)
{
   gCurrentAtlasResource = resource;
}

AtlasResource* getCurrentAtlasResource()
{
   return gCurrentAtlasResource;
}

// The caller owns the result. A refused file leaves no partial tree behind, because the half-read
// resource is deleted before null is returned.
ResourceInstance* createAtlasResource(Stream& stream)
{
   auto* resource = new AtlasResource;
   if (resource->readHeader(stream))
      return resource;
   delete resource;
   return nullptr;
}

// --- the chunk tree ---------------------------------------------------------------------------

bool AtlasResource::readHeader(Stream& stream)
{
   U32 tag = 0, count = 0, collisionDepth = 0;
   U16 version = 0, depth = 0;
   if (!stream.read(&tag) || !stream.read(&version) || !stream.read(&depth) ||
       !stream.read(&mBaseMaxError) || !stream.read(&mVerticalScale) ||
       !stream.read(&mLeafChunkSize) || !stream.read(&count) || !stream.read(&collisionDepth))
   {
      Con::errorf("AtlasResource::readHeader - the file is too short for its header.");
      return false;
   }
   // A stored depth above 32767 turns negative here and fails the lower bound. For depth 3 the
   // count must be exactly 1 + 4 + 16 = 21.
   mTreeDepth = S16(depth);
   if (mTreeDepth < 1 || mTreeDepth > MaxTreeDepth ||
       count != AtlasTOC::stubCountForDepth(mTreeDepth))
   {
      Con::errorf("AtlasResource::readHeader - tree depth %d with %u chunks is not a complete "
                  "tree of 1 to %d levels.",
                  mTreeDepth, count, MaxTreeDepth);
      return false;
   }
   if (collisionDepth < 1 || collisionDepth > U32(MaxCollisionDepth))
   {
      Con::errorf("AtlasResource::readHeader - collision tree depth %u is outside 1..%d.",
                  collisionDepth, MaxCollisionDepth);
      return false;
   }
   // Computed in 64 bits because depth 15 means 357,913,941 records of 37 bytes, about 13.2
   // billion bytes, which would wrap in 32. Checking before the allocations below keeps a short
   // file with a huge count from reserving memory for records it cannot hold.
   const U64 tableEnd = U64(stream.getPosition()) + U64(count) * AtlasResourceEntry::HeaderSize;
   if (tableEnd > stream.getStreamSize())
   {
      Con::errorf("AtlasResource::readHeader - %u chunk records do not fit the file.", count);
      return false;
   }
   mChunkCount = count;
   mCollisionDepth = S32(collisionDepth);
   mCollisionGridSize = 1 << (mCollisionDepth - 1);

   mLabelTable.assign(mChunkCount, nullptr);
   // Sized once and never grown, since the label table and the parent, child and neighbour links
   // hold raw pointers into this array.
   mEntries.reset(new AtlasResourceEntry[mChunkCount]);
   mEntriesUsed = 0;
   setCurrentAtlasResource(this);
   AtlasResourceEntry* root = allocEntry(0, nullptr);
   // The last argument is the number of levels still below the root, so a tree of depth 1 reads a
   // single record.
   const bool ok = root->read(stream, this, mTreeDepth - 1);
   if (ok)
   {
      // A neighbour label may name a chunk stored later in the file, so links wait until every
      // record has claimed its label.
      root->resolveNeighbors(this);
      // The tracer doubles as the mark of a fully read tree: castRay and collideBox return false
      // without it.
      mTracer = std::make_unique<AtlasResourceTracer>(this);
   }
   setCurrentAtlasResource(nullptr);
   return ok;
}

AtlasResourceEntry* AtlasResource::allocEntry(U16 lod, AtlasResourceEntry* parent)
{
   if (mEntriesUsed >= mChunkCount)
      return nullptr;
   AtlasResourceEntry* entry = &mEntries[mEntriesUsed++];
   entry->mLod = lod;
   entry->mParent = parent;
   return entry;
}

// A complete tree has as many records as the table has slots, so refusing repeats and out-of-range
// labels means a successful load fills every slot.
bool AtlasResource::claimLabel(U32 label, AtlasResourceEntry* entry)
{
   if (label >= mChunkCount || mLabelTable[label])
      return false;
   mLabelTable[label] = entry;
   return true;
}

AtlasResourceEntry* AtlasResource::getLeaf(S32 x, S32 y) const
{
   const S32 level = mTreeDepth - 1, n = 1 << level;
   if (x < 0 || y < 0 || x >= n || y >= n)
      return nullptr;
   // Relies on the file labelling chunks by this node index. y goes before x; swapping them would
   // pick the chunk mirrored across the diagonal.
   return getEntry(AtlasTOC::nodeIndex(level, y, x));
}

AtlasResourceInfo* AtlasResource::readGeometry(Stream& stream, const AtlasResourceEntry* entry)
{
   if (!stream.setPosition(entry->mMeshOffset))
   {
      Con::errorf("AtlasResource::readGeometry - chunk %u's mesh offset %u lies outside the file.",
                  entry->mLabel, entry->mMeshOffset);
      return nullptr;
   }
   auto* info = new AtlasResourceInfo;
   if (info->read(stream, this))
      return info;
   delete info;
   return nullptr;
}

// --- collision --------------------------------------------------------------------------------

bool AtlasResource::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (!mTracer)
   {
      Con::errorf("AtlasResource::castRay - no tracer available!");
      return false;
   }
   // The tracer gets x and y as fractions of the terrain's side, while z stays a height. With
   // depth 3 and leaf size 256 the side is 1024, so x = 512 becomes 0.5.
   const F32 k = 1.0f / (std::ldexp(1.0f, mTreeDepth - 1) * mLeafChunkSize);
   return mTracer->castRay(Point3F(start.x * k, start.y * k, start.z),
                           Point3F(end.x * k, end.y * k, end.z), info);
}

bool AtlasResource::collideBox(const Box3F& box, Convex* convex, AbstractPolyList* polyList)
{
   if (!mTracer)
      return false;
   const S32 n = 1 << (mTreeDepth - 1);
   const F32 s = mLeafChunkSize;
   // Leaf ranges are half-open, from the floor of the minimum to the ceiling of the maximum. With
   // leaf size 256, x from 300 to 600 gives floor(1.17) = 1 and ceil(2.34) = 3, so columns 1 and 2
   // are visited.
   const S32 i0 = AtlasResourceInfo::clampToGrid(std::floor(box.minExtents.x / s), n);
   const S32 j0 = AtlasResourceInfo::clampToGrid(std::floor(box.minExtents.y / s), n);
   const S32 i1 = AtlasResourceInfo::clampToGrid(std::ceil(box.maxExtents.x / s), n);
   const S32 j1 = AtlasResourceInfo::clampToGrid(std::ceil(box.maxExtents.y / s), n);
   bool found = false;
   // The previous resource is restored at the end, so a query made while another resource is
   // current does not disturb it.
   AtlasResource* previous = getCurrentAtlasResource();
   setCurrentAtlasResource(this);
   for (S32 i = i0; i < i1; ++i)
      for (S32 j = j0; j < j1; ++j)
      {
         AtlasResourceEntry* entry = getLeaf(i, j);
         AtlasResourceInfo* geometry = entry ? entry->getGeometry() : nullptr;
         // Leaves without a loaded mesh are passed over, so the result depends on what is
         // resident. Heights that merely touch still count as overlap.
         if (!geometry || entry->mBox.maxExtents.z < box.minExtents.z ||
             entry->mBox.minExtents.z > box.maxExtents.z)
            continue;
         // In the leaf's frame its square spans 0 to 1 in x and y. The box from 300 to 600 becomes
         // about 0.17 to 1.34 in column 1; the matrix below carries results back to object space.
         const Box3F local(box.minExtents.x / s - F32(i), box.minExtents.y / s - F32(j),
                           box.minExtents.z, box.maxExtents.x / s - F32(i),
                           box.maxExtents.y / s - F32(j), box.maxExtents.z);
         MatrixF matrix;
         matrix.scale(Point3F(s, s, 1.0f));
         matrix.setPosition(Point3F(F32(i) * s, F32(j) * s, 0.0f));
         found |= geometry->collide(matrix, local, convex, polyList);
      }
   setCurrentAtlasResource(previous);
   return found;
}

namespace
{
// A world box in the object's space: carried by its world-to-object
// transform, then divided by its scale.
Box3F chunkTreeObjectBox(const SceneObject* object, const Box3F& worldBox)
{
   Box3F box;
   mTransformBox(worldBox, object->getWorldTransform(), box);
   const Point3F& scale = object->getScale();
   // A negative scale swaps the ends, hence the min and max: 4 to 10 divided by -2 gives -2 and
   // -5, stored as -5 to -2. An axis with zero scale is left undivided.
   for (U32 i = 0; i < 3; ++i)
      if (scale[i] != 0.0f)
      {
         const F32 a = box.minExtents[i] / scale[i], b = box.maxExtents[i] / scale[i];
         box.minExtents[i] = std::min(a, b);
         box.maxExtents[i] = std::max(a, b);
      }
   return box;
}
} // namespace

bool AtlasResource::buildPolyList(SceneObject* object, AbstractPolyList* polyList,
                                  const Box3F& worldBox)
{
   polyList->setObject(object);
   // Must precede collideBox, which emits in object space and leaves the list to apply the
   // object's transform and scale.
   polyList->setTransform(&object->getTransform(), object->getScale());
   setCurrentAtlasInstance(object);
   const bool found = collideBox(chunkTreeObjectBox(object, worldBox), nullptr, polyList);
   setCurrentAtlasInstance(nullptr);
   return found;
}

void AtlasResource::buildConvex(SceneObject* object, const Box3F& worldBox, Convex* convex)
{
   setCurrentAtlasInstance(object);
   collideBox(chunkTreeObjectBox(object, worldBox), convex, nullptr);
   setCurrentAtlasInstance(nullptr);
}
