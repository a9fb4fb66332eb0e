// The lobby's 3D view and orbit camera (see lobbyRenderWindow.h).
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"

#include "audio/audioSource.h"
#include "console/console.h"
#include "game/gameFunctions.h"
#include "game/objects/missionArea.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "stormgild/ambience/soundManager.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
namespace
{
const ColorI kBackground(50, 50, 50, 255);

// Tests the text, not the number, so an angle written as "0" still counts as set.
bool scriptVariableSet(const char* name)
{
   const char* value = Con::getVariable(name);
   return value && *value;
}

// When the name is unknown or is not a GameBaseData, the object is left as it was, and the caller
// goes on to register it all the same.
template <class T> void assignNamedDataBlock(T* object, const char* name)
{
   if (auto* data = dynamic_cast<GameBaseData*>(Sim::findObject(name)))
      object->setDataBlock(data);
}
} // namespace

// Ticking starts here, before onAdd makes the camera, which is why tick tests mCamera.
LobbyRenderWindow::LobbyRenderWindow()
{
   setTicking(true);
   mActive = true;
}

// --- adding and removing ---------------------------------------------------------------------------

bool LobbyRenderWindow::onAdd()
{
   if (!Parent::onAdd())
      return false;
   MissionArea::setGlobalArea(RectI(0, 0, 512, 512));
   SimObjectPtr<LobbyRenderWindow> self(this);
   // These scripts run before makeCameraObjects looks up its data blocks by name. They may delete
   // this window, so self is tested before any member is used.
   Con::executef(2, "exec", "vexa/server/scripts/avatars/base.cs");
   Con::executef(2, "exec", "vexa/server/scripts/items/camera.cs");
   if (!self)
      return false;
   // Clears input left by an earlier view, which would otherwise turn this camera on its first
   // frame.
   Con::setVariable("$advCamera::Yaw", "0");
   Con::setVariable("$advCamera::Pitch", "0");
   makeCameraObjects();
   // In a fresh window this uses the member's initial offset, (0, 200, 390), where 390 is 200 *
   // 200 * 0.01 - 10. The first advanceCamera replaces it with one derived from the angles and the
   // zoom.
   placeCamera();
   GFont::create("verdana", 12, "vexa/system/cache/fonts");
   return true;
}

// Each object belongs to this method until it is registered, so a failed registration deletes it
// here. The dummy comes first because the camera follows it; without a dummy the camera is still
// kept, but its mode is not set.
void LobbyRenderWindow::makeCameraObjects()
{
   auto* dummy = new DummyObject(true);
   assignNamedDataBlock(dummy, "DummyBlock");
   if (dummy->registerObject())
      mDummy = dummy;
   else
      delete dummy;

   auto* camera = new AdvancedCamera(true);
   assignNamedDataBlock(camera, "AdvCameraData");
   if (!camera->registerObject())
   {
      delete camera;
      return;
   }
   mCamera = camera;
   camera->setPlayerObject(mDummy);
   camera->setFollowTerrain(false);
   camera->setVerticalFreedom(true);
   if (mDummy)
      camera->setMode(AdvancedCamera::GodViewMode);
   else
      Con::errorf("AdvancedCamera: missing player object prior to changing mode");
}

void LobbyRenderWindow::onRemove()
{
   // The window made both objects and so deletes them. Safe pointers read null if something else
   // deleted them earlier.
   if (mCamera)
      mCamera->deleteObject();
   if (mDummy)
      mDummy->deleteObject();
   // Edge panning may have left one of its own cursors showing.
   Con::evaluate("Canvas.setCursor(\"DefaultCursor\");");
   Parent::onRemove();
}

// --- camera ------------------------------------------------------------------------------------------------

