/*
 * Loads, stores, draws and builds the geometry of one terrain chunk. read decodes the payload by
 * its format version and checks counts, indices and collision lists, because rendering and the
 * collision walks use them without further tests. write emits a single layout and adds its byte
 * counts to statistics shared by all chunks. For drawing, prepare copies the vertices and indices
 * into device buffers, which render then uses. generate builds a parent from its children by way
 * of discrete meshes: it joins, welds and decimates them, then takes the result over with
 * copyFromDiscreteMesh.
 */
#include "atlas/resource/atlasGeomChunk.h"

#include "atlas/editor/atlasDiscreteMesh.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "core/stream.h"
#include "gfx/gfxDevice.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>

AtlasGeomChunk::IOStatistics AtlasGeomChunk::smIOStats;

namespace
{
// The bytes left to read: what a count read from the payload may claim.
U32 bytesLeft(Stream& stream)
{
   const U32 size = stream.getStreamSize(), position = stream.getPosition();
   // A position at or past the end counts as nothing left; a plain unsigned subtraction would wrap
   // to a huge number and let any count pass.
   return size > position ? size - position : 0;
}

bool readFloats(Stream& stream, F32* out, U32 count)
{
   for (U32 i = 0; i < count; ++i)
      if (!stream.read(&out[i]))
         return false;
   return true;
}

bool readBox(Stream& stream, Box3F& box)
{
   F32 f[6];
   if (!readFloats(stream, f, 6))
      return false;
   box = Box3F(f[0], f[1], f[2], f[3], f[4], f[5]);
   return true;
}

void writeBox(Stream& stream, const Box3F& box)
{
   stream.write(box.minExtents.x), stream.write(box.minExtents.y), stream.write(box.minExtents.z);
   stream.write(box.maxExtents.x), stream.write(box.maxExtents.y), stream.write(box.maxExtents.z);
}

// The stored vertex orders.
enum class VertexLayout
{
   Old,     // position, texture, position morph, texture morph (10 floats)
   Swapped, // position, texture, texture morph, position morph (10 floats)
   Full,    // position, texture, texture morph, position morph, normal (13 floats)
};

bool readVertex(Stream& stream, VertexLayout layout, AtlasGeomChunk::Vertex& v)
{
   F32 f[13];
   // The two older layouts share a size and differ only in the order of the morphs, so the wrong
   // layout would read without an error and swap the data silently.
   const U32 count = layout == VertexLayout::Full ? 13 : 10;
   if (!readFloats(stream, f, count))
      return false;
   v.point.set(f[0], f[1], f[2]);
   v.texCoord.set(f[3], f[4]);
   if (layout == VertexLayout::Old)
   {
      v.pointMorph.set(f[5], f[6], f[7]);
      v.texMorph.set(f[8], f[9]);
   }
   else
   {
      v.texMorph.set(f[5], f[6]);
      v.pointMorph.set(f[7], f[8], f[9]);
   }
   // Older layouts store no normal; straight up stands in for it.
   v.normal = layout == VertexLayout::Full ? Point3F(f[10], f[11], f[12]) : Point3F(0, 0, 1);
   return true;
}

void writeVertex(Stream& stream, const AtlasGeomChunk::Vertex& v)
{
   // This is the Full order, whatever layout the vertex was read from. It has to match readVertex,
   // float for float.
   const F32 f[13] = {v.point.x,      v.point.y,      v.point.z,      v.texCoord.x, v.texCoord.y,
                      v.texMorph.x,   v.texMorph.y,   v.pointMorph.x, v.pointMorph.y,
                      v.pointMorph.z, v.normal.x,     v.normal.y,     v.normal.z};
   for (F32 value : f)
      stream.write(value);
}
} // namespace

AtlasGeomChunk::~AtlasGeomChunk()
{
   // Convexes made from this chunk point at it: they go with it.
   mConvexList.deleteAll();
}

// --- payload --------------------------------------------------------------------------------

