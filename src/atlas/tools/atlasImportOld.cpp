/*
 * Turns a version 400 chunk file or a tiled texture file into a new terrain file, keeping level
 * and position of what it reads. In both imports a helper first reads the source's header and adds
 * a TOC of the same depth to the output object; then the output is created on disk, loader threads
 * start, and the helper walks the quadtree, storing one chunk at a time and unloading it again.
 * Geometry runs from the leaves to the root because a parent's bounds are built from its
 * children's stubs. Textures need nothing from their children and run from the root down.
 */
#include "atlas/tools/atlasImportOld.h"

#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "atlas/old/atlasTQTFile.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/resource/atlasTexChunk.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"

#include <cmath>
#include <cstring>

namespace
{
// Bytes left after the stream's position.
U64 bytesLeft(Stream& stream)
{
   // Both values are unsigned, so the comparison below keeps a position at or past the end from
   // wrapping to a huge remainder.
   const U64 size = stream.getStreamSize(), at = stream.getPosition();
   return size > at ? size - at : 0;
}

// count items of itemSize bytes into out; false when the stream is too short.
template <typename T> bool readArray(Stream& stream, U64 count, std::vector<T>& out)
{
   // The count comes from the file, so it is weighed against the remaining bytes before the
   // resize; a damaged count then fails here instead of causing a huge allocation. The product is
   // formed in 64 bits and cannot wrap for a 32-bit count.
   if (count * sizeof(T) > bytesLeft(stream))
      return false;
   out.resize(size_t(count));
   for (T& value : out)
      if (!stream.read(&value))
         return false;
   return true;
}

bool readVertices(Stream& stream, U16 count, std::vector<OldCHUChunk::Vertex>& out)
{
   // A vertex takes 8 bytes in the file: four 16-bit values, read below in the order x, y, height,
   // delta.
   if (U64(count) * 8 > bytesLeft(stream))
      return false;
   out.resize(count);
   for (OldCHUChunk::Vertex& v : out)
      if (!stream.read(&v.x) || !stream.read(&v.y) || !stream.read(&v.height) ||
          !stream.read(&v.delta))
         return false;
   return true;
}

// JPEG holds no alpha: decoded DXT images (RGBA) lose theirs.
std::unique_ptr<GBitmap> withoutAlpha(std::unique_ptr<GBitmap> bitmap)
{
   // A bitmap in another format passes through untouched. Ownership moves in and out, so the
   // caller must go on with the returned pointer.
   if (bitmap->getFormat() != GFXFormatR8G8B8A8)
      return bitmap;
   auto rgb =
       std::make_unique<GBitmap>(bitmap->getWidth(), bitmap->getHeight(), false, GFXFormatR8G8B8);
   const U32 pixels = bitmap->getWidth() * bitmap->getHeight();
   const U8* from = bitmap->getBits();
   U8* to = rgb->getWritableBits();
   // Source pixels are 4 bytes apart and target pixels 3, so pixel 2 is copied from bytes 8 to 10
   // into bytes 6 to 8 and the fourth source byte is skipped.
   for (U32 i = 0; i < pixels; ++i)
      std::memcpy(to + 3 * i, from + 4 * i, 3);
   return rgb;
}

// Number of quadtree nodes above a level, which is also the label of that level's first chunk: 0,
// 1, 5, 21 for levels 0 to 3. Called with a depth instead of a level it gives the node count of
// the whole tree, so depth 3 has 21 nodes.
U32 levelBase(U32 level)
{
   // The shift is done in 64 bits because 4 to the power 16 no longer fits in 32.
   return U32(((U64(1) << (2 * level)) - 1) / 3);
}
} // namespace

// --- chunk records ------------------------------------------------------------------------