MatrixF LobbyRenderWindow::lookAt(const Point3F& position, const Point3F& target)
{
   // The columns become right, forward and up. From (0, -10, 0) towards the origin, forward is (0,
   // 1, 0), right is forward x (0, 0, 1) = (1, 0, 0) and up is right x forward = (0, 0, 1).
   Point3F forward = target - position;
   // Position and target on one spot give no direction to normalise, so +y stands in.
   if (forward.len() <= 0.0001f)
      forward.set(0.0f, 1.0f, 0.0f);
   forward.normalize();
   Point3F right = mCross(forward, Point3F(0.0f, 0.0f, 1.0f));
   // Looking straight up or down makes the cross product vanish; +x then serves as right. Looking
   // down, up becomes +y.
   if (right.len() <= 0.0001f)
      right.set(1.0f, 0.0f, 0.0f);
   right.normalize();
   const Point3F up = mCross(right, forward);
   MatrixF matrix;
   matrix.setColumn(0, right);
   matrix.setColumn(1, forward);
   matrix.setColumn(2, up);
   matrix.setPosition(position);
   return matrix;
}

// Angles are in radians. At 4:3 the factor is 1 and fov comes back unchanged; at 16:9 it is 4/3,
// and the default 0.8976 widens to about 1.14. A height of 0 returns fov rather than dividing by
// it.
F32 LobbyRenderWindow::fieldOfView(F32 fov, F32 width, F32 height)
{
   if (height <= 0.0f)
      return fov;
   return 2.0f * std::atan(std::tan(fov * 0.5f) * (width / height * 0.75f));
}

void LobbyRenderWindow::updateOrbitOffset()
{
   // The clamp sits here so that every change of angle passes through it. The declination is
   // measured from +z, and its range keeps the camera above the pivot but never straight over it.
   mDeclination = std::clamp(mDeclination, MinDeclination, MaxDeclination);
   const F32 a = mAzimuth, d = mDeclination;
   // Spherical to Cartesian: azimuth 0, declination 1 and zoom 200 give about (168.3, 0, 108.1).
   mOrbitOffset = Point3F(std::sin(d) * std::cos(a), std::sin(a) * std::sin(d), std::cos(d)) * mZoom;
}

void LobbyRenderWindow::placeCamera()
{
   if (mCamera)
      mCamera->setTransform(lookAt(getOrbitPosition(), mPivot));
}

// Returns the limits to their defaults as well, so a caller with its own zoom or pan limits has to
// set them after the reset. Zoom and target are set together, or tick would glide between them.
void LobbyRenderWindow::resetCamera()
{
   mAzimuth = 4.0f;
   mDeclination = 1.0f;
   mMinZoom = 50.0f;
   mMaxZoom = 500.0f;
   mZoom = mTargetZoom = 200.0f;
   mPanLimit = 120.0f;
   mPanSpeed = 75.0f;
   mPivot.set(0.0f, 0.0f, 0.0f);
   mYawVelocity = mPitchVelocity = 0.0f;
   mFov = FourThreeFov;
   mHasPanArea = false;
   mActive = true;
   Con::setVariable("$advCamera::Yaw", "0");
   Con::setVariable("$advCamera::Pitch", "0");
   Con::setVariable("$advCamera::azimuth", "");
   Con::setVariable("$advCamera::declination", "");
   Con::setVariable("$advCamera::zoomDistance", "");
   updateOrbitOffset();
   placeCamera();
}

void LobbyRenderWindow::advanceCamera(F32 seconds)
{
   // A script's angle replaces the current one and is given in degrees: "90" becomes about 1.571
   // radians.
   if (scriptVariableSet("$advCamera::azimuth"))
      mAzimuth = Con::getFloatVariable("$advCamera::azimuth") * DegToRad;
   if (scriptVariableSet("$advCamera::declination"))
      mDeclination = Con::getFloatVariable("$advCamera::declination") * DegToRad;
   mDeclination = std::clamp(mDeclination, MinDeclination, MaxDeclination);
   Con::setVariable("$advCamera::azimuth", "");
   Con::setVariable("$advCamera::declination", "");
   Con::setVariable("$advCamera::zoomDistance", "");

   // The velocities are degrees added per call. An input of 30 over a frame of 0.02 s raises the
   // yaw velocity by 0.6.
   mYawVelocity += Con::getFloatVariable("$advCamera::Yaw") * seconds;
   mPitchVelocity += Con::getFloatVariable("$advCamera::Pitch") * seconds;
   // The input is used up, so a script has to write it again for a further push.
   Con::setVariable("$advCamera::Yaw", "0");
   Con::setVariable("$advCamera::Pitch", "0");

   mDeclination += mPitchVelocity * DegToRad;
   // Wraps only in the direction of travel: 359 degrees with a velocity of 3 gives 362, then 2. A
   // single step of 360 is enough while the velocity stays below a full turn.
   F32 azimuth = mAzimuth * RadToDeg + mYawVelocity;
   if (mYawVelocity > 0.0f && azimuth >= 360.0f)
      azimuth -= 360.0f;
   else if (mYawVelocity < 0.0f && azimuth <= 0.0f)
      azimuth += 360.0f;
   mAzimuth = azimuth * DegToRad;

   // The exponent makes the decay independent of the frame rate: one frame of 0.1 s keeps 0.35,
   // and two of 0.05 s keep about 0.592 each, which again makes 0.35.
   const F32 damping = std::pow(0.35f, 10.0f * seconds);
   mYawVelocity *= damping;
   mPitchVelocity *= damping;
   // Also brings in the zoom, which tick changes without touching the offset.
   updateOrbitOffset();
}

