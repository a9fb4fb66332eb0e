// Skins: each vertex is the weighted sum of its initial position carried by
// some bones. The deformed vertices, normals and tangents go into scratch
// arrays shared by all skins (one skin is updated at a time), which the
// skin's vertex and normal arrays then name.
#include "shapes/tsMesh.h"

#include <cstring>

namespace
{
struct SkinScratch
{
   Vector<MatrixF> bones;
   Vector<Point3F> verts;
   Vector<Point3F> norms;
   Vector<Point3F> tangents;
};

SkinScratch& skinScratch()
{
   static SkinScratch scratch;
   return scratch;
}
} // namespace

const Point3F* TSSkinMesh::getSkinnedTangents() const
{
   const SkinScratch& scratch = skinScratch();
   return verts == scratch.verts.address() && scratch.tangents.size() >= U32(numInitVerts)
              ? scratch.tangents.address()
              : nullptr;
}

void TSSkinMesh::updateSkin()
{
   if (numInitVerts <= 0 || !smNodeTransforms)
      return;
   SkinScratch& scratch = skinScratch();
   scratch.bones.setSize(U32(numNodeIndices));
   scratch.verts.setSize(U32(numInitVerts));
   scratch.norms.setSize(U32(numInitVerts));
   scratch.tangents.setSize(U32(numInitVerts));
   verts = scratch.verts.address();
   norms = scratch.norms.address();
   // Deformed meshes draw and collide with the initial vertex count.
   numVerts = numInitVerts;
   vertsPerFrame = std::min(fileVertsPerFrame, numInitVerts);
   if (mTangents.size() != U32(numInitVerts))
      createTangentsFrom(initialVerts, initialNorms, numInitVerts);

   for (S32 i = 0; i < numNodeIndices; ++i)
      scratch.bones[i].mul(smNodeTransforms[nodeIndex[i]], initialTransforms[i]);

   Point3F* outVerts = scratch.verts.address();
   Point3F* outNorms = scratch.norms.address();
   Point3F* outTangents = scratch.tangents.address();
   // A vertex no weight names stays at the origin.
   std::memset(static_cast<void*>(outVerts), 0, sizeof(Point3F) * size_t(numInitVerts));
   std::memset(static_cast<void*>(outNorms), 0, sizeof(Point3F) * size_t(numInitVerts));
   std::memset(static_cast<void*>(outTangents), 0, sizeof(Point3F) * size_t(numInitVerts));
   const bool haveTangents = mTangents.size() == U32(numInitVerts);
   S32 previous = -1;
   for (S32 w = 0; w < numWeights; ++w)
   {
      const S32 v = vertexIndex[w];
      const MatrixF& bone = scratch.bones[boneIndex[w]];
      const F32 weightOf = weight[w];
      if (v != previous)
      {
         outVerts[v] = outNorms[v] = outTangents[v] = Point3F(0, 0, 0);
         previous = v;
      }
      Point3F p;
      bone.mulPoint(initialVerts[v], p);
      outVerts[v] += p * weightOf;
      bone.mulVector(initialNorms[v], p);
      outNorms[v] += p * weightOf;
      if (haveTangents)
      {
         bone.mulVector(mTangents[v], p);
         outTangents[v] += p * weightOf;
      }
   }
   for (S32 v = 0; v < numInitVerts; ++v)
   {
      if (outNorms[v].lenSquared() > 0.01f)
         outNorms[v].normalize();
      if (outTangents[v].lenSquared() > 0.0f)
         outTangents[v].normalize();
   }
   // Only the mesh object instance being drawn has a buffer to fill.
   if (smMeshObjectVertexBuffer)
      createVertexBuffers();
}

void TSSkinMesh::render(S32 frame, S32 matFrame, TSMaterialList* materials)
{
   updateSkin();
   TSMesh::render(frame, matFrame, materials);
}

void TSSkinMesh::refreshDeformation(S32, S32, TSMaterialList*, const MatrixF*, F32)
{
   updateSkin();
}

GFXVertexBufferHandle& TSSkinMesh::getVertexBuffer()
{
   return smMeshObjectVertexBuffer ? *smMeshObjectVertexBuffer : mVertexBuffer;
}

bool TSSkinMesh::buildPolyList(S32 frame, AbstractPolyList* list, U32& surfaceKey)
{
   updateSkin();
   return TSMesh::buildPolyList(frame, list, surfaceKey);
}
