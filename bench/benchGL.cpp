#include "benchGL.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/GL/gfxGLTextureObject.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platformPosix/posixMemory.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>

namespace
{
struct BenchDevice
{
   GFXGLDevice* device = nullptr;

   BenchDevice()
   {
      // Without the driver's shader cache on disk: with it, a program met by
      // an earlier run (or earlier in this one) links from the cache, and the
      // figures of compiles and first draws would depend on what ran before.
      setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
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

BenchScene::BenchScene(U32 frameWidth, U32 frameHeight, U32 width, U32 height, ColorI (*colour)(U32 x, U32 y))
    : device(benchGLDevice()), targetWidth(frameWidth), targetHeight(frameHeight)
{
   target = GFXTexHandle(targetWidth, targetHeight, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   GBitmap* bitmap = new GBitmap(width, height, false, GFXFormatR8G8B8A8);
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
         bitmap->setColor(x, y, colour(x, y));
   texture = GFXTexHandle(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   // Read back once before any drawing: the driver draws into a target
   // that never was read back several times slower than into one that was,
   // so every scene starts from the same state whatever ran before.
   {
      std::vector<U8> pixels(size_t(targetWidth) * targetHeight * 4);
      glGetTextureImage(static_cast<GFXGLTextureObject*>(target.get())->getGLName(), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
   }
}

BenchScene::~BenchScene()
{
   target = nullptr;
   texture = nullptr;
}

void BenchScene::begin()
{
   device->setRenderTarget(target);
   device->setClipRect(RectI(0, 0, S32(targetWidth), S32(targetHeight)));
   device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0), 1.0f, 0);
   device->setupFixedFunction2D();
   device->setRenderState(GFXRSZEnable, 0);
}

void useClientHeap()
{
   mallopt(M_MMAP_THRESHOLD, static_cast<int>(PosixMemory::HeapBlockLimit));
   mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * PosixMemory::HeapBlockLimit));
}
