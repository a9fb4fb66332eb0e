// TSPartInstance: breaking a shape instance into parts, their bounds and
// their polygon counts.
#include "shapes/tsPartInstance.h"

#include "math/mRandom.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"

#include <algorithm>

TSPartInstance::TSPartInstance(TSShapeInstance* source) : sourceShape(source) {}

TSPartInstance::TSPartInstance(TSShapeInstance* source, S32 objectIndex) : sourceShape(source)
{
   addObject(objectIndex);
}

MRandomR250& TSPartInstance::random()
{
   static MRandomR250 generator;
   return generator;
}

void TSPartInstance::addObject(S32 objectIndex)
{
   TSShapeInstance::MeshObjectInstance& object = sourceShape->mMeshObjects[U32(objectIndex)];
   if (object.visible < 0.01f)
      return;
   meshObjects.push_back(&object);
   const TSShape* shape = sourceShape->getShape();
   for (S32 decal = shape->objects[objectIndex].firstDecal; decal >= 0;
        decal = shape->decals[decal].nextSibling)
   {
      if (U32(decal) >= sourceShape->mDecalObjects.size())
         break;
      TSShapeInstance::DecalObjectInstance& decalObject = sourceShape->mDecalObjects[U32(decal)];
      if (decalObject.frame >= 0)
         decalObjects.push_back(&decalObject);
   }
}

// --- breaking ----------------------------------------------------------------------------------

void TSPartInstance::breakShape(TSShapeInstance* source, S32 subShape, Vector<TSPartInstance*>& list,
                                const F32* probShatter, const F32* probBreak, S32 probDepth)
{
   const TSShape* shape = source->getShape();
   const U32 firstPart = list.size();
   if (subShape >= 0 && subShape < shape->subShapeFirstNode.size())
   {
      // Depth first, each node before its children and the children in
      // order, on a stack of our own: a file's node chains may be deep.
      Vector<BreakStep> stack;
      stack.push_back({shape->subShapeFirstNode[subShape], nullptr, probShatter, probBreak,
                       probDepth});
      while (!stack.empty())
      {
         const BreakStep step = stack.last();
         stack.pop_back();
         breakNode(source, step, stack, list);
      }
   }
   // Parts without objects (all invisible) are dropped.
   for (U32 i = firstPart; i < list.size();)
   {
      if (list[i]->meshObjects.empty())
      {
         delete list[i];
         list.erase(i);
         continue;
      }
      list[i]->updateBounds();
      ++i;
   }
}

// Shatter: each object its own part, children start afresh. Otherwise the
// node's objects go into a new part, or (with a break array and a draw at
// or above the break probability) into the current one. The node's
// children are pushed for later, the first on top.
void TSPartInstance::breakNode(TSShapeInstance* source, const BreakStep& step,
                               Vector<BreakStep>& stack, Vector<TSPartInstance*>& list)
{
   const TSShape* shape = source->getShape();
   if (step.node < 0 || step.node >= shape->nodes.size())
      return;
   const F32 shatter = step.probShatter ? step.probShatter[0] : 1.0f;
   const F32 split = step.probBreak ? step.probBreak[0] : 1.0f;
   BreakStep child = step;
   child.current = nullptr;
   if (step.probDepth > 1 && step.probShatter && step.probBreak)
   {
      ++child.probShatter;
      ++child.probBreak;
      --child.probDepth;
   }
   auto draw = [] { return F32(F64(random().nextRaw()) * (1.0 / 2147483648.0)); };
   const TSShape::Node& n = shape->nodes[step.node];
   // The shatter draw is made even without a shatter array.
   const F32 u = draw();
   if (!step.probShatter || u < shatter)
   {
      for (S32 object = n.firstObject; object >= 0; object = shape->objects[object].nextSibling)
         list.push_back(new TSPartInstance(source, object));
   }
   else
   {
      TSPartInstance* part = step.current;
      if (!step.probBreak || draw() < split || !step.current)
      {
         part = new TSPartInstance(source);
         list.push_back(part);
      }
      for (S32 object = n.firstObject; object >= 0; object = shape->objects[object].nextSibling)
         part->addObject(object);
      child.current = part;
   }
   const U32 firstChild = stack.size();
   for (S32 c = n.firstChild; c >= 0; c = shape->nodes[c].nextSibling)
   {
      child.node = c;
      stack.push_back(child);
   }
   std::reverse(stack.begin() + firstChild, stack.end());
}

// --- bounds and polygons -----------------------------------------------------------------------

void TSPartInstance::updateBounds()
{
   sourceShape->beginDetailStatics(0, 0.0f, nullptr);
   bounds = Box3F(1e31f, 1e31f, 1e31f, -1e31f, -1e31f, -1e31f);
   const MatrixF identity;
   for (const TSShapeInstance::MeshObjectInstance* object : meshObjects)
   {
      if (!object->object || object->object->numMeshes < 1 || !object->meshList || !object->meshList[0])
         continue;
      const MatrixF& transform =
         object->nodeIndex >= 0 ? sourceShape->mNodeTransforms[U32(object->nodeIndex)] : identity;
      Box3F meshBounds;
      object->meshList[0]->computeBounds(transform, meshBounds, object->frame, nullptr, nullptr);
      bounds.extend(meshBounds.minExtents);
      bounds.extend(meshBounds.maxExtents);
   }
   sourceShape->endDetailStatics();
   center = bounds.getCenter();
   radius = (bounds.maxExtents - center).len();
}

// The shape's visible details (its file sets the smallest); counts are kept
// only as far as an object of the part has meshes, past that all are 0.
void TSPartInstance::computePolyCounts()
{
   const S64 visible = S64(sourceShape->getShape()->smallestVisibleDL) + 1;
   numDetails = S32(std::clamp<S64>(visible, 0, S32_MAX));
   S32 kept = 0;
   for (const TSShapeInstance::MeshObjectInstance* object : meshObjects)
      if (object->object && object->meshList)
         kept = std::max(kept, std::min(object->object->numMeshes, numDetails));
   polyCounts.setSize(U32(kept));
   for (S32 detail = 0; detail < kept; ++detail)
   {
      S32 count = 0;
      for (const TSShapeInstance::MeshObjectInstance* object : meshObjects)
         if (object->object && object->object->numMeshes > detail && object->meshList &&
             object->meshList[detail])
            count += object->meshList[detail]->getNumPolys();
      polyCounts[U32(detail)] = count;
   }
   mPolyCountsDone = true;
}

S32 TSPartInstance::getPolyCount(S32 detail)
{
   if (!mPolyCountsDone)
      computePolyCounts();
   if (detail < 0 || detail >= numDetails || U32(detail) >= polyCounts.size())
      return 0;
   return polyCounts[U32(detail)];
}
