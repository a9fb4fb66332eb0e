#include "gui/core/guiCanvas.h"

#include "core/color.h"
#include "gfx/gfxDevice.h"
#include "gfx/screenshot.h"
#include "math/mRect.h"

GuiCanvas* Canvas = nullptr;

// Until controls are drawn a frame is the device's part of it: the screen
// cleared to black, the screen drawing space set over it, and presented.
void GuiCanvas::drawFrame(bool preRenderOnly)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const Point2I size = device->getTargetSize();
   if (size.x <= 0 || size.y <= 0 || preRenderOnly)
      return;
   GFXDevice::setActive(0);
   device = GFXDevice::getActive();
   device->beginScene();
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                 ColorI(0, 0, 0, 255), 1.0f, 0);
   device->setClipRect(RectI(0, 0, size.x, size.y));
   // A screenshot asked for by script is taken from the finished frame.
   ScreenShot::capturePending();
   device->endScene();
   device->swapBuffers();
}

void GuiCanvas::repaint()
{
   if (GFXDevice::getActive())
      drawFrame(false);
}

bool GuiCanvas::routeInputEvent(const InputEvent&)
{
   return false;
}

void GuiCanvas::processMouseMoveEvent(const MouseMoveEvent& event)
{
   mLastCursorX = F32(event.xPos);
   mLastCursorY = F32(event.yPos);
}