void LobbyRenderWindow::tick()
{
   SoundManager::getInstance();
   if (mCamera)
      alxListenerMatrix(mCamera->getTransform());
   // Following by a tenth only ever approaches the target, so a small gap is closed outright. From
   // 200 towards 187.5 the first ticks give 198.75 and 197.625.
   if (std::fabs(mTargetZoom - mZoom) < ZoomSnap)
      mZoom = mTargetZoom;
   else
      mZoom += (mTargetZoom - mZoom) * ZoomFollow;
}

void LobbyRenderWindow::setMaxZoom(F32 distance)
{
   mMaxZoom = distance;
   mZoom = std::min(mZoom, distance);
   mTargetZoom = std::min(mTargetZoom, distance);
}

LobbyRenderWindow* LobbyRenderWindow::addToolView(GuiControl* parent, const Point2I& extent, const Limits& limits)
{
   // Registering and adding can run scripts that delete the parent or the view; both are held by
   // safe pointers and tested after each step.
   SimObjectPtr<GuiControl> owner = parent;
   auto* view = new LobbyRenderWindow;
   view->resize(Point2I(0, 0), extent);
   SimObjectPtr<LobbyRenderWindow> made = registerOrDelete(view);
   if (!owner || !made)
   {
      // The view was registered but its parent has gone, so nobody else would delete it.
      if (LobbyRenderWindow* orphan = made)
         orphan->deleteObject();
      return nullptr;
   }
   made->mPanLimit = limits.panLimit;
   // Maximum first, then minimum: with limits of 100 and 20, the starting zoom of 200 drops to 100
   // and stays there.
   made->setMaxZoom(limits.maxZoom);
   made->setMinZoom(limits.minZoom);
   made->mPanSpeed = limits.panSpeed;
   owner->addObject(made);
   return owner ? static_cast<LobbyRenderWindow*>(made) : nullptr;
}

void LobbyRenderWindow::setMinZoom(F32 distance)
{
   mMinZoom = distance;
   mZoom = std::max(mZoom, distance);
   mTargetZoom = std::max(mTargetZoom, distance);
}

bool LobbyRenderWindow::queryCamera(CameraSetup& query)
{
   // The view comes from the orbit alone, so it holds without a camera object. The object is moved
   // to the same place, and tick takes the audio listener's matrix from it.
   const MatrixF camera = lookAt(getOrbitPosition(), mPivot);
   if (mCamera)
      mCamera->setTransform(camera);
   rememberCamera(camera);
   GFXDevice* device = GFXDevice::getActive();
   const GFXVideoMode mode = device ? device->getCurrentVideoMode() : GFXVideoMode();
   query.object = mCamera;
   query.nearPlane = 2.0f;
   query.farPlane = 2100.0f;
   query.cameraMatrix = camera;
   // The aspect is that of the whole video mode, not of this control's extent.
   query.fov = fieldOfView(mFov, F32(mode.width), F32(mode.height));
   return true;
}

// --- drawing --------------------------------------------------------------------------------------------------

void LobbyRenderWindow::drawWorld(const RectI&)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil, kBackground, 1.0f, 0);
   device->setRenderState(GFXRSZWriteEnable, true);
   renderGameWorld();
}

