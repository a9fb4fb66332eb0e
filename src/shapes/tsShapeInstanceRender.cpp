// Drawing shape instances: the current detail with its cross-fade into the
// next, one detail's mesh objects under their node transforms, and the
// statics every drawing and collision walk brackets itself with (node
// transforms, object scale, alpha, merge factor and the merge vertices of
// the detail's meshes, folded on begin and put back on end).
#include "shapes/tsShapeInstance.h"

#include "gfx/gfxDevice.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"

namespace
{
// The meshes beginDetailStatics folded, for endDetailStatics to restore.
Vector<TSMesh*> gMergedMeshes;
// Whether a node transform is on the device's world stack (one at a time).
bool gNodePushed = false;

void popNode()
{
   GFXDevice* device = GFXDevice::getActive();
   if (gNodePushed && device)
      device->popWorldMatrix();
   gNodePushed = false;
}
} // namespace

void TSShapeInstance::beginDetailStatics(S32 detail, F32 intra, const Point3F* objectScale)
{
   TSMesh::smNodeTransforms = mNodeTransforms.address();
   TSMesh::smObjectScale = objectScale;
   TSMesh::smMergeFactor = intra;
   TSMesh::smAlpha = mFadeAlpha >= 0.0f ? mFadeAlpha : (mAlphaAlways ? mAlphaAlwaysValue : 1.0f);
   const U32 mergeSize = U32(mShape->mergeBufferSize);
   if (TSMesh::smMergeVerts.size() < mergeSize)
   {
      TSMesh::smMergeVerts.setSize(mergeSize);
      TSMesh::smMergeTVerts.setSize(mergeSize);
   }
   gMergedMeshes.clear();
   S32 first = 0, count = 0, objectDetail = 0;
   if (!meshObjectsAt(detail, first, count, objectDetail))
      return;
   for (S32 i = first; i < first + count; ++i)
   {
      const MeshObjectInstance& object = mMeshObjects[U32(i)];
      TSMesh* mesh = object.meshList && objectDetail < object.object->numMeshes
                         ? object.meshList[objectDetail]
                         : nullptr;
      if (mesh)
      {
         mesh->applyVertexMerge();
         gMergedMeshes.push_back(mesh);
      }
   }
}

void TSShapeInstance::endDetailStatics()
{
   for (TSMesh* mesh : gMergedMeshes)
      mesh->restoreVertexMerge();
   gMergedMeshes.clear();
   TSMesh::smNodeTransforms = nullptr;
   TSMesh::smMeshObjectVertexBuffer = nullptr;
}

void TSShapeInstance::MeshObjectInstance::render(S32 objectDetail, TSMaterialList* materials)
{
   TSMesh* mesh = getMesh(objectDetail);
   if (!mesh)
      return;
   popNode();
   GFXDevice* device = GFXDevice::getActive();
   if (nodeIndex >= 0 && device)
   {
      device->pushWorldMatrix();
      device->multWorldMatrix(TSMesh::smNodeTransforms[nodeIndex]);
      gNodePushed = true;
   }
   TSMesh::smMeshObjectVertexBuffer = &skinBuffer;
   mesh->render(frame, matFrame, materials);
}

void TSShapeInstance::render(S32 detail, F32 intra, const Point3F* objectScale)
{
   if (!mShape || detail < 0 || detail >= mShape->details.size())
      return;
   beginDetailStatics(detail, intra, objectScale);
   const TSShape::Detail& d = mShape->details[detail];
   if (d.subShapeNum >= 0)
   {
      // IFL slots show the frame the animation chose.
      if (mMaterialList)
         for (const IflMaterialInstance& ifl : mIflMaterialInstances)
            if (ifl.frame >= 0)
               mMaterialList->shareSlot(U32(ifl.iflMaterial->materialSlot),
                                        U32(ifl.iflMaterial->firstFrame + ifl.frame));
      gNodePushed = false;
      const S32 first = mShape->subShapeFirstObject[d.subShapeNum];
      const S32 count = mShape->subShapeNumObjects[d.subShapeNum];
      for (S32 i = first; i < first + count; ++i)
         mMeshObjects[U32(i)].render(d.objectDetailNum, mMaterialList);
      popNode();
   }
   // A billboard detail draws its picture (none is made yet).
   endDetailStatics();
}

void TSShapeInstance::render(const Point3F* objectScale)
{
   const S32 detail = mCurrentDetailLevel;
   if (!mShape || detail < 0 || detail >= mShape->details.size())
      return;
   const F32 fadeOut = mShape->alphaOut[detail];
   const F32 fadeIn = mShape->alphaIn[detail];
   const F32 intra = mCurrentIntraDetailLevel;
   const F32 alpha = mAlphaAlways ? mAlphaAlwaysValue : 1.0f;
   const bool hasNext =
       detail + 1 < mShape->details.size() && mShape->details[detail + 1].size > 0.0f;
   if (intra > fadeIn + fadeOut)
      render(detail, intra, objectScale);
   else if (intra > fadeOut)
   {
      // The next detail fades out while this one is drawn whole.
      if (hasNext)
      {
         mFadeAlpha = alpha * (fadeIn + fadeOut - intra) / fadeIn;
         render(detail + 1, 0.0f, objectScale);
         mFadeAlpha = -1.0f;
      }
      render(detail, intra, objectScale);
   }
   else
   {
      // This detail fades in over the next.
      if (hasNext)
         render(detail + 1, 0.0f, objectScale);
      mFadeAlpha = fadeOut > 0.0f ? alpha * intra / fadeOut : alpha;
      render(detail, intra, objectScale);
      mFadeAlpha = -1.0f;
   }
}