bool AtlasGeomChunk::read(Stream& stream)
{
   if (!AtlasChunk::read(stream))
      return false;
   return readPayload(stream, mFormatVersion);
}

bool AtlasGeomChunk::readPayload(Stream& stream, U32 version)
{
   mIndex.clear();
   mVert.clear();
   dropCollision();
   // The place of the bounds depends on the version: from 120 on they come first, from 101 to 119
   // they follow the vertices, and up to 100 they are absent and are computed from the vertices.
   if (version >= 120 && !readBox(stream, mBounds))
      return false;
   U32 indexCount = 0, vertexCount = 0;
   if (!stream.read(&indexCount) || !stream.read(&mExcludedIndexCount))
      return false;
   // Counts are checked against the remaining bytes before anything is sized by them. Dividing the
   // bytes, rather than multiplying the count, avoids overflow: 1000 bytes left admit at most 500
   // indices of two bytes.
   if (indexCount > bytesLeft(stream) / 2 || mExcludedIndexCount > indexCount)
   {
      Con::errorf("AtlasGeomChunk::read - %u indices (%u excluded) do not fit the payload!",
                  indexCount, mExcludedIndexCount);
      return false;
   }
   mIndex.resize(indexCount);
   for (U16& index : mIndex)
      if (!stream.read(&index))
         return false;
   if (!stream.read(&vertexCount))
      return false;
   const VertexLayout layout = version < 130   ? VertexLayout::Old
                               : version < 140 ? VertexLayout::Swapped
                                               : VertexLayout::Full;
   // The sizes are 13 and 10 floats of four bytes each.
   const U32 vertexBytes = layout == VertexLayout::Full ? 52 : 40;
   if (vertexCount > bytesLeft(stream) / vertexBytes)
   {
      Con::errorf("AtlasGeomChunk::read - %u vertices do not fit the payload!", vertexCount);
      return false;
   }
   mVert.resize(vertexCount);
   for (Vertex& v : mVert)
      if (!readVertex(stream, layout, v))
         return false;
   // The indices come before the vertex count in the payload, so they can be checked only now.
   // Later code uses them on mVert without a range test.
   for (U16 index : mIndex)
      if (index >= vertexCount)
      {
         Con::errorf("AtlasGeomChunk::read - index %u past the %u vertices!", U32(index),
                     vertexCount);
         return false;
      }
   computeTexRect();

   if (version < 120)
   {
      if (version > 100)
         return readBox(stream, mBounds);
      // The inverted box stands for a chunk without vertices; otherwise the box starts at the
      // first vertex and grows over the rest.
      mBounds = Box3F(1, 1, 1, -1, -1, -1);
      if (!mVert.empty())
      {
         mBounds = Box3F(mVert[0].point, mVert[0].point);
         for (const Vertex& v : mVert)
            mBounds.extend(v.point);
      }
      return true;
   }

   U8 flag = 0;
   if (!stream.read(&flag))
      return false;
   if (flag == CollisionFlag)
   {
      if (!readCollision(stream))
         return false;
   }
   else if (flag != NoCollisionFlag)
      Con::errorf("AtlasGeomChunk::read - unknown collision flag!");
   U32 sentinel = 0;
   // The sentinel shows that the collision part was read to its proper end. After an unknown flag
   // it also decides whether the chunk is accepted: if it follows at once, the chunk loads without
   // collision.
   if (!stream.read(&sentinel) || sentinel != PostCollisionSentinel)
   {
      Con::errorf("AtlasGeomChunk::read - invalid post collision sentinel!");
      return false;
   }
   return true;
}

