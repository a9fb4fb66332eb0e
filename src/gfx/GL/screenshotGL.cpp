/*
 * Reads the active OpenGL device's back buffer into a bitmap and passes it to writePending, or
 * drops the request with a console error.
 */
#include "gfx/GL/screenshotGL.h"

#include "console/console.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"

void ScreenShotGL::captureStandard()
{
   // The cast gives null both without an active device and with one of another back end.
   auto* device = dynamic_cast<GFXGLDevice*>(GFXDevice::getActive());
   if (!device)
   {
      mPending = false;
      Con::errorf("screenShot - there is no OpenGL device to read.");
      return;
   }
   const GFXVideoMode& mode = device->getCurrentVideoMode();
   GBitmap bitmap;
   if (mode.width <= 0 || mode.height <= 0 ||
       !bitmap.allocateBitmap(U32(mode.width), U32(mode.height), false, GFXFormatR8G8B8) ||
       !device->readBackBuffer(&bitmap))
   {
      mPending = false;
      Con::errorf("screenShot - the back buffer could not be read.");
      return;
   }
   writePending(bitmap);
}
