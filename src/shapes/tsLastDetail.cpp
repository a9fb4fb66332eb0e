// Billboard pictures: built once from snapshots of the instance taken
// around the shape's vertical axis, then one textured square a draw. The
// view choice reads the viewing direction in object space from the
// object-to-camera transform: its translation dotted with the rotation's
// columns. Indices computed from the view are clamped to the pictures made,
// so a degenerate view (the camera at the centre) draws a picture made.
#include "shapes/tsLastDetail.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformTimer.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShapeInstance.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr F32 Pi = 3.14159265358979f;

// trunc(v) as an index, 0 for what is not a number, clamped to [0, limit].
S32 truncIndex(F32 v, S32 limit)
{
   if (!(v > 0.0f))
      return 0;
   return v >= F32(limit) ? limit : S32(v);
}

const char* shapeFileName(const TSShape* shape)
{
   const ResourceObject* entry = shape ? shape->mSourceResource : nullptr;
   return entry && entry->mName ? entry->mName : "";
}
} // namespace

TSLastDetail::TSLastDetail(TSShapeInstance* instance, U32 equatorSteps, U32 polarSteps,
                           F32 polarAngle, bool includePoles, S32 detail, U32 size)
    : mNumEquatorSteps(equatorSteps ? equatorSteps : 1), mNumPolarSteps(polarSteps),
      mPolarAngle(polarAngle), mIncludePoles(includePoles)
{
   buildPictures(instance, detail, size);
   const TSShape* shape = instance ? instance->getShape() : nullptr;
   setCorners(shape ? shape->radius : 0.0f);
   if (shape)
      mCenter = shape->center;
}

void TSLastDetail::buildPictures(TSShapeInstance* instance, S32 detail, U32 size)
{
   const F32 equatorStepSize = 2.0f * Pi / F32(mNumEquatorSteps);
   const F32 polarStepSize =
       mNumPolarSteps ? (Pi * 0.5f - mPolarAngle) / F32(mNumPolarSteps) : 0.0f;
   const U32 start = Platform::getRealMilliseconds();
   Vector<GBitmap*> bitmaps;
   // The snapshot moves the camera back from the centre and inverts it.
   auto take = [&](MatrixF camera)
   {
      bitmaps.push_back(instance ? instance->snapshot(detail, 1.0f, size, size, false, camera, true)
                                 : nullptr);
   };
   for (U32 i = 0; i < mNumEquatorSteps; ++i)
   {
      const F32 zAngle = F32(i) * equatorStepSize - Pi;
      const MatrixF turn(EulerF(0.0f, 0.0f, zAngle));
      for (U32 j = 0; j < 2 * mNumPolarSteps + 1; ++j)
      {
         const F32 xAngle =
             mNumPolarSteps ? (mPolarAngle - Pi * 0.5f) + F32(j) * polarStepSize : 0.0f;
         MatrixF camera;
         camera.mul(turn, MatrixF(EulerF(xAngle, 0.0f, 0.0f)));
         take(camera);
      }
   }
   if (mIncludePoles)
   {
      take(MatrixF(EulerF(Pi * 0.5f, 0.0f, 0.0f)));
      take(MatrixF(EulerF(-Pi * 0.5f, 0.0f, 0.0f)));
   }
   Con::printf("Generated snapshots for TSLastDetail %s in %ums",
               shapeFileName(instance ? instance->getShape() : nullptr),
               Platform::getRealMilliseconds() - start);

   // Each texture takes its bitmap; a missing one leaves an empty texture.
   mTextures.setSize(U32(bitmaps.size()));
   for (U32 i = 0; i < bitmaps.size(); ++i)
      if (bitmaps[i])
         mTextures[i].setFromBitmap(bitmaps[i], &GFXDefaultStaticDiffuseProfile, true);
}

void TSLastDetail::setCorners(F32 r)
{
   mPoints[0].set(-r, 0.0f, r);
   mPoints[1].set(r, 0.0f, r);
   mPoints[2].set(r, 0.0f, -r);
   mPoints[3].set(-r, 0.0f, -r);
   mTexCoords[0].set(0.0f, 1.0f);
   mTexCoords[1].set(1.0f, 1.0f);
   mTexCoords[2].set(1.0f, 0.0f);
   mTexCoords[3].set(0.0f, 0.0f);
}

GFXTextureObject* TSLastDetail::getPicture(U32 index) const
{
   return index < U32(mTextures.size()) ? mTextures[index].get() : nullptr;
}

// ---- Choosing the picture ------------------------------------------------------

