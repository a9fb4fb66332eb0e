// GFXTexHandle: a counted reference to a texture object, with the ways to
// obtain one from the active device's texture manager. Copying adds a
// reference; dropping the last one destroys the texture.
#pragma once

#include "gfx/gfxEnums.h"
#include "gfx/texture/gfxTextureObject.h"

class DDSFile;
class GBitmap;
class GFXTextureProfile;

class GFXTexHandle : public StrongRefPtr<GFXTextureObject>
{
public:
   // Hands the held object to the device's setters.
   operator GFXTextureObject*() const { return get(); }
   GFXTexHandle() = default;
   // constructFromObject / copyConstruct
   GFXTexHandle(GFXTextureObject* object) : StrongRefPtr<GFXTextureObject>(object) {}
   // constructFromFile: empty when the file cannot be loaded.
   GFXTexHandle(const char* fileName, GFXTextureProfile* profile);
   // constructFromBitmap: deleteBitmap hands the bitmap over.
   GFXTexHandle(GBitmap* bitmap, GFXTextureProfile* profile, bool deleteBitmap);
   // constructBlank
   GFXTexHandle(U32 width, U32 height, GFXFormat format, GFXTextureProfile* profile);

   // Each setter replaces the held texture and answers whether one is held now.
   bool setFromFile(const char* fileName, GFXTextureProfile* profile);
   bool setFromBitmap(GBitmap* bitmap, GFXTextureProfile* profile, bool deleteBitmap);
   bool setFromDDS(DDSFile* dds, GFXTextureProfile* profile, bool deleteDDS);
   bool setBlank(U32 width, U32 height, GFXFormat format, GFXTextureProfile* profile);
   // assign
   GFXTexHandle& operator=(GFXTextureObject* object);

   // The kept bitmap (KeepBitmap profiles) or null.
   GBitmap* getBitmap() const;
   // Uploads the kept contents again (the manager's refreshTexture).
   void refresh();

   U32 getWidth() const { return get() ? get()->getBitmapWidth() : 0; }
   U32 getHeight() const { return get() ? get()->getBitmapHeight() : 0; }

private:
   bool hold(GFXTextureObject* object);
};
