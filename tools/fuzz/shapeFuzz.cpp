// libFuzzer target: shape files. The first byte's low two bits give
// $pref::TS::skipLoadDLs (0 to 3), the rest is a ".dts" file handed to the
// resource manager's loader. An accepted shape is used as its users would:
// every array of every mesh is walked to its stated length, every detail's
// default-pose bounds are computed, names are looked up; a refused file must
// leave nothing behind.
#include "core/memStream.h"
#include "fuzzSupport.h"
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

void useShape(TSShape& shape)
{
   for (TSMesh* mesh : shape.meshes)
      if (mesh)
         walkMesh(*mesh);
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