bool OldCHUChunk::read(Stream& stream, U32 collisionNodeCount, U32 cellCount)
{
   // The two counts passed in come from the file header's collision depth, since the record does
   // not repeat them. A false return can leave the members partly filled, so the chunk must not be
   // used after one.
   if (!stream.read(&mSentinel) || mSentinel != Sentinel)
   {
      Con::errorf("OldCHUChunk::read - invalid sentinel(1)!");
      return false;
   }
   U16 vertexCount = 0;
   U32 indexCount = 0;
   if (!stream.read(&vertexCount) || !readVertices(stream, vertexCount, mVertices) ||
       !stream.read(&indexCount) || !readArray(stream, indexCount, mIndices) ||
       !stream.read(&mTriangleCount) || !stream.read(&mCollisionFlag))
   {
      Con::errorf("OldCHUChunk::read - the record is cut short.");
      return false;
   }
   if (indexCount % 3)
   {
      Con::errorf("OldCHUChunk::read - %u indices do not make whole triangles.", indexCount);
      return false;
   }
   // Checking each index here lets later code use the indices on the vertex arrays without a range
   // test. With no vertices, a single index is enough to fail.
   for (U16 index : mIndices)
      if (index >= vertexCount)
      {
         Con::errorf("OldCHUChunk::read - index %u names no vertex (%u vertices).", index,
                     vertexCount);
         return false;
      }
   // The collision block exists in the record only when the flag is 1. It has to be read even
   // though the import builds its own collision data, because the closing marker comes after it.
   if (mCollisionFlag == 1)
   {
      U32 listLength = 0;
      if (!readArray(stream, U64(collisionNodeCount) * 2, mCollisionNodes) ||
          !stream.read(&mCollisionSentinel))
      {
         Con::errorf("OldCHUChunk::read - the record is cut short.");
         return false;
      }
      // The node array has no count of its own, so this marker shows whether the header's
      // collision depth fits the record. With a wrong depth the read would stop at some other
      // place and meet other bytes here.
      if (mCollisionSentinel != CollisionSentinel)
      {
         Con::errorf("OldCHUChunk::read - invalid sentinel(2, collision)!");
         return false;
      }
      // There is one start per cell, again sized by the caller, while the shared list that follows
      // carries its own length.
      if (!readArray(stream, cellCount, mCellStarts) || !stream.read(&listLength) ||
          !readArray(stream, listLength, mCellLists))
      {
         Con::errorf("OldCHUChunk::read - the record is cut short.");
         return false;
      }
   }
   else if (mCollisionFlag != 0)
   {
      Con::errorf("OldCHUChunk::read - unexpected value for colDataFlag (%d, not 0 or 1)!",
                  mCollisionFlag);
      return false;
   }
   // Reaching this marker at the right place confirms that the variable-length parts before it
   // were measured correctly.
   if (!stream.read(&mPostscript) || mPostscript != Postscript)
   {
      Con::errorf("OldCHUChunk::read - invalid sentinel(3)!");
      return false;
   }
   return true;
}

// Fills the three float arrays from the packed vertices, one entry per vertex and in the same
// order, so mIndices stays valid for them. It must run before lendMesh, which takes its vertex
// count and pointers from these arrays.
void OldCHUChunk::buildVertexData(F32 verticalScale, F32 size, F32 originX, F32 originY,
                                  F32 xDivisor, F32 yDivisor)
{
   const size_t count = mVertices.size();
   mPositions.resize(count);
   mMorphOffsets.resize(count);
   mTexCoords.resize(count);
   // This is 1/16384, which maps the packed range to -1..1. With size 64 and origin 128, a packed
   // x of 8192 becomes 0.5, then 64 * 1.5 / 2 = 48, giving 176.
   const F32 unit = std::ldexp(1.0f, -14);
   for (size_t i = 0; i < count; ++i)
   {
      const Vertex& v = mVertices[i];
      Point3F& p = mPositions[i];
      p.x = originX + size * (F32(v.x) * unit + 1.0f) / 2.0f;
      p.y = originY + size * (F32(v.y) * unit + 1.0f) / 2.0f;
      p.z = verticalScale * F32(v.height);
      // The axes are swapped: the first texture coordinate follows y and the second follows x.
      // importChunk passes the whole terrain's width as both divisors, so the coordinates run
      // across the terrain rather than restarting in each chunk.
      mTexCoords[i] = Point2F(p.y / yDivisor, p.x / xDivisor);
      mMorphOffsets[i] = Point3F(0.0f, 0.0f, verticalScale * F32(v.delta));
   }
}

