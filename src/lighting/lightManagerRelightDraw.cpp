// LightManager: the world editor's outline of the interiors that the next
// relight would light again (the relight filter, forced).
#include "lighting/lightManager.h"

#include "gfx/gfxDevice.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <vector>

void LightManager::renderRelightFilter(const std::function<bool(SceneObject*)>& ignored)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   static const ColorI kRelightColour(255, 0, 255, 255);
   std::vector<Box3F> boxes;
   for (SceneObject* object = gServerContainer.getFirstObject(); object;
        object = gServerContainer.getNextObject(object))
      if ((object->getType() & InteriorObjectType) && !ignored(object) &&
          relightFilterAllows(object->getWorldBox(), true))
         boxes.push_back(object->getWorldBox());
   for (const Box3F& box : boxes)
      device->drawWireCube((box.maxExtents - box.minExtents) * 0.5f, (box.minExtents + box.maxExtents) * 0.5f,
                           kRelightColour);
}
