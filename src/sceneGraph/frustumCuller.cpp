/*
 * Builds four side planes through the camera and a far distance, then classifies axis-aligned
 * boxes against them. init gathers the values from the device and the sky and hands them to setup,
 * which derives the planes. testBox and getBoxDist only read that state, so one of the two must
 * run first, and again whenever the camera moves.
 */
#include "sceneGraph/frustumCuller.h"

#include "gfx/gfxDevice.h"
#include "sceneGraph/sceneGraph.h"
#include "terrain/sky.h"

#include <cmath>

void FrustumCuller::init(SceneState* state)
{
   F32 farDistance = DefaultFarDistance;
   if (gClientSceneGraph)
      if (Sky* sky = dynamic_cast<Sky*>(gClientSceneGraph->getCurrentSky()))
         farDistance = sky->getVisibleDistance();
   F32 left = 0, right = 0, bottom = 0, top = 0, nearPlane = 0, farPlane = 0;
   GFXDevice* device = GFXDevice::getActive();
   MatrixF camera;
   if (device)
   {
      device->getFrustum(&left, &right, &bottom, &top, &nearPlane, &farPlane);
      camera = device->getWorldMatrix();
      camera.inverse();
   }
   // The device's farPlane is not passed on: the sky or the default sets the far limit. setup
   // clears mSceneState, so it is assigned afterwards.
   setup(camera, left, right, bottom, top, nearPlane, farDistance, state && state->isMirrored());
   mSceneState = state;
}

void FrustumCuller::setup(const MatrixF& cameraToWorld, F32 left, F32 right, F32 bottom, F32 top,
                          F32 nearPlane, F32 farDistance, bool mirrored)
{
   mSceneState = nullptr;
   mFarDistance = farDistance;
   mNumClipPlanes = NumSidePlanes;
   mCamPos = cameraToWorld.getPosition();

   // The near rectangle pushed out 1000 times, y ahead and z up.
   const F32 scale = 1000.0f;
   // One factor on all three coordinates keeps each corner's direction, so the planes stay the
   // same while their points lie further apart: left -0.1 and near 0.1 become -100 and 100.
   Point3F topLeft(left * scale, nearPlane * scale, top * scale);
   Point3F bottomLeft(left * scale, nearPlane * scale, bottom * scale);
   Point3F topRight(right * scale, nearPlane * scale, top * scale);
   Point3F bottomRight(right * scale, nearPlane * scale, bottom * scale);
   cameraToWorld.mulPointInPlace(topLeft);
   cameraToWorld.mulPointInPlace(bottomLeft);
   cameraToWorld.mulPointInPlace(topRight);
   cameraToWorld.mulPointInPlace(bottomRight);
   // Each plane through the camera and two corners, in this order, faces into
   // the view.
   mClipPlane[0].setFromPoints(mCamPos, topLeft, bottomLeft);
   mClipPlane[1].setFromPoints(mCamPos, bottomRight, topRight);
   mClipPlane[2].setFromPoints(mCamPos, topRight, topLeft);
   mClipPlane[3].setFromPoints(mCamPos, bottomLeft, bottomRight);

   Point3F farPoint(0.0f, farDistance, 0.0f);
   cameraToWorld.mulPointInPlace(farPoint);
   Point3F toCamera = mCamPos - farPoint;
   const F32 length = toCamera.len();
   // A far distance of 0 puts farPoint on the camera, and the division must then be skipped.
   if (length > 0.0f)
      toCamera *= 1.0f / length;
   mFarPlane = PlaneF(toCamera.x, toCamera.y, toCamera.z, -mDot(toCamera, farPoint));

   if (mirrored)
   {
      for (PlaneF& plane : mClipPlane)
         plane = PlaneF(-plane.x, -plane.y, -plane.z, -plane.d);
      mFarPlane = PlaneF(-mFarPlane.x, -mFarPlane.y, -mFarPlane.z, -mFarPlane.d);
   }
}

S32 FrustumCuller::testBox(const Point3F& minPoint, const Point3F& maxPoint, S32 mask,
                           F32 expand) const
{
   S32 result = 0;
   for (U32 i = 0; i < mNumClipPlanes; ++i)
   {
      if (!(mask & (1 << i)))
         continue;
      const PlaneF& plane = mClipPlane[i];
      // The corner furthest along the normal, and its opposite.
      const Point3F furthest(plane.x > 0.0f ? maxPoint.x : minPoint.x,
                             plane.y > 0.0f ? maxPoint.y : minPoint.y,
                             plane.z > 0.0f ? maxPoint.z : minPoint.z);
      const Point3F nearest(plane.x > 0.0f ? minPoint.x : maxPoint.x,
                            plane.y > 0.0f ? minPoint.y : maxPoint.y,
                            plane.z > 0.0f ? minPoint.z : maxPoint.z);
      // With normal (1, 0, 0) and d 0, a box from x = -3 to -1 has its furthest corner at -1 and
      // is outside. An expand of 2 lifts that to 1, and the nearest corner at -3 then sets the
      // bit. A box only touching the plane from behind counts as outside.
      if (plane.distToPlane(furthest) + expand <= 0.0f)
         return -1;
      if (plane.distToPlane(nearest) <= 0.0f)
         result |= 1 << i;
   }
   if (mask & FarMask)
   {
      const F32 dist = getBoxDist(minPoint, maxPoint);
      if (dist >= mFarDistance)
         return -1;
      // At distance 900 with a limit of 1000, a box 60 by 50 in x and y gives 1010 and sets the
      // bit.
      if (mFarDistance < dist + (maxPoint.y - minPoint.y) + (maxPoint.x - minPoint.x))
         result |= FarMask;
   }
   return result;
}

F32 FrustumCuller::getBoxDist(const Point3F& minPoint, const Point3F& maxPoint) const
{
   auto gap = [](F32 camera, F32 low, F32 high) {
      if (camera < low)
         return low - camera;
      if (camera > high)
         return camera - high;
      return 0.0f;
   };
   // Gaps of 3, 4 and 0 give a distance of 5; an axis on which the camera lies within the box's
   // range adds nothing.
   const F32 x = gap(mCamPos.x, minPoint.x, maxPoint.x);
   const F32 y = gap(mCamPos.y, minPoint.y, maxPoint.y);
   const F32 z = gap(mCamPos.z, minPoint.z, maxPoint.z);
   return std::sqrt(x * x + y * y + z * z);
}
