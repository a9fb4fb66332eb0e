#include "gfx/texture/gfxTextureObject.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/ddsFile.h"

GFXTextureObject::GFXTextureObject(GFXDevice* device, GFXTextureProfile* profile)
    : mDevice(device), mProfile(profile)
{
}

// A back end's destructor calls kill first, while its own part still exists
// for the manager's freeTextureImpl.
GFXTextureObject::~GFXTextureObject()
{
   kill();
}

void GFXTextureObject::kill()
{
   if (mDead)
      return;
   if (mDevice)
   {
      if (GFXTextureManager* manager = mDevice->getTextureManager())
         manager->deleteTexture(this);
      mDevice->forgetTexture(this);
   }
   mBitmap.reset();
   mDDS.reset();
   mDead = true;
}
