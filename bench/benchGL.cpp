#include "benchGL.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "gfx/GL/gfxGLDevice.h"

namespace
{
struct BenchDevice
{
   GFXGLDevice* device = nullptr;

   BenchDevice()
   {
      StringTable::create();
      Con::init();
      GFXTextureManager::init();
      device = new GFXGLDevice(0);
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      GFXVideoMode mode;
      mode.width = mode.height = 64;
      device->init(mode);
   }
   ~BenchDevice()
   {
      GFXDevice::destroyAll();
      Con::shutdown();
   }
};
} // namespace

GFXGLDevice* benchGLDevice()
{
   static BenchDevice bench;
   return bench.device;
}