// False only when the stream ran out; collision data that does not fit the
// chunk is reported and dropped.
bool AtlasGeomChunk::readCollision(Stream& stream)
{
   U32 depth = 0;
   if (!stream.read(&depth))
      return false;
   if (depth < 1 || depth > U32(MaxCollisionDepth))
   {
      Con::errorf("AtlasGeomChunk::read - collision depth %u is not 1 to %d; no collision.",
                  depth, MaxCollisionDepth);
      dropCollision();
      // Nothing after the depth can be located: the rest is skipped to the sentinel.
      const U32 left = bytesLeft(stream);
      // Relies on the sentinel being the last four bytes of the stream: with 100 bytes left, it
      // moves on 96, and readPayload then reads the sentinel as usual.
      return left >= 4 && stream.setPosition(stream.getPosition() + left - 4);
   }
   mColTreeDepth = S32(depth);
   // The node count is 1 + 4 + 16 and so on over all levels, or (4^depth - 1) / 3: depth 3 gives
   // 63 / 3 = 21.
   const U32 nodeCount = U32(((U64(1) << (2 * depth)) - 1) / 3);
   mColTree.resize(nodeCount);
   for (ColNode& node : mColTree)
      if (!stream.read(&node.minZ) || !stream.read(&node.maxZ))
         return false;
   U32 cellCount = 0, listLength = 0;
   if (!stream.read(&cellCount))
      return false;
   if (cellCount > bytesLeft(stream) / 2)
      return false;
   mColCellOffsets.resize(cellCount);
   for (U16& offset : mColCellOffsets)
      if (!stream.read(&offset))
         return false;
   if (!stream.read(&listLength) || listLength > bytesLeft(stream) / 2)
      return false;
   mColCellLists.resize(listLength);
   for (U16& entry : mColCellLists)
      if (!stream.read(&entry))
         return false;
   // Everything has been consumed by now, so bad contents cost only the collision data: the stream
   // stands at the sentinel and the chunk still loads.
   if (!validateCollision())
      dropCollision();
   return true;
}

// The walks trust these: one list start per cell, inside the lists; every
// entry a whole triangle of the index list; every list ended.
bool AtlasGeomChunk::validateCollision()
{
   const U32 n = getCellsPerSide();
   const char* fault = nullptr;
   if (mColCellOffsets.size() != size_t(n) * n)
      fault = "cell count is not 4^(depth-1)";
   else if (mColCellLists.size() >= ListEnd)
      fault = "cell lists are too long";
   for (size_t cell = 0; !fault && cell < mColCellOffsets.size(); ++cell)
   {
      // A start past the end of the lists skips the inner loop and is caught by the check after
      // it. The fault pointer also ends the outer loop, so the first fault is the one reported.
      size_t i = mColCellOffsets[cell];
      for (; i < mColCellLists.size() && mColCellLists[i] != ListEnd; ++i)
      {
         const U32 offset = mColCellLists[i];
         // With 12 indices, offsets 0, 3, 6 and 9 pass; 10 fails for not starting a triangle, and
         // 12 for running past the end.
         if (offset % 3 != 0 || offset + 3 > mIndex.size())
         {
            fault = "a cell lists a triangle the chunk does not have";
            break;
         }
      }
      if (!fault && i >= mColCellLists.size())
         fault = "a cell list runs past the lists";
   }
   if (!fault)
      return true;
   Con::errorf("AtlasGeomChunk::read - bad collision data (%s); no collision.", fault);
   return false;
}

void AtlasGeomChunk::dropCollision()
{
   // An empty tree is what marks a chunk as having no collision. mColTreeDepth is left alone, so
   // that generateCollision can build again at the same depth.
   mColTree.clear();
   mColCellOffsets.clear();
   mColCellLists.clear();
}

void AtlasGeomChunk::computeTexRect()
{
   std::fill(mTCRect, mTCRect + 4, 0.0f);
   if (mVert.empty())
      return;
   Point2F low = mVert[0].texCoord, high = low;
   for (const Vertex& v : mVert)
   {
      // The morph is an offset from the texture coordinate. Both ends of it are included, so the
      // rectangle covers the vertices at either extreme of morphing.
      const Point2F morphed = v.texCoord + v.texMorph;
      low.set(std::min({low.x, v.texCoord.x, morphed.x}), std::min({low.y, v.texCoord.y, morphed.y}));
      high.set(std::max({high.x, v.texCoord.x, morphed.x}),
               std::max({high.y, v.texCoord.y, morphed.y}));
   }
   mTCRect[0] = low.x;
   mTCRect[1] = low.y;
   // The rectangle is stored as origin and size: coordinates from 0.25 to 0.75 give 0.25 and 0.5.
   // A chunk without vertices keeps four zeros.
   mTCRect[2] = high.x - low.x;
   mTCRect[3] = high.y - low.y;
}

