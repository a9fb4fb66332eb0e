// LobbyRenderWindow: the 3D view the lobby shows its islands in. An orbit
// camera circles a pivot at a distance: it turns with inertia ("$advCamera::Yaw"
// and "::Pitch" feed the velocities, which lose 65 percent every 0.1 s),
// zooms with the wheel (the target moves by 12.5, the zoom follows by a
// tenth of the gap every 32 ms tick), pans while the cursor rests on a
// screen edge (within the pan limit and the island's ground, so that the
// island stays in view) and turns while the right button drags (half a
// degree of azimuth a pixel across, a third of a degree of declination a
// pixel down). The rendering camera is an AdvancedCamera following an
// invisible DummyObject; the window computes where it stands and looks.
//
// The single-player island map owns the one instance the lobby uses; other
// screens borrow it while shown. Clicks and hovers go to the parent control
// (the map), which picks through pick(). Main thread only; the scripts it
// evaluates ("Canvas.setCursor", "PlayGui.overrideMouseCursor") may delete
// it, so it holds itself by a safe pointer around them.
#pragma once

#include "game/editTSCtrl.h"
#include "platform/iTickable.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/battleview/dummyObject.h"

struct RayInfo;

namespace Thaumarchs
{
class LobbyRenderWindow : public EditTSCtrl, public virtual ITickable
{
public:
   typedef EditTSCtrl Parent;

   static constexpr F32 DegToRad = 0.017453292f;
   static constexpr F32 RadToDeg = 57.295776f;
   static constexpr F32 MinDeclination = 0.5f;
   static constexpr F32 MaxDeclination = 1.1f;
   static constexpr F32 WheelStep = 12.5f;
   static constexpr F32 ZoomSnap = 0.04f;
   static constexpr F32 ZoomFollow = 0.1f;
   static constexpr F32 FourThreeFov = 0.8975714f;
   static constexpr F32 PickLength = 10000.0f;
   static constexpr U32 PickMask = (1u << 0) | (1u << 29);
   // Degrees a right drag turns the camera per pixel.
   static constexpr F32 DragYawDegrees = 0.5f;
   static constexpr F32 DragPitchDegrees = 1.0f / 3.0f;

   // Edge-pan cursor bits.
   enum PanBits : U32
   {
      PanLeft = 1,
      PanRight = 2,
      PanUp = 4,
      PanDown = 8,
   };

   LobbyRenderWindow();

   // The camera's bounds of a tool's view.
   struct Limits
   {
      F32 panLimit;
      F32 maxZoom;
      F32 minZoom;
      F32 panSpeed;
   };
   // A new window of the extent at (0, 0) with the limits, registered and
   // added to parent; null (nothing left behind) when it cannot be
   // registered or scripts deleted it or the parent meanwhile.
   static LobbyRenderWindow* addToolView(GuiControl* parent, const Point2I& extent, const Limits& limits);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool queryCamera(CameraSetup& query) override;
   void drawWorld(const RectI& updateRect) override;

   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   bool onMouseWheelUp(const GuiEventInfo& event) override;
   bool onMouseWheelDown(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   void on3DMouseDown(const Gui3DMouseEvent& event) override;
   void on3DRightMouseDown(const Gui3DMouseEvent& event) override;
   void on3DRightMouseDragged(const Gui3DMouseEvent& event) override;

   void interpolate(F32) override {}
   // Audio listener at the camera; zoom smoothing.
   void tick() override;
   void advanceFrame(F32 seconds) override { advanceCamera(seconds); }
   // The orbit's per-frame step: script overrides and inputs, inertia,
   // the orbit offset from the angles and the zoom.
   virtual void advanceCamera(F32 seconds);

   // The lobby's start state of the camera.
   void resetCamera();
   // Casts from the camera through the screen point against static shapes
   // and units; the record gets the object, t and the material (face).
   bool pick(const Point2I& point, RayInfo* info) const;
   // The pick of the window, if there is one; without a hit the record's
   // object is null and its face -1.
   static bool pickThrough(const LobbyRenderWindow* window, const Point2I& point, RayInfo* info);
   // The pick through the screen point of that object alone: its nearest
   // hit, whatever lies in front of it.
   bool pickObject(const Point2I& point, const SceneObject* object, RayInfo* info) const;
   // With the last render's matrices; true when the depth lies in 0..1.
   bool projectToScreen(const Point3F& world, Point3F& screen) const { return project(world, screen); }
   // The ground the pivot keeps to besides the pan limit (x and y of the
   // box); the camera's reset forgets it.
   void setPanArea(const Box3F& area);
   // Lowers the zoom and its target to the new maximum when above it.
   void setMaxZoom(F32 distance);
   // Raises the zoom and its target to the new minimum when below it.
   void setMinZoom(F32 distance);
   // Pans the pivot for a cursor at cursor on a canvas of extent; the
   // cursor bits of the edges touched.
   U32 panAtCursor(const Point2I& cursor, const Point2I& extent);
   // A frame's edge panning: pans and shows the edge's cursor. Its script
   // may delete this window.
   void edgePan(const Point2I& cursor, const Point2I& extent);
   // The view angle for a screen of width x height that keeps the 4:3
   // vertical angle of fov.
   static F32 fieldOfView(F32 fov, F32 width, F32 height);
   // Camera to world for a camera at position looking at target (+z up).
   static MatrixF lookAt(const Point3F& position, const Point3F& target);

   AdvancedCamera* getCamera() const { return mCamera; }
   DummyObject* getDummy() const { return mDummy; }
   Point3F getOrbitPosition() const { return mPivot + mOrbitOffset; }

   SimObjectPtr<DummyObject> mDummy;
   SimObjectPtr<AdvancedCamera> mCamera;
   Point3F mOrbitOffset{0.0f, 200.0f, 200.0f * 200.0f * 0.01f - 10.0f};
   Point3F mPivot{0.0f, 0.0f, 0.0f};
   F32 mPanLimit = 120.0f;
   F32 mMaxZoom = 500.0f;
   F32 mMinZoom = 50.0f;
   F32 mZoom = 200.0f;
   F32 mTargetZoom = 200.0f;
   F32 mPanSpeed = 75.0f;
   F32 mAzimuth = 0.0f;
   F32 mDeclination = 0.0f;
   F32 mYawVelocity = 45.0f;
   F32 mPitchVelocity = 30.0f;
   F32 mFov = FourThreeFov;

private:
   void clampPivot();
   bool mHasPanArea = false;
   Box3F mPanArea;
   Point2I mDragFrom{0, 0};

   void updateOrbitOffset();
   void placeCamera();
   // Hands a mouse release to the parent and lets the mouse go.
   void releaseTo(const GuiEventInfo& event);
   void makeCameraObjects();
};
} // namespace Thaumarchs
