// Collision queries of shape instances: the polygons of one detail level
// and ray casts against it, in the pose the last animate pass left and with
// merge vertices fully folded onto their targets. Mesh object records
// forward to their mesh at the object detail; objects without a mesh there
// or faded to visibility 0.01 and below take no part.
#include "shapes/tsShapeInstance.h"

#include "collision/abstractPolyList.h"
#include "shapes/tsMesh.h"
#include "sim/container.h"

// Frames come from the shape's object states: one beyond the mesh's frames
// shows frame 0 rather than read past its vertices.
S32 TSShapeInstance::MeshObjectInstance::meshFrame(const TSMesh* mesh) const
{
   return frame >= 0 && frame < mesh->numFrames ? frame : 0;
}

S32 TSShapeInstance::MeshObjectInstance::meshMatFrame(const TSMesh* mesh) const
{
   return matFrame >= 0 && matFrame < mesh->numMatFrames ? matFrame : 0;
}

TSMesh* TSShapeInstance::MeshObjectInstance::getMesh(S32 objectDetail) const
{
   if (!meshList || objectDetail < 0 || objectDetail >= object->numMeshes || visible <= 0.01f)
      return nullptr;
   return meshList[objectDetail];
}

bool TSShapeInstance::MeshObjectInstance::buildPolyList(S32 objectDetail, AbstractPolyList* list,
                                                        U32& surfaceKey)
{
   TSMesh* mesh = getMesh(objectDetail);
   return mesh && mesh->buildPolyList(meshFrame(mesh), list, surfaceKey);
}

void TSShapeInstance::MeshObjectInstance::getFeatures(S32 objectDetail, const MatrixF& mat,
                                                      const Point3F& scale, ConvexFeature* feature,
                                                      TSMaterialList* materials)
{
   if (TSMesh* mesh = getMesh(objectDetail))
      mesh->getFeatures(meshFrame(mesh), mat, scale, feature, materials);
}

void TSShapeInstance::MeshObjectInstance::support(S32 objectDetail, const Point3F& v,
                                                  F32* currMaxDP, Point3F* currSupport)
{
   if (TSMesh* mesh = getMesh(objectDetail))
      mesh->support(meshFrame(mesh), v, currMaxDP, currSupport);
}

// The hull gives t and the normal; the drawn triangles the material and the
// texture coordinate (face -1 and (0, 0) when no front face was hit).
bool TSShapeInstance::MeshObjectInstance::castRay(S32 objectDetail, const Point3F& start,
                                                  const Point3F& end, RayInfo* info)
{
   TSMesh* mesh = getMesh(objectDetail);
   if (!mesh || !mesh->castRay(meshFrame(mesh), start, end, info))
      return false;
   if (info)
   {
      RayInfo rendered;
      rendered.point.set(0.0f, 0.0f, 0.0f);
      rendered.normal.set(0.0f, 0.0f, 0.0f);
      mesh->castRayRendered(meshFrame(mesh), start, end, &rendered);
      info->face = rendered.face;
      info->data[0] = rendered.data[0];
      info->data[1] = rendered.data[1];
   }
   return true;
}

bool TSShapeInstance::MeshObjectInstance::castRayRendered(S32 objectDetail, const Point3F& start,
                                                          const Point3F& end, RayInfo* info)
{
   TSMesh* mesh = getMesh(objectDetail);
   RayInfo hit;
   if (!mesh || !mesh->castRayRendered(meshFrame(mesh), start, end, &hit))
      return false;
   // A ratio along the line: the same in the node's space as in the shape's.
   hit.t = hit.distance / (end - start).len();
   if (hit.t > 1.0f)
      return false;
   if (info)
      *info = hit;
   return true;
}

bool TSShapeInstance::meshObjectsAt(S32 detail, S32& first, S32& count, S32& objectDetail) const
{
   if (!mShape || detail < 0 || detail >= mShape->details.size())
      return false;
   const TSShape::Detail& d = mShape->details[detail];
   if (d.subShapeNum < 0)
      return false;
   first = mShape->subShapeFirstObject[d.subShapeNum];
   count = mShape->subShapeNumObjects[d.subShapeNum];
   objectDetail = d.objectDetailNum;
   return true;
}

