#include "shapes/tsMesh.h"

#include "shapes/tsShapeAlloc.h"

#include <cstring>

static_assert(sizeof(TSSortedMesh::Cluster) == 32);

namespace
{
// Reads one mesh record; the arrays go to the block (when kept and filling)
// or stay in the streams (measuring, skipped).
class MeshReader
{
public:
   explicit MeshReader(TSMeshReadContext& context)
       : mContext(context), mAlloc(*context.alloc), mShared((*context.shared)[context.meshNumber])
   {
   }

   void readStandard(TSMesh& mesh);
   void readSkin(TSSkinMesh& mesh);
   void readDecal(TSDecalMesh& mesh);
   void readSorted(TSSortedMesh& mesh);
   bool failed() const { return mAlloc.failed(); }

private:
   // A shareable array of count elements of T (3 F32 for a Point3F, ...).
   template <class T> const T* shared(TSMeshShared::Array id, S32 count);
   template <class T> const T* own(S32 count);
   const U16* indices(S32 count, S32 vertexCount);
   void readPrimitives(TSMesh& mesh);
   bool fits(S32 count, S32 wordsEach) const
   {
      return count >= 0 && count <= mAlloc.remaining32() / wordsEach;
   }

   TSMeshReadContext& mContext;
   TSShapeAlloc& mAlloc;
   TSMeshShared& mShared;
};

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
   mine.count = count;
   const S32 parent = mContext.parentMesh;
   if (parent < 0)
   {
      if (!mAlloc.check(fits(count, words)))
         return nullptr;
      mine.stream = mAlloc.getPointer32(count * words);
      T* to = mAlloc.allocObjects<T>(count);
      if (to && count)
         std::memcpy(static_cast<void*>(to), mine.stream, sizeof(T) * size_t(count));
      mine.data = to ? static_cast<void*>(to) : const_cast<S32*>(mine.stream);
      return static_cast<const T*>(mine.data);
   }
   const TSMeshShared& theirs = (*mContext.shared)[parent];
   const TSMeshShared::Entry& from = theirs.arrays[id];
   if (!mAlloc.check(count >= 0 && count <= from.count))
      return nullptr;
   mine.stream = from.stream;
   mine.data = from.data;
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

void MeshReader::readPrimitives(TSMesh& mesh)
{
   const S32 count = mAlloc.get32();
   if (!mAlloc.check(fits(count, 1)))
      return;
   const S16* ranges = mAlloc.getPointer16(count * 2);
   const S32* words = mAlloc.getPointer32(count);
   TSDrawPrimitive* to = mAlloc.allocObjects<TSDrawPrimitive>(count);
   if (!ranges || !words)
      return;
   mesh.numPrimitives = count;
   for (S32 i = 0; i < count; ++i)
      if (to)
         to[i] = {ranges[2 * i], ranges[2 * i + 1], U32(words[i])};
   mesh.primitives = to;
   mesh.numIndices = mAlloc.get32();
   mesh.indices =
       indices(mesh.numIndices, mesh.mKind == TSMesh::DecalMeshType ? 0x10000 : mesh.numVerts);
   for (S32 i = 0; i < count; ++i)
   {
      const S32 start = ranges[2 * i], elements = ranges[2 * i + 1];
      mAlloc.check(start >= 0 && elements >= 0 && start + elements <= mesh.numIndices);
   }
   mAlloc.align32();
}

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
   mContext.parentMesh = parent;
   mesh.mBounds.minExtents.set(mAlloc.getFloat(), mAlloc.getFloat(), mAlloc.getFloat());
   mesh.mBounds.maxExtents.set(mAlloc.getFloat(), mAlloc.getFloat(), mAlloc.getFloat());
   mesh.mCenter.set(mAlloc.getFloat(), mAlloc.getFloat(), mAlloc.getFloat());
   mesh.mRadius = F32(mAlloc.get32());
   mesh.numVerts = mAlloc.get32();
   mesh.verts = shared<Point3F>(TSMeshShared::Verts, mesh.numVerts);
   mesh.numTVerts = mAlloc.get32();
   mesh.tverts = shared<Point2F>(TSMeshShared::TVerts, mesh.numTVerts);
   mesh.norms = shared<Point3F>(TSMeshShared::Norms, mesh.numVerts);
   if (mContext.version >= 22 && parent < 0)
      mAlloc.getPointer8(mesh.numVerts); // encoded normals: not kept
   readPrimitives(mesh);
   mesh.numMergeIndices = mAlloc.get32();
   mesh.mergeIndices = indices(mesh.numMergeIndices, mesh.numVerts);
   mAlloc.align32();
   mesh.vertsPerFrame = mAlloc.get32();
   mesh.meshType = U32(mAlloc.get32());
   mAlloc.checkGuard();
}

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
   for (S32 i = 0; i < mesh.numWeights; ++i)
      mAlloc.check(U32(mesh.vertexIndex[i]) < U32(mesh.numInitVerts) &&
                   U32(mesh.boneIndex[i]) < U32(mesh.numNodeIndices));
}

void MeshReader::readDecal(TSDecalMesh& mesh)
{
   if (mContext.version < 20)
   {
      mAlloc.checkGuard();
      mAlloc.getPointer32(15);
   }
   readPrimitives(mesh);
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
   for (S32 i = 0; !failed() && i < mesh.numStartPrimitives; ++i)
      mAlloc.check(U32(mesh.startPrimitive[i]) <= U32(mesh.numPrimitives));
}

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
      mAlloc.check(c.startPrimitive >= 0 && c.startPrimitive <= c.endPrimitive &&
                   c.endPrimitive <= mesh.numPrimitives &&
                   (c.frontCluster < 0 || U32(c.frontCluster) < clusters) &&
                   (c.backCluster < 0 || U32(c.backCluster) < clusters));
   }
   for (S32 i = 0; i < mesh.numStartClusters; ++i)
      mAlloc.check(U32(mesh.startCluster[i]) < clusters);
}

// Reads a mesh of type T with read and places it in the block when kept.
template <class T>
TSMesh* assembleAs(TSMeshReadContext& context, void (MeshReader::*read)(T&), U32 kind)
{
   TSShapeAlloc& alloc = *context.alloc;
   TSMeshShared& entry = (*context.shared)[context.meshNumber];
   entry = TSMeshShared();
   alloc.setMultiplier(context.skip ? 0 : 1);
   MeshReader reader(context);
   T mesh;
   mesh.mKind = kind;
   (reader.*read)(mesh);
   alloc.align32();
   T* placed = alloc.allocObjects<T>(1);
   alloc.setMultiplier(1);
   entry.present = kind != TSMesh::DecalMeshType;
   entry.kept = !context.skip;
   if (!placed || alloc.failed())
      return nullptr;
   return new (placed) T(mesh);
}
} // namespace

TSMesh* TSMesh::assembleMesh(U32 kind, TSMeshReadContext& context)
{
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
      return nullptr;
   }
}

S32 TSMesh::getNumPolys() const
{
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