// The mesh holds bare pointers into this chunk and into the two vectors passed in. None of them
// may be resized or destroyed while the mesh is in use.
std::unique_ptr<AtlasDiscreteMesh> OldCHUChunk::lendMesh(std::vector<Point3F>& normals,
                                                         std::vector<Point2F>& morphCoords)
{
   auto mesh = std::make_unique<AtlasDiscreteMesh>();
   // Marks the arrays as borrowed, since they belong to vectors that free them themselves.
   mesh->mOwnsArrays = false;
   mesh->mVertexCount = U32(mPositions.size());
   // Both vectors get their final size before their data pointers are taken, as a later growth
   // could move the storage.
   normals.assign(mPositions.size(), Point3F(0.0f, 0.0f, 1.0f));
   morphCoords.assign(mPositions.size(), Point2F(0.0f, 0.0f));
   mesh->mPos = mPositions.data();
   mesh->mNormal = normals.data();
   mesh->mTexCoord = mTexCoords.data();
   mesh->mHasMorph = true;
   mesh->mPosMorphOffset = mMorphOffsets.data();
   mesh->mTexMorphOffset = morphCoords.data();
   mesh->mIndexCount = U32(mIndices.size());
   mesh->mIndex = mIndices.data();
   return mesh;
}

// --- chunk files ---------------------------------------------------------------------------

AtlasImportOldCHUHelper::AtlasImportOldCHUHelper(const char* path, AtlasFile* file)
    : mPath(path), mFile(file)
{
}

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// FileStream type, which the header only declares.
AtlasImportOldCHUHelper::~AtlasImportOldCHUHelper() = default;

// Leaves the stream open and positioned right after the header, where populateChunks expects the
// chunk table. The TOC is made only once all checks have passed, so mTOC stays null after a
// failure.
bool AtlasImportOldCHUHelper::registerTOC()
{
   mStream = std::make_unique<FileStream>();
   if (!mStream->open(mPath, Stream::Read))
   {
      Con::errorf("AtlasImportOldCHUHelper::registerTOC - could not open chu file '%s' for read.",
                  mPath);
      return false;
   }
   Stream& in = *mStream;
   if (!in.read(&mTag) || !in.read(&mVersion))
   {
      Con::errorf("AtlasImportOldCHUHelper::registerTOC - the header of '%s' is cut short.", mPath);
      return false;
   }
   // The tag is compared as four bytes in memory, which spells out the expected letters instead of
   // a packed number.
   U8 tag[4];
   std::memcpy(tag, &mTag, 4);
   if (tag[0] != 'C' || tag[1] != 'H' || tag[2] != 'U' || tag[3] != '3')
   {
      Con::errorf("AtlasImportOldCHUHelper::registerTOC - invalid fourCC on CHU.");
      return false;
   }
   if (mVersion != 400)
   {
      Con::errorf(
          "AtlasImportOldCHUHelper::registerTOC - expected CHU version 400, encountered version %d",
          mVersion);
      return false;
   }
   if (!in.read(&mTreeDepth) || !in.read(&mBaseMaxError) || !in.read(&mVerticalScale) ||
       !in.read(&mLeafChunkSize) || !in.read(&mChunkCount) || !in.read(&mCollisionTreeDepth))
   {
      Con::errorf("AtlasImportOldCHUHelper::registerTOC - the header of '%s' is cut short.", mPath);
      return false;
   }
   // The tree must be one the file can hold before anything is allocated.
   if (mTreeDepth < 1 || mTreeDepth > AtlasTOC::MaxTreeDepth ||
       mChunkCount != levelBase(mTreeDepth) || U64(mChunkCount) * HeadSize > bytesLeft(in))
   {
      // The chunk count must be exactly that of a full tree, for example 85 for depth 4, and the
      // table of 37-byte heads must fit in the rest of the file. populateChunks sizes its arrays
      // by this count.
      Con::errorf(
          "AtlasImportOldCHUHelper::registerTOC - a tree of depth %d with %u chunks does not fit "
          "'%s'.",
          mTreeDepth, mChunkCount, mPath);
      return false;
   }
   // This bound also keeps the shift in importChunk small: at depth 8 a record has 21845 nodes and
   // 128 * 128 = 16384 cells.
   if (mCollisionTreeDepth < 1 || mCollisionTreeDepth > U32(AtlasGeomChunk::MaxCollisionDepth))
   {
      Con::errorf(
          "AtlasImportOldCHUHelper::registerTOC - collision tree depth %u is not between 1 and %d.",
          mCollisionTreeDepth, AtlasGeomChunk::MaxCollisionDepth);
      return false;
   }
   // A NaN or infinite scale would spread into the vertex positions and bounds, and a leaf size of
   // zero would make the texture coordinate divisors zero.
   if (!std::isfinite(mVerticalScale) || !std::isfinite(mLeafChunkSize) || !(mLeafChunkSize > 0.0f))
   {
      Con::errorf(
          "AtlasImportOldCHUHelper::registerTOC - the scales of '%s' are no usable numbers.",
          mPath);
      return false;
   }
   // The helper keeps a plain pointer and never deletes the TOC after handing it to the file.
   mTOC = new AtlasResourceGeomTOC;
   mTOC->initEmpty(mTreeDepth);
   mFile->addTOC(mTOC);
   return true;
}