bool AtlasGeomChunk::write(Stream& stream)
{
   // The positions noted on the way serve only the statistics. Bounds and base fields fall into no
   // named share, so the report shows them as other bytes.
   const U32 start = stream.getPosition();
   AtlasChunk::write(stream);
   writeBox(stream, mBounds);
   const U32 indexStart = stream.getPosition();
   stream.write(U32(mIndex.size()));
   stream.write(mExcludedIndexCount);
   for (U16 index : mIndex)
      stream.write(index);
   const U32 vertexStart = stream.getPosition();
   stream.write(U32(mVert.size()));
   for (const Vertex& v : mVert)
      writeVertex(stream, v);
   const U32 collisionStart = stream.getPosition();
   if (mColTree.empty())
      stream.write(NoCollisionFlag);
   else
   {
      // The order of these fields has to match readCollision, which finds each array only by
      // having read the ones before it.
      stream.write(CollisionFlag);
      stream.write(U32(mColTreeDepth));
      for (const ColNode& node : mColTree)
         stream.write(node.minZ), stream.write(node.maxZ);
      stream.write(U32(mColCellOffsets.size()));
      for (U16 offset : mColCellOffsets)
         stream.write(offset);
      stream.write(U32(mColCellLists.size()));
      for (U16 entry : mColCellLists)
         stream.write(entry);
   }
   stream.write(PostCollisionSentinel);
   const U32 end = stream.getPosition();
   smIOStats.indexBytes += vertexStart - indexStart;
   smIOStats.vertexBytes += collisionStart - vertexStart;
   smIOStats.collisionBytes += end - collisionStart;
   smIOStats.totalBytes += end - start;
   ++smIOStats.chunks;
   // Single writes are not checked; the stream's status at the end speaks for them all. The
   // statistics count the chunk even when this reports a failure.
   return stream.getStatus() == Stream::Ok;
}

void AtlasGeomChunk::dumpIOStatistics()
{
   IOStatistics& s = smIOStats;
   // Averages and shares of nothing are 0.
   const F64 chunks = s.chunks ? F64(s.chunks) : 0.0;
   auto average = [&](U32 bytes) { return chunks ? F64(bytes) / chunks : 0.0; };
   auto percent = [&](U32 bytes) { return s.totalBytes ? 100.0 * bytes / s.totalBytes : 0.0; };
   const U32 other = s.totalBytes - s.indexBytes - s.vertexBytes - s.collisionBytes;
   Con::printf("AtlasGeomChunk IO Report -------------------------------------------");
   Con::printf("   IO Breakdown:             Total            Avg        Pct");
   const struct
   {
      const char* format;
      U32 bytes;
   } rows[] = {{"        index      bytes =   %8d       %8.1f     %3.2f", s.indexBytes},
               {"        vertex     bytes =   %8d       %8.1f     %3.2f", s.vertexBytes},
               {"        collision  bytes =   %8d       %8.1f     %3.2f", s.collisionBytes},
               {"        other      bytes =   %8d       %8.1f     %3.2f", other}};
   for (const auto& row : rows)
      Con::printf(row.format, S32(row.bytes), average(row.bytes), percent(row.bytes));
   Con::printf("%s", ""); // a blank line between the table and the totals
   Con::printf("   total bytes written = %8db, chunks written = %8.1d, avg. chunk size = %3.2fb",
               S32(s.totalBytes), S32(s.chunks), average(s.totalBytes));
   // Resetting here makes each report cover only the chunks written since the last one.
   s = IOStatistics();
}

