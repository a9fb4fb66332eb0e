// ShapeBase in collision: one hull convex (ShapeBaseConvex) per collision
// detail of the datablock's shape, polygon lists of every collision detail
// and ray casts against the line-of-sight details.
//
// Hulls are made once per detail and kept on the shape's convex list until
// no working list refers to them (collectGarbage at each query) or the shape
// leaves the scene. A hull's support and features come from the mesh that
// holds the detail's geometry, in the frame of the node that carries it.
#include "game/shapeBase/shapeBase.h"

#include "collision/abstractPolyList.h"
#include "math/mathUtils.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/container.h"

#include <algorithm>

namespace
{
// The mesh object of the hull's detail that carries its geometry, with the
// object detail number; null when none has a mesh there.
TSShapeInstance::MeshObjectInstance* hullObject(const ShapeBaseConvex& hull, S32* objectDetail)
{
   ShapeBase* shape = hull.pShapeBase;
   TSShapeInstance* instance = shape->getShapeInstance();
   const ShapeBaseData* data = shape->getShapeData();
   if (!instance || !data || hull.hullId < 0 || hull.hullId >= S32(data->collisionDetails.size()))
      return nullptr;
   const TSShape& s = *instance->getShape();
   const TSShape::Detail& detail = s.details[data->collisionDetails[hull.hullId]];
   if (detail.subShapeNum < 0)
      return nullptr;
   const S32 first = s.subShapeFirstObject[detail.subShapeNum];
   const S32 count = s.subShapeNumObjects[detail.subShapeNum];
   for (S32 i = first; i < first + count; ++i)
   {
      const TSShape::Object& object = s.objects[i];
      if (object.numMeshes && object.numMeshes > detail.objectDetailNum)
      {
         *objectDetail = detail.objectDetailNum;
         return &instance->mMeshObjects[U32(i)];
      }
   }
   return nullptr;
}

bool hullOnWorkingList(Convex* convex, const ShapeBase* shape, S32 hullId)
{
   WorkingListEntry* head = convex->getWorkingList();
   for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
      if (entry->mConvex->getType() == ShapeBaseConvex::ShapeBaseConvexType &&
          entry->mConvex->getObject() == shape &&
          static_cast<ShapeBaseConvex*>(entry->mConvex)->hullId == hullId)
         return true;
   return false;
}
} // namespace

// --- ShapeBaseConvex -------------------------------------------------------------------------------

const MatrixF& ShapeBaseConvex::getTransform()
{
   // One class-wide product, as each caller uses it at once.
   static MatrixF product;
   const MatrixF& base = transform ? *transform : pShapeBase->getTransform();
   if (!nodeTransform)
      return base;
   product.mul(base, *nodeTransform);
   return product;
}

Box3F ShapeBaseConvex::getBoundingBox(const MatrixF& matrix, const Point3F& scale) const
{
   Box3F scaled = box;
   box.minExtents.mulComponents(scale, scaled.minExtents);
   box.maxExtents.mulComponents(scale, scaled.maxExtents);
   Box3F out;
   mTransformBox(scaled, matrix, out);
   return out;
}

Box3F ShapeBaseConvex::getBoundingBox() const
{
   return getBoundingBox(const_cast<ShapeBaseConvex*>(this)->getTransform(), pShapeBase->getScale());
}

Point3F ShapeBaseConvex::support(const Point3F& direction) const
{
   S32 objectDetail = 0;
   F32 best = -F32_MAX;
   Point3F point(0.0f, 0.0f, 0.0f);
   if (TSShapeInstance::MeshObjectInstance* object = hullObject(*this, &objectDetail))
      object->support(objectDetail, direction, &best, &point);
   return point;
}

void ShapeBaseConvex::getFeatures(const MatrixF& matrix, const Point3F& direction,
                                  ConvexFeature* feature)
{
   S32 objectDetail = 0;
   TSShapeInstance::MeshObjectInstance* object = hullObject(*this, &objectDetail);
   if (!object)
      return;
   feature->material = 0;
   feature->object = mObject;
   // The mesh gives every feature of the hull, the matrix carrying them.
   (void)direction;
   object->getFeatures(objectDetail, matrix, Point3F(1.0f, 1.0f, 1.0f), feature,
                       pShapeBase->getShapeInstance()->getMaterialList());
}