U32 LobbyRenderWindow::panAtCursor(const Point2I& cursor, const Point2I& extent)
{
   // The level direction from the camera to the pivot, so panning follows the view. For a forward
   // of (0, 1), right is (1, 0).
   Point3F forward(-mOrbitOffset.x, -mOrbitOffset.y, 0.0f);
   if (forward.len() > 0.0f)
      forward.normalize();
   const Point3F right(forward.y, -forward.x, 0.0f);
   // A fixed step per call, whatever the frame time: 0.032 * 75 = 2.4 units at the default speed.
   const F32 step = 0.032f * mPanSpeed;
   U32 bits = 0;
   // The four tests are independent, so a corner pans both ways: a cursor at (0, 0) gives PanLeft
   // | PanUp = 5.
   if (cursor.x <= 1)
   {
      mPivot -= right * step;
      bits |= PanLeft;
   }
   if (cursor.x > extent.x - 2)
   {
      mPivot += right * step;
      bits |= PanRight;
   }
   if (cursor.y <= 1)
   {
      mPivot += forward * step;
      bits |= PanUp;
   }
   if (cursor.y > extent.y - 2)
   {
      mPivot -= forward * step;
      bits |= PanDown;
   }
   // The bits report the edges touched even when the clamp undoes the movement.
   clampPivot();
   return bits;
}

void LobbyRenderWindow::setPanArea(const Box3F& area)
{
   mPanArea = area;
   mHasPanArea = true;
   clampPivot();
}

// Within the pan limit and, when there is one, the island's ground: a pivot
// beyond the island would let it leave the view.
void LobbyRenderWindow::clampPivot()
{
   for (U32 axis = 0; axis < 2; ++axis)
   {
      F32 low = -mPanLimit, high = mPanLimit;
      if (mHasPanArea)
      {
         // The two ranges are intersected: a limit of 120 and ground from -300 to 80 leave -120 to
         // 80.
         low = std::max(low, mPanArea.minExtents[axis]);
         high = std::min(high, mPanArea.maxExtents[axis]);
      }
      // Ranges that do not meet would break std::clamp, which needs low <= high. Ground from 150
      // to 200 with a limit of 120 gives 150 and 120, so the pivot is held midway at 135.
      if (low > high)
         low = high = 0.5f * (low + high);
      mPivot[axis] = std::clamp(mPivot[axis], low, high);
   }
}

void LobbyRenderWindow::edgePan(const Point2I& cursor, const Point2I& extent)
{
   const U32 bits = panAtCursor(cursor, extent);
   // Only the battle view defines the edge cursors; the lobby without it
   // keeps its own cursor rather than log a missing object every frame.
   if (bits && Sim::findObject("PlayGui"))
      Con::evaluatef("PlayGui.overrideMouseCursor(%d);", S32(bits));
   else if (!bits)
      Con::evaluate("Canvas.setCursor(\"DefaultCursor\");");
}

void LobbyRenderWindow::onRender(Point2I offset, const RectI& updateRect)
{
   if (GuiCanvas* canvas = Canvas)
   {
      // Cursor and extent are both the canvas's, so the edges are those of the screen. Panning
      // comes before the parent's render so that the pivot is settled when the frame is drawn.
      const Point2F cursor = canvas->getCursorPos();
      SimObjectPtr<LobbyRenderWindow> self(this);
      edgePan(Point2I(S32(cursor.x), S32(cursor.y)), canvas->getExtent());
      if (!self)
         return;
   }
   Parent::onRender(offset, updateRect);
}

// --- picking -----------------------------------------------------------------------------------------------------

bool LobbyRenderWindow::pick(const Point2I& point, RayInfo* info) const
{
   // From where the view was drawn: the camera object ticks toward the
   // object it follows and leaves that place between two frames.
   const Point3F start = getOrbitPosition();
   Point3F world;
   if (!screenToWorld(Point3F(F32(point.x), F32(point.y), -1.0f), world))
      return false;
   Point3F direction = world - start;
   if (direction.len() > 0.0001f)
      direction.normalize();
   return gClientContainer.castRay(start, start + direction * PickLength, PickMask, info);
}