// Works in two passes: the whole table is read and indexed by label first, then the mesh records
// are fetched by offset. It needs a registerTOC that returned true, because it uses the stream and
// the TOC without testing them.
bool AtlasImportOldCHUHelper::populateChunks()
{
   Stream& in = *mStream;
   // Sized once and never grown, because byLabel below stores pointers into it.
   std::vector<ChunkHead> heads(mChunkCount);
   for (U32 i = 0; i < mChunkCount; ++i)
   {
      ChunkHead& h = heads[i];
      bool ok = in.read(&h.sentinel) && in.read(&h.label);
      for (S32& n : h.neighbours)
         ok = ok && in.read(&n);
      // Fields are read one by one since the packed head is 37 bytes while the struct may hold
      // padding. The leading ok stops further reads after the first failure.
      ok = ok && in.read(&h.level) && in.read(&h.x) && in.read(&h.y) && in.read(&h.minHeight) &&
           in.read(&h.maxHeight) && in.read(&h.offset);
      if (!ok)
      {
         Con::errorf("importOldAtlasCHU - the chunk table is cut short. (chunk #%d)", S32(i));
         return false;
      }
      if (h.sentinel != HeadSentinel)
      {
         Con::errorf("importOldAtlasCHU - invalid chunk sentinel in CHU. (chunk #%d)", S32(i));
         return false;
      }
   }
   Con::printf("importOldAtlasCHU - Headers read, remapping chunks...");
   // There are as many slots as heads, and labels out of range or met twice are refused, so after
   // the loop each slot is filled. The import loop relies on this when it dereferences a slot
   // without a null test.
   std::vector<const ChunkHead*> byLabel(mChunkCount, nullptr);
   for (U32 i = 0; i < mChunkCount; ++i)
   {
      const U32 label = heads[i].label;
      if (label >= mChunkCount || byLabel[label])
      {
         Con::errorf("importOldAtlasCHU - chunk #%d has the label %u, %s.", S32(i), label,
                     label >= mChunkCount ? "outside the chunk table"
                                          : "which another chunk has already");
         return false;
      }
      byLabel[label] = &heads[i];
   }

   Con::printf("importOldAtlasCHU - Importing geometry chunks...");
   // Deepest level first: importChunk reads the bounds of the four child stubs, which must have
   // been stored by then.
   for (S32 level = S32(mTreeDepth) - 1; level >= 0; --level)
   {
      Con::printf("importOldAtlasCHU -    level %d chunks...", level);
      const S32 side = 1 << level;
      for (S32 x = 0; x < side; ++x)
         for (S32 y = 0; y < side; ++y)
         {
            // Labels run level by level and, within a level, row by row with x fastest. Level 2, x
            // = 3, y = 1 gives 5 + 1 * 4 + 3 = 12.
            const U32 label = levelBase(U32(level)) + U32(y) * U32(side) + U32(x);
            const ChunkHead& head = *byLabel[label];
            // The head repeats its own place in the tree, and both must agree, because importChunk
            // scales the mesh by the head's values but stores it under the loop's.
            if (head.level != level || head.x != x || head.y != y)
            {
               Con::errorf("importOldAtlasCHU - chunk #%u says it is (%d,%d@%d), its label names "
                           "(%d,%d@%d)!",
                           label, head.x, head.y, head.level, x, y, level);
               return false;
            }
            if (!importChunk(head, level, x, y))
               return false;
         }
   }
   // Writes may still be queued for the loader threads, so success is reported only after they
   // have drained.
   mFile->waitForPendingWrites();
   return true;
}