ConsoleFunction(AtlasGeomChunk_dumpIOStatistics, void, 1, 1,
                "() Prints the geometry chunks' write statistics and resets them.")
{
   AtlasGeomChunk::dumpIOStatistics();
}

// --- device buffers -------------------------------------------------------------------------

void AtlasGeomChunk::prepare()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || mVert.empty() || mIndex.empty())
      return;
   // The vertices are copied to the buffer as raw memory, so the layout of Vertex has to agree
   // with VertexFormat.
   mVB.set(device, U32(mVert.size()), VertexFormat, sizeof(Vertex), GFXBufferTypeStatic);
   if (void* out = mVB.lock())
   {
      std::memcpy(out, mVert.data(), mVert.size() * sizeof(Vertex));
      mVB.unlock();
   }
   mPB.set(device, U32(mIndex.size()), 0, GFXBufferTypeStatic);
   if (U16* out = mPB.lock())
   {
      std::copy(mIndex.begin(), mIndex.end(), out);
      mPB.unlock();
   }
}

void AtlasGeomChunk::render()
{
   GFXDevice* device = GFXDevice::getActive();
   // Nothing is drawn until prepare has created both buffers.
   if (!device || !mVB || !mPB)
      return;
   device->setCurrentVertexBuffer(mVB);
   device->setPrimitiveBuffer(mPB);
   // The counts come from mVert and mIndex, not from the buffers, so a change to either needs
   // another prepare before drawing. The excluded indices are drawn too; they are left out of
   // collision only.
   device->drawIndexedPrimitive(GFXTriangleList, 0, U32(mVert.size()), 0,
                                U32(mIndex.size() / 3));
}

// --- copies and queries ---------------------------------------------------------------------

AtlasChunk* AtlasGeomChunk::generateCopy(S32)
{
   // The caller owns the copy. It gets no device buffers, so it needs its own prepare, and no
   // convexes, since those point at the chunk they were made from.
   AtlasGeomChunk* copy = new AtlasGeomChunk;
   copy->mIndex = mIndex;
   copy->mVert = mVert;
   copy->mExcludedIndexCount = mExcludedIndexCount;
   copy->mBounds = mBounds;
   if (!mColTree.empty())
   {
      copy->mColTreeDepth = mColTreeDepth;
      copy->mColTree = mColTree;
      copy->mColCellOffsets = mColCellOffsets;
      copy->mColCellLists = mColCellLists;
   }
   return copy;
}

void AtlasGeomChunk::calculatePoints(const Point3F& point, Point3F& nearest, Point3F& farthest,
                                     Point2F& texMin, Point2F& texMax) const
{
   nearest = mBounds.getClosestPoint(point);
   const Point3F center = mBounds.getCenter();
   // Each axis picks its farther side on its own. For a side from 0 to 10, a point at 3 gives 10,
   // one at 12 gives 0 and one at -2 gives 10; exactly at the centre the high side is taken.
   for (U32 i = 0; i < 3; ++i)
   {
      const F32 low = mBounds.minExtents[i], high = mBounds.maxExtents[i];
      if (point[i] < low)
         farthest[i] = high;
      else if (point[i] > high)
         farthest[i] = low;
      else
         farthest[i] = point[i] <= center[i] ? high : low;
   }
   texMin.set(mTCRect[0], mTCRect[1]);
   texMax.set(mTCRect[0] + mTCRect[2], mTCRect[1] + mTCRect[3]);
}

// --- meshes and generation ------------------------------------------------------------------

AtlasDiscreteMesh* AtlasGeomChunk::toDiscreteMesh() const
{
   // The caller owns the mesh. The morph offsets are not carried over, so a chunk rebuilt from it
   // does not get them back.
   auto* mesh = new AtlasDiscreteMesh;
   mesh->allocate(U32(mVert.size()), U32(mIndex.size()));
   for (size_t i = 0; i < mVert.size(); ++i)
   {
      mesh->mPos[i] = mVert[i].point;
      mesh->mNormal[i] = mVert[i].normal;
      mesh->mTexCoord[i] = mVert[i].texCoord;
   }
   std::copy(mIndex.begin(), mIndex.end(), mesh->mIndex);
   return mesh;
}