void ShapeBaseConvex::getPolyList(AbstractPolyList* list)
{
   TSShapeInstance* instance = pShapeBase->getShapeInstance();
   const ShapeBaseData* data = pShapeBase->getShapeData();
   if (!instance || !data || hullId < 0 || hullId >= S32(data->collisionDetails.size()))
      return;
   list->setTransform(&pShapeBase->getTransform(), pShapeBase->getScale());
   list->setObject(pShapeBase);
   const S32 detail = data->collisionDetails[hullId];
   instance->animateDetail(detail);
   instance->buildPolyList(list, detail);
}

void ShapeBaseConvex::findNodeTransform()
{
   nodeTransform = nullptr;
   S32 objectDetail = 0;
   TSShapeInstance::MeshObjectInstance* object = hullObject(*this, &objectDetail);
   TSShapeInstance* instance = pShapeBase->getShapeInstance();
   if (object && object->nodeIndex >= 0 && object->nodeIndex < S32(instance->mNodeTransforms.size()))
      nodeTransform = &instance->mNodeTransforms[U32(object->nodeIndex)];
}

// --- ShapeBase's queries ---------------------------------------------------------------------------

void ShapeBase::collectConvexes(const Box3F& box, Convex* convex)
{
   ShapeBaseData* data = getShapeData();
   if (!mShapeInstance || !data)
      return;
   mConvexList.collectGarbage();

   Box3F local;
   mTransformBox(box, getWorldTransform(), local);
   for (Point3F* corner : {&local.minExtents, &local.maxExtents})
   {
      corner->x /= mObjScale.x;
      corner->y /= mObjScale.y;
      corner->z /= mObjScale.z;
   }
   if (!local.isOverlapped(getObjBox()))
      return;

   for (S32 i = 0; i < S32(data->collisionDetails.size()); ++i)
   {
      Box3F bounds = data->collisionBounds[i];
      data->collisionBounds[i].minExtents.mulComponents(mObjScale, bounds.minExtents);
      data->collisionBounds[i].maxExtents.mulComponents(mObjScale, bounds.maxExtents);
      Box3F world;
      mTransformBox(bounds, getTransform(), world);
      if (!world.isOverlapped(box) || hullOnWorkingList(convex, this, i))
         continue;
      auto* hull = new ShapeBaseConvex;
      mConvexList.linkIntoList(hull);
      convex->addToWorkingList(hull);
      hull->mObject = this;
      hull->pShapeBase = this;
      hull->hullId = i;
      hull->box = data->collisionBounds[i];
      hull->transform = nullptr;
      hull->findNodeTransform();
   }
}

bool ShapeBase::buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&)
{
   ShapeBaseData* data = getShapeData();
   if (!mShapeInstance || !data)
      return false;
   list->setTransform(&getTransform(), getScale());
   list->setObject(this);
   for (S32 detail : data->collisionDetails)
   {
      mShapeInstance->animateDetail(detail);
      mShapeInstance->buildPolyList(list, detail);
   }
   return !data->collisionDetails.empty();
}

// start and end in object space; the nearest hit over the line-of-sight
// details.
bool ShapeBase::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   ShapeBaseData* data = getShapeData();
   if (!mShapeInstance || !data)
      return false;
   RayInfo best;
   best.t = 1e8f;
   bool hit = false;
   const S32 count = S32(std::min(data->collisionDetails.size(), data->LOSDetails.size()));
   for (S32 i = 0; i < count; ++i)
   {
      const S32 detail = data->LOSDetails[i];
      mShapeInstance->animateDetail(detail);
      RayInfo local;
      if (mShapeInstance->castRay(start, end, &local, detail) && local.t < best.t)
      {
         best = local;
         hit = true;
      }
   }
   if (hit)
   {
      *info = best;
      info->object = this;
   }
   return hit;
}

void ShapeBase::onSceneRemove()
{
   mConvexList.deleteAll();
   Parent::onSceneRemove();
}
