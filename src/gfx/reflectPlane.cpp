#include "gfx/reflectPlane.h"

#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mMathFn.h"

#include <cmath>

namespace
{
F32 sign(F32 value)
{
   return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f;
}

// The turns between the engine's z-up space and the device's y-up space.
const MatrixF& turnUp()
{
   static const MatrixF turn(EulerF(M_PI_F / 2.0f, 0.0f, 0.0f));
   return turn;
}

const MatrixF& turnDown()
{
   static const MatrixF turn(EulerF(-M_PI_F / 2.0f, 0.0f, 0.0f));
   return turn;
}
} // namespace

void ReflectPlane::setupTexture(U32 size)
{
   mTextureSize = size;
   mTexture.setBlank(size, size, GFXFormatR8G8B8, &GFXDefaultRenderTargetProfile);
}

MatrixF ReflectPlane::getReflectionMatrix(const MatrixF& camera) const
{
   const Point3F n(mPlane.x, mPlane.y, mPlane.z);
   MatrixF result;
   for (U32 col = 0; col < 3; ++col)
   {
      const Point3F c = camera.getColumn(col);
      result.setColumn(col, c - n * (2.0f * mDot(n, c)));
   }
   const Point3F t = camera.getColumn(3);
   result.setColumn(3, t - n * (2.0f * (mDot(n, t) + mPlane.d)));
   return result;
}

MatrixF ReflectPlane::getFrustumClipProj(const MatrixF& modelView) const
{
   // The plane in view space.
   MatrixF view(turnUp());
   view.mul(modelView);
   const Point3F normal(mPlane.x, mPlane.y, mPlane.z);
   Point3F point = normal * -mPlane.d, viewNormal;
   view.mulPointInPlace(point);
   view.mulVector(normal, viewNormal);
   viewNormal.normalize();
   const F32 a = viewNormal.x, b = viewNormal.y, c = viewNormal.z;
   const F32 w = -mDot(viewNormal, point);

   // The device's projection without its axis turn, transposed.
   MatrixF projection;
   if (GFXDevice* device = GFXDevice::getActive())
      projection = device->getProjectionMatrix();
   projection.mul(turnDown());
   projection.transpose();

   // The far corner q of the view frustum on the plane's side: x and y at
   // the frustum's edge, z and w where the projection gives depth 1 and w 1
   // (a right-handed projection looks along -z, a left-handed one along +z).
   // Scaling the plane by 1 / (C . q) keeps the far plane through q.
   const F32 det = projection(2, 2) * projection(3, 3) - projection(3, 2) * projection(2, 3);
   const F32 qz = (projection(3, 3) - projection(3, 2)) / det;
   const F32 qw = (projection(2, 2) - projection(2, 3)) / det;
   const F32 s = 1.0f / (a * sign(a) / projection(0, 0) + b * sign(b) / projection(1, 1) +
                         c * qz + w * qw);
   projection(0, 2) = a * s;
   projection(1, 2) = b * s;
   projection(2, 2) = c * s;
   projection(3, 2) = w * s;

   projection.transpose();
   projection.mul(turnUp());
   return projection;
}
