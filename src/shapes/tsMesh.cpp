/*
 * Turns the mesh records in a shape's three streams into mesh objects inside the shape's memory
 * block, and writes such meshes back as records. TSMesh::assembleMesh picks the kind, assembleAs
 * runs a MeshReader over the record into a local mesh, and the result is copied into the block and
 * finished there. Measuring and filling must consume the same stream words and reserve the same
 * room, so both run the same code and only the copying depends on having been given room. Meshes
 * share arrays through the TSMeshShared table, so a parent has to be read before its children. The
 * writeRecord methods emit fields in the order the readers take them.
 */
#include "shapes/tsMesh.h"

#include "shapes/tsShapeAlloc.h"

#include <algorithm>
#include <cstring>

// Clusters are copied from the 32-bit stream as raw memory, and writeRecord counts 8 words for
// each, so the struct must stay eight 4-byte fields without padding.
static_assert(sizeof(TSSortedMesh::Cluster) == 32);

namespace
{
// Reads one mesh record; the arrays go to the block (when kept and filling)
// or stay in the streams (measuring, skipped).
class MeshReader
{
public:
   // mShared refers to an element of the shared table, so the table must already hold meshNumber
   // and must not be resized while the reader lives.
   explicit MeshReader(TSMeshReadContext& context)
       : mContext(context), mAlloc(*context.alloc), mShared((*context.shared)[context.meshNumber])
   {
   }

   void readStandard(TSMesh& mesh);
   void readSkin(TSSkinMesh& mesh);
   void readDecal(TSDecalMesh& mesh);
   void readSorted(TSSortedMesh& mesh);
   // Failure is kept by the allocator, not here. That is why many checks below ignore their own
   // result and test failed() once at the end.
   bool failed() const { return mAlloc.failed(); }

private:
   // A shareable array of count elements of T (3 F32 for a Point3F, ...).
   template <class T> const T* shared(TSMeshShared::Array id, S32 count);
   template <class T> const T* own(S32 count);
   const U16* indices(S32 count, S32 vertexCount);
   enum class PrimitiveForm
   {
      AsRead,     // decals
      Lists,      // standard meshes and skins: strips become lists
      StripsKept, // sorted meshes
   };
   void readPrimitives(TSMesh& mesh, PrimitiveForm form);
   // Divides the words left rather than multiplying the count, so a huge count from the file
   // cannot overflow: with 100 words left and 3 per element, at most 33 elements pass. Negative
   // counts are refused.
   bool fits(S32 count, S32 wordsEach) const
   {
      return count >= 0 && count <= mAlloc.remaining32() / wordsEach;
   }