// Reads one mesh record, scales it to terrain units and stores it on its stub. For an inner chunk
// the four children must already have been imported.
bool AtlasImportOldCHUHelper::importChunk(const ChunkHead& head, S32 level, S32 x, S32 y)
{
   const U32 c = mCollisionTreeDepth;
   // Cells per side at the finest collision level. Depth 3 gives 4 per side, so 16 cells, and
   // levelBase(3) = 21 nodes.
   const U32 cells = 1u << (c - 1);
   OldCHUChunk chunk;
   // The record is found by the head's offset, so records may lie in the file in an order other
   // than that of the labels.
   if (!mStream->setPosition(head.offset) || !chunk.read(*mStream, levelBase(c), cells * cells))
   {
      Con::errorf("importOldAtlasCHU - error reading chunk #%d (%d,%d@%d)!", S32(head.label), level,
                  x, y);
      return false;
   }
   // A chunk's side doubles with each level above the leaves. For depth 4 and leaf size 32, level
   // 3 gives 32, level 1 gives 128, and the whole terrain is 256.
   const F32 size = std::ldexp(mLeafChunkSize, S32(mTreeDepth) - head.level - 1);
   const F32 total = std::ldexp(mLeafChunkSize, S32(mTreeDepth) - 1);
   chunk.buildVertexData(mVerticalScale, size, size * F32(head.x), size * F32(head.y), total,
                         total);

   // Declared before the mesh so that they are destroyed after it, as the mesh points into both.
   std::vector<Point3F> normals;
   std::vector<Point2F> morphCoords;
   std::unique_ptr<AtlasDiscreteMesh> mesh = chunk.lendMesh(normals, morphCoords);
   auto* geom = static_cast<AtlasGeomChunk*>(mTOC->constructChunk());
   // The chunk is filled by copying because the lent arrays end with this call.
   geom->copyFromDiscreteMesh(mesh.get());

   AtlasResourceGeomStub* stub = mTOC->getStub(level, x, y);
   Box3F bounds;
   mesh->computeBounds(bounds);
   // Inner chunks widen their box by their children's, since a coarser mesh can miss peaks and
   // hollows that finer ones have. The children were widened the same way, so the box covers the
   // whole subtree.
   const bool leaf = level == S32(mTreeDepth) - 1;
   if (!leaf)
      for (S32 i = 0; i < 4; ++i)
      {
         // The high bit of i picks the x half and the low bit the y half: for x = 1, y = 2 the
         // children are (2,4), (2,5), (3,4) and (3,5).
         const AtlasResourceGeomStub* child =
             mTOC->getStub(level + 1, 2 * x + (i >> 1), 2 * y + (i & 1));
         bounds.extend(child->mBounds.minExtents);
         bounds.extend(child->mBounds.maxExtents);
      }
   geom->mBounds = bounds;
   if (leaf)
      geom->generateCollision();
   // The result is kept until after the unload, so the chunk leaves memory whether or not the
   // store worked.
   const bool stored = mTOC->setChunk(stub, geom, true);
   mTOC->unloadChunk(stub);
   if (!stored)
   {
      Con::errorf("importOldAtlasCHU - chunk #%d (%d,%d@%d) could not be stored!", S32(head.label),
                  level, x, y);
      return false;
   }
   return true;
}

// The source's header is checked before the output is created, so an unusable chunk file does not
// touch an existing output. The file object is declared before the helper, which holds a plain
// pointer to it, and so outlives it.
bool atlasImportOldCHU(const char* chuFile, const char* outFile)
{
   auto file = std::make_unique<AtlasFile>();
   AtlasImportOldCHUHelper helper(chuFile, file.get());
   if (!helper.registerTOC())
   {
      Con::errorf("importOldAtlasCHU - TOC registration failed, aborting import...");
      return false;
   }
   if (!file->createNew(outFile))
   {
      Con::errorf("importOldAtlasCHU - could not create new Atlas file '%s'", outFile);
      return false;
   }
   Con::printf("importOldAtlasCHU - created new Atlas file '%s'", outFile);
   file->startLoaderThreads();
   Con::printf("importOldAtlasCHU - Atlas file initialized, converting...");
   const bool ok = helper.populateChunks();
   if (ok)
      Con::printf("importOldAtlasCHU - import OK!");
   else
      Con::errorf("importOldAtlasCHU - chunk population failed, aborting import...");
   return ok;
}

// --- texture files ------------------------------------------------------------------------

AtlasImportOldTQTHelper::AtlasImportOldTQTHelper(AtlasFile* file, const char* path)
    : mFile(file), mPath(path)
{
}

AtlasImportOldTQTHelper::~AtlasImportOldTQTHelper() = default;