bool LobbyRenderWindow::pickObject(const Point2I& point, const SceneObject* object, RayInfo* info) const
{
   const Point3F start = getOrbitPosition();
   Point3F world;
   if (!object || !screenToWorld(Point3F(F32(point.x), F32(point.y), -1.0f), world))
      return false;
   Point3F direction = world - start;
   if (direction.len() > 0.0001f)
      direction.normalize();
   Vector<RayInfo> hits;
   gClientContainer.castRayAll(start, start + direction * PickLength, PickMask, hits);
   const RayInfo* nearest = nullptr;
   // The hits share one segment, so the smallest t is the nearest. On a miss the caller's record
   // stays as it was.
   for (const RayInfo& hit : hits)
      if (hit.object == object && (!nearest || hit.t < nearest->t))
         nearest = &hit;
   if (nearest)
      *info = *nearest;
   return nearest != nullptr;
}

bool LobbyRenderWindow::pickThrough(const LobbyRenderWindow* window, const Point2I& point, RayInfo* info)
{
   // Reset first, because pick can return before the cast has written anything.
   info->face = -1;
   info->object = nullptr;
   return window && window->pick(point, info);
}

// --- mouse -----------------------------------------------------------------------------------------------------

void LobbyRenderWindow::on3DMouseDown(const Gui3DMouseEvent&)
{
   // Captured so that the release arrives here even if the cursor has left; releaseTo lets go
   // again.
   captureMouse();
}

void LobbyRenderWindow::on3DRightMouseDown(const Gui3DMouseEvent& event)
{
   mDragFrom = event.mousePoint;
}

// A right drag turns the camera at once: across the azimuth, down the
// declination (clamped as the orbit clamps it).
void LobbyRenderWindow::on3DRightMouseDragged(const Gui3DMouseEvent& event)
{
   const Point2I moved = event.mousePoint - mDragFrom;
   // Moving the start along makes each event count only the pixels since the last one.
   mDragFrom = event.mousePoint;
   // 350 degrees and 30 pixels give 365, then 5. fmod keeps the sign, so -10 needs the 360 added
   // below to become 350.
   F32 azimuth = std::fmod(mAzimuth * RadToDeg + F32(moved.x) * DragYawDegrees, 360.0f);
   if (azimuth < 0.0f)
      azimuth += 360.0f;
   mAzimuth = azimuth * DegToRad;
   mDeclination += F32(moved.y) * DragPitchDegrees * DegToRad;
   updateOrbitOffset();
}

void LobbyRenderWindow::releaseTo(const GuiEventInfo& event)
{
   // The parent hears of the release while the mouse is still captured, and its handler may delete
   // this window.
   SimObjectPtr<LobbyRenderWindow> self(this);
   if (GuiControl* parent = getParent())
      parent->onMouseUp(event);
   if (self)
      releaseMouse();
}

void LobbyRenderWindow::onMouseUp(const GuiEventInfo& event)
{
   releaseTo(event);
}

void LobbyRenderWindow::onRightMouseUp(const GuiEventInfo& event)
{
   // A right release takes the same path after the base class, so the parent gets onMouseUp for
   // either button.
   SimObjectPtr<LobbyRenderWindow> self(this);
   Parent::onRightMouseUp(event);
   if (self)
      releaseTo(event);
}

void LobbyRenderWindow::onMouseMove(const GuiEventInfo& event)
{
   if (GuiControl* parent = getParent())
      parent->onMouseMove(event);
}

bool LobbyRenderWindow::onMouseWheelUp(const GuiEventInfo&)
{
   // Only the target moves, and tick brings the zoom after it. Clamping needs mMinZoom <=
   // mMaxZoom.
   mTargetZoom = std::clamp(mTargetZoom - WheelStep, mMinZoom, mMaxZoom);
   return true;
}

bool LobbyRenderWindow::onMouseWheelDown(const GuiEventInfo&)
{
   // At the default maximum, 495 + 12.5 = 507.5 stops at 500.
   mTargetZoom = std::clamp(mTargetZoom + WheelStep, mMinZoom, mMaxZoom);
   return true;
}
} // namespace Thaumarchs
