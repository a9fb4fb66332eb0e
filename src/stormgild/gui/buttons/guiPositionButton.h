// GuiPositionButton: the battle event list's small picture button that
// sends the battle camera to the event's world position when clicked. Over
// its icon it draws a highlight while the cursor is inside, a depressed
// picture while pressed, and a frame on top.
//
// A position of (0, 0, 0) (the one a script-created button has) moves no
// camera. The camera is reached through sendCameraTo, which the battle view
// installs while a battle camera exists; without it a click changes only
// the button's look.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "math/mPoint.h"

#include <functional>

namespace Thaumarchs
{
class GuiPositionButton : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;

   enum State
   {
      Idle = 0,
      MouseInside = 1,
      Pressed = 2,
   };

   GuiPositionButton() = default;
   explicit GuiPositionButton(const Point3F& target) : mTargetPosition(target) {}
   DECLARE_CONOBJECT(GuiPositionButton);

   // The icon (no resize) and the three fixed pictures.
   void loadImages(const char* bitmapName);
   S32 getState() const { return mState; }
   const Point3F& getTargetPosition() const { return mTargetPosition; }

   // Moves the battle camera's target; empty while there is no battle camera.
   static std::function<void(const Point3F&)> sendCameraTo;

   bool onWake() override;
   void onSleep() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseEnterArea(const GuiEventInfo&) override { mState = MouseInside; }
   void onMouseLeaveArea(const GuiEventInfo&) override { mState = Idle; }

private:
   Point3F mTargetPosition{0.0f, 0.0f, 0.0f};
   GFXTexHandle mHilightTexture;
   GFXTexHandle mDepressedTexture;
   GFXTexHandle mFrameTexture;
   S32 mState = Idle;
};
} // namespace Thaumarchs
