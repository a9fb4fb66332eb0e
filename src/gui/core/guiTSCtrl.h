// GuiTSCtrl: the base of every 3D view. Each frame it asks the subclass for
// a camera (queryCamera), sets up the viewport, frustum and world matrix for
// the part of the view being drawn, lets the subclass draw the world
// (drawWorld) and then draws its children over it. Rows at the bottom or
// top that opaque children cover from edge to edge (a battle screen's main
// panel) are left out of the world's part: nobody would see them. The
// matrices and the viewport of the last render are kept for picking
// (project and screenToWorld); before the first render they are the
// identity and 0 0 4096 3072.
//
// "$TSControl::frameCount" counts the 3D-view frames drawn; the script
// method project("x y z") answers a world point's screen place ("x y depth",
// "" off the planes). Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "lighting/lxDRLSystem.h"
#include "math/mMatrix.h"

// What a 3D view draws from: planes, field of view (radians) and the
// camera's transform (camera to world); the object the view is from, when
// it has one.
class SimObject;
struct CameraSetup
{
   SimObject* object = nullptr;
   F32 nearPlane = 0.1f;
   F32 farPlane = 500.0f;
   F32 fov = 0.0f;
   MatrixF cameraMatrix;
};

class GuiTSCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiTSCtrl();
   DECLARE_CONOBJECT(GuiTSCtrl);
   static void registerFields();

   void onRender(Point2I offset, const RectI& updateRect) override;
   // A 3D view is redrawn every frame.
   void onPreRender() override;
   // Each makes the saved view stale until the next frame.
   bool onWake() override;
   void setVisible(bool visible) override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;

   // The camera to draw from; false draws nothing, not even the children.
   virtual bool queryCamera(CameraSetup& query);
   // Draws the world into the update rectangle; the base draws nothing.
   virtual void drawWorld(const RectI& updateRect);
   // Draws over the world and under the children. The device still holds
   // the world's matrices: a screen-space overlay sets its clip rectangle
   // first. The base draws nothing.
   virtual void drawOverlay(const Point2I& offset, const RectI& updateRect);

   // A world point on the screen as of the last render; true when its depth
   // lies in 0..1.
   bool project(const Point3F& point, Point3F& screen) const;
   // A screen point with depth back into the world as of the last render.
   bool screenToWorld(const Point3F& screen, Point3F& point) const;
   // Whether the saved matrices are those of a frame drawn since the view
   // was last woken, shown or resized.
   bool isViewDrawn() const { return mViewDrawn; }

   // The part of the update rectangle the world is drawn into: without the
   // rows at its bottom and top that the opaque children (found through
   // children drawn plainly) cover from edge to edge. Empty when they
   // cover it all.
   RectI worldRectOf(const Point2I& offset, const RectI& updateRect);

   // The frustum of the part of the view an update rectangle covers.
   static void frustumFor(const CameraSetup& camera, const Point2I& extent, const Point2I& offset,
                          const RectI& updateRect, F32& left, F32& right, F32& bottom, F32& top);

   const CameraSetup& getLastCameraQuery() const { return mLastCameraQuery; }
   const MatrixF& getSavedWorldMatrix() const { return mSaveModelview; }
   const MatrixF& getSavedProjection() const { return mSaveProjection; }
   const RectI& getSavedViewport() const { return mSaveViewport; }
   static S32 getFrameCount() { return smFrameCount; }

protected:
   // The camera query with the forced field of view and the z turn applied;
   // false without a camera.
   bool queryViewCamera(CameraSetup& camera);
   // The saved matrices and viewport as a frame of the whole view would set
   // them now, unless a frame was drawn since the view went stale; false
   // when there is no camera to compute them from.
   bool refreshStaleView();

   F32 mCameraZRot = 0.0f;
   F32 mForceFOV = 0.0f;
   lxDRLSystem mDRLSystem;
   CameraSetup mLastCameraQuery;
   MatrixF mSaveModelview;
   MatrixF mSaveProjection;
   RectI mSaveViewport{0, 0, 4096, 3072};
   bool mViewDrawn = false;
   bool mRefreshingView = false;

   static S32 smFrameCount;
};
