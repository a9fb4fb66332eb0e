// GFXTextureProfile: how a group of textures is made (size reduction, mip
// maps, memory, render target, kept copy). Profiles are static objects; each
// links itself into one process-wide list at start-up (the last constructed
// first) and counts the textures made with it.
#pragma once

#include "platform/types.h"

class GFXTextureProfile
{
public:
   enum Flags : U32
   {
      KeepSize = 1,     // never reduced by the quality setting
      NoMipmap = 2,     // one mip level only
      SystemMemory = 4, // kept in system memory; no automatic mip maps
      RenderTarget = 8, // a render target; remade after a reset, contents lost
      Dynamic = 16,     // rewritten often; remade after a reset
      Static = 32,      // carried; no effect in this layer
      Unnamed64 = 64,   // carried; no effect in this layer
      KeepBitmap = 128, // the source bitmap or DDS file is kept with the texture
      DepthTarget = 256, // a depth-stencil surface instead of a texture
   };

   GFXTextureProfile(const char* name, U32 type, U32 flags, U32 compression);
   GFXTextureProfile(const GFXTextureProfile&) = delete;
   GFXTextureProfile& operator=(const GFXTextureProfile&) = delete;

   const char* getName() const { return mName; }
   U32 getFlags() const { return (mProfile >> 2) & 1023; }
   U32 getType() const { return mProfile & 7; }
   U32 getCompression() const { return (mProfile >> 11) & 15; }
   bool testFlag(U32 flag) const { return (getFlags() & flag) != 0; }

   bool canKeepSize() const { return testFlag(KeepSize); }
   bool noMip() const { return testFlag(NoMipmap); }
   bool isSystemMemory() const { return testFlag(SystemMemory); }
   bool isRenderTarget() const { return testFlag(RenderTarget); }
   bool isDynamic() const { return testFlag(Dynamic); }
   bool doStoreBitmap() const { return testFlag(KeepBitmap); }
   bool isZTarget() const { return testFlag(DepthTarget); }

   // Texture counts and sizes: active ones rise when a texture is linked and
   // fall when it is deleted; allocated ones only rise. Bytes are pixels
   // times the kept bitmap's bytes per pixel, or 4 without one.
   struct Stats
   {
      U32 activeCount = 0, activePixels = 0, activeBytes = 0;
      U32 allocatedCount = 0, allocatedPixels = 0, allocatedBytes = 0;
   };
   Stats& getStats() { return mStats; }
   const Stats& getStats() const { return mStats; }

   static GFXTextureProfile* getHead() { return smHead; }
   GFXTextureProfile* getNext() const { return mNext; }
   static GFXTextureProfile* find(const char* name);

private:
   const char* mName;
   // (((compression & 15) << 9) | (flags & 1023)) << 2 | (type & 7)
   U32 mProfile;
   Stats mStats;
   GFXTextureProfile* mNext;
   static GFXTextureProfile* smHead;
};

// The profiles of the graphics layer.
extern GFXTextureProfile GFXDefaultRenderTargetProfile; // KeepSize, NoMipmap, RenderTarget
extern GFXTextureProfile GFXDefaultStaticDiffuseProfile; // Static
extern GFXTextureProfile GFXDefaultPersistentProfile;    // KeepSize, Static, KeepBitmap
extern GFXTextureProfile GFXSystemMemProfile;            // KeepSize, NoMipmap, SystemMemory
extern GFXTextureProfile GFXTheoraProfile;               // NoMipmap, Dynamic, KeepBitmap
extern GFXTextureProfile GFXFontTextureProfile;          // KeepSize, NoMipmap, Static, KeepBitmap
