// libFuzzer target: shape files. The first byte's low two bits give
// $pref::TS::skipLoadDLs (0 to 3), the rest is a ".dts" file handed to the
// resource manager's loader. An accepted shape is used as its users would:
// every array of every mesh is walked to its stated length, every detail's
// default-pose bounds are computed, names are looked up, every mesh answers
// the collision queries, merges its vertices, is deformed (skins) and
// writes itself back; a refused file must leave nothing behind.
#include "collision/concretePolyList.h"
#include "collision/convex.h"
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "shapes/tsShapeAlloc.h"
#include "sim/container.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"

#include <memory>
#include <vector>

namespace
{
volatile F32 gSink;

void walkMesh(const TSMesh& mesh)
{
   F32 sum = 0.0f;
   for (S32 i = 0; i < mesh.numVerts; ++i)
      sum += mesh.verts[i].x + mesh.norms[i].z;
   for (S32 i = 0; i < mesh.numTVerts; ++i)
      sum += mesh.tverts[i].y;
   for (S32 p = 0; p < mesh.numPrimitives; ++p)
   {
      const TSDrawPrimitive& prim = mesh.primitives[p];
      for (S32 k = prim.start; k < prim.start + prim.numElements; ++k)
         if (mesh.mKind != TSMesh::DecalMeshType)
            sum += mesh.verts[mesh.indices[k]].y;
   }
   for (S32 i = 0; i < mesh.numMergeIndices; ++i)
      sum += mesh.verts[mesh.mergeIndices[i]].z;
   if (mesh.mKind == TSMesh::SkinMeshType)
   {
      const TSSkinMesh& skin = static_cast<const TSSkinMesh&>(mesh);
      for (S32 w = 0; w < skin.numWeights; ++w)
         sum += skin.initialVerts[skin.vertexIndex[w]].x * skin.weight[w] +
                F32(skin.nodeIndex[skin.boneIndex[w]]);
      for (S32 t = 0; t < skin.numInitTransforms; ++t)
         sum += skin.initialTransforms[t][0];
   }
   sum += F32(mesh.getNumPolys());
   gSink = sum;
}

// The queries an instance makes of a mesh, on frame 0 and on a frame that
// may not exist.
void queryMesh(TSMesh& mesh, const Vector<MatrixF>& pose)
{
   TSMesh::smNodeTransforms = pose.address();
   TSMesh::smMergeFactor = 0.0f;
   mesh.applyVertexMerge();
   for (S32 frame : {0, 1})
   {
      ConcretePolyList list;
      U32 key = 0;
      mesh.buildPolyList(frame, &list, key);
      ConvexFeature feature;
      mesh.getFeatures(frame, MatrixF(), Point3F(1, 1, 1), &feature, nullptr);
      F32 best = -1e30f;
      Point3F point;
      mesh.support(frame, Point3F(0.3f, 0.5f, 0.8f), &best, &point);
      RayInfo info;
      mesh.castRay(frame, Point3F(-5, -4, -3), Point3F(5, 4, 3), &info);
      mesh.castRayRendered(frame, Point3F(-5, -4, -3), Point3F(5, 4, 3), &info);
      Box3F box;
      mesh.computeBounds(MatrixF(), box, frame - 1, nullptr, nullptr);
   }
   mesh.restoreVertexMerge();
   TSShapeAlloc::get().setWrite();
   mesh.writeRecord(TSShapeAlloc::get());
   TSMesh::smNodeTransforms = nullptr;
}

void useShape(TSShape& shape)
{
   Vector<MatrixF> pose;
   pose.setSize(shape.nodes.size());
   for (MatrixF& m : pose)
      m.setIdentity();
   TSMesh::smMergeVerts.setSize(U32(shape.mergeBufferSize));
   TSMesh::smMergeTVerts.setSize(U32(shape.mergeBufferSize));
   for (TSMesh* mesh : shape.meshes)
      if (mesh)
      {
         walkMesh(*mesh);
         queryMesh(*mesh, pose);
      }
   for (S32 d = -1; d < shape.details.size(); ++d)
   {
      Box3F bounds;
      shape.computeBounds(d, bounds);
   }
   for (StringTableEntry name : shape.names)
      if (shape.findName(name) < 0)
         abort(); // every name of the table is found
   for (const TSShape::Node& node : shape.nodes)
      gSink = F32(shape.findNode(node.nameIndex));
   if (shape.materialList)
      for (U32 i = 0; i < shape.materialList->getMaterialCount(); ++i)
         gSink = F32(shape.materialList->getFlags(i));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), Con::init(), quietConsole(), true);
   (void)started;
   if (size == 0)
      return 0;
   TSShape::smSkipLoadDLs = data[0] & 3;
   std::vector<U8> bytes(data + 1, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   std::unique_ptr<ResourceInstance> made(constructTSShape(stream));
   if (made)
      useShape(*static_cast<TSShape*>(made.get()));
   return 0;
}
