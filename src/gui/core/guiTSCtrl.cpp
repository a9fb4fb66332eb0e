// GuiTSCtrl: the camera, frustum and viewport of a 3D view's frame, and
// picking with the state of the last frame.
#include "gui/core/guiTSCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

IMPLEMENT_CONOBJECT(GuiTSCtrl);

S32 GuiTSCtrl::smFrameCount = 0;

namespace
{
constexpr F32 kDegreesToRadians = 3.14159265358979f / 180.0f;
} // namespace

GuiTSCtrl::GuiTSCtrl() = default;

void GuiTSCtrl::registerFields()
{
   Parent::registerFields();
   addField("cameraZRot", TypeF32, Offset(mCameraZRot, GuiTSCtrl));
   addField("forceFOV", TypeF32, Offset(mForceFOV, GuiTSCtrl));
   Con::addVariable("$TSControl::frameCount", TypeS32, &smFrameCount);
}

bool GuiTSCtrl::queryCamera(CameraSetup&)
{
   return false;
}

void GuiTSCtrl::drawWorld(const RectI&) {}

void GuiTSCtrl::drawOverlay(const Point2I&, const RectI&) {}

void GuiTSCtrl::onPreRender()
{
   invalidate();
}

bool GuiTSCtrl::onWake()
{
   mViewDrawn = false;
   return Parent::onWake();
}

void GuiTSCtrl::setVisible(bool visible)
{
   if (visible && !mVisible)
      mViewDrawn = false;
   Parent::setVisible(visible);
}

void GuiTSCtrl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   if (newPosition != mBounds.point || newExtent != mBounds.extent)
      mViewDrawn = false;
   Parent::resize(newPosition, newExtent);
}

void GuiTSCtrl::frustumFor(const CameraSetup& camera, const Point2I& extent, const Point2I& offset,
                           const RectI& updateRect, F32& left, F32& right, F32& bottom, F32& top)
{
   const F32 width = F32(extent.x), height = F32(extent.y);
   const F32 dx = F32(updateRect.point.x - offset.x), dy = F32(updateRect.point.y - offset.y);
   const F32 a = camera.nearPlane * std::tan(camera.fov / 2.0f);
   const F32 c = a * height / width;
   left = dx * 2.0f * a / width - a;
   right = (dx + F32(updateRect.extent.x)) * 2.0f * a / width - a;
   top = c - dy * 2.0f * c / height;
   bottom = c - (dy + F32(updateRect.extent.y)) * 2.0f * c / height;
}

bool GuiTSCtrl::queryViewCamera(CameraSetup& camera)
{
   if (!queryCamera(camera))
      return false;
   if (mForceFOV != 0.0f)
      camera.fov = mForceFOV * kDegreesToRadians;
   if (mCameraZRot != 0.0f)
      camera.cameraMatrix.mul(MatrixF(EulerF(0.0f, 0.0f, mCameraZRot * kDegreesToRadians)));
   return true;
}

bool GuiTSCtrl::refreshStaleView()
{
   // A camera query that picks through this view asks nothing again.
   if (mViewDrawn || mRefreshingView)
      return true;
   if (mBounds.extent.x <= 0 || mBounds.extent.y <= 0)
      return false;
   mRefreshingView = true;
   CameraSetup camera;
   const bool known = queryViewCamera(camera);
   mRefreshingView = false;
   if (!known)
      return false;
   mLastCameraQuery = camera;
   const Point2I offset = localToGlobalCoord(Point2I(0, 0));
   const RectI whole(offset, mBounds.extent);
   F32 left, right, bottom, top;
   frustumFor(camera, mBounds.extent, offset, whole, left, right, bottom, top);
   mSaveProjection = GFXDevice::makeFrustumMatrix(left, right, bottom, top, camera.nearPlane, camera.farPlane);
   mSaveModelview = camera.cameraMatrix;
   mSaveModelview.inverse();
   mSaveViewport = whole;
   return true;
}

namespace
{
// At most this many opaque rectangles are looked at a frame.
constexpr size_t kMaxOpaqueCovers = 256;

// The screen rectangles the opaque descendants cover, each clipped as
// drawChildren clips it, through the children drawn plainly.
void collectOpaqueCovers(GuiControl& parent, const Point2I& offset, const RectI& clip,
                         std::vector<RectI>& covers)
{
   for (SimSet::iterator it = parent.begin(); it != parent.end(); ++it)
   {
      auto* child = dynamic_cast<GuiControl*>(*it);
      Point2I childOffset;
      RectI childClip;
      if (!child || !GuiControl::placeChild(*child, offset, clip, childOffset, childClip))
         continue;
      if (child->coversItsRectOpaquely())
      {
         if (covers.size() >= kMaxOpaqueCovers)
            return;
         covers.push_back(childClip);
      }
      if (child->drawsChildrenPlainly())
         collectOpaqueCovers(*child, childOffset, childClip, covers);
   }
}

// Whether the row y is covered from left to right (exclusive) by the covers.
bool rowCovered(const std::vector<RectI>& covers, S32 y, S32 left, S32 right)
{
   std::vector<std::pair<S32, S32>> spans;
   for (const RectI& c : covers)
      if (c.point.y <= y && y < c.point.y + c.extent.y)
         spans.emplace_back(c.point.x, c.point.x + c.extent.x);
   std::sort(spans.begin(), spans.end());
   S32 reached = left;
   for (const auto& [from, to] : spans)
   {
      if (from > reached)
         break;
      reached = std::max(reached, to);
   }
   return reached >= right;
}
} // namespace

