// CustomizeWindow: the 3D view of the army screens' hero models, named
// "CustomizeWindow" when added. The hero window (ThaumarchWindow) sizes it
// to the whole screen; the hero equipment pane and the customisation pane
// steer it by writing its goal point, target point, rotation and distance
// factor. The camera orbits the target at 15 x the distance factor (0.4 to
// 2.2, the mouse wheel steps it by 0.1); every 32 ms tick the target glides
// toward the goal by at most one unit. Main thread only.
#pragma once

#include "game/editTSCtrl.h"
#include "math/mMatrix.h"
#include "platform/iTickable.h"

namespace Thaumarchs
{
class CustomizeWindow : public EditTSCtrl, public virtual ITickable
{
public:
   typedef EditTSCtrl Parent;

   static constexpr F32 BaseOrbitDistance = 15.0f;
   static constexpr F32 MinDistanceFactor = 0.4f;
   static constexpr F32 MaxDistanceFactor = 2.2f;
   static constexpr F32 WheelStep = 0.1f;
   static constexpr F32 FieldOfView = 0.8975714f;

   CustomizeWindow();

   bool onAdd() override;
   void onRemove() override;
   bool queryCamera(CameraSetup& query) override;
   void drawWorld(const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo&) override {}
   void onMouseDragged(const GuiEventInfo&) override {}
   bool onMouseWheelUp(const GuiEventInfo& event) override;
   bool onMouseWheelDown(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   void onRightMouseDragged(const GuiEventInfo&) override {}
   void on3DMouseDown(const Gui3DMouseEvent& event) override;

   void interpolate(F32) override {}
   // The target's glide toward the goal.
   void tick() override;
   void advanceFrame(F32) override {}

   // The camera distance the next query uses (15 x the factor).
   F32 orbitDistance() const { return BaseOrbitDistance * mDistanceFactor; }

   MatrixF mCameraMatrix;
   Point3F mRotation{0.0f, 0.0f, -3.1415f};
   Point3F mCameraPosition{0.0f, -10.0f, 10.0f};
   Point3F mTarget{0.0f, 0.0f, 4.0f};
   Point3F mGoal{0.0f, 0.0f, 4.0f};
   F32 mGlideStep = 1.0f;
   F32 mOrbitDist = 20.0f;
   F32 mBaseOrbitDist = BaseOrbitDistance;
   F32 mDistanceFactor = 1.0f;
   bool mRightDragEnabled = true;
   bool mLeftDragEnabled = true;

private:
   // The values every window starts from (its onAdd).
   void resetView();
   bool canCapture(bool enabled) const { return enabled && mActive && mVisible && mAwake; }
};
} // namespace Thaumarchs