   TSMeshReadContext& mContext;
   TSShapeAlloc& mAlloc;
   TSMeshShared& mShared;
   // Output primitives before each input primitive (and the total last),
   // filled while the mesh's primitives are converted into the block.
   Vector<S32> mPrimitiveMap;
   // Number of primitives in the file, before conversion. Cluster ranges are stated in this
   // numbering, while the mesh's numPrimitives holds the converted number.
   S32 mInputPrimitives = 0;
};

// Takes count elements from the 32-bit stream for this mesh alone. The size is checked before
// count * words is computed. Without room in the block the result points into the stream, so
// callers can check the values in either pass.
template <class T> const T* MeshReader::own(S32 count)
{
   constexpr S32 words = sizeof(T) / 4;
   static_assert(sizeof(T) % 4 == 0);
   if (!mAlloc.check(fits(count, words)))
      return nullptr;
   const S32* from = mAlloc.getPointer32(count * words);
   T* to = mAlloc.allocObjects<T>(count);
   if (to && from && count)
      std::memcpy(static_cast<void*>(to), from, sizeof(T) * size_t(count));
   return to ? to : reinterpret_cast<const T*>(from);
}

// A mesh without a parent reads the array; one with a parent uses its
// parent's, or copies it into its own room when the parent was skipped and
// this mesh is kept.
template <class T> const T* MeshReader::shared(TSMeshShared::Array id, S32 count)
{
   constexpr S32 words = sizeof(T) / 4;
   TSMeshShared::Entry& mine = mShared.arrays[id];
   // Recorded for children too: a mesh that names this one as parent may use at most this many
   // elements.
   mine.count = count;
   const S32 parent = mContext.parentMesh;
   if (parent < 0)
   {
      if (!mAlloc.check(fits(count, words)))
         return nullptr;
      // The stream position is remembered beside the data, because a later child may need to copy
      // the values even if this mesh gets no room in the block.
      mine.stream = mAlloc.getPointer32(count * words);
      T* to = mAlloc.allocObjects<T>(count);
      if (to && count)
         std::memcpy(static_cast<void*>(to), mine.stream, sizeof(T) * size_t(count));
      mine.data = to ? static_cast<void*>(to) : const_cast<S32*>(mine.stream);
      return static_cast<const T*>(mine.data);
   }
   const TSMeshShared& theirs = (*mContext.shared)[parent];
   const TSMeshShared::Entry& from = theirs.arrays[id];
   // Children store no values of their own, only a count, so that count has to lie within what the
   // parent's entry describes. A child with 10 vertices may use the first 10 of a parent's 12, but
   // not the reverse.
   if (!mAlloc.check(count >= 0 && count <= from.count))
      return nullptr;
   // The child's entry repeats the parent's pointers, so it can in turn act as parent for a later
   // mesh.
   mine.stream = from.stream;
   mine.data = from.data;
   // A skipped parent leaves nothing in the block, so its data still points into the streams. A
   // kept child needs its own copy; the room is requested while measuring too, so that both passes
   // agree on the size.
   if (!theirs.kept && !mContext.skip)
   {
      T* to = mAlloc.allocObjects<T>(count);
      if (to && count)
         std::memcpy(static_cast<void*>(to), from.stream, sizeof(T) * size_t(count));
      if (to)
         mine.data = to;
   }
   return static_cast<const T*>(mine.data);
}

// Reads 16-bit indices and refuses the mesh if one does not name a vertex. Values are taken as
// unsigned, so a stored -1 counts as 65535. The check runs on the stream before the copy and
// therefore works without room in the block. The caller aligns afterwards, since an odd count ends
// on half a word.
const U16* MeshReader::indices(S32 count, S32 vertexCount)
{
   const S16* from = mAlloc.getPointer16(count);
   if (!from)
      return nullptr;
   for (S32 i = 0; i < count; ++i)
      if (!mAlloc.check(S32(U16(from[i])) < vertexCount))
         return nullptr;
   U16* to = mAlloc.allocObjects<U16>(count);
   if (to && count)
      std::memcpy(to, from, sizeof(U16) * size_t(count));
   return to ? to : reinterpret_cast<const U16*>(from);
}

// Walks the primitives as read and hands what the mesh keeps to out:
// out.primitive(materialWord) opens an output primitive, out.triangle(a, b,
// c) or out.index(i) add to it. Lists: strips become triangle lists, one
// list per run of equal material (kind bits ignored); strip triangles with
// a repeated index are dropped. Strips kept (sorted meshes): every list and
// every strip of at least 3 indices is kept as it is.
template <class Out>
void convertPrimitives(const U16* ranges, const S32* words, S32 count, const U16* in,
                       bool keepStrips, Out& out)
{
   // Zero is a valid group key (a list with material 0), so open is needed to tell the first
   // primitive from a continuing run.
   U32 key = 0;
   bool open = false;
   for (S32 p = 0; p < count; ++p)
   {
      const U32 word = U32(words[p]);
      // Ranges are pairs of start and length: primitive p uses entries 2p and 2p + 1.
      // readPrimitives has already checked that they lie within the indices.
      const U16* idx = in + ranges[2 * p];
      const S32 n = ranges[2 * p + 1];
      const bool list = (word & TSDrawPrimitive::TypeMask) == TSDrawPrimitive::Triangles;
      // Announced before any output or early exit, so that each input primitive gets an entry in
      // the filler's map, even one that is dropped.
      out.source(p);
      if (keepStrips)
      {
         if (!list && n < 3)
            continue;
         out.primitive(word);
         for (S32 i = 0; i < n; ++i)
            out.index(idx[i]);
         continue;
      }
      // With the kind bits cleared the word reads as Triangles, whose value is 0, so groupKey is
      // also the right material word for the list being opened.
      const U32 groupKey = word & ~TSDrawPrimitive::TypeMask;
      // Only neighbours are merged: materials 1, 1, 2, 1 give three lists, which keeps the drawing
      // order of the file.
      if (!open || groupKey != key)
      {
         out.primitive(groupKey);
         key = groupKey;
         open = true;
      }
      if (list)
      {
         // One or two indices left over at the end of a list are ignored: 7 indices give two
         // triangles.
         for (S32 i = 0; i + 2 < n; i += 3)
            out.triangle(idx[i], idx[i + 1], idx[i + 2]);
         continue;
      }
      // Each strip index after the second can add a whole triangle, so the output may be larger
      // than the input: the strip 0 1 2 3 becomes (0, 1, 2) and (2, 1, 3), six indices from four.
      TSMesh::walkStrip(idx, n, [&out](U16 a, U16 b, U16 c) { out.triangle(a, b, c); });
   }
}

// Counts what convertPrimitives emits.
struct PrimitiveCounter
{
   S64 primitives = 0, indices = 0, largest = 0, current = 0;
   void source(S32) {}
   void primitive(U32)
   {
      ++primitives;
      current = 0;
   }
   void index(U16)
   {
      ++indices;
      largest = std::max(largest, ++current);
   }
   void triangle(U16 a, U16 b, U16 c)
   {
      index(a);
      index(b);
      index(c);
   }
};

// Fills the mesh's room with what convertPrimitives emits; firstOutput[p]
// is the number of output primitives before input primitive p.
struct PrimitiveFiller
{
   TSDrawPrimitive* prims;
   U16* indices;
   Vector<S32>& firstOutput;
   S32 numPrims = 0, numIndices = 0;
   void source(S32) { firstOutput.push_back(numPrims); }
   // The new primitive starts at the current end of the indices with length 0, and index()
   // lengthens it. The cast to U16 holds because readPrimitives refuses more than 0xFFFF output
   // indices.
   void primitive(U32 word) { prims[numPrims++] = {U16(numIndices), 0, word}; }
   void index(U16 i)
   {
      indices[numIndices++] = i;
      ++prims[numPrims - 1].numElements;
   }
   void triangle(U16 a, U16 b, U16 c)
   {
      index(a);
      index(b);
      index(c);
   }
};

// Reads the ranges, material words and indices, checks them in the streams, then stores them as
// read or converted. Numbers are set on the mesh in both passes, but the primitives and indices
// pointers stay null unless room was given, so later code must test them before use.
void MeshReader::readPrimitives(TSMesh& mesh, PrimitiveForm form)
{
   const S32 count = mAlloc.get32();
   // Each primitive has one word in the 32-bit stream, so this bounds count before it is doubled
   // for the ranges.
   if (!mAlloc.check(fits(count, 1)))
      return;
   const U16* ranges = reinterpret_cast<const U16*>(mAlloc.getPointer16(count * 2));
   const S32* words = mAlloc.getPointer32(count);
   mInputPrimitives = count;
   const S32 numIndices = mAlloc.get32();
   const U16* in = reinterpret_cast<const U16*>(mAlloc.getPointer16(numIndices));
   if (!ranges || !words || !in)
      return;
   // A decal record has no vertices to compare with, so its limit lets every 16-bit index through.
   const S32 vertexCount = mesh.mKind == TSMesh::DecalMeshType ? 0x10000 : mesh.numVerts;
   // The sum is taken in 32 bits, so a start of 65535 with a length of 65535 gives 131070 and
   // fails rather than wrapping round.
   for (S32 i = 0; i < count; ++i)
      if (!mAlloc.check(S32(ranges[2 * i]) + ranges[2 * i + 1] <= numIndices))
         return;
   for (S32 i = 0; i < numIndices; ++i)
      if (!mAlloc.check(S32(in[i]) < vertexCount))
         return;

   // An empty map tells readSorted that nothing was converted into the block and cluster ranges
   // must be left alone.
   mPrimitiveMap.clear();
   if (form == PrimitiveForm::AsRead)
   {
      TSDrawPrimitive* prims = mAlloc.allocObjects<TSDrawPrimitive>(count);
      U16* indices = mAlloc.allocObjects<U16>(numIndices);
      // Aligned before the early return, because measuring has to add the same padding after an
      // odd number of indices as filling does.
      mAlloc.align32();
      mesh.numPrimitives = count;
      mesh.numIndices = numIndices;
      if (!prims || !indices)
         return;
      for (S32 i = 0; i < count; ++i)
         prims[i] = {ranges[2 * i], ranges[2 * i + 1], U32(words[i])};
      if (numIndices)
         std::memcpy(indices, in, sizeof(U16) * size_t(numIndices));
      mesh.primitives = prims;
      mesh.indices = indices;
      return;
   }
   // Counted first: the room is reserved in both passes alike, and the
   // result must still fit the 16-bit ranges.
   const bool keepStrips = form == PrimitiveForm::StripsKept;
   PrimitiveCounter counter;
   convertPrimitives(ranges, words, count, in, keepStrips, counter);
   // TSDrawPrimitive holds start and numElements in 16 bits, so a mesh that expands beyond 65535
   // indices is refused here, before any value is cut short.
   if (!mAlloc.check(counter.indices <= 0xFFFF && counter.largest <= 0xFFFF))
      return;
   mesh.numPrimitives = S32(counter.primitives);
   mesh.numIndices = S32(counter.indices);
   TSDrawPrimitive* prims = mAlloc.allocObjects<TSDrawPrimitive>(mesh.numPrimitives);
   U16* indices = mAlloc.allocObjects<U16>(mesh.numIndices);
   mAlloc.align32();
   if (!prims || !indices)
      return;
   PrimitiveFiller filler{prims, indices, mPrimitiveMap};
   convertPrimitives(ranges, words, count, in, keepStrips, filler);
   // The closing entry lets an end that lies one past the last input primitive be mapped as well.
   // Strips of 2, 4 and 5 indices, kept as strips, give the map 0, 0, 1, 2.
   mPrimitiveMap.push_back(filler.numPrims);
   mesh.primitives = prims;
   mesh.indices = indices;
}

// Reads the part common to standard, skin and sorted meshes. The order of the calls is the file
// format: each read moves its stream on, so a field moved or left out shifts everything after it.
void MeshReader::readStandard(TSMesh& mesh)
{
   mAlloc.checkGuard();
   mesh.numFrames = mAlloc.get32();
   mesh.numMatFrames = mAlloc.get32();
   mesh.parentMesh = mAlloc.get32();
   const S32 parent = mesh.parentMesh;
   // A parent is an earlier mesh of a kind that shares arrays.
   if (parent >= 0 &&
       !mAlloc.check(parent < mContext.meshNumber && (*mContext.shared)[parent].present))
      return;
   // Set only once the parent has passed the check, since shared() uses it to index the table
   // without testing it again.
   mContext.parentMesh = parent;
   mesh.mBounds.minExtents = mAlloc.getPoint3F();
   mesh.mBounds.maxExtents = mAlloc.getPoint3F();
   mesh.mCenter = mAlloc.getPoint3F();
   mesh.mRadius = F32(mAlloc.get32());
   mesh.numVerts = mAlloc.get32();
   mesh.verts = shared<Point3F>(TSMeshShared::Verts, mesh.numVerts);
   mesh.numTVerts = mAlloc.get32();
   mesh.tverts = shared<Point2F>(TSMeshShared::TVerts, mesh.numTVerts);
   mesh.norms = shared<Point3F>(TSMeshShared::Norms, mesh.numVerts);
   // The bytes still have to be consumed, or the next mesh would start at the wrong place in the
   // 8-bit stream. Only a mesh without a parent stores them.
   if (mContext.version >= 22 && parent < 0)
      mAlloc.getPointer8(mesh.numVerts); // encoded normals: not kept
   readPrimitives(mesh, mesh.mKind == TSMesh::SortedMeshType ? PrimitiveForm::StripsKept
                                                             : PrimitiveForm::Lists);
   mesh.numMergeIndices = mAlloc.get32();
   mesh.mergeIndices = indices(mesh.numMergeIndices, mesh.numVerts);
   mAlloc.align32();
   mesh.vertsPerFrame = mAlloc.get32();
   mesh.meshType = U32(mAlloc.get32());
   mAlloc.checkGuard();
}

// Reads the standard part, then the skin's own arrays. It stops after a failed standard part, as
// the counts and the parent would then not be reliable.
void MeshReader::readSkin(TSSkinMesh& mesh)
{
   readStandard(mesh);
   if (failed())
      return;
   mesh.numInitVerts = mAlloc.get32();
   mesh.initialVerts = shared<Point3F>(TSMeshShared::InitVerts, mesh.numInitVerts);
   mesh.initialNorms = shared<Point3F>(TSMeshShared::InitNorms, mesh.numInitVerts);
   if (mContext.version >= 22 && mesh.parentMesh < 0)
      mAlloc.getPointer8(mesh.numInitVerts);
   mesh.numInitTransforms = mAlloc.get32();
   mesh.initialTransforms = shared<MatrixF>(TSMeshShared::InitTransforms, mesh.numInitTransforms);
   mesh.numWeights = mAlloc.get32();
   mesh.vertexIndex = shared<S32>(TSMeshShared::VertexIndex, mesh.numWeights);
   mesh.boneIndex = shared<S32>(TSMeshShared::BoneIndex, mesh.numWeights);
   mesh.weight = shared<F32>(TSMeshShared::Weight, mesh.numWeights);
   mesh.numNodeIndices = mAlloc.get32();
   mesh.nodeIndex = shared<S32>(TSMeshShared::NodeIndex, mesh.numNodeIndices);
   mAlloc.checkGuard();
   if (failed())
      return;
   // The casts to U32 catch negative values as well: -1 becomes 4294967295 and fails against any
   // count.
   for (S32 i = 0; i < mesh.numWeights; ++i)
      mAlloc.check(U32(mesh.vertexIndex[i]) < U32(mesh.numInitVerts) &&
                   U32(mesh.boneIndex[i]) < U32(mesh.numNodeIndices));
   // A skin draws its deformed initial vertices: every index names one, and
   // every bone has its initial transform.
   mAlloc.check(mesh.numNodeIndices <= mesh.numInitTransforms);
   // readStandard compared these indices with numVerts; here they are held against numInitVerts
   // too. The pointer is null when the primitives got no room, in which case the loop is passed
   // over.
   for (S32 i = 0; !failed() && mesh.indices && i < mesh.numIndices; ++i)
      mAlloc.check(mesh.indices[i] < mesh.numInitVerts);
   for (S32 i = 0; !failed() && mesh.mergeIndices && i < mesh.numMergeIndices; ++i)
      mAlloc.check(mesh.mergeIndices[i] < mesh.numInitVerts);
}

void MeshReader::readDecal(TSDecalMesh& mesh)
{
   // Older records wrap the primitives in extra words, which are consumed but not used so that the
   // streams stay in step.
   if (mContext.version < 20)
   {
      mAlloc.checkGuard();
      mAlloc.getPointer32(15);
   }
   readPrimitives(mesh, PrimitiveForm::AsRead);
   if (mContext.version < 20)
   {
      mAlloc.getPointer32(3);
      mAlloc.checkGuard();
   }
   mesh.numStartPrimitives = mAlloc.get32();
   mesh.startPrimitive = own<S32>(mesh.numStartPrimitives);
   if (mContext.version >= 19)
   {
      mesh.texgenS = own<Point4F>(mesh.numStartPrimitives);
      mesh.texgenT = own<Point4F>(mesh.numStartPrimitives);
   }
   mesh.materialIndex = mAlloc.get32();
   mAlloc.checkGuard();
   // A start equal to numPrimitives is accepted, as one past the last primitive.
   for (S32 i = 0; !failed() && i < mesh.numStartPrimitives; ++i)
      mAlloc.check(U32(mesh.startPrimitive[i]) <= U32(mesh.numPrimitives));
}

// Reads the standard part with its strips kept, then the clusters. Cluster ranges are checked in
// the file's numbering and afterwards renumbered to the primitives that were kept.
void MeshReader::readSorted(TSSortedMesh& mesh)
{
   readStandard(mesh);
   if (failed())
      return;
   mesh.numClusters = mAlloc.get32();
   mesh.clusters = own<TSSortedMesh::Cluster>(mesh.numClusters);
   mesh.numStartClusters = mAlloc.get32();
   mesh.startCluster = own<S32>(mesh.numStartClusters);
   mesh.numFirstVerts = mAlloc.get32();
   mesh.firstVerts = own<S32>(mesh.numFirstVerts);
   mesh.numFrameVerts = mAlloc.get32();
   mesh.frameVerts = own<S32>(mesh.numFrameVerts);
   mesh.numFirstTVerts = mAlloc.get32();
   mesh.firstTVerts = own<S32>(mesh.numFirstTVerts);
   mesh.alwaysWriteDepth = mAlloc.get32() != 0;
   mAlloc.checkGuard();
   if (failed())
      return;
   const U32 clusters = U32(mesh.numClusters);
   for (S32 i = 0; i < mesh.numClusters; ++i)
   {
      const TSSortedMesh::Cluster& c = mesh.clusters[i];
      // An empty range (start equal to end) is allowed, and a negative link means no cluster.
      // Other links must be below numClusters, because getNumPolys follows them as indices.
      mAlloc.check(c.startPrimitive >= 0 && c.startPrimitive <= c.endPrimitive &&
                   c.endPrimitive <= mInputPrimitives &&
                   (c.frontCluster < 0 || U32(c.frontCluster) < clusters) &&
                   (c.backCluster < 0 || U32(c.backCluster) < clusters));
   }
   for (S32 i = 0; i < mesh.numStartClusters; ++i)
      mAlloc.check(U32(mesh.startCluster[i]) < clusters);
   // Strips too short to draw were dropped: the clusters' ranges name the
   // primitives kept (the clusters are the mesh's own copy once filled).
   if (failed() || mPrimitiveMap.size() != U32(mInputPrimitives + 1))
      return;
   auto* own = const_cast<TSSortedMesh::Cluster*>(mesh.clusters);
   for (S32 i = 0; i < mesh.numClusters; ++i)
   {
      // Continuing the map 0, 0, 1, 2 from strips of 2, 4 and 5 indices: a cluster over input
      // primitives 0 to 2 (end excluded) becomes 0 to 1, which is just the strip of 4.
      own[i].startPrimitive = mPrimitiveMap[own[i].startPrimitive];
      own[i].endPrimitive = mPrimitiveMap[own[i].endPrimitive];
   }
}

// Reads a mesh of type T with read and places it in the block when kept.
template <class T>
TSMesh* assembleAs(TSMeshReadContext& context, void (MeshReader::*read)(T&), U32 kind)
{
   TSShapeAlloc& alloc = *context.alloc;
   TSMeshShared& entry = (*context.shared)[context.meshNumber];
   // Clears whatever an earlier read of the same mesh number left, so that children see only this
   // pass's pointers.
   entry = TSMeshShared();
   // With multiplier 0 a skipped mesh takes no room, yet its record is still read to the end so
   // that the next one starts in the right place. The multiplier is put back to 1 before
   // returning, on failure as well.
   alloc.setMultiplier(context.skip ? 0 : 1);
   MeshReader reader(context);
   T mesh;
   mesh.mKind = kind;
   (reader.*read)(mesh);
   alloc.align32();
   T* placed = alloc.allocObjects<T>(1);
   alloc.setMultiplier(1);
   // Decals never fill the shared arrays, so they are not marked as possible parents. The flags
   // are set before the early return because children are checked while measuring too.
   entry.present = kind != TSMesh::DecalMeshType;
   entry.kept = !context.skip;
   // Null alone does not mean failure: it is also the answer for a skipped mesh and while
   // measuring. The allocator's failed() tells them apart.
   if (!placed || alloc.failed())
      return nullptr;
   // The local mesh is copied into the block first, and only the copy is finished, so what
   // finishAssembly makes belongs to the object that stays. Being built in place, it needs an
   // explicit destructor call and must not be deleted.
   T* result = new (placed) T(mesh);
   result->finishAssembly(context.version);
   return result;
}
} // namespace

