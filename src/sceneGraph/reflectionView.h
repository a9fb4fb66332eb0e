// ReflectionView: what a reflection pass of the client scene (water, an
// interior's mirrors) sets up around itself: the camera "PlayGui" shows,
// the projection of its field of view (the control's "forceFov", else 45
// degrees) over the current target, and the device's world matrix,
// frustum and projection saved to be put back when the pass ends. Main
// thread only.
#pragma once

#include "gui/core/guiTSCtrl.h"
#include "math/mMatrix.h"

class ReflectionView
{
public:
   // False, with nothing changed, without a device, "PlayGui" or a camera.
   bool begin();
   // Puts back the world matrix, frustum and projection begin found.
   void end();

   const CameraSetup& getCamera() const { return mCamera; }
   // The projection of the camera's field of view that begin set.
   const MatrixF& getViewProjection() const { return mViewProjection; }

private:
   CameraSetup mCamera;
   MatrixF mProjection;
   MatrixF mWorld;
   MatrixF mViewProjection;
   F32 mFrustum[6] = {};
};