void TSLastDetail::chooseView(const MatrixF& mat)
{
   const F32* m = mat.m;
   const F32 tx = m[3], ty = m[7], tz = m[11];
   const F32 y = tx * m[0] + ty * m[4] + tz * m[8];
   const F32 x = tx * m[1] + ty * m[5] + tz * m[9];
   const F32 z = tx * m[2] + ty * m[6] + tz * m[10];
   const U32 heights = 2 * mNumPolarSteps + 1;
   const S32 last = std::max(S32(mTextures.size()) - 1, 0);

   F32 polar = 0.0f;
   if (mIncludePoles || mNumPolarSteps)
      polar = std::acos(std::clamp(z / std::sqrt(x * x + y * y + z * z), -1.0f, 1.0f));

   if (mIncludePoles && (polar < mPolarAngle || polar > Pi - mPolarAngle))
   {
      mBitmapIndex = S32(heights * mNumEquatorSteps) + (polar > mPolarAngle ? 1 : 0);
      mRotationAngle = std::atan2(m[5], m[4]);
   }
   else
   {
      // The 0.999 keeps atan2 = pi inside the last equator step.
      const F32 step = 2.0f * Pi / F32(mNumEquatorSteps);
      const S32 equator =
          truncIndex((std::atan2(y, x) + Pi) * 0.999f / step, S32(mNumEquatorSteps) - 1);
      mBitmapIndex = S32(heights) * equator;
      if (mNumPolarSteps)
      {
         const F32 polarStep = (Pi * 0.5f - mPolarAngle) / F32(mNumPolarSteps);
         mBitmapIndex = truncIndex((polar - mPolarAngle) / polarStep + F32(mBitmapIndex), last);
      }
      mRotationAngle = std::atan2(m[2], m[10]);
   }
   mBitmapIndex = std::clamp(mBitmapIndex, 0, last);
}

// ---- Drawing ---------------------------------------------------------------------

void TSLastDetail::render(F32)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->pushWorldMatrix();
   MatrixF mat = device->getWorldMatrix();
   Point3F centre = mCenter;
   mat.mulPointInPlace(centre);
   mat.setPosition(centre);
   chooseView(mat);

   // The square faces the camera, turned about the view axis when the
   // picture was taken at an angle to it.
   const Point3F position = mat.getPosition();
   mat.setIdentity();
   if (mRotationAngle * mRotationAngle > 0.0001f)
   {
      const F32 c = std::cos(mRotationAngle), s = std::sin(mRotationAngle);
      mat[0] = mat[10] = c;
      mat[2] = s;
      mat[8] = -s;
   }
   mat.setPosition(position);
   if (gRenderInstManager.isInitialised() && buildQuad())
      submitQuad(mat);
   else
      drawQuad(mat);
   device->popWorldMatrix();
}

bool TSLastDetail::buildQuad()
{
   if (mQuad && mQuadIndices)
      return true;
   GFXDevice* device = GFXDevice::getActive();
   mQuad.set(device, 4, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT), GFXBufferTypeStatic);
   mQuadIndices.set(device, 6, 0, GFXBufferTypeStatic);
   auto* vertices = static_cast<GFXVertexPCT*>(mQuad.lock(0, 4));
   if (vertices)
   {
      for (U32 i = 0; i < 4; ++i)
         vertices[i] = {mPoints[i], GFXVertexColor(ColorI(255, 255, 255, 255)), mTexCoords[i]};
      mQuad.unlock();
   }
   U16* indices = mQuadIndices.lock();
   if (indices)
   {
      const U16 fan[6] = {0, 1, 2, 0, 2, 3};
      std::copy(fan, fan + 6, indices);
      mQuadIndices.unlock();
   }
   if (!vertices || !indices)
   {
      mQuad = nullptr;
      mQuadIndices = nullptr;
   }
   return mQuad && mQuadIndices;
}

// The translucent bin draws a one-quad particle record as the square wants
// it: unlit, blended by the picture's alpha, no depth writes, its texture
// on stage 0 under the record's world matrix.
void TSLastDetail::submitQuad(const MatrixF& mat)
{
   RenderInst* inst = gRenderInstManager.allocInst();
   inst->type = RenderInst::Particle;
   inst->particles = true;
   inst->translucent = true;
   inst->alphaBlend = true;
   inst->vertBuff = &mQuad;
   inst->primBuff = &mQuadIndices;
   inst->primBuffIndex = 1;
   inst->miscTex = getPicture(U32(mBitmapIndex));
   inst->worldXform = gRenderInstManager.allocMatrix(mat);
   if (SceneObject* object = TSMesh::getRenderObject())
   {
      inst->obj = object;
      inst->calcNearestBoxPoint(object, gRenderInstManager.getCameraPosition());
   }
   gRenderInstManager.addInst(inst);
}

void TSLastDetail::drawQuad(const MatrixF& mat)
{
   GFXDevice* device = GFXDevice::getActive();
   device->setWorldMatrix(mat);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
   device->setTexture(0, getPicture(U32(mBitmapIndex)));
   for (U32 state : {GFXSAMPMagFilter, GFXSAMPMinFilter, GFXSAMPMipFilter})
      device->setSamplerStateCached(0, state, GFXTextureFilterLinear);
   const U32 zWrite = device->getRenderState(GFXRSZWriteEnable);
   device->setRenderState(GFXRSZWriteEnable, 0);

   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primColor4f(1.0f, 1.0f, 1.0f, 1.0f);
   for (U32 i = 0; i < 4; ++i)
   {
      GFX::primTexCoord2f(mTexCoords[i].x, mTexCoords[i].y);
      GFX::primVertex3fv(mPoints[i]);
   }
   GFX::primEnd();

   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSZWriteEnable, zWrite);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   device->setTexture(0, nullptr);
}
