// Drawing shape instances: the current detail with its cross-fade into the
// next, one detail's mesh objects under their node transforms, and the
// statics every drawing and collision walk brackets itself with (node
// transforms, object scale, alpha, merge factor and the merge vertices of
// the detail's meshes, folded on begin and put back on end).
#include "shapes/tsShapeInstance.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "shapes/tsLastDetail.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"

namespace
{
// The meshes beginDetailStatics folded, for endDetailStatics to restore.
Vector<TSMesh*> gMergedMeshes;
// Whether a node transform is on the device's world stack (one at a time).
bool gNodePushed = false;

// Safe to call with nothing pushed: the flag lets each push be matched by one pop, so calls can
// sit before every object and after the last one.
void popNode()
{
   GFXDevice* device = GFXDevice::getActive();
   if (gNodePushed && device)
      device->popWorldMatrix();
   gNodePushed = false;
}
} // namespace

// Pairs with endDetailStatics and can't be nested: there is one shared list of merged meshes, and
// a second begin would empty it before the first batch had been restored. The node transforms are
// borrowed from this instance, so mNodeTransforms must not be reallocated until the end call.
void TSShapeInstance::beginDetailStatics(S32 detail, F32 intra, const Point3F* objectScale)
{
   TSMesh::smNodeTransforms = mNodeTransforms.address();
   TSMesh::smObjectScale = objectScale;
   TSMesh::smMergeFactor = intra;
   // Zero is a real fade value, so a negative mFadeAlpha means no fade. A fade replaces the
   // always-alpha instead of multiplying it, because the cross-fade has already folded that in.
   TSMesh::smAlpha = mFadeAlpha >= 0.0f ? mFadeAlpha : (mAlphaAlways ? mAlphaAlwaysValue : 1.0f);
   const U32 mergeSize = U32(mShape->mergeBufferSize);
   // The merge buffers are shared by all shapes and only grow here, so a smaller shape leaves a
   // larger one's room in place.
   if (TSMesh::smMergeVerts.size() < mergeSize)
   {
      TSMesh::smMergeVerts.setSize(mergeSize);
      TSMesh::smMergeTVerts.setSize(mergeSize);
   }
   // Cleared before the early return below, so that endDetailStatics finds nothing to restore when
   // the detail has no mesh objects.
   gMergedMeshes.clear();
   S32 first = 0, count = 0, objectDetail = 0;
   if (!meshObjectsAt(detail, first, count, objectDetail))
      return;
   for (S32 i = first; i < first + count; ++i)
   {
      const MeshObjectInstance& object = mMeshObjects[U32(i)];
      // An object may have fewer meshes than the shape has details, and its slot may also be null;
      // both are skipped.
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

// Must run between beginDetailStatics and endDetailStatics, which supply the node transforms. The
// node matrix stays pushed on return; the next object drawn or the caller's final popNode removes
// it.
void TSShapeInstance::MeshObjectInstance::render(S32 objectDetail, TSMaterialList* materials)
{
   TSMesh* mesh = getMesh(objectDetail);
   if (!mesh)
      return;
   // The previous object's matrix goes first, so this node transform multiplies the shape's own
   // world matrix and not another node's. A negative nodeIndex then draws directly in the shape's
   // space.
   popNode();
   GFXDevice* device = GFXDevice::getActive();
   if (nodeIndex >= 0 && device)
   {
      device->pushWorldMatrix();
      device->multWorldMatrix(TSMesh::smNodeTransforms[nodeIndex]);
      gNodePushed = true;
   }
   TSMesh::smMeshObjectVertexBuffer = &skinBuffer;
   mesh->render(meshFrame(mesh), meshMatFrame(mesh), materials);
}

void TSShapeInstance::render(S32 detail, F32 intra, const Point3F* objectScale)
{
   if (!mShape || detail < 0 || detail >= mShape->details.size())
      return;
   // Needed by the billboard branch too, which draws with the smAlpha computed here.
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
      // The last object drawn may have left its node matrix on the stack.
      popNode();
   }
   else if (d.subShapeNum < 0 && U32(detail) < mShape->billboardDetails.size() &&
            mShape->billboardDetails[detail])
      mShape->billboardDetails[detail]->render(TSMesh::smAlpha);
   endDetailStatics();
}

// Picks one or two draws from the intra level. With alphaOut 0.3 and alphaIn 0.2, intra 0.6 draws
// this detail alone; 0.4 draws the next at alpha (0.5 - 0.4) / 0.2 = 0.5, then this one whole;
// 0.15 draws the next whole, then this one at 0.15 / 0.3 = 0.5.
void TSShapeInstance::render(const Point3F* objectScale)
{
   const S32 detail = mCurrentDetailLevel;
   if (!mShape || detail < 0 || detail >= mShape->details.size())
      return;
   const F32 fadeOut = mShape->alphaOut[detail];
   const F32 fadeIn = mShape->alphaIn[detail];
   const F32 intra = mCurrentIntraDetailLevel;
   const F32 alpha = mAlphaAlways ? mAlphaAlwaysValue : 1.0f;
   // A following detail whose size is zero or less is not used for the blend.
   const bool hasNext =
       detail + 1 < mShape->details.size() && mShape->details[detail + 1].size > 0.0f;
   if (intra > fadeIn + fadeOut)
      render(detail, intra, objectScale);
   else if (intra > fadeOut)
   {
      // The next detail fades out while this one is drawn whole.
      if (hasNext)
      {
         // Dividing is sound because this branch needs intra above fadeOut yet no more than fadeIn
         // + fadeOut, which makes fadeIn positive.
         mFadeAlpha = alpha * (fadeIn + fadeOut - intra) / fadeIn;
         render(detail + 1, 0.0f, objectScale);
         // Back to no fade, or the whole draw below would inherit the next detail's alpha.
         mFadeAlpha = -1.0f;
      }
      render(detail, intra, objectScale);
   }
   else
   {
      // This detail fades in over the next.
      if (hasNext)
         render(detail + 1, 0.0f, objectScale);
      // With fadeOut at zero there is no range to fade over, so the detail takes the full alpha.
      mFadeAlpha = fadeOut > 0.0f ? alpha * intra / fadeOut : alpha;
      render(detail, intra, objectScale);
      mFadeAlpha = -1.0f;
   }
}

// ---- Snapshots ---------------------------------------------------------------

namespace
{
U8 toByte(S32 v)
{
   return U8(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// How much a pixel drawn over black and over white covers: 765 where both
// renders agree (opaque), 0 where they are the clear colours.
S32 coverage(const U8* black, const U8* white)
{
   return S32(black[0]) + black[1] + black[2] - (S32(white[0]) + white[1] + white[2]) + 765;
}
} // namespace

// Recovers transparency from the same picture drawn over black and over white. Both bitmaps must
// have the same size, and factor must not be zero; each factor by factor block becomes one output
// pixel. The caller owns the returned bitmap.
GBitmap* tsCombineSnapshot(const GBitmap& black, const GBitmap& white, U32 factor)
{
   const U32 width = black.getWidth() / factor, height = black.getHeight() / factor;
   GBitmap* out = new GBitmap(width, height, false, GFXFormatR8G8B8A8);
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
      {
         U8* pixel = out->getAddress(x, y);
         if (factor == 1)
         {
            const U8* b = black.getAddress(x, y);
            const S32 s = coverage(b, white.getAddress(x, y));
            // Uncovered pixels are written as fully transparent here, which also keeps s from
            // being a zero divisor below.
            if (s == 0)
            {
               pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
               continue;
            }
            for (U32 c = 0; c < 3; ++c)
               pixel[c] = toByte(S32(b[c]) * 255 / s);
            // Coverage runs from 0 to 765, so a third of it is the alpha: 50 per channel over
            // black and 177 over white give 150 - 531 + 765 = 384, hence 128.
            pixel[3] = toByte(s / 3);
            continue;
         }
         F32 weight = 0.0f, sums[3] = {};
         S32 covered = 0, total = 0;
         for (U32 sy = 0; sy < factor; ++sy)
            for (U32 sx = 0; sx < factor; ++sx)
            {
               const U8* b = black.getAddress(x * factor + sx, y * factor + sy);
               const S32 s = coverage(b, white.getAddress(x * factor + sx, y * factor + sy));
               weight += F32(s) / 255.0f;
               total += s;
               if (s <= 0)
                  continue;
               ++covered;
               for (U32 c = 0; c < 3; ++c)
                  sums[c] += b[c];
            }
         for (U32 c = 0; c < 3; ++c)
            pixel[c] = weight > 0.01f ? toByte(S32(sums[c] * (1.0f / weight))) : 0;
         // Averages over the covered samples only: two opaque samples out of four give 1530 / 6 =
         // 255, so an edge pixel is not thinned by its empty samples.
         pixel[3] = covered ? toByte(total / (3 * covered)) : 0;
      }
   return out;
}

// The chosen detail and pose are not put back afterwards.
GBitmap* TSShapeInstance::snapshot(S32 detail, F32 intra, U32 width, U32 height, bool mip,
                                   MatrixF& camera, bool hiQuality)
{
   setCurrentDetail(detail, intra);
   animate();
   return snapshot(width, height, mip, camera, hiQuality);
}

// Returns null before touching any device state when there is nothing to draw with; otherwise the
// caller owns the bitmap. The camera argument is overwritten: its position is replaced and it
// comes back inverted.
GBitmap* TSShapeInstance::snapshot(U32 width, U32 height, bool mip, MatrixF& camera, bool hiQuality)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mShape || width == 0 || height == 0)
      return nullptr;
   const GFXVideoMode& screen = device->getCurrentVideoMode();
   if (screen.width <= 0 || screen.height <= 0)
      return nullptr;
   // Doubling needs a screen twice the picture in both directions: 256 by 256 is drawn at 512 on
   // an 800 by 600 screen, but at 256 on 640 by 480.
   const U32 factor =
       hiQuality && U32(screen.width) >= 2 * width && U32(screen.height) >= 2 * height ? 2 : 1;
   const U32 w = width * factor, h = height * factor;
   const F32 r = mShape->radius;

   const RectI savedViewport = device->getViewport();
   const MatrixF savedProjection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   device->setViewport(RectI(0, 0, S32(w), S32(h)));
   // Seen from 10 radii away, the shape's sphere lies between 9r and 11r, inside the far plane at
   // 20r.
   device->setOrtho(-r, r, r, -r, 1.0f, 20.0f * r); // picture rows run downwards

   // The camera backs off 10 radii from the centre along its forward axis.
   camera.setPosition(mShape->center - camera.getColumn(1) * (10.0f * r));
   camera.inverse();
   device->setWorldMatrix(camera);

   GBitmap* pictures[2] = {};
   const ColorI clears[2] = {ColorI(0, 0, 0, 0), ColorI(255, 255, 255, 255)};
   for (U32 i = 0; i < 2; ++i)
   {
      GFXTexHandle target(w, h, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
      device->pushActiveRenderTarget();
      device->setRenderTarget(target, 0, 0);
      device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, clears[i], 1.0f, 0);
      render();
      // Drawing is queued, so the queue must be flushed while this target is still bound, and
      // emptied so that the second pass doesn't repeat the first one's instances.
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      device->popActiveRenderTarget();
      // If neither pass can be read back, the two clear colours give coverage 0 and the result is
      // fully transparent.
      pictures[i] = new GBitmap(w, h, false, GFXFormatR8G8B8A8);
      // A device that cannot read its target back leaves the clear colour.
      if (!target || !target->copyToBitmap(pictures[i]))
         for (U32 y = 0; y < h; ++y)
            for (U32 x = 0; x < w; ++x)
               pictures[i]->setColor(x, y, clears[i]);
   }
   GBitmap* result = tsCombineSnapshot(*pictures[0], *pictures[1], factor);
   delete pictures[0];
   delete pictures[1];
   if (mip)
      result->buildMipLevels();

   device->popWorldMatrix();
   device->setViewport(savedViewport);
   device->setProjectionMatrix(savedProjection);
   return result;
}