TSMesh* TSMesh::assembleMesh(U32 kind, TSMeshReadContext& context)
{
   // The context serves one mesh after another, and decals do not set a parent, so the value of
   // the mesh before must not linger.
   context.parentMesh = -1;
   switch (kind)
   {
   case StandardMeshType:
      return assembleAs<TSMesh>(context, &MeshReader::readStandard, kind);
   case SkinMeshType:
      return assembleAs<TSSkinMesh>(context, &MeshReader::readSkin, kind);
   case DecalMeshType:
      return assembleAs<TSDecalMesh>(context, &MeshReader::readDecal, kind);
   case SortedMeshType:
      return assembleAs<TSSortedMesh>(context, &MeshReader::readSorted, kind);
   default:
      (*context.shared)[context.meshNumber] = TSMeshShared();
      // With its entry reset the mesh counts as not present, so a later mesh that names it as
      // parent is refused.
      return nullptr;
   }
}

S32 TSMesh::getNumPolys() const
{
   // Counts from lengths alone, so a kept strip's triangles with repeated indices are included: a
   // strip of 5 counts 3, a list of 7 counts 2.
   const auto polys = [this](S32 first, S32 end)
   {
      S32 count = 0;
      for (S32 i = first; i < end; ++i)
      {
         const TSDrawPrimitive& p = primitives[i];
         count += (p.matIndex & TSDrawPrimitive::TypeMask) == TSDrawPrimitive::Triangles
                      ? p.numElements / 3
                      : (p.numElements > 2 ? p.numElements - 2 : 0);
      }
      return count;
   };
   if (mKind != SortedMeshType)
      return polys(0, numPrimitives);
   // Along the front links from cluster 0; links were checked at load, and
   // the walk stops after as many steps as there are clusters.
   const TSSortedMesh& sorted = static_cast<const TSSortedMesh&>(*this);
   S32 count = 0;
   // The step limit ends a walk whose links form a ring: with two clusters linked 0 to 1 and back
   // to 0, it stops after two steps. Without clusters the loop does not start and the answer is 0.
   for (S32 c = 0, steps = 0; c >= 0 && c < sorted.numClusters && steps < sorted.numClusters;
        ++steps)
   {
      const TSSortedMesh::Cluster& cluster = sorted.clusters[c];
      for (S32 i = cluster.startPrimitive; i < cluster.endPrimitive; ++i)
         count += primitives[i].numElements > 2 ? primitives[i].numElements - 2 : 0;
      c = cluster.frontCluster;
   }
   return count;
}