bool AtlasImportOldTQTHelper::registerTOC()
{
   mSource = std::make_unique<AtlasTQTFile>(mPath);
   if (!mSource->isValid())
   {
      Con::errorf("AtlasImportOldTQTHelper::registerTOC - could not open TQT file '%s' for read.",
                  mPath);
      return false;
   }
   Con::printf("AtlasImportOldTQTHelper::registerTOC - opened '%s', processing...", mPath);
   // The tag only warns: the header and table were read and checked.
   FileStream tagStream;
   // The zeros make a failed open or short read end in the same warning as a wrong tag. The
   // comparison covers four bytes, so the terminator of the literal counts as the tag's last byte.
   U8 tag[4] = {0, 0, 0, 0};
   if (!tagStream.open(mPath, Stream::Read) || !tagStream.readBytes(4, tag) ||
       std::memcmp(tag, "tqt", 4) != 0)
      Con::warnf("AtlasImportOldTQTHelper::registerTOC - encountered an invalid TQT fourcc.");
   mTreeDepth = mSource->getTreeDepth();
   mTOC = new AtlasResourceTexTOC;
   mTOC->initEmpty(S32(mTreeDepth));
   mFile->addTOC(mTOC);
   return true;
}

bool AtlasImportOldTQTHelper::populateChunks()
{
   if (!mTOC)
      return true; // nothing registered, nothing to import
   Con::printf("AtlasImportOldTQTHelper::populateChunks - instating textures...");
   // The levels may run in either direction here, as a tile is stored just as it was read and
   // takes nothing from other tiles.
   for (U32 level = 0; level < mTreeDepth; ++level)
   {
      const S32 side = 1 << level;
      for (S32 x = 0; x < side; ++x)
         for (S32 y = 0; y < side; ++y)
         {
            std::unique_ptr<DDSFile> dds = mSource->loadDDS(S32(level), x, y);
            auto bitmap = std::make_unique<GBitmap>();
            // A missing tile is caught by the null test before the decode is tried, and both cases
            // end the import.
            if (!dds || !dds->decompressToBitmap(*bitmap))
            {
               Con::errorf(
                   "AtlasImportOldTQTHelper::populateChunks - tile (%d,%d@%d) cannot be read!", x,
                   y, S32(level));
               return false;
            }
            auto* chunk = static_cast<AtlasTexChunk*>(mTOC->constructChunk());
            chunk->mFormat = AtlasTexChunk::FormatJPEG;
            // The format is JPEG, so the alpha channel has to be gone before the chunk is stored.
            chunk->mBitmap = withoutAlpha(std::move(bitmap));
            AtlasResourceTexStub* stub = mTOC->getStub(S32(level), x, y);
            const bool stored = mTOC->setChunk(stub, chunk, true);
            mTOC->unloadChunk(stub);
            if (!stored)
            {
               Con::errorf(
                   "AtlasImportOldTQTHelper::populateChunks - tile (%d,%d@%d) could not be stored!",
                   x, y, S32(level));
               return false;
            }
         }
      Con::printf("  - wrote all of level %d (%dx%d)", S32(level), side, side);
   }
   // Reports success only when queued writes are finished, since the caller destroys the file
   // object soon after.
   mFile->waitForPendingWrites();
   return true;
}

bool atlasImportOldTQT(const char* tqtFile, const char* outFile)
{
   auto file = std::make_unique<AtlasFile>();
   AtlasImportOldTQTHelper helper(file.get(), tqtFile);
   helper.registerTOC();
   if (!file->createNew(outFile))
   {
      Con::errorf("importOldAtlasTQT - could not create new Atlas file '%s'", outFile);
      return false;
   }
   Con::printf("importOldAtlasTQT - created new Atlas file '%s'...", outFile);
   file->startLoaderThreads();
   Con::printf("importOldAtlasTQT - initialized Atlas file, converting...");
   const bool ok = helper.populateChunks();
   Con::printf("importOldAtlasTQT - Done");
   return ok;
}

// The argument limits count the command name, which is argv[0], so two real arguments follow it.
// Nothing is returned to the script; the outcome shows in the console messages.
ConsoleFunction(importOldAtlasCHU, void, 3, 3, "(chuFile, outFile)")
{
   atlasImportOldCHU(argv[1], argv[2]);
}

ConsoleFunction(importOldAtlasTQT, void, 3, 3, "(tqtFile, outFile)")
{
   atlasImportOldTQT(argv[1], argv[2]);
}
