// EditTSCtrl: the base of every 3D view that picks in the world (the
// editors, the battle view, the lobby island window, the model viewer and
// the hero window). It looks through the server connection's camera (near
// plane 0.1, far plane "$pref::Editor::visibleDistance" but at least 50, 90
// degrees), draws the client scene on grey, lets every object of
// "MissionGroup" draw its editor decorations through its script method
// "onEditorRender" (view id, selected, expanded) and turns every GUI mouse
// event into a 3D mouse event: the screen point plus the unit ray from the
// camera through it, handed to the 3D mouse operations subclasses override.
//
// Right mouse pass-through: after a right press on a view whose profile
// takes the keyboard focus the mouse is locked (hidden, movement as axis
// events), the canvas cursor off and the view first responder; the right
// button's release unlocks it and turns the cursor back on.
//
// The camera of the last query is kept process-wide: rays made while no
// camera answers start from it. Main thread only; "onEditorRender" may
// delete any object: the walk holds them by safe pointers.
#pragma once

#include "gui/core/guiTSCtrl.h"
#include "math/mPoint.h"

class GuiCursor;

// A GUI mouse event with the camera position and the unit direction from
// it through the mouse point.
struct Gui3DMouseEvent : GuiEventInfo
{
   Point3F vec{0, 0, 0};
   Point3F pos{0, 0, 0};
};

class EditTSCtrl : public GuiTSCtrl
{
public:
   typedef GuiTSCtrl Parent;
   static constexpr F32 MinVisibleDistance = 50.0f;

   EditTSCtrl();
   DECLARE_CONOBJECT(EditTSCtrl);
   static void registerFields();

   bool onAdd() override;
   bool queryCamera(CameraSetup& query) override;
   void drawWorld(const RectI& updateRect) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   void onRightMouseDragged(const GuiEventInfo& event) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent) override;
   // Ends the right-mouse pass-through on the right button's release; never
   // consumes the event.
   bool onInputEvent(const InputEvent& event) override;

   // --- for subclasses ---------------------------------------------------------------------
   virtual void refreshGuiInfo() {}
   // Decorations over the drawn scene: called with vertex-colour overlay
   // states (setBlendedOverlayStates), whatever it sets is undone after.
   virtual void renderScene(const RectI&) {}
   virtual void on3DMouseUp(const Gui3DMouseEvent&) {}
   virtual void on3DMouseDown(const Gui3DMouseEvent&) {}
   virtual void on3DMouseMove(const Gui3DMouseEvent&) {}
   virtual void on3DMouseDragged(const Gui3DMouseEvent&) {}
   virtual void on3DMouseEnter(const Gui3DMouseEvent&) {}
   virtual void on3DMouseLeave(const Gui3DMouseEvent&) {}
   virtual void on3DRightMouseDown(const Gui3DMouseEvent&) {}
   virtual void on3DRightMouseUp(const Gui3DMouseEvent&) {}
   virtual void on3DRightMouseDragged(const Gui3DMouseEvent&) {}
   virtual void get3DCursor(GuiCursor*& cursor, bool& visible, const Gui3DMouseEvent&)
   {
      cursor = nullptr;
      visible = true;
   }

   // The GUI event with the ray from the last camera through its point.
   void make3DMouseEvent(Gui3DMouseEvent& out, const GuiEventInfo& event);
   const Gui3DMouseEvent& getLastEvent() const { return mLastEvent; }
   bool isRenderingDecorations() const { return mRenderingDecorations; }

   // The camera of the last query of any editor view.
   static const MatrixF& getCameraMatrix() { return smCamMatrix; }
   static const Point3F& getCameraPosition() { return smCamPos; }
   static F32 getVisibleDistance();

protected:
   // Views with a camera of their own keep it as the last camera of any view.
   static void rememberCamera(const MatrixF& camera)
   {
      smCamMatrix = camera;
      smCamPos = camera.getPosition();
   }

   Gui3DMouseEvent mLastEvent;
   bool mRenderMissionArea = true;
   ColorI mMissionAreaFillColor{255, 0, 0, 20};
   ColorI mMissionAreaFrameColor{255, 0, 0, 128};
   // Settings of the script drawing methods, which draw nothing here.
   ColorI mConsoleFrameColor{255, 0, 0, 255};
   ColorI mConsoleFillColor{255, 0, 0, 120};
   S32 mConsoleSphereLevel = 1;
   S32 mConsoleCircleSegments = 32;
   S32 mConsoleLineWidth = 1;
   bool mRenderingDecorations = false;
   bool mRightMousePassThrough = true;

private:
   // Calls "onEditorRender" on every object of the mission group and its
   // subgroups; false when a callback deleted this view.
   bool renderDecorations();

   static MatrixF smCamMatrix;
   static Point3F smCamPos;
};