// --- writing -----------------------------------------------------------------------------------

// The normals (3 words each), then one encoded byte per normal.
void TSMesh::writeNormals(TSShapeAlloc& alloc, const Point3F* normals, S32 count)
{
   alloc.copyToStream32(normals, count * 3);
   for (S32 i = 0; i < count; ++i)
      alloc.set8(S8(encodeNormal(normals[i])));
}

// Ranges go to the 16-bit stream and material words to the 32-bit one. Each stream keeps its own
// order, so alternating here still gives readPrimitives its arrays in one piece.
void TSMesh::writePrimitives(TSShapeAlloc& alloc) const
{
   alloc.set32(numPrimitives);
   for (S32 p = 0; p < numPrimitives; ++p)
   {
      // The cast keeps the bits: a start of 40000 is stored as -25536 and read back as 40000
      // through U16.
      alloc.set16(S16(primitives[p].start));
      alloc.set16(S16(primitives[p].numElements));
      alloc.set32(S32(primitives[p].matIndex));
   }
   alloc.set32(numIndices);
   alloc.copyToStream16(indices, numIndices);
}

// Vertices and normals are passed in because a skin's verts and norms may name deformed data,
// while the record needs the arrays as they were read.
void TSMesh::writeStandard(TSShapeAlloc& alloc, const Point3F* vertices, S32 vertexCount,
                           const Point3F* normals, S32 perFrame) const
{
   alloc.setGuard();
   alloc.set32(numFrames);
   alloc.set32(numMatFrames);
   alloc.set32(parentMesh);
   for (F32 value : {mBounds.minExtents.x, mBounds.minExtents.y, mBounds.minExtents.z,
                     mBounds.maxExtents.x, mBounds.maxExtents.y, mBounds.maxExtents.z, mCenter.x,
                     mCenter.y, mCenter.z})
      alloc.setFloat(value);
   // Truncated; a radius beyond 32 bits (or not a number) is written as the
   // nearest bound (0 for not a number).
   const F32 radius = mRadius;
   // Converting a float outside the range of S32 is undefined, so the bounds are tested first.
   // 2147483520 is the largest float below 2 to the power 31. A value that is not a number fails
   // both comparisons and is unequal to itself, which leads to 0.
   alloc.set32(radius >= 2147483520.0f    ? S32_MAX
               : radius <= -2147483648.0f ? S32_MIN
               : radius == radius         ? S32(radius)
                                          : 0);
   const bool own = parentMesh < 0;
   // Counts are written for children as well, since shared() reads one and compares it with the
   // parent's; only the values are left out.
   alloc.set32(vertexCount);
   if (own)
      alloc.copyToStream32(vertices, vertexCount * 3);
   alloc.set32(numTVerts);
   if (own)
   {
      alloc.copyToStream32(tverts, numTVerts * 2);
      writeNormals(alloc, normals, vertexCount);
   }
   writePrimitives(alloc);
   alloc.set32(numMergeIndices);
   alloc.copyToStream16(mergeIndices, numMergeIndices);
   alloc.set32(perFrame);
   alloc.set32(S32(mKind | meshType));
   alloc.setGuard();
}

