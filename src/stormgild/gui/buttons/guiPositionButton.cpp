/*
 * Draws a clickable icon with state pictures over it and, on release, hands its target position to
 * a shared camera callback. Waking resets the state and loads the pictures; sleeping lets the
 * three fixed ones go. The mouse handlers record the look in mState, which onRender reads to pick
 * the overlay.
 */
#include "stormgild/gui/buttons/guiPositionButton.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/buttons/kitButtonLook.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPositionButton);

// One function is shared by all the buttons; onMouseUp tests it first because calling an empty
// std::function throws.
std::function<void(const Point3F&)> GuiPositionButton::sendCameraTo;

namespace
{
const char* const kPositionHilightPicture = "vexa/client/gui/images/button_hilight";
const char* const kPositionDepressedPicture = "vexa/client/gui/images/button_depressed";
const char* const kPositionFramePicture =
    "vexa/client/gui/precautions/precaution_button_frame_default";
} // namespace

void GuiPositionButton::loadImages(const char* bitmapName)
{
   setBitmap(bitmapName, false);
   loadKitTexture(mHilightTexture, kPositionHilightPicture);
   loadKitTexture(mDepressedTexture, kPositionDepressedPicture);
   loadKitTexture(mFrameTexture, kPositionFramePicture);
   invalidate();
}

bool GuiPositionButton::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // A press or hover cut off by sleep must not survive into the next wake.
   mState = Idle;
   setActive(true);
   loadImages(mBitmapName);
   return true;
}

void GuiPositionButton::onSleep()
{
   mHilightTexture = nullptr;
   mDepressedTexture = nullptr;
   mFrameTexture = nullptr;
   Parent::onSleep();
}

void GuiPositionButton::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiPositionButton> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // Opaque white shows the pictures in their own colours, whatever modulation the children's
   // drawing left behind.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   const auto draw = [&](GFXTextureObject* texture)
   {
      if (texture)
         device->drawBitmapInRect(texture, RectI(offset, mBounds.extent));
   };
   if (mState == MouseInside)
      draw(mHilightTexture);
   else if (mState == Pressed)
      draw(mDepressedTexture);
   draw(mFrameTexture);
}

void GuiPositionButton::onMouseDown(const GuiEventInfo& event)
{
   Parent::onMouseDown(event);
   mState = Pressed;
}

void GuiPositionButton::onMouseUp(const GuiEventInfo& event)
{
   Parent::onMouseUp(event);
   const Point3F& p = mTargetPosition;
   // One non-zero component is enough: (0, 0, 5) moves the camera.
   if ((p.x != 0.0f || p.y != 0.0f || p.z != 0.0f) && sendCameraTo)
      sendCameraTo(p);
   // The highlight returns only if the cursor is still in the hover chain.
   mState = mInHoverChain ? MouseInside : Idle;
}
} // namespace Thaumarchs
