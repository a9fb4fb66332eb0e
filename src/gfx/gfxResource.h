// GFXResource: anything a device made that holds hardware memory (vertex and
// primitive buffers, cube maps). Each links itself into its device's resource
// list, so that the device can release every hardware copy before a reset
// (zombify) and make them again afterwards (resurrect). Textures have their
// own list in the texture manager.
//
// A resource may outlive its device (a handle kept past shutdown): the
// device's destructor then clears the resource's device pointer and the
// resource no longer touches it.
#pragma once

#include "platform/types.h"

class GFXDevice;

class GFXResource
{
public:
   GFXResource() = default;
   GFXResource(const GFXResource&) = delete;
   GFXResource& operator=(const GFXResource&) = delete;
   // Leaves the device's list.
   virtual ~GFXResource();

   // Releases the hardware copy before a device reset / makes it again after.
   virtual void zombify() = 0;
   virtual void resurrect() = 0;
   // A short description for resource dumps.
   virtual const char* describeSelf() const { return ""; }

   // Null once the device is gone.
   GFXDevice* getOwningDevice() const { return mOwningDevice; }
   GFXResource* getNextResource() const { return mNextResource; }

protected:
   // Joins the device's list (called once, by the back end that made it).
   void registerResourceWithDevice(GFXDevice* device);

private:
   friend class GFXDevice;
   GFXDevice* mOwningDevice = nullptr;
   GFXResource* mPrevResource = nullptr;
   GFXResource* mNextResource = nullptr;
};