void TSMesh::writeRecord(TSShapeAlloc& alloc) const
{
   if (mKind == DecalMeshType)
   {
      // Decal records: their own layout (the current version's).
      const auto& decal = static_cast<const TSDecalMesh&>(*this);
      writePrimitives(alloc);
      alloc.set32(decal.numStartPrimitives);
      alloc.copyToStream32(decal.startPrimitive, decal.numStartPrimitives);
      alloc.copyToStream32(decal.texgenS, decal.texgenS ? decal.numStartPrimitives * 4 : 0);
      alloc.copyToStream32(decal.texgenT, decal.texgenT ? decal.numStartPrimitives * 4 : 0);
      alloc.set32(decal.materialIndex);
      alloc.setGuard();
      return;
   }
   writeStandard(alloc, verts, numVerts, norms, vertsPerFrame);
}

// Mirrors readSkin field by field. Arrays are written only without a parent, matching what
// shared() consumes from the stream.
void TSSkinMesh::writeRecord(TSShapeAlloc& alloc) const
{
   writeStandard(alloc, fileVerts, fileNumVerts, fileNorms, fileVertsPerFrame);
   const bool own = parentMesh < 0;
   alloc.set32(numInitVerts);
   if (own)
   {
      alloc.copyToStream32(initialVerts, numInitVerts * 3);
      writeNormals(alloc, initialNorms, numInitVerts);
   }
   alloc.set32(numInitTransforms);
   // A MatrixF is 16 words, the same size the reader works out from the type.
   if (own)
      alloc.copyToStream32(initialTransforms, numInitTransforms * 16);
   alloc.set32(numWeights);
   if (own)
   {
      alloc.copyToStream32(vertexIndex, numWeights);
      alloc.copyToStream32(boneIndex, numWeights);
      alloc.copyToStream32(weight, numWeights);
   }
   alloc.set32(numNodeIndices);
   if (own)
      alloc.copyToStream32(nodeIndex, numNodeIndices);
   alloc.setGuard();
}

void TSSortedMesh::writeRecord(TSShapeAlloc& alloc) const
{
   // The qualified call writes the standard part; an unqualified one would call this method again
   // without end.
   TSMesh::writeRecord(alloc);
   alloc.set32(numClusters);
   // The ranges were renumbered on loading and so fit the converted primitives written just
   // before.
   alloc.copyToStream32(clusters, numClusters * 8);
   // The order of the pairs is that of readSorted. Each array carries its own count, so swapping
   // two pairs would still read without error but exchange their meaning.
   for (const auto& [count, values] : {std::pair{numStartClusters, startCluster},
                                       std::pair{numFirstVerts, firstVerts},
                                       std::pair{numFrameVerts, frameVerts},
                                       std::pair{numFirstTVerts, firstTVerts}})
   {
      alloc.set32(count);
      alloc.copyToStream32(values, count);
   }
   alloc.set32(alwaysWriteDepth ? 1 : 0);
   alloc.setGuard();
}
