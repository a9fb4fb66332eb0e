/*
 * Parses one chunk's mesh record into plain arrays, moves what drawing needs into device buffers,
 * and answers collision queries from what stays in memory. read fills the vertex and index arrays
 * and, for a flagged record, hands the middle of the record to readCollision. prepare comes after
 * a successful read, because it fills the buffers from those arrays and then frees them. collide
 * picks grid cells by box and height range and passes their triangles to a polygon list, to
 * addTriangleConvex, or to both. The depth, grid size and height scale come from mResource
 * throughout, so the resource must outlive these queries.
 */
#include "atlas/old/atlasResourceInfo.h"

#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasChunkCollision.h"
#include "atlas/old/atlasResource.h"
#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "core/stream.h"
#include "gfx/gfxDevice.h"
#include "math/mPlane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Reads count little-endian 16-bit values; false when the stream holds fewer
// bytes than they need (nothing is allocated for a count the file cannot
// hold).
template <class T>
bool readChunkRecordArray(Stream& stream, U64 count, std::vector<T>& out)
{
   static_assert(sizeof(T) == 2);
   // The position is capped at the stream size, so the unsigned subtraction cannot wrap to a huge
   // remainder.
   const U64 left = U64(stream.getStreamSize()) - std::min(stream.getPosition(), stream.getStreamSize());
   // count is 64 bits wide, so doubling a 32-bit count from the file cannot overflow and slip past
   // this test.
   if (count * 2 > left)
      return false;
   std::vector<U8> bytes(size_t(count) * 2);
   if (count && !stream.readBytes(U32(count * 2), bytes.data()))
      return false;
   out.resize(size_t(count));
   // Shifting the bytes together gives the same value on any host byte order: 0x34, 0x12 becomes
   // 0x1234, and 0xFF, 0xFF becomes -1 when T is S16.
   for (size_t i = 0; i < out.size(); ++i)
      out[i] = T(U16(bytes[2 * i] | bytes[2 * i + 1] << 8));
   return true;
}

bool readChunkRecordFail(const char* message)
{
   Con::errorf("%s", message);
   return false;
}
} // namespace

AtlasResourceInfo::~AtlasResourceInfo()
{
   mConvexList.deleteAll();
}

// Fields are taken strictly in record order. After a false return the arrays read so far stay
// filled, so the object should be discarded, not used.
bool AtlasResourceInfo::read(Stream& stream, AtlasResource* resource)
{
   // Set before anything else because readCollision takes its depth and grid size from here.
   mResource = resource;
   U32 sentinel = 0;
   if (!stream.read(&sentinel) || sentinel != Sentinel)
      return readChunkRecordFail("AtlasResourceInfo::read - bad sentinel.");
   std::vector<S16> raw;
   if (!stream.read(&mVertexCount) || !readChunkRecordArray(stream, U64(mVertexCount) * 4, raw))
      return readChunkRecordFail("AtlasResourceInfo::read - vertices run past the end of the file.");
   const F32 v = resource->mVerticalScale;
   constexpr F32 unit = 1.0f / 16384.0f;
   mVertices.resize(size_t(mVertexCount) * 5);
   for (U32 i = 0; i < mVertexCount; ++i)
   {
      F32* out = &mVertices[i * 5];
      // With 16384 as the half extent, a raw -16384 becomes -1 and 8192 becomes 0.5. Only the
      // height and the morph delta use the resource's vertical scale.
      out[0] = F32(raw[i * 4]) * unit;
      out[1] = F32(raw[i * 4 + 1]) * unit;
      out[2] = F32(raw[i * 4 + 2]) * v;
      out[3] = F32(raw[i * 4 + 3]) * v;
      out[4] = 0.0f;
   }
   if (!stream.read(&mIndexCount))
      return readChunkRecordFail("AtlasResourceInfo::read - indices run past the end of the file.");
   if (mIndexCount == 0)
      return readChunkRecordFail("AtlasResourceInfo::read - no indices in file!");
   if (!readChunkRecordArray(stream, mIndexCount, mIndices) || !stream.read(&mTriangleCount))
      return readChunkRecordFail("AtlasResourceInfo::read - indices run past the end of the file.");
   // getTriangle looks vertices up through these indices without a check of its own, so a bad one
   // has to be refused here.
   for (U16 index : mIndices)
      if (index >= mVertexCount)
      {
         Con::errorf("AtlasResourceInfo::read - index %u names no vertex (%u vertices).",
                     U32(index), U32(mVertexCount));
         return false;
      }
   U8 flag = 0;
   if (!stream.read(&flag))
      return readChunkRecordFail("AtlasResourceInfo::read - missing postscript!");
   if (flag > 1)
      return readChunkRecordFail("AtlasResourceInfo::read - bad colDataFlag!");
   if (flag == 1 && !readCollision(stream))
      return false;
   // Finding the postscript here confirms that the variable-length parts before it had the sizes
   // the record claimed.
   U32 postscript = 0;
   if (!stream.read(&postscript) || postscript != Postscript)
      return readChunkRecordFail("AtlasResourceInfo::read - missing postscript!");
   return true;
}