RectI GuiTSCtrl::worldRectOf(const Point2I& offset, const RectI& updateRect)
{
   std::vector<RectI> covers;
   collectOpaqueCovers(*this, offset, updateRect, covers);
   if (covers.empty())
      return updateRect;
   const S32 left = updateRect.point.x, right = left + updateRect.extent.x;
   S32 top = updateRect.point.y, bottom = top + updateRect.extent.y;
   // Rows between two successive edges of the covers are covered alike:
   // the bands are tried from each end inwards, up to the first one left
   // uncovered.
   std::vector<S32> edges;
   for (const RectI& c : covers)
   {
      edges.push_back(c.point.y);
      edges.push_back(c.point.y + c.extent.y);
   }
   std::sort(edges.begin(), edges.end());
   edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
   for (auto edge = edges.rbegin(); edge != edges.rend() && bottom > top; ++edge)
   {
      const S32 bandTop = std::max(*edge, top);
      if (bandTop >= bottom)
         continue;
      if (!rowCovered(covers, bandTop, left, right))
         break;
      bottom = bandTop;
   }
   for (auto edge = edges.begin(); edge != edges.end() && bottom > top; ++edge)
   {
      const S32 bandBottom = std::min(*edge, bottom);
      if (bandBottom <= top)
         continue;
      if (!rowCovered(covers, bandBottom - 1, left, right))
         break;
      top = bandBottom;
   }
   return RectI(left, top, right - left, std::max(bottom - top, 0));
}

void GuiTSCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !queryViewCamera(mLastCameraQuery))
      return;
   CameraSetup& camera = mLastCameraQuery;
   // A view without width or height has no frustum to draw.
   if (mBounds.extent.x <= 0 || mBounds.extent.y <= 0)
      return;

   // The world where it shows; with none showing, the frustum and saved
   // state are those of the whole update rectangle, and no world is drawn.
   const RectI worldRect = worldRectOf(offset, updateRect);
   const bool worldShows = worldRect.extent.y > 0;
   const RectI& viewRect = worldShows ? worldRect : updateRect;
   F32 left, right, bottom, top;
   frustumFor(camera, mBounds.extent, offset, viewRect, left, right, bottom, top);
   device->setViewport(viewRect);
   device->setFrustum(left, right, bottom, top, camera.nearPlane, camera.farPlane);
   if (gClientSceneGraph)
      gClientSceneGraph->setVisibleDistance(camera.farPlane);
   MatrixF world = camera.cameraMatrix;
   world.inverse();
   device->setWorldMatrix(world);
   mSaveProjection = device->getProjectionMatrix();
   mSaveModelview = device->getWorldMatrix();
   mSaveViewport = viewRect;
   mViewDrawn = true;

   if (worldShows)
   {
      mDRLSystem.beginFrame(worldRect.point, worldRect.extent);
      drawWorld(worldRect);
      mDRLSystem.endFrame();
   }
   device->disableShaders();
   drawOverlay(offset, updateRect);
   drawChildren(offset, updateRect);
   ++smFrameCount;
}

// Picks and projections are questions, not changes: a stale view brings
// its saved state up to date first, whoever asks.
bool GuiTSCtrl::project(const Point3F& point, Point3F& screen) const
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return false;
   const_cast<GuiTSCtrl*>(this)->refreshStaleView();
   device->project(screen, point, mSaveModelview, mSaveProjection, mSaveViewport);
   return screen.z >= 0.0f && screen.z <= 1.0f;
}

bool GuiTSCtrl::screenToWorld(const Point3F& screen, Point3F& point) const
{
   GFXDevice* device = GFXDevice::getActive();
   const_cast<GuiTSCtrl*>(this)->refreshStaleView();
   if (device)
      device->unproject(point, screen, mSaveModelview, mSaveProjection, mSaveViewport);
   return true;
}

// --- script methods ----------------------------------------------------------------------------

// "x y depth": where a world point stands on the screen as of the last
// render; "" when it lies outside the near and far planes.
ConsoleMethod(GuiTSCtrl, project, const char*, 3, 3, "(\"x y z\")")
{
   Point3F world(0.0f, 0.0f, 0.0f);
   std::sscanf(argv[2], "%f %f %f", &world.x, &world.y, &world.z);
   Point3F screen;
   if (!object->project(world, screen))
      return "";
   char* out = Con::getReturnBuffer(64);
   std::snprintf(out, 64, "%g %g %g", screen.x, screen.y, screen.z);
   return out;
}
