/*
 * Answers the camera query from the stored camera and, after drawing the world, sets the clip to
 * the update area.
 */
#include "benchOutdoor.h"

#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"

IMPLEMENT_CONOBJECT(BenchView);

bool BenchView::queryCamera(CameraSetup& query)
{
   query = camera;
   return true;
}

void BenchView::drawWorld(const RectI& updateRect)
{
   renderGameWorld();
   if (GFXDevice* device = GFXDevice::getActive())
      device->setClipRect(updateRect);
}