// Needs the vertices and the index count already read: the list entries are checked against one
// and the collision corners are computed from the other.
bool AtlasResourceInfo::readCollision(Stream& stream)
{
   const S32 depth = mResource->mCollisionDepth, grid = mResource->mCollisionGridSize;
   std::vector<S16> nodes;
   // Two values a node: a depth of 3 has 21 nodes, so 42 values are read.
   if (!readChunkRecordArray(stream, U64(AtlasTOC::stubCountForDepth(depth)) * 2, nodes))
      return readChunkRecordFail("AtlasResourceInfo::read - collision nodes run past the end of "
                                 "the file.");
   U32 sentinel = 0;
   if (!stream.read(&sentinel) || sentinel != CollisionSentinel)
      return readChunkRecordFail("AtlasResourceInfo::read - invalid sent2");
   U32 length = 0;
   if (!readChunkRecordArray(stream, U64(grid) * U64(grid), mColCellStarts) ||
       !stream.read(&length) || !readChunkRecordArray(stream, length, mColList))
      return readChunkRecordFail("AtlasResourceInfo::read - collision lists run past the end of "
                                 "the file.");
   // Every run must end inside the list and name whole triangles of the
   // index list.
   if (mColList.empty() || mColList.back() != ListEnd)
      return readChunkRecordFail("AtlasResourceInfo::read - collision list is not closed.");
   for (U16 start : mColCellStarts)
      if (start >= mColList.size())
         return readChunkRecordFail("AtlasResourceInfo::read - collision cell starts past its list.");
   // Entry e uses positions e, e + 1 and e + 2. With 6 indices, 3 is the last one accepted, since
   // 4 + 2 reaches the count.
   for (U16 e : mColList)
      if (e != ListEnd && U32(e) + 2 >= mIndexCount)
         return readChunkRecordFail("AtlasResourceInfo::read - collision list names no triangle.");

   // Filled only after all checks have passed: hasCollision looks at this array, so a refused
   // block does not count as collision data.
   mColNodes.resize(nodes.size() / 2);
   for (size_t i = 0; i < mColNodes.size(); ++i)
      mColNodes[i] = {nodes[2 * i], nodes[2 * i + 1]};
   // A separate copy, because prepare frees mVertices while queries go on needing the corners.
   mColVerts.resize(mVertexCount);
   for (U32 i = 0; i < mVertexCount; ++i)
   {
      const F32* in = &mVertices[i * 5];
      // x and y come back from -1..1 to 0..1; the height is mVertices'.
      mColVerts[i].set((in[0] + 1.0f) * 0.5f, (in[1] + 1.0f) * 0.5f, in[2]);
   }
   return true;
}

// Call it once, after read: the vertex floats are gone afterwards, with or without a device.
void AtlasResourceInfo::prepare()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!Con::getBoolVariable("$Server::Dedicated") && device && mVertexCount && mIndexCount)
   {
      mPB.set(device, mIndexCount, 0, GFXBufferTypeStatic);
      if (U16* out = mPB.lock())
      {
         std::copy(mIndices.begin(), mIndices.end(), out);
         mPB.unlock();
      }
      mVB.set(device, mVertexCount, VertexFormat, VertexSize, GFXBufferTypeStatic);
      if (void* out = mVB.lock())
      {
         std::memcpy(out, mVertices.data(), mVertices.size() * sizeof(F32));
         mVB.unlock();
      }
   }
   // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
   // Chunks with collision keep their indices for getTriangle.
   if (mColList.empty())
      std::vector<U16>().swap(mIndices);
   std::vector<F32>().swap(mVertices);
}

// --- collision queries ------------------------------------------------------------------------

const AtlasResourceInfo::Node& AtlasResourceInfo::getNode(S32 level, S32 i, S32 j) const
{
   return mColNodes[AtlasTOC::nodeIndex(level, i, j)];
}

U32 AtlasResourceInfo::getCellStart(S32 i, S32 j) const
{
   // Cells along j are adjacent: with a grid of 4, cell (2, 3) is entry 11.
   return mColCellStarts[size_t(i) * size_t(mResource->mCollisionGridSize) + size_t(j)];
}

// e is a position in the index list, not a triangle number: 6 reads indices 6, 7 and 8.
void AtlasResourceInfo::getTriangle(U32 e, Point3F corner[3]) const
{
   for (U32 k = 0; k < 3; ++k)
      corner[k] = mColVerts[mIndices[e + k]];
}