bool TSShapeInstance::buildPolyList(AbstractPolyList* list, S32 detail)
{
   S32 first = 0, count = 0, objectDetail = 0;
   if (!meshObjectsAt(detail, first, count, objectDetail))
      return false;
   beginDetailStatics(detail, 0.0f, nullptr);
   TSMesh::smMeshObjectVertexBuffer = nullptr;
   const MatrixF listTransform = list->mTransformMatrix;
   const Point3F listScale = list->mScale;
   MatrixF scaled = listTransform;
   scaled.scale(listScale);
   // The list gets M0 x S x N with a unit scale: vertices arrive scaled.
   const auto useNode = [&](S32 node)
   {
      MatrixF m = scaled;
      if (node >= 0)
         m.mul(mNodeTransforms[U32(node)]);
      list->setTransform(&m, Point3F(1.0f, 1.0f, 1.0f));
   };
   bool any = false;
   if (count > 0)
   {
      U32 surfaceKey = 0;
      S32 lastNode = -2;
      for (S32 i = first; i < first + count; ++i)
      {
         MeshObjectInstance& object = mMeshObjects[U32(i)];
         if (object.object->numMeshes <= objectDetail)
            continue;
         if (lastNode == -2 || (object.nodeIndex != lastNode && object.nodeIndex != -1))
         {
            useNode(object.nodeIndex);
            lastNode = object.nodeIndex;
         }
         any |= object.buildPolyList(objectDetail, list, surfaceKey);
      }
      list->setTransform(&listTransform, listScale);
   }
   endDetailStatics();
   return any;
}

bool TSShapeInstance::castRay(const Point3F& a, const Point3F& b, RayInfo* info, S32 detail)
{
   return castRayThrough(a, b, info, detail, &MeshObjectInstance::castRay);
}

bool TSShapeInstance::castRayRendered(const Point3F& a, const Point3F& b, RayInfo* info, S32 detail)
{
   return castRayThrough(a, b, info, detail, &MeshObjectInstance::castRayRendered);
}

bool TSShapeInstance::castRayThrough(const Point3F& a, const Point3F& b, RayInfo* info, S32 detail,
                                     bool (MeshObjectInstance::*cast)(S32, const Point3F&,
                                                                      const Point3F&, RayInfo*))
{
   S32 first = 0, count = 0, objectDetail = 0;
   if (!meshObjectsAt(detail, first, count, objectDetail))
      return false;
   beginDetailStatics(detail, 0.0f, nullptr);
   TSMesh::smMeshObjectVertexBuffer = nullptr;
   RayInfo saved;
   saved.t = 1.0f;
   MatrixF savedNode, node;
   Point3F start = a, end = b;
   S32 lastNode = -2;
   bool found = false;
   for (S32 i = first; i < first + count; ++i)
   {
      MeshObjectInstance& object = mMeshObjects[U32(i)];
      if (object.object->numMeshes <= objectDetail)
         continue;
      if (object.nodeIndex != lastNode && object.nodeIndex != -1)
      {
         // The segment in the node's space.
         node = mNodeTransforms[U32(object.nodeIndex)];
         MatrixF inverse = node;
         inverse.inverse();
         inverse.mulPoint(a, start);
         inverse.mulPoint(b, end);
         lastNode = object.nodeIndex;
      }
      if (!(object.*cast)(objectDetail, start, end, info))
         continue;
      if (!info)
      {
         endDetailStatics();
         return true;
      }
      if (info->t <= saved.t)
      {
         saved = *info;
         savedNode = node;
      }
      found = true;
   }
   if (found)
   {
      *info = saved;
      savedNode.mulVector(saved.normal, info->normal);
      info->point = a + (b - a) * saved.t;
   }
   endDetailStatics();
   return found;
}
