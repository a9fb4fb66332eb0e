// GFXGLTextureManager: the OpenGL side of texture making. Bitmaps go up in
// their own byte order (a bitmap swapped into blue-green-red order goes up as
// such); DDS files go up as blocks where the driver takes S3TC and decoded
// on the processor where it does not; volumes take Direct3D's byte order.
//
// A video-mode change keeps the OpenGL context, so only the textures
// Direct3D's default pool would lose are released and remade around it:
// render targets, dynamic and depth textures (their contents come back from
// a kept bitmap, or stay undefined).
#pragma once

#include "gfx/texture/gfxTextureManager.h"

#include <vector>

class GFXGLTextureObject;

class GFXGLTextureManager : public GFXTextureManager
{
public:
   explicit GFXGLTextureManager(GFXDevice* device) : GFXTextureManager(device) {}

   // Whether a texture of the profile is released by a device reset.
   static bool isLostOnReset(const GFXTextureProfile* profile);

protected:
   GFXTextureObject* createTexture(U32 width, U32 height, U32 depth, GFXFormat format,
                                  GFXTextureProfile* profile, U32 numMipLevels,
                                  bool forceMips) override;
   bool loadBitmap(GFXTextureObject* texture, GBitmap* bitmap) override;
   bool loadDDS(GFXTextureObject* texture, DDSFile* dds) override;
   // Block-compressed files the driver samples as they are: a band of block
   // rows at a time through one buffer kept for every file.
   bool canStreamDDS(const DDSFile& header) const override;
   bool streamDDS(GFXTextureObject* texture, const DDSFile& header, Stream& stream) override;
   bool loadVolume(GFXTextureObject* texture, const U8* data) override;
   bool refreshTextureImpl(GFXTextureObject* texture) override;
   bool freeTextureImpl(GFXTextureObject* texture, bool zombify) override;
   U64 getTotalVideoMemory() override;

private:
   U32 autoMipMapLevel() const;
   bool uploadBitmapLevel(GFXGLTextureObject* texture, const GBitmap* bitmap, U32 level);
   bool uploadDDSLevel(GFXGLTextureObject* texture, const DDSFile* dds, U32 level);

   // Bytes of block rows streamDDS reads at a time (at least one row).
   static constexpr U32 StreamBandBytes = 64 << 10;
   std::vector<U8> mStreamBand;
};
