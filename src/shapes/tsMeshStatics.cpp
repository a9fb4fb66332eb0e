#include "shapes/tsMesh.h"

const MatrixF* TSMesh::smNodeTransforms = nullptr;
GFXVertexBufferHandle* TSMesh::smMeshObjectVertexBuffer = nullptr;
F32 TSMesh::smMergeFactor = 1.0f;
Vector<Point3F> TSMesh::smMergeVerts;
Vector<Point2F> TSMesh::smMergeTVerts;
const Point3F* TSMesh::smObjectScale = nullptr;
F32 TSMesh::smAlpha = 1.0f;

namespace
{
SceneObject* gRenderObject = nullptr;
}

TSMesh::~TSMesh() = default;

void TSMesh::setRenderObject(SceneObject* object)
{
   gRenderObject = object;
}

SceneObject* TSMesh::getRenderObject()
{
   return gRenderObject;
}

void TSMesh::render(S32, S32, TSMaterialList*) {}
void TSMesh::drawGeometry() {}
void TSMesh::refreshDeformation(S32, S32, TSMaterialList*, const MatrixF*, F32) {}
GFXVertexBufferHandle& TSMesh::getVertexBuffer()
{
   return mVertexBuffer;
}
bool TSMesh::buildPolyList(S32, AbstractPolyList*, U32&)
{
   return false;
}
void TSMesh::getFeatures(S32, const MatrixF&, const Point3F&, ConvexFeature*, TSMaterialList*) {}
void TSMesh::support(S32, const Point3F&, F32*, Point3F*) {}
bool TSMesh::castRay(S32, const Point3F&, const Point3F&, RayInfo*)
{
   return false;
}
bool TSMesh::castRayRendered(S32, const Point3F&, const Point3F&, RayInfo*)
{
   return false;
}
bool TSMesh::buildConvexHull()
{
   return false;
}
void TSMesh::computeBounds(const MatrixF&, Box3F&, S32, Point3F*, F32*) {}
void TSMesh::applyVertexMerge() {}
void TSMesh::restoreVertexMerge() {}

void TSSkinMesh::render(S32, S32, TSMaterialList*) {}
void TSSkinMesh::refreshDeformation(S32, S32, TSMaterialList*, const MatrixF*, F32) {}
GFXVertexBufferHandle& TSSkinMesh::getVertexBuffer()
{
   return smMeshObjectVertexBuffer ? *smMeshObjectVertexBuffer : mVertexBuffer;
}
bool TSSkinMesh::buildPolyList(S32, AbstractPolyList*, U32&)
{
   return false;
}
bool TSSkinMesh::castRay(S32, const Point3F&, const Point3F&, RayInfo*)
{
   return false;
}
bool TSSkinMesh::buildConvexHull()
{
   return false;
}
void TSSkinMesh::computeBounds(const MatrixF&, Box3F&, S32, Point3F*, F32*) {}

void TSSortedMesh::render(S32, S32, TSMaterialList*) {}
bool TSSortedMesh::buildPolyList(S32, AbstractPolyList*, U32&)
{
   return false;
}
bool TSSortedMesh::castRay(S32, const Point3F&, const Point3F&, RayInfo*)
{
   return false;
}
bool TSSortedMesh::buildConvexHull()
{
   return false;
}