bool AtlasGeomChunk::copyFromDiscreteMesh(const AtlasDiscreteMesh* mesh)
{
   // Only an empty chunk takes a mesh, which is why generate clears the indices and vertices
   // first. A refusal changes nothing.
   const char* fault = !mesh              ? "must pass a mesh to copy!"
                       : !mIndex.empty() ? "already have index data!"
                       : !mVert.empty()  ? "already have vertex data!"
                                         : nullptr;
   if (fault)
   {
      Con::errorf("AtlasGeomChunk::copyFromDiscreteMesh - %s", fault);
      return false;
   }
   mIndex.assign(mesh->mIndex, mesh->mIndex + mesh->mIndexCount);
   mVert.resize(mesh->mVertexCount);
   for (U32 i = 0; i < mesh->mVertexCount; ++i)
   {
      Vertex& v = mVert[i];
      v.point = mesh->mPos[i];
      v.normal = mesh->mNormal[i];
      v.texCoord = mesh->mTexCoord[i];
      v.pointMorph = mesh->mHasMorph ? mesh->mPosMorphOffset[i] : Point3F(0, 0, 0);
      v.texMorph = mesh->mHasMorph ? mesh->mTexMorphOffset[i] : Point2F(0, 0);
   }
   mesh->computeBounds(mBounds);
   computeTexRect();
   // Has to follow computeBounds, because the collision grid is laid over mBounds. Only a chunk
   // that has a tree gets it rebuilt; after generate, which drops it beforehand, there is none.
   if (!mColTree.empty())
      generateCollision();
   return true;
}

void AtlasGeomChunk::generate(AtlasChunk* children[4])
{
   std::vector<std::unique_ptr<AtlasDiscreteMesh>> meshes;
   std::vector<const AtlasDiscreteMesh*> parts;
   // Starts inverted, so that the first child's corners replace it.
   Box3F childBounds(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
   for (U32 i = 0; i < 4; ++i)
   {
      // The cast gives null both for an absent child and for a chunk of another type, and the
      // parent is then built from the rest.
      const AtlasGeomChunk* child = dynamic_cast<const AtlasGeomChunk*>(children[i]);
      if (!child)
         continue;
      meshes.emplace_back(child->toDiscreteMesh());
      // The child's texture coordinates into its quadrant of ours.
      meshes.back()->transformTexCoords(0.5f, 0.5f * F32(childColumn(i)), 0.5f, 0.5f * F32(childRow(i)));
      parts.push_back(meshes.back().get());
      childBounds.extend(child->mBounds.minExtents);
      childBounds.extend(child->mBounds.maxExtents);
   }
   AtlasDiscreteMesh combined;
   // On failure the chunk's own data has not been touched yet, so it stays as it was.
   if (!combined.combine(parts))
      return;
   meshes.clear();
   // Each child brings its own copy of the vertices along a shared border. Joining them before
   // decimate lets the reduction treat the four parts as one surface.
   combined.weld(0.01f, FLT_MAX);
   std::unique_ptr<AtlasDiscreteMesh> reduced(combined.decimate(mDecimationGoal));
   mIndex.clear();
   mVert.clear();
   dropCollision();
   if (reduced)
      copyFromDiscreteMesh(reduced.get());
   else
      Con::errorf("AtlasGeomChunk::copyFromDiscreteMesh - must pass a mesh to copy!");
   // The children's bounds, grown by the reduced mesh's.
   if (!reduced)
      mBounds = childBounds;
   else
   {
      // copyFromDiscreteMesh has set the bounds from the reduced mesh, which may have lost a peak:
      // if a child reaches height 50 and the reduced mesh only 48, this brings the top back to 50,
      // so the parent still encloses its children.
      mBounds.extend(childBounds.minExtents);
      mBounds.extend(childBounds.maxExtents);
   }
}
