/*
 * Keeps an orbit camera around a target point and draws the game world behind a cleared grey
 * background. Each tick moves mTarget toward mGoal, and queryCamera() then derives the camera
 * position and matrix from mTarget, mRotation and mDistanceFactor. The wheel handlers change only
 * the factor, so a zoom takes effect at the next query. The mouse buttons just capture and release
 * the mouse, and the drag handlers are empty.
 */
#include "stormgild/gui/armyHq/customizeWindow.h"

#include "console/console.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"

#include <algorithm>

namespace Thaumarchs
{
namespace
{
const ColorI kCustomizeBackground(50, 50, 50, 255);
}

CustomizeWindow::CustomizeWindow()
{
   mActive = true;
   resetView();
}

void CustomizeWindow::resetView()
{
   mCameraMatrix.setIdentity();
   mCameraMatrix.setPosition(Point3F(0.0f, -10.0f, 10.0f));
   mRotation.set(0.0f, 0.0f, -3.1415f);
   mCameraPosition.set(0.0f, -10.0f, 10.0f);
   mTarget.set(0.0f, 0.0f, 4.0f);
   mGoal.set(0.0f, 0.0f, 4.0f);
   mGlideStep = 1.0f;
   mOrbitDist = 20.0f;
   mBaseOrbitDist = BaseOrbitDistance;
   mDistanceFactor = 1.0f;
}

bool CustomizeWindow::onAdd()
{
   // Named before the base's onAdd, which links the script namespace of
   // the name (and onRemove unlinks it).
   assignName("CustomizeWindow");
   if (!Parent::onAdd())
      return false;
   // Anything written to the view between construction and this call is lost.
   resetView();
   setTicking(true);
   return true;
}

void CustomizeWindow::onRemove()
{
   setTicking(false);
   GuiControl::onRemove();
}

bool CustomizeWindow::queryCamera(CameraSetup& query)
{
   F32 distance = mOrbitDist;
   // While mBaseOrbitDist is 15, this gives 15 whatever the last query left behind: 6 is raised to
   // 15 and 33 is cut to 15. The factor is therefore applied to a fresh 15 and doesn't compound
   // from query to query.
   distance = mBaseOrbitDist > distance ? mBaseOrbitDist : std::min(BaseOrbitDistance, distance);
   mOrbitDist = distance * mDistanceFactor;
   Con::printf("mOrbitDist: %f, mDistanceFactor: %f", mOrbitDist, mDistanceFactor);
   const MatrixF yaw(EulerF(0.0f, 0.0f, mRotation.z));
   const MatrixF pitch(EulerF(mRotation.x, 0.0f, 0.0f));
   MatrixF orientation;
   orientation.mul(yaw, pitch);
   Point3F forward;
   orientation.getColumn(1, forward);
   // Column 1 is the view direction, so the camera backs away from the target along it. With the
   // starting values it ends up near (0, 15, 4), looking at (0, 0, 4).
   mCameraPosition = mTarget - forward * mOrbitDist;
   mCameraMatrix = orientation;
   mCameraMatrix.setPosition(mCameraPosition);
   rememberCamera(mCameraMatrix);
   query.object = nullptr;
   query.nearPlane = 0.1f;
   query.farPlane = 2100.0f;
   query.fov = FieldOfView;
   query.cameraMatrix = mCameraMatrix;
   return true;
}

void CustomizeWindow::drawWorld(const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                 kCustomizeBackground, 1.0f, 0);
   device->setRenderState(GFXRSZWriteEnable, true);
   renderGameWorld();
   device->setClipRect(updateRect);
}

void CustomizeWindow::tick()
{
   const Point3F toGoal = mGoal - mTarget;
   const F32 distance = toGoal.len();
   // A goal 2.5 units away takes three ticks: 1.5 left, 0.5 left, then the snap. The snap also
   // covers a distance of zero, which would otherwise be a divisor below.
   if (distance <= mGlideStep)
      mTarget = mGoal;
   else
      mTarget += toGoal * (mGlideStep / distance);
}

bool CustomizeWindow::onMouseWheelUp(const GuiEventInfo& event)
{
   mDistanceFactor = std::max(MinDistanceFactor, mDistanceFactor - WheelStep);
   return Parent::onMouseWheelUp(event);
}

bool CustomizeWindow::onMouseWheelDown(const GuiEventInfo& event)
{
   mDistanceFactor = std::min(MaxDistanceFactor, mDistanceFactor + WheelStep);
   return Parent::onMouseWheelDown(event);
}

void CustomizeWindow::onMouseDown(const GuiEventInfo& event)
{
   // The base handler may delete this window; the pointer then turns null and no member is
   // touched.
   SimObjectPtr<CustomizeWindow> self = this;
   Parent::onMouseDown(event);
   if (self && canCapture(mLeftDragEnabled))
      captureMouse();
}

void CustomizeWindow::onRightMouseDown(const GuiEventInfo&)
{
   if (canCapture(mRightDragEnabled))
      captureMouse();
}

void CustomizeWindow::on3DMouseDown(const Gui3DMouseEvent&)
{
   captureMouse();
}

void CustomizeWindow::onMouseUp(const GuiEventInfo&)
{
   releaseMouse();
}

void CustomizeWindow::onRightMouseUp(const GuiEventInfo&)
{
   releaseMouse();
}
} // namespace Thaumarchs