S32 AtlasResourceInfo::clampToGrid(F32 v, S32 n)
{
   // Written as a negation because comparisons with NaN are false, so NaN ends here instead of
   // reaching the integer cast.
   if (!(v > 0.0f))
      return 0;
   return v >= F32(n) ? n : S32(v);
}

// The test is by cell, not by triangle: the result is true once a reached cell lists a triangle,
// even if that triangle misses the box. Both outputs may be null, which leaves a plain yes or no.
bool AtlasResourceInfo::collide(const MatrixF& matrix, const Box3F& box, Convex* convex,
                                AbstractPolyList* polyList)
{
   if (!hasCollision())
      return false;
   const S32 grid = mResource->mCollisionGridSize, level = mResource->mCollisionDepth - 1;
   const F32 v = mResource->mVerticalScale, g = F32(grid);
   // The ranges are half open. On a grid of 4, x from 0.3 to 0.6 gives floor 1 and ceiling 3, so
   // cells 1 and 2. A box beyond x = 1 clamps to 4 at both ends and visits nothing.
   const S32 i0 = clampToGrid(std::floor(g * box.minExtents.x), grid);
   const S32 j0 = clampToGrid(std::floor(g * box.minExtents.y), grid);
   const S32 i1 = clampToGrid(std::ceil(g * box.maxExtents.x), grid);
   const S32 j1 = clampToGrid(std::ceil(g * box.maxExtents.y), grid);
   if (convex)
      mConvexList.collectGarbage();
   bool found = false;
   for (S32 i = i0; i < i1; ++i)
      for (S32 j = j0; j < j1; ++j)
      {
         const Node& node = getNode(level, i, j);
         if (!(F32(node.maxHeight) * v >= box.minExtents.z &&
               F32(node.minHeight) * v <= box.maxExtents.z))
            continue;
         // No bounds test is needed: readCollision made sure that each start lies in the list and
         // that the list ends with ListEnd.
         for (U32 at = getCellStart(i, j); mColList[at] != ListEnd; ++at)
         {
            const U16 e = mColList[at];
            found = true;
            if (convex)
               addTriangleConvex(matrix, e, convex);
            if (!polyList)
               continue;
            Point3F corner[3];
            getTriangle(e, corner);
            U32 point[3];
            for (U32 k = 0; k < 3; ++k)
            {
               matrix.mulPointInPlace(corner[k]);
               point[k] = polyList->addPoint(corner[k]);
            }
            polyList->begin(0, e);
            for (U32 k = 0; k < 3; ++k)
               polyList->vertex(point[k]);
            polyList->plane(point[0], point[1], point[2]);
            polyList->end();
         }
      }
   return found;
}

// A triangle can be listed in several cells and met again by later queries, so the working list is
// searched before a convex is made.
void AtlasResourceInfo::addTriangleConvex(const MatrixF& matrix, U16 e, Convex* convex)
{
   // The object is not a parameter, so the current instance must already be the one being queried.
   SceneObject* object = getCurrentAtlasInstance();
   WorkingListEntry* head = convex->getWorkingList();
   for (WorkingListEntry* w = head->wLink.next; w != head; w = w->wLink.next)
   {
      // The type has to be checked before the cast below, as the working list may hold other kinds
      // of convex.
      if (w->mConvex->getType() != AtlasChunkConvex::Type)
         continue;
      // Two terrain objects on one file share the chunk but place it each
      // by its own transform: one convex per object.
      const auto* known = static_cast<const AtlasChunkConvex*>(w->mConvex);
      if (known->mInfo == this && known->mTriangleOffset == e && known->mObject == object)
         return;
   }
   Point3F corner[3];
   getTriangle(e, corner);
   for (Point3F& p : corner)
      matrix.mulPointInPlace(p);
   auto* made = new AtlasChunkConvex;
   // Joining this chunk's ring lets the destructor delete the convex, whose mInfo would otherwise
   // point to a chunk that is gone.
   mConvexList.linkIntoList(made);
   convex->addToWorkingList(made);
   made->mObject = object;
   made->mInfo = this;
   made->mTriangleOffset = e;
   PlaneF plane;
   plane.setFromPoints(corner[0], corner[1], corner[2]);
   made->mNormal = plane.getNormal();
   for (U32 k = 0; k < 3; ++k)
      made->mPoint[k] = corner[k];
   // The apex lies two units behind the triangle's centre, against the normal, which makes a solid
   // of a flat face. Corners (0,0,0), (3,0,0), (0,3,0) with normal (0,0,1) give (1,1,-2).
   made->mApex = (corner[0] + corner[1] + corner[2]) * (1.0f / 3.0f) - made->mNormal * 2.0f;
   made->mBox = Box3F(corner[0], corner[0]);
   made->mBox.extend(corner[1]);
   made->mBox.extend(corner[2]);
   // Without the apex the box of a level triangle would have no height and miss the solid's depth.
   made->mBox.extend(made->mApex);
}
