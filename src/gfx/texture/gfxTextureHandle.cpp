/*
 * Fills texture handles from a file, a bitmap, DDS data or a bare size by asking the active
 * device's manager for a texture. The constructors go through the setters, and each setter ends in
 * hold, which stores the result and reports whether there is one. A failed setter therefore leaves
 * the handle empty instead of keeping its earlier texture.
 */
#include "gfx/texture/gfxTextureHandle.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/ddsFile.h"

namespace
{
GFXTextureManager* activeManager()
{
   GFXDevice* device = GFXDevice::getActive();
   return device ? device->getTextureManager() : nullptr;
}
} // namespace

GFXTexHandle::GFXTexHandle(const char* fileName, GFXTextureProfile* profile)
{
   setFromFile(fileName, profile);
}

GFXTexHandle::GFXTexHandle(GBitmap* bitmap, GFXTextureProfile* profile, bool deleteBitmap)
{
   setFromBitmap(bitmap, profile, deleteBitmap);
}

GFXTexHandle::GFXTexHandle(U32 width, U32 height, GFXFormat format, GFXTextureProfile* profile)
{
   setBlank(width, height, format, profile);
}

bool GFXTexHandle::hold(GFXTextureObject* object)
{
   // Calls the base operator by name, because a plain assignment would pick this class's
   // operator=, which calls hold again without end.
   StrongRefPtr<GFXTextureObject>::operator=(object);
   return object != nullptr;
}

GFXTexHandle& GFXTexHandle::operator=(GFXTextureObject* object)
{
   hold(object);
   return *this;
}

bool GFXTexHandle::setFromFile(const char* fileName, GFXTextureProfile* profile)
{
   GFXTextureManager* manager = activeManager();
   return hold(manager && fileName && *fileName ? manager->createFromFile(fileName, profile)
                                                : nullptr);
}

bool GFXTexHandle::setFromBitmap(GBitmap* bitmap, GFXTextureProfile* profile, bool deleteBitmap)
{
   GFXTextureManager* manager = activeManager();
   if (manager && bitmap)
      return hold(manager->createFromBitmap(bitmap, profile, deleteBitmap));
   // No manager took the bitmap over, so the caller's handing over is honoured here.
   if (deleteBitmap)
      delete bitmap;
   return hold(nullptr);
}

bool GFXTexHandle::setFromDDS(DDSFile* dds, GFXTextureProfile* profile, bool deleteDDS)
{
   GFXTextureManager* manager = activeManager();
   if (manager && dds)
      return hold(manager->createFromDDS(dds, profile, deleteDDS));
   if (deleteDDS)
      delete dds;
   return hold(nullptr);
}

bool GFXTexHandle::setBlank(U32 width, U32 height, GFXFormat format, GFXTextureProfile* profile)
{
   GFXTextureManager* manager = activeManager();
   return hold(manager ? manager->createBlank(width, height, format, profile) : nullptr);
}

GBitmap* GFXTexHandle::getBitmap() const
{
   return get() ? get()->getBitmap() : nullptr;
}

void GFXTexHandle::refresh()
{
   // The texture's own device is asked, not the active one that the setters use.
   GFXTextureObject* texture = get();
   GFXTextureManager* manager =
       texture && texture->getDevice() ? texture->getDevice()->getTextureManager() : nullptr;
   if (manager && !texture->isDead())
      manager->refreshTexture(texture);
}
