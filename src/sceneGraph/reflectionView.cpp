// ReflectionView: the camera and device state around a reflection pass.
#include "sceneGraph/reflectionView.h"

#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"

#include <cstdlib>

// Borrows the device for one pass: begin copies its matrices and frustum out before it sets the
// camera's projection, and end writes those copies back, so end belongs only after a begin that
// returned true.
bool ReflectionView::begin()
{
   GFXDevice* device = GFXDevice::getActive();
   auto* view = dynamic_cast<GuiTSCtrl*>(Sim::findObject("PlayGui"));
   if (!device || !view || !view->queryCamera(mCamera))
      return false;
   const char* forced = view->getDataField(StringTable::insert("forceFov"), nullptr);
   const F32 fov = forced && forced[0] ? F32(std::atof(forced)) : 45.0f;
   mProjection = device->getProjectionMatrix();
   mWorld = device->getWorldMatrix();
   device->getFrustum(&mFrustum[0], &mFrustum[1], &mFrustum[2], &mFrustum[3], &mFrustum[4],
                      &mFrustum[5]);
   const Point2I target = device->getTargetSize();
   // A target of 800 by 400 gives 2; a height of zero gives 1 instead of a division by zero.
   const F32 aspect = target.y > 0 ? F32(target.x) / F32(target.y) : 1.0f;
   device->setFrustumFov(fov, aspect, mCamera.nearPlane, mCamera.farPlane);
   mViewProjection = device->getProjectionMatrix();
   return true;
}

void ReflectionView::end()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->setWorldMatrix(mWorld);
   device->setFrustum(mFrustum[0], mFrustum[1], mFrustum[2], mFrustum[3], mFrustum[4], mFrustum[5]);
   // Goes last so that the saved matrix stands whatever setFrustum did to the projection.
   device->setProjectionMatrix(mProjection);
}
