// GFXTextureObject: one texture, made by the device's texture manager and
// held through counted GFXTexHandle values. The manager keeps every live
// texture in its list (and those made from files in its hash by name); a
// texture leaves them in kill, which runs from the destructor or from the
// manager's killAll at device shutdown. Back ends derive their textures from
// it and implement lock, unlock and copyToBitmap.
#pragma once

#include "gfx/gfxEnums.h"
#include "math/mPoint.h"
#include "platform/refBase.h"

#include <memory>

class DDSFile;
class GBitmap;
class GFXDevice;
class GFXTextureProfile;
class RectI;

// A locked level: its rows are pitch bytes apart.
struct GFXLockedRect
{
   S32 pitch = 0;
   U8* bits = nullptr;
};

class GFXTextureObject : public RefBase
{
public:
   GFXTextureObject(GFXDevice* device, GFXTextureProfile* profile);
   ~GFXTextureObject() override;

   // The rows of a level (all of it, or the rectangle); valid until unlock.
   virtual GFXLockedRect* lock(U32 mipLevel = 0, const RectI* rect = nullptr) = 0;
   virtual void unlock(U32 mipLevel = 0) = 0;
   // Reads level 0 back into an R8G8B8 or R8G8B8A8 bitmap of the texture's size.
   virtual bool copyToBitmap(GBitmap* bitmap) = 0;
   // Leaves the manager's books (unless the manager is dead), frees the kept
   // bitmap and DDS file and marks the texture dead. Runs once.
   virtual void kill();

   bool isDead() const { return mDead; }
   GFXDevice* getDevice() const { return mDevice; }
   GFXTextureProfile* getProfile() const { return mProfile; }
   GFXFormat getFormat() const { return mFormat; }
   StringTableEntry getName() const { return mTextureFileName; }
   // The size of the image the texture was made from (after any reduction).
   U32 getBitmapWidth() const { return mBitmapWidth; }
   U32 getBitmapHeight() const { return mBitmapHeight; }
   U32 getBitmapDepth() const { return mBitmapDepth; }
   // The size of the hardware texture (which a back end may pad).
   U32 getTextureWidth() const { return mTextureWidth; }
   U32 getTextureHeight() const { return mTextureHeight; }
   U32 getTextureDepth() const { return mTextureDepth; }
   U32 getMipLevels() const { return mMipLevels; }
   // The size the picture has when drawn at its own size: the bitmap's, or
   // for a texture made straight from DDS data (which has no bitmap size)
   // the texture's.
   Point2I getPictureSize() const
   {
      if (mBitmapWidth && mBitmapHeight)
         return Point2I(S32(mBitmapWidth), S32(mBitmapHeight));
      return Point2I(S32(mTextureWidth), S32(mTextureHeight));
   }
   GBitmap* getBitmap() const { return mBitmap.get(); }
   DDSFile* getDDS() const { return mDDS.get(); }

   bool mDead = false;
   GFXDevice* mDevice;
   GFXTextureObject* mNext = nullptr; // the manager's list of all textures
   GFXTextureObject* mPrev = nullptr;
   GFXTextureObject* mHashNext = nullptr; // the manager's hash chain
   StringTableEntry mTextureFileName = nullptr; // source path, null when not from a file
   U32 mBitmapWidth = 0, mBitmapHeight = 0, mBitmapDepth = 0;
   U32 mTextureWidth = 0, mTextureHeight = 0, mTextureDepth = 0;
   U32 mMipLevels = 1;
   std::unique_ptr<GBitmap> mBitmap; // kept for KeepBitmap profiles
   std::unique_ptr<DDSFile> mDDS;    // likewise
   GFXTextureProfile* mProfile;
   GFXFormat mFormat = GFXFormatR8G8B8A8;
   // Every texel of every level is fully opaque: the manager checked the
   // bitmap it made or refilled the texture from. A lock clears it (the
   // caller may write anything), and so does every other way of filling.
   // Quads of an opaque texture drawn at full alpha need no blending.
   bool mOpaque = false;
   // The texel at the last column and row of the picture is solid (alpha
   // 255) and nothing else uses it: a glyph sheet's, through which fills
   // join the text waiting to be drawn with it.
   bool mSolidLastTexel = false;
   // Set while the hardware copy is released (a reset under way); the back
   // end's refresh makes it again.
   bool mHardwareReleased = false;
};
